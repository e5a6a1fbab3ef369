// A build tool run on hostile input, with what a test of its bounds needs:
// its exit status, stderr and stdout, its largest resident size, and, for
// input fed through a pipe, how much of that input it took before it ended.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace tool_run {

// Input the tool reads from its descriptor 3 (name it as /dev/fd/3):
// `start`, then `more` over and over, until the tool closes the pipe or
// `cap` bytes have gone in; the pipe is closed then.
struct PipedInput {
    std::string start, more;
    size_t cap = 0;
};

struct Result {
    int status = -1; // the exit status, or -1 for a death by signal
    std::string errors, output;
    long peakKilobytes = 0;
    size_t bytesTaken = 0; // of the piped input
};

// Runs `program` with `arguments` in `folder` (for the files of stderr and
// stdout), ending it after a minute without an end.
Result run(const char* program, const std::vector<std::string>& arguments,
           const std::filesystem::path& folder, const PipedInput* input = nullptr);

} // namespace tool_run
