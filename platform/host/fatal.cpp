/*
 * Ends the program on an unrecoverable error, with one prefixed line on stderr and exit status 1.
 */
#include "fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace host {

void fatal(const char* format, ...)
{
    std::fputs("dsspin: ", stderr);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
    std::exit(1);
}

} // namespace host
