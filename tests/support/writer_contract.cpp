#include "support/writer_contract.h"

#include "support/child_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>

namespace writer_contract {
namespace {

constexpr const char* OLD = "old contents";

std::string quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct Run {
    int status = -1; // as a shell reports it: 128 + N for a death by signal N
    std::string message; // the program's stderr
    std::string met; // the calls the preloaded library failed or signalled
};

// Runs the writer in `folder` (its outputs in folder/out) with the
// preloaded library's settings, in the environment asked for.
Run runWriter(const Writer& writer, Environment environment, const fs::path& folder,
              const std::string& settings)
{
    const fs::path in = folder / "in", out = folder / "out", log = folder / "met";
    fs::remove(log);
    std::string script = "ulimit -c 0\ncd " + quoted(folder.string()) + " || exit 99\n";
    script += settings + (environment == Environment::NO_TMPFILE ? " DSSPIN_NO_TMPFILE=1" : "") +
              " DSSPIN_FAIL_LOG=" + quoted(log.string()) +
              " ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\" LD_PRELOAD=" +
              quoted(FAILING_CALLS) + " " + writer.command(in, out) + " >/dev/null 2>" +
              quoted((folder / "errors").string()) + "\n";
    std::ofstream(folder / "run.sh") << script;
    const std::string shell = "bash " + quoted((folder / "run.sh").string());
    child_process::Launch launch;
    launch.errors = folder / "shell-errors";
    launch.arguments = {"-c", environment == Environment::NO_PROC
                                  ? "exec unshare -rm bash -c " +
                                        quoted("mount -t tmpfs tmpfs /proc && exec " + shell)
                                  : "exec " + shell};
    Run run;
    run.status = child_process::run("/bin/bash", launch);
    run.message = child_process::readText(folder / "errors");
    run.met = child_process::readText(log);
    return run;
}

// Puts the targets as an earlier run left them (or nothing, for a writer
// that only makes new files).
void earlierRun(const Writer& writer, const fs::path& folder, bool existing)
{
    fs::remove_all(folder / "out");
    fs::create_directories(folder / "out");
    if (existing)
        for (const std::string& target : writer.targets)
            std::ofstream(folder / "out" / target) << OLD;
}

std::vector<std::string> temporariesIn(const fs::path& out)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(out))
        if (entry.path().filename().string().rfind(".dsspin-", 0) == 0)
            names.push_back(entry.path().filename().string());
    return names;
}

void expectAsBefore(const Writer& writer, const fs::path& out, bool existing)
{
    for (const std::string& target : writer.targets) {
        if (existing) {
            EXPECT_EQ(child_process::readText(out / target), OLD) << target << " was replaced";
        } else {
            EXPECT_FALSE(fs::exists(fs::symlink_status(out / target))) << target << " was made";
        }
    }
}

// The environments a row's call is made in.
constexpr unsigned IN_OWN = 1, WITHOUT_TMPFILE = 2, WITHOUT_PROC = 4;
constexpr unsigned EVERYWHERE = IN_OWN | WITHOUT_TMPFILE | WITHOUT_PROC;
constexpr unsigned NAMED_FROM_THE_START = WITHOUT_TMPFILE | WITHOUT_PROC;

unsigned bit(Environment environment)
{
    return environment == Environment::OWN          ? IN_OWN
           : environment == Environment::NO_TMPFILE ? WITHOUT_TMPFILE
                                                    : WITHOUT_PROC;
}

} // namespace

const char* name(Environment environment)
{
    return environment == Environment::OWN          ? "own"
           : environment == Environment::NO_TMPFILE ? "no_tmpfile"
                                                    : "no_proc";
}

std::string unavailable(Environment environment)
{
    if (environment != Environment::NO_PROC)
        return "";
#ifdef __SANITIZE_ADDRESS__
    return "AddressSanitizer reads /proc as the program starts";
#else
    return child_process::mountNamespaces() ? "" : "no mount namespace here";
#endif
}

