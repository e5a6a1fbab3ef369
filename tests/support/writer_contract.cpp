/*
 * Runs a file-writing program with a library preloaded that fails chosen system calls or raises
 * signals at them, and checks what is left on disk. Each case follows one cycle: the output folder
 * is rebuilt, the writer is started through a generated shell script, and then its status, its
 * message, the targets and leftover temporaries are examined. The cases share one scratch folder
 * and reuse the same names in it, so they have to run one after another. A third set of cases
 * leaves the calls alone and instead makes the target itself awkward, such as a link, a folder or
 * an immutable file.
 */
#include "support/writer_contract.h"

#include "support/child_process.h"
#include "support/inode_flags.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace writer_contract {
namespace {

// Put into the targets before a run and compared afterwards: a target that still reads exactly
// this was not replaced.
constexpr const char* OLD = "old contents";

// Makes one shell word of any text. A single quote cannot stand inside single quotes, so each one
// closes the word, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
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

using Wrap = std::function<std::string(const std::string& command)>;

// Runs the writer in `folder` (its outputs in folder/out) with the
// preloaded library's settings, in the environment asked for, its command
// wrapped as `wrap` says.
Run runWriter(
    const Writer& writer, Environment environment, const fs::path& folder,
    const std::string& settings,
    const Wrap& wrap = [](const std::string& command) { return command; })
{
    const fs::path in = folder / "in", out = folder / "out", log = folder / "met";
    // The log is removed first, so that calls met by an earlier run are not taken for this one's.
    fs::remove(log);
    // No core files are wanted from the runs that end by a signal. Status 99 marks a folder that
    // could not be entered.
    std::string script = "ulimit -c 0\ncd " + quoted(folder.string()) + " || exit 99\n";
    // The settings stand as assignments before the wrapped command, so a wrapper such as env or
    // unshare gets them too and hands them on to the writer. AddressSanitizer's link order check
    // is turned off because it stops a program whose runtime is not loaded first, as happens with
    // a preloaded library.
    script += settings + (environment == Environment::NO_TMPFILE ? " DSSPIN_NO_TMPFILE=1" : "") +
              " DSSPIN_FAIL_LOG=" + quoted(log.string()) +
              " ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\" LD_PRELOAD=" +
              quoted(FAILING_CALLS) + " " + wrap(writer.command(in, out)) + " >/dev/null 2>" +
              quoted((folder / "errors").string()) + "\n";
    std::ofstream(folder / "run.sh") << script;
    const std::string shell = "bash " + quoted((folder / "run.sh").string());
    child_process::Launch launch;
    launch.errors = folder / "shell-errors";
    // Without /proc, an empty tmpfs is mounted over it in a mount namespace of the run's own,
    // which leaves the machine's /proc alone. The script starts the writer without exec, so the
    // script's bash outlives it and can turn a death by signal into 128 + N.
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
    // The whole folder goes, not just the targets, so a temporary found later can only come from
    // the run that follows.
    fs::remove_all(folder / "out");
    fs::create_directories(folder / "out");
    if (existing)
        for (const std::string& target : writer.targets)
            std::ofstream(folder / "out" / target) << OLD;
}

// Finds temporaries by the start of their names, in subfolders too. A file opened with O_TMPFILE
// has no directory entry and so does not show up here until it is linked.
std::vector<std::string> temporariesIn(const fs::path& out)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(out))
        if (entry.path().filename().string().rfind(".dsspin-", 0) == 0)
            names.push_back(entry.path().filename().string());
    return names;
}

// Checks that a run changed none of the targets: the old text is still there, or, where there was
// no file, there is still none. symlink_status is used for the latter so that a dangling link
// counts as something made.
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
// Environments where the temporary has a name from its creation. The value is 2 | 4 = 6, so a row
// with it is skipped in the writer's own environment, as 6 & 1 is 0.
constexpr unsigned NAMED_FROM_THE_START = WITHOUT_TMPFILE | WITHOUT_PROC;

// Gives the flag to test against a row's `where`.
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

// Returns the reason to skip, or an empty string when the environment can be made. Only the one
// without /proc needs anything from the machine, namely a mount namespace.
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

