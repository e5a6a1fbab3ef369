// Running the real program from a test: its own process, its stderr (and
// stdout, when asked) into files, a deadline so a hang cannot stall the
// suite.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace child_process {

struct Launch {
    std::vector<std::string> arguments;
    std::filesystem::path errors; // the program's stderr
    std::filesystem::path output = "/dev/null"; // its stdout
    std::filesystem::path folder; // its working folder; empty: the test's
    std::vector<const char*> unset; // environment variables it runs without
};

// Starts `program` as `launch` says; returns its process id.
pid_t start(const char* program, const Launch& launch);

// The exit status, or -1 for a death by signal or no end within a minute.
int finish(pid_t pid);

// Runs to the end: finish(start(...)).
int run(const char* program, const Launch& launch);

// Waits for a child this process started itself: its wait status (as
// waitpid gives it), or -1 when it did not end within a minute (it is
// killed then); its resource use in `usage` when given.
int waitWithDeadline(pid_t pid, rusage* usage = nullptr);

// The status of a child this process started itself, as a shell gives it
// (128 + N for a death by signal N), or -1 when it did not end within a
// minute (it is killed then).
int ending(pid_t pid);

// Runs `command` with bash, its stdio the test's own, under the same
// deadline: the status as a shell gives it (128 + N for a death by signal
// N), or -1 when it did not end within a minute.
int shell(const std::string& command);

// Whether this machine lets a process make user and mount namespaces
// (unshare -rm), for the tests that mount what they need in their own.
bool mountNamespaces();

std::string readText(const std::filesystem::path& path);

} // namespace child_process