void checkFailingCalls(const Writer& writer, Environment environment, const fs::path& scratch)
{
    const std::string io = std::strerror(EIO);
    const struct {
        const char* what;
        const char* calls; // DSSPIN_FAIL
        bool existing; // an earlier run's files are there to be replaced
        unsigned where; // the environments the calls are made in
    } rows[] = {
        {"making the unnamed temporary", "tmpfile", true, IN_OWN},
        {"making the named temporary", "named", true, NAMED_FROM_THE_START},
        {"a write", "write", true, EVERYWHERE},
        {"a write of a new file", "write", false, EVERYWHERE},
        {"keeping the owner", "fchown", true, EVERYWHERE},
        {"keeping the mode", "fchmod", true, EVERYWHERE},
        {"flushing to the disk", "fsync", true, EVERYWHERE},
        {"flushing a new file to the disk", "fsync", false, EVERYWHERE},
        {"naming the replacement", "linkat", true, IN_OWN},
        {"linking a new file into its place", "linkat", false, IN_OWN},
        {"closing the replacement", "close", true, EVERYWHERE},
        {"closing a new file", "close", false, EVERYWHERE},
        {"renaming over the old file", "renameat", true, EVERYWHERE},
        {"renaming a new file into its place", "renameat2", false, NAMED_FROM_THE_START},
        // Nothing can remove the temporary then: the message names it.
        {"a write, then removing the temporary", "write,unlinkat", true, NAMED_FROM_THE_START},
    };
    for (const auto& row : rows) {
        if (row.existing && !writer.replaces)
            continue;
        if (!(row.where & bit(environment)))
            continue;
        SCOPED_TRACE(std::string(row.what) + " fails (" + row.calls + ")");
        earlierRun(writer, scratch, row.existing);
        const Run run =
            runWriter(writer, environment, scratch, "DSSPIN_FAIL=" + std::string(row.calls));
        EXPECT_NE(run.met.find(std::strchr(row.calls, ',') ? "unlinkat" : row.calls),
                  std::string::npos)
            << "the run never made the call; it met: " << run.met;
        EXPECT_TRUE(run.status > 0 && run.status < 128) << run.status << ": " << run.message;
        EXPECT_NE(run.message.find(io), std::string::npos) << run.message;
        expectAsBefore(writer, scratch / "out", row.existing);
        const std::vector<std::string> left = temporariesIn(scratch / "out");
        if (std::strchr(row.calls, ',')) {
            EXPECT_FALSE(left.empty());
            for (const std::string& name : left)
                EXPECT_NE(run.message.find("its temporary " + name + " is left: " + io),
                          std::string::npos)
                    << "not named: " << run.message;
        } else {
            EXPECT_TRUE(left.empty()) << "a temporary is left: " << left[0];
        }
    }
}

void checkEndingSignals(const Writer& writer, Environment environment, const fs::path& scratch)
{
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGXCPU, SIGVTALRM,
                       SIGPROF, SIGUSR1, SIGUSR2}) {
        SCOPED_TRACE(strsignal(signal));
        const bool existing = writer.replaces;
        earlierRun(writer, scratch, existing);
        const Run run = runWriter(writer, environment, scratch,
                                  "DSSPIN_RAISE=" + std::to_string(signal) + ":fsync");
        EXPECT_NE(run.met.find("fsync"), std::string::npos) << "no signal was raised";
        const std::vector<std::string> left = temporariesIn(scratch / "out");
        EXPECT_TRUE(left.empty()) << "a temporary is left: " << left[0];
        if (writer.signalsEnd) {
            EXPECT_EQ(run.status, 128 + signal) << run.message;
            expectAsBefore(writer, scratch / "out", existing);
        } else {
            EXPECT_EQ(run.status, 0) << run.message;
            for (const std::string& target : writer.targets)
                EXPECT_NE(child_process::readText(scratch / "out" / target), OLD) << target;
        }
    }
}

} // namespace writer_contract
