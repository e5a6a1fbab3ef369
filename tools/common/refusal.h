// How every build tool refuses: fail() throws a Refusal with the message
// and the exit status, and runTool() prints it, shown escaped, as
// "TOOL: message" on stderr and returns the status. The tools stop at
// their first refusal: a build step has nothing to recover.
#pragma once

#include <new>
#include <stdexcept>
#include <string>

namespace tools {

constexpr int kRefused = 1; // the inputs cannot be made into the outputs
constexpr int kBadUsage = 2; // the command line itself is wrong

struct Refusal : std::runtime_error {
    Refusal(const std::string& message, int status) : std::runtime_error(message), status(status) {}
    int status;
};

[[noreturn]] inline void fail(const std::string& message, int status = kRefused) { throw Refusal(message, status); }

// Prints one line to stderr, every character that does not print shown
// escaped (text.h), so that a hostile path or argument cannot move the
// cursor, reorder the line or hide itself.
void report(const char* tool, const std::string& message);

// Runs `body`; a refusal or a failed allocation becomes `message` and the
// status returned (0 when `body` ends).
template <typename Body>
int catchRefusal(Body body, std::string& message)
{
    try {
        body();
        return 0;
    } catch (const Refusal& refusal) {
        message = refusal.what();
        return refusal.status;
    } catch (const std::bad_alloc&) {
        message = "out of memory";
        return kRefused;
    }
}

// Runs `body`; a refusal or a failed allocation is reported and becomes the
// exit status.
template <typename Body>
int runTool(const char* tool, Body body)
{
    std::string message;
    const int status = catchRefusal(body, message);
    if (status != 0)
        report(tool, message);
    return status;
}

} // namespace tools
