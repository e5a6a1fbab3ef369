// Running the real program from a test: its own process, its stderr (and
// stdout, when asked) into files, a deadline so a hang cannot stall the
// suite.
#pragma once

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

std::string readText(const std::filesystem::path& path);

} // namespace child_process
