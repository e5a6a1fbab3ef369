/*
 * Starts a child by fork and exec and collects it by polling under a deadline. finish and ending
 * both wait through waitWithDeadline and differ in how they translate the wait status; the child
 * is reaped there, so wait for each process id only once.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace child_process {

namespace fs = std::filesystem;

pid_t start(const char* program, const Launch& launch)
{
    const pid_t pid = fork();
    // The parent leaves here, with -1 when fork failed.
    if (pid != 0)
        return pid;
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const std::string& a : launch.arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Opened before chdir, so relative log paths count from the test's folder, while a relative
    // program path is looked up from the new one.
    const int errors = open(launch.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int output = open(launch.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit, not exit, so the child neither runs the test's exit handlers nor flushes its copy of
    // the stdio buffers.
    if (errors < 0 || output < 0 || dup2(errors, 2) < 0 || dup2(output, 1) < 0)
        _exit(127);
    if (!launch.folder.empty() && chdir(launch.folder.c_str()) != 0)
        _exit(127);
    for (const char* name : launch.unset)
        unsetenv(name);
    execv(program, argv.data());
    _exit(127);
}

int waitWithDeadline(pid_t pid, rusage* usage)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int status = 0;
    rusage ignored{};
    rusage* use = usage ? usage : &ignored;
    while (wait4(pid, &status, WNOHANG, use) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Blocks until the killed child is reaped, so no zombie stays behind.
            wait4(pid, &status, 0, use);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

int finish(pid_t pid)
{
    const int status = waitWithDeadline(pid);
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ending(pid_t pid)
{
    const int status = pid < 0 ? -1 : waitWithDeadline(pid);
    // A child killed by SIGKILL, signal 9, gives 137.
    return status == -1 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int shell(const std::string& command)
{
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/bash", "bash", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return ending(pid);
}

bool mountNamespaces() { return shell("unshare -rm true >/dev/null 2>&1") == 0; }

int run(const char* program, const Launch& launch) { return finish(start(program, launch)); }

std::string readText(const fs::path& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace child_process
