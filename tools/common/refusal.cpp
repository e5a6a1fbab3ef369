/*
 * Prints a tool's message on stderr, escaped so newlines cannot split it.
 */
#include "common/refusal.h"

#include "common/text.h"

#include <cstdio>

namespace tools {

void report(const char* tool, const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", tool, escaped(message).c_str());
}

} // namespace tools
