#include "temporaries.h"

#include "file_place.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace files {
namespace {

constexpr int NAME_TRIES = 100;
constexpr const char* PREFIX = ".dsspin-";
constexpr size_t NAME_LENGTH = 20; // .dsspin-PPPPPPP-SSSS
constexpr time_t STALE_AFTER = 60; // seconds without a change

constexpr int ENDING_SIGNALS[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGPIPE, SIGALRM,
                                  SIGXCPU, SIGVTALRM, SIGPROF, SIGUSR1, SIGUSR2};

// The names a signal handler removes: written before a name is made,
// cleared once it is gone, read by the handler alone otherwise.
struct Slot {
    std::atomic<int> folder{-1};
    char name[NAME_LENGTH + 1] = {};
};
Slot slots[16];

int claimSlot(int folder, const std::string& name)
{
    for (int k = 0; k < int(std::size(slots)); ++k) {
        int free = -1;
        if (slots[k].folder.load() != -1)
            continue;
        std::snprintf(slots[k].name, sizeof slots[k].name, "%s", name.c_str());
        if (slots[k].folder.compare_exchange_strong(free, folder))
            return k;
    }
    return -1;
}

void releaseSlot(int& slot)
{
    if (slot >= 0)
        slots[slot].folder.store(-1);
    slot = -1;
}

void removeNamedAndEnd(int signal)
{
    for (Slot& slot : slots) {
        const int folder = slot.folder.load();
        if (folder >= 0)
            unlinkat(folder, slot.name, 0);
    }
    std::signal(signal, SIG_DFL);
    raise(signal); // delivered once this handler returns
}

std::string temporaryName()
{
    static std::atomic<unsigned> serial{0};
    char name[32];
    std::snprintf(name, sizeof name, "%s%07d-%04u", PREFIX, static_cast<int>(getpid() % 10000000),
                  serial++ % 10000);
    return name;
}

// The process id in a name temporaryName() made, or 0.
pid_t writerOf(const char* name)
{
    if (std::strlen(name) != NAME_LENGTH || std::strncmp(name, PREFIX, 8) != 0 || name[15] != '-')
        return 0;
    pid_t pid = 0;
    for (int k = 8; k < int(NAME_LENGTH); ++k) {
        if (k == 15)
            continue;
        if (name[k] < '0' || name[k] > '9')
            return 0;
        if (k < 15)
            pid = pid * 10 + (name[k] - '0');
    }
    return pid;
}

// A temporary of ours whose process is gone: one left by a SIGKILL (or a
// power cut) between taking its name and being renamed. A process in
// another pid namespace cannot be seen, so a name also has to have stood
// unwritten for a minute: a write's last bytes are a moment before its
// name, on any file system that gives a temporary none until then.
bool stale(int folder, const char* name)
{
    const pid_t pid = writerOf(name);
    struct stat info;
    if (pid <= 0 || pid == getpid() || (kill(pid, 0) == 0 || errno != ESRCH) ||
        fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    return S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
           std::time(nullptr) - info.st_mtime > STALE_AFTER;
}

// Once per folder and process: the folder is read only when the program
// first writes there.
void removeStaleTemporaries(const Place& place)
{
    static std::mutex lock;
    static std::vector<std::pair<dev_t, ino_t>> swept;
    {
        const std::lock_guard<std::mutex> held(lock);
        const std::pair<dev_t, ino_t> id{place.folderInfo.st_dev, place.folderInfo.st_ino};
        for (const auto& folder : swept)
            if (folder == id)
                return;
        swept.push_back(id);
    }
    const int listing = openat(place.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!entries) {
        if (listing >= 0)
            close(listing);
        return;
    }
    while (const dirent* entry = readdir(entries))
        if (stale(place.folder, entry->d_name))
            unlinkat(place.folder, entry->d_name, 0);
    closedir(entries);
}

// Where the file system allows, the temporary has no name until it is
// whole; /proc gives it a path to link.
bool unnamedPossible() { return access("/proc/self/fd", X_OK) == 0; }

uint64_t folderAttributes(int folder)
{
    struct statx info {};
    if (statx(folder, "", AT_EMPTY_PATH, 0, &info) != 0)
        return 0;
    return info.stx_attributes & info.stx_attributes_mask;
}

} // namespace

bool linkUnnamed(int fd, int folder, const char* name)
{
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    return linkat(AT_FDCWD, self, folder, name, AT_SYMLINK_FOLLOW) == 0;
}

bool createTemporary(const Place& place, Temporary& temporary, std::string& why)
{
    removeStaleTemporaries(place);
    if (unnamedPossible()) {
        temporary.fd = openat(place.folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (temporary.fd >= 0)
            return true;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            why = folderRefusal(place, errno);
            return false;
        }
    }
    if (folderAttributes(place.folder) & STATX_ATTR_APPEND) {
        why = "its folder is append-only, so a temporary in it could not be removed";
        return false;
    }
    for (int tries = 0; tries < NAME_TRIES && temporary.fd < 0; ++tries) {
        temporary.name = temporaryName();
        temporary.slot = claimSlot(place.folder, temporary.name);
        temporary.fd = openat(place.folder, temporary.name.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        const int error = errno;
        if (temporary.fd < 0) {
            releaseSlot(temporary.slot);
            temporary.name.clear();
            if (error != EEXIST) {
                why = folderRefusal(place, error);
                return false;
            }
        }
    }
    if (temporary.fd < 0)
        why = std::strerror(EEXIST);
    return temporary.fd >= 0;
}

bool nameTemporary(const Place& place, Temporary& temporary, std::string& why)
{
    for (int tries = 0; tries < NAME_TRIES && temporary.name.empty(); ++tries) {
        const std::string name = temporaryName();
        temporary.slot = claimSlot(place.folder, name);
        if (linkUnnamed(temporary.fd, place.folder, name.c_str())) {
            temporary.name = name;
            return true;
        }
        const int error = errno;
        releaseSlot(temporary.slot);
        if (error != EEXIST) {
            why = folderRefusal(place, error);
            return false;
        }
    }
    if (temporary.name.empty())
        why = std::strerror(EEXIST);
    return !temporary.name.empty();
}

void forgetName(Temporary& temporary)
{
    temporary.name.clear();
    releaseSlot(temporary.slot);
}

bool closeTemporary(Temporary& temporary, std::string& why)
{
    const int fd = temporary.fd;
    temporary.fd = -1;
    if (fd < 0 || close(fd) == 0)
        return true;
    why = std::strerror(errno);
    return false;
}

std::string removeTemporary(const Place& place, Temporary& temporary)
{
    std::string ignored, left;
    closeTemporary(temporary, ignored);
    if (!temporary.name.empty() && unlinkat(place.folder, temporary.name.c_str(), 0) != 0 &&
        errno != ENOENT)
        left = "its temporary " + temporary.name + " is left: " + std::strerror(errno);
    forgetName(temporary);
    return left;
}

void removeTemporariesOnEndingSignals()
{
    struct sigaction action {};
    action.sa_handler = removeNamedAndEnd;
    sigemptyset(&action.sa_mask);
    for (int signal : ENDING_SIGNALS)
        sigaction(signal, &action, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
}

HeldSignals::HeldSignals()
{
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : ENDING_SIGNALS)
        sigaddset(&ending, signal);
    pthread_sigmask(SIG_BLOCK, &ending, &saved);
}

HeldSignals::~HeldSignals() { pthread_sigmask(SIG_SETMASK, &saved, nullptr); }

} // namespace files
