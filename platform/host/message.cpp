/*
 * Escapes the program name and the message separately, then writes both with one fprintf.
 */
#include "message.h"

#include <cstdio>

#include "common/text.h"
#include "model/fatal.h"

namespace host {

void report(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", tools::escaped(model::programName()).c_str(), tools::escaped(message).c_str());
}

} // namespace host