// Has one step of the write go wrong per row and expects an ordinary error exit, a message with
// the reason, and targets as they were. The message is searched for strerror(EIO), so the
// preloaded library has to fail its calls with that error.
void checkFailingCalls(const Writer& writer, Environment environment, const fs::path& scratch)
{
    const std::string io = std::strerror(EIO);
    const struct {
        const char* what;
        // A comma names two calls to fail in the same run: the first breaks the write, the second
        // the cleaning up after it.
        const char* calls; // DSSPIN_FAIL
        bool existing; // an earlier run's files are there to be replaced
        unsigned where; // the environments the calls are made in
        // Instead of failing, the call meets the name it gives made by
        // another program just before: a new file never replaces it.
        bool appears = false;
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
        {"flushing, then removing the temporary", "fsync,unlinkat", true, NAMED_FROM_THE_START},
        {"a new file's name made meanwhile, as it is linked", "linkat", false, IN_OWN, true},
        {"a new file's name made meanwhile, as it is renamed", "renameat2", false,
         NAMED_FROM_THE_START, true},
    };
    // Rows are left out when the writer never replaces files or when the call does not belong to
    // this environment; the others each start from a rebuilt output folder.
    for (const auto& row : rows) {
        if (row.existing && !writer.replaces)
            continue;
        if (!(row.where & bit(environment)))
            continue;
        SCOPED_TRACE(std::string(row.what) + (row.appears ? " (" : " fails (") + row.calls + ")");
        earlierRun(writer, scratch, row.existing);
        const Run run =
            runWriter(writer, environment, scratch,
                      (row.appears ? "DSSPIN_APPEAR=" : "DSSPIN_FAIL=") + std::string(row.calls));
        // Guards against a row that passes because its call never happened. With two calls the log
        // is searched for unlinkat, the one made last, since "write,unlinkat" as a whole is not
        // the name of a call.
        EXPECT_NE(run.met.find(std::strchr(row.calls, ',') ? "unlinkat" : row.calls),
                  std::string::npos)
            << "the run never made the call; it met: " << run.met;
        // 0 would be a success, 128 and up a death by signal, and -1 no status at all. Only 1 to
        // 127 is the writer's own report of an error.
        EXPECT_TRUE(run.status > 0 && run.status < 128) << run.status << ": " << run.message;
        if (row.appears) {
            EXPECT_FALSE(run.message.empty()); // the device's names the other run
            for (const std::string& target : writer.targets)
                if (fs::exists(fs::symlink_status(scratch / "out" / target))) {
                    // The file made by the other program must keep its text. Targets that do not
                    // exist are passed over, because with several of them the name need not have
                    // appeared for each.
                    EXPECT_EQ(child_process::readText(scratch / "out" / target), "appeared")
                        << target << " was replaced";
                }
        } else {
            EXPECT_NE(run.message.find(io), std::string::npos) << run.message;
            expectAsBefore(writer, scratch / "out", row.existing);
        }
        const std::vector<std::string> left = temporariesIn(scratch / "out");
        if (std::strchr(row.calls, ',')) {
            // With unlinkat failing the temporary has to stay behind, so here an empty list is the
            // error, and each name left must be in the message with its reason.
            EXPECT_FALSE(left.empty());
            for (const std::string& name : left)
                EXPECT_NE(run.message.find("its temporary " + name + " is left: " + io),
                          std::string::npos)
                    << "not named: " << run.message;
        } else {
            // The text after << is evaluated only when the check fails, and then the list has a
            // first element.
            EXPECT_TRUE(left.empty()) << "a temporary is left: " << left[0];
        }
    }
}

// Raises a signal in the middle of a write and checks that no temporary outlives it. A writer that
// signals end must die of that very signal with its files whole; another must finish its work as
// if nothing had come.
void checkEndingSignals(const Writer& writer, Environment environment, const fs::path& scratch)
{
    struct Moment {
        const char* call;
        int signal;
    };
    // Eleven signals that end a process by default are raised at fsync, when the data is written
    // but no target has been replaced. A replacing writer gets SIGTERM at renameat as well.
    std::vector<Moment> moments;
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGXCPU, SIGVTALRM,
                       SIGPROF, SIGUSR1, SIGUSR2})
        moments.push_back({"fsync", signal});
    // The replacement's temporary has a name from here on in every
    // environment; files replaced together are all replaced or none.
    if (writer.replaces)
        moments.push_back({"renameat", SIGTERM});
    for (const Moment& moment : moments) {
        const int signal = moment.signal;
        SCOPED_TRACE(std::string(strsignal(signal)) + " at " + moment.call);
        const bool existing = writer.replaces;
        earlierRun(writer, scratch, existing);
        // The setting is the signal's number, a colon and the call, such as 15:fsync for SIGTERM.
        const Run run = runWriter(writer, environment, scratch,
                                  "DSSPIN_RAISE=" + std::to_string(signal) + ":" + moment.call);
        EXPECT_NE(run.met.find(moment.call), std::string::npos) << "no signal was raised";
        const std::vector<std::string> left = temporariesIn(scratch / "out");
        EXPECT_TRUE(left.empty()) << "a temporary is left: " << left[0];
        if (writer.signalsEnd) {
            // The status shows that the writer really died of the signal and did not just exit
            // with an error: SIGTERM, 15, gives 143.
            EXPECT_EQ(run.status, 128 + signal) << run.message;
            size_t replaced = 0;
            for (const std::string& target : writer.targets)
                replaced += child_process::readText(scratch / "out" / target) != OLD;
            // At fsync nothing may have been replaced yet. At renameat all or none is accepted: of
            // three targets, three replaced skips this check, none passes it, and one or two fail
            // it on the files that changed.
            if (std::strcmp(moment.call, "fsync") == 0 || replaced != writer.targets.size())
                expectAsBefore(writer, scratch / "out", existing);
        } else {
            EXPECT_EQ(run.status, 0) << run.message;
            for (const std::string& target : writer.targets)
                EXPECT_NE(child_process::readText(scratch / "out" / target), OLD) << target;
        }
    }
}

