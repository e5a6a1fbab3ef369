/*
 * Forks and executes a tool with its stdout and stderr sent to files, and gathers its status,
 * memory use and texts once it has ended. Piped input is written by the parent while the tool
 * runs, and only then does the parent wait for it. The output files are read after the wait, when
 * the tool has finished writing.
 */
#include "support/tool_run.h"

#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace tool_run {

namespace {

// Writes the input until the reader is gone, the cap is reached or a minute
// passes without room in the pipe.
size_t feed(int pipe, const PipedInput& input)
{
    size_t taken = 0;
    const auto put = [&](const std::string& bytes) {
        for (size_t done = 0; done < bytes.size();) {
            pollfd ready{pipe, POLLOUT, 0};
            if (poll(&ready, 1, 60000) != 1)
                return false;
            const ssize_t n = write(pipe, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            done += size_t(n);
            taken += size_t(n);
        }
        return true;
    };
    // The cap is looked at between whole copies of `more`, so the total can pass it by part of a
    // copy.
    if (put(input.start))
        while (taken < input.cap && put(input.more)) {
        }
    return taken;
}

} // namespace

Result run(const char* program, const std::vector<std::string>& arguments,
           const std::filesystem::path& folder, const PipedInput* input)
{
    int fds[2] = {-1, -1};
    if (input && pipe2(fds, O_CLOEXEC) != 0)
        return {};
    const std::filesystem::path errors = folder / "stderr.txt", output = folder / "stdout.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        if (input && dup2(fds[0], 3) != 3)
            _exit(127);
        std::vector<char*> argv{const_cast<char*>(program)};
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int e = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int o = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (e < 0 || o < 0 || dup2(e, 2) < 0 || dup2(o, 1) < 0)
            _exit(127);
        execv(program, argv.data());
        _exit(127);
    }
    Result result;
    if (input) {
        // While the parent held this read end, a write after the tool's end would fill the pipe
        // and wait instead of failing with EPIPE.
        close(fds[0]);
        // A reader that is gone is an answer here, not a reason to die.
        struct sigaction ignore {
        }, previous{};
        // Set after the fork, because an ignored signal stays ignored across exec and the tool
        // would inherit it.
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &previous);
        result.bytesTaken = feed(fds[1], *input);
        close(fds[1]);
        sigaction(SIGPIPE, &previous, nullptr);
    }
    rusage usage{};
    const int status = child_process::waitWithDeadline(pid, &usage);
    result.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.peakKilobytes = usage.ru_maxrss;
    result.errors = child_process::readText(errors);
    result.output = child_process::readText(output);
    return result;
}

} // namespace tool_run
