/*
 * Reports a fatal error: the printf-style message goes to stderr after the running program's short
 * name, then the process exits with status 1.
 */
#include "fatal.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace model {

const char* programName() { return program_invocation_short_name; }

void fatal(const char* format, ...)
{
    std::fprintf(stderr, "%s: ", programName());
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
    std::exit(1);
}

} // namespace model