namespace {

// The rows give files away by these numbers, while the writer is run under the names nobody and
// nogroup. Both have to mean the same account for the ownership rows to work.
constexpr uid_t NOBODY = 65534;
constexpr gid_t NOGROUP = 65534;

// Stays at -1 when the setting cannot be opened. The rows then treat the protection as off, since
// -1 is neither 1 nor above it.
int sysctlValue(const char* name)
{
    std::ifstream in(std::string("/proc/sys/fs/") + name);
    int value = -1;
    in >> value;
    return value;
}

// Describes a link itself, not what it points to. After a failed lstat the zeros remain, and an
// owner of 0 does not pass the comparisons with NOBODY.
struct stat statOf(const fs::path& path)
{
    struct stat info {};
    lstat(path.c_str(), &info);
    return info;
}

void chattr(const char* flags, const fs::path& path)
{
    ASSERT_EQ(child_process::shell("chattr " + std::string(flags) + " '" + path.string() + "'"), 0)
        << flags << " " << path;
}

// Asks the file system by trying: an O_TMPFILE file has no name, so closing the probe leaves
// nothing behind in the folder.
bool unnamedFilesIn(const fs::path& dir)
{
    const int probe = open(dir.c_str(), O_TMPFILE | O_WRONLY, 0644);
    if (probe >= 0)
        close(probe);
    return probe >= 0;
}

} // namespace

// Puts something awkward in the place of one target, runs the writer with no call made to fail,
// and expects either a refusal that gives the right reason or a proper write. Writers that only
// make new files have nothing to check here.
void checkHostileTargets(const Writer& writer, const fs::path& scratch)
{
    if (!writer.replaces)
        return;
    const bool root = geteuid() == 0;
    const bool chattrWorks = root && chattrWorksIn(scratch);
    const bool namespaces = child_process::mountNamespaces();
    const int protectedRegular = sysctlValue("protected_regular");
    const fs::path out = scratch / "out", victim = scratch / "victim";
    // With several targets the ones before this are ordinary files, so a writer that replaced them
    // before it looked at the last one is caught by the comparison with OLD at the end of the
    // loop.
    const fs::path target = out / writer.targets.back(); // the last: all are checked first
    // Mode 01777, as a shared temporary folder has: anyone may make files in it, but only a file's
    // owner, the folder's owner or root may remove or rename them.
    const auto sticky = [&] { fs::permissions(out, fs::perms::all | fs::perms::sticky_bit); };
    const auto othersOwnAllButTheTarget = [&] {
        for (const std::string& name : writer.targets) {
            if (out / name != target) {
                ASSERT_EQ(chown((out / name).c_str(), NOBODY, NOGROUP), 0);
            }
        }
    };
    const Wrap asNobody = [](const std::string& command) {
        return "setpriv --reuid=nobody --regid=nogroup --clear-groups " + command;
    };
    // The bind mount exists only in the writer's namespace. From outside, the target is still the
    // old file afterwards, and a write through the mount would show in `victim`.
    const Wrap mountedOver = [&](const std::string& command) {
        return "unshare -rm bash -c \"mount --bind " + quoted(victim.string()) + " " +
               quoted(target.string()) + " && exec " + command + "\"";
    };
    const Wrap withoutProc = [](const std::string& command) {
        return "unshare -rm bash -c \"mount -t tmpfs tmpfs /proc && exec " + command + "\"";
    };
    const Wrap withoutUnnamedFiles = [](const std::string& command) {
        return "env DSSPIN_NO_TMPFILE=1 " + command;
    };
    const Wrap asItIs = [](const std::string& command) { return command; };
    struct Row {
        const char* what;
        std::string skip; // why the row cannot be made here, or ""
        bool existing; // the earlier run's files are there
        std::function<void()> make;
        Wrap wrap;
        const char* refusal; // the reason given, or nullptr: it is written
        // Three cases: nullptr means the same reason as above, a text is the reason for writers
        // that follow links, and an empty text means that such a writer succeeds.
        const char* refusalFollowingLinks; // where that differs for the device
        std::function<void()> check;
    };
    const auto none = [] {};
    // The skip reasons and the probe for unnamed files are worked out while this table is built,
    // before any row changes the folder. `make` and `check` run later, on either side of the
    // writer.
    const Row rows[] = {
        {"one's own link to a file, in a shared sticky folder", "", true,
         [&] {
             sticky();
             fs::remove(target);
             fs::create_symlink(victim, target);
         },
         asItIs, "it is a symbolic link", "",
         [&] {
             // Replacing the target by a rename would have left a regular file here in place of
             // the link.
             EXPECT_TRUE(fs::is_symlink(target));
             if (writer.followsLinks) {
                 EXPECT_NE(child_process::readText(victim), "precious") << "not written through";
             }
         }},
        {"a link to nothing", "", true,
         [&] {
             fs::remove(target);
             fs::create_symlink(scratch / "nothing", target);
         },
         asItIs, "it is a symbolic link", "it is a symbolic link to a missing file",
         [&] {
             EXPECT_TRUE(fs::is_symlink(target));
             EXPECT_FALSE(fs::exists(scratch / "nothing")) << "made through the link";
         }},
        {"another user's link in a shared sticky folder",
         !root                                    ? "needs root to give the link to another user"
         : sysctlValue("protected_symlinks") != 1 ? "fs.protected_symlinks is off here"
                                                  : "",
         true,
         [&] {
             sticky();
             fs::remove(target);
             fs::create_symlink(victim, target);
             // lchown gives away the link itself; chown would follow it and change the owner of
             // `victim`.
             ASSERT_EQ(lchown(target.c_str(), NOBODY, NOGROUP), 0);
         },
         asItIs, "it is a symbolic link", "(fs.protected_symlinks)",
         [&] { EXPECT_TRUE(fs::is_symlink(target)); }},
        {"a FIFO", "", true,
         [&] {
             fs::remove(target);
             ASSERT_EQ(mkfifo(target.c_str(), 0644), 0);
         },
         asItIs, "it is not a regular file", nullptr, [&] { EXPECT_TRUE(fs::is_fifo(target)); }},
        {"a folder", "", true,
         [&] {
             fs::remove(target);
             fs::create_directory(target);
         },
         asItIs, "it is a folder", nullptr, [&] { EXPECT_TRUE(fs::is_directory(target)); }},
        // A copy of /dev/null's node: the real one must never be at stake.
        {"a device node", root ? "" : "needs root to make a device node", true,
         [&] {
             fs::remove(target);
             ASSERT_EQ(mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
         },
         asItIs, "it is not a regular file", nullptr,
         [&] { EXPECT_TRUE(fs::is_character_file(target)); }},
        {"a file mounted over the target", namespaces ? "" : "no mount namespace here", true, none,
         mountedOver, "it is a mount point", nullptr, none},
        {"another user's file in a sticky folder, to that user",
         root ? "" : "needs root to run as another user", true,
         [&] {
             sticky();
             // The writer runs as nobody, so the other targets become its own files and the last
             // one is the only file it can be refused for.
             othersOwnAllButTheTarget();
         },
         asNobody, "it is another user's file in a sticky folder", nullptr, none},
        {"another user's file in a sticky folder, to root",
         root ? "" : "needs root to give the file to another user", true,
         [&] {
             sticky();
             // What is expected depends on the machine: with fs.protected_regular at 1 or more
             // root is refused too, otherwise the file is replaced. Either way the owner has to
             // stay.
             ASSERT_EQ(chown(target.c_str(), NOBODY, NOGROUP), 0);
         },
         asItIs, protectedRegular >= 1 ? "it is another user's file in a sticky folder" : nullptr,
         nullptr, [&] { EXPECT_EQ(statOf(target).st_uid, NOBODY) << "the owner was not kept"; }},
        {"another user's file in a sticky folder, to root without /proc",
         !root ? "needs root to give the file to another user" : unavailable(Environment::NO_PROC),
         true,
         [&] {
             sticky();
             ASSERT_EQ(chown(target.c_str(), NOBODY, NOGROUP), 0);
         },
         withoutProc,
         "(fs.protected_regular cannot be read, so it is taken as its strictest setting, 2)",
         nullptr, none},
        {"another user's file, replaced by root",
         root ? "" : "needs root to give the file to another user", true,
         [&] {
             ASSERT_EQ(chown(target.c_str(), NOBODY, NOGROUP), 0);
             // Set-id bits, which the change of owner clears, stay too.
             fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write |
                                         fs::perms::set_uid | fs::perms::set_gid);
         },
         asItIs, nullptr, nullptr,
         [&] {
             const struct stat info = statOf(target);
             EXPECT_EQ(info.st_uid, NOBODY);
             EXPECT_EQ(info.st_gid, NOGROUP);
             // 04000 and 02000 for the set-id bits plus 0600 for the owner's read and write. The
             // mask drops the file type.
             EXPECT_EQ(info.st_mode & 07777, 06600u);
         }},
        {"an immutable file", chattrWorks ? "" : "chattr needs root and inode flags", true,
         [&] { chattr("+i", target); }, asItIs, "it is immutable", nullptr,
         [&] { chattr("-i", target); }},
        {"an append-only file", chattrWorks ? "" : "chattr needs root and inode flags", true,
         [&] { chattr("+a", target); }, asItIs, "it is append-only", nullptr,
         [&] { chattr("-a", target); }},
        {"an existing file in an append-only folder",
         chattrWorks ? "" : "chattr needs root and inode flags", true, [&] { chattr("+a", out); },
         asItIs, "its folder is append-only, so the file in it cannot be replaced", nullptr,
         [&] { chattr("-a", out); }},
        // Where the file system has no unnamed files, the named temporary
        // could not be removed from such a folder, so the write is refused.
        {"a new file in an append-only folder",
         chattrWorks ? "" : "chattr needs root and inode flags", false, [&] { chattr("+a", out); },
         asItIs, unnamedFilesIn(scratch) ? nullptr : "a temporary in it could not be removed",
         nullptr, [&] { chattr("-a", out); }},
        {"a new file in an append-only folder, without unnamed files",
         chattrWorks ? "" : "chattr needs root and inode flags", false, [&] { chattr("+a", out); },
         withoutUnnamedFiles, "a temporary in it could not be removed", nullptr,
         [&] { chattr("-a", out); }},
        {"a new file in an immutable folder",
         chattrWorks ? "" : "chattr needs root and inode flags", false, [&] { chattr("+i", out); },
         asItIs, "its folder is immutable", nullptr, [&] { chattr("-i", out); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (!row.skip.empty()) {
            // Only this row is left out: skipping the whole test here would lose the rows after
            // it.
            std::printf("skipped %s: %s\n", row.what, row.skip.c_str());
            continue;
        }
        earlierRun(writer, scratch, row.existing);
        // Written anew for each row, because a writer that follows links may have changed it in an
        // earlier one. It comes before `make` and the run, which link to it or mount it.
        std::ofstream(victim) << "precious";
        row.make();
        // Taken after `make` and before the run, so that it is the awkward target's own type. For
        // a new file it is "not found", and a refused write must leave it so.
        const fs::file_type type = fs::symlink_status(target).type();
        // Picks the reason this writer has to give. nullptr from either column means that the
        // write is expected to succeed.
        const char* refusal =
            writer.followsLinks && row.refusalFollowingLinks
                ? (*row.refusalFollowingLinks ? row.refusalFollowingLinks : nullptr)
                : row.refusal;
        const Run run = runWriter(writer, Environment::OWN, scratch, "", row.wrap);
        const std::vector<std::string> left = temporariesIn(out);
        // Runs before the loop can go on to the next row, since some checks also take off the
        // immutable or append-only flag. With the flag still set, the next row could not empty the
        // folder.
        row.check();
        EXPECT_TRUE(left.empty()) << "a temporary is left: " << left[0];
        if (!refusal) {
            EXPECT_EQ(run.status, 0) << run.message;
            continue;
        }
        EXPECT_TRUE(run.status > 0 && run.status < 128) << run.status << ": " << run.message;
        EXPECT_NE(run.message.find(refusal), std::string::npos) << run.message;
        EXPECT_EQ(fs::symlink_status(target).type(), type) << "replaced";
        // A refusal must come before anything is opened for writing through a link or a mount.
        EXPECT_EQ(child_process::readText(victim), "precious") << "written through";
        // Targets turned into a link, a FIFO or a folder are passed over, having no old text to
        // compare. The regular files left must all be as they were, even when only the last was
        // refused.
        for (const std::string& name : writer.targets)
            if (row.existing && fs::is_regular_file(fs::symlink_status(out / name))) {
                EXPECT_EQ(child_process::readText(out / name), OLD) << name << " was replaced";
            }
    }
}

} // namespace writer_contract
