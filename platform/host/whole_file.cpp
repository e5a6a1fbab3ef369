#include "whole_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

constexpr int NAME_TRIES = 100;

std::string failure(const char* path, const std::string& why)
{
    return std::string("cannot write ") + path + ": " + why;
}

// The path a write of `path` replaces: `path` itself, or the file a
// symbolic link leads to. A link to nothing is refused, since following it
// would create a file wherever the link points.
bool followLink(const char* path, std::string& target, std::string& why)
{
    struct stat info;
    if (lstat(path, &info) != 0 || !S_ISLNK(info.st_mode)) {
        target = path;
        return true;
    }
    char* resolved = realpath(path, nullptr);
    if (!resolved) {
        // /dev/stdout on a pipe leads to a pipe that has no path.
        const int reason = errno;
        if (stat(path, &info) == 0)
            why = S_ISDIR(info.st_mode) ? "it is a folder" : "not a regular file";
        else
            why = reason == ENOENT ? "it is a symbolic link to a missing file" : std::strerror(reason);
        return false;
    }
    target = resolved;
    std::free(resolved);
    return true;
}

// A target's folder, held open so that the temporary and the target are
// always in the same one, and the target's name in it.
struct Place {
    int folder = -1;
    std::string name;
    Place() = default;
    Place(const Place&) = delete;
    ~Place()
    {
        if (folder >= 0)
            close(folder);
    }
};

bool openPlace(const char* path, Place& place, std::string& why)
{
    std::string target;
    if (!followLink(path, target, why))
        return false;
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : target.substr(0, slash);
    place.name = slash == std::string::npos ? target : target.substr(slash + 1);
    place.folder = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (place.folder < 0) {
        why = std::strerror(errno);
        return false;
    }
    if (place.name.empty() || place.name == "." || place.name == "..") {
        why = "it is a folder";
        return false;
    }
    return true;
}

// Only a regular file, or nothing, is ever replaced: over a device or a
// pipe (as root even /dev/null) the rename would leave a plain file.
bool existingTarget(const Place& place, bool& exists, std::string& why)
{
    struct stat info;
    exists = fstatat(place.folder, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) {
        why = std::strerror(errno);
        return false;
    }
    if (exists && S_ISDIR(info.st_mode))
        why = "it is a folder";
    else if (exists && !S_ISREG(info.st_mode))
        why = "not a regular file";
    return why.empty();
}

// The inode flags chattr sets (append-only, immutable); 0 where the file
// system does not report them.
uint64_t attributes(int folder, const char* name)
{
    struct statx info{};
    const int flags = *name ? AT_SYMLINK_NOFOLLOW : AT_EMPTY_PATH;
    if (statx(folder, name, flags, 0, &info) != 0)
        return 0;
    return info.stx_attributes & info.stx_attributes_mask & (STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE);
}

// In an append-only folder names can be added but never removed or
// replaced; an immutable folder or target cannot change at all.
bool refuseUnchangeable(const Place& place, bool exists, std::string& why)
{
    const uint64_t folder = attributes(place.folder, "");
    const uint64_t target = exists ? attributes(place.folder, place.name.c_str()) : 0;
    if (folder & STATX_ATTR_IMMUTABLE)
        why = "its folder is immutable";
    else if (target & STATX_ATTR_IMMUTABLE)
        why = "it is immutable";
    else if (target & STATX_ATTR_APPEND)
        why = "it is append-only";
    else if ((folder & STATX_ATTR_APPEND) && exists)
        why = "its folder is append-only, so the file in it cannot be replaced";
    return why.empty();
}

// Fixed length, whatever the target's name, so a name near the file
// system's limit still has room for its temporary.
std::string temporaryName()
{
    static std::atomic<unsigned> serial{0};
    char name[32];
    std::snprintf(name, sizeof name, ".tmp-%07d-%04u", static_cast<int>(getpid() % 10000000),
                  serial++ % 10000);
    return name;
}

// Links an anonymous temporary into the folder; /proc gives it a path.
bool linkInto(int fd, const Place& place, const std::string& name)
{
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    return linkat(AT_FDCWD, self, place.folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Where the file system allows, the temporary has no name until it is
// whole, so a run killed in the middle of a write leaves nothing.
bool anonymousTemporaries() { return access("/proc/self/fd", X_OK) == 0; }

struct Temporary {
    int fd = -1;
    std::string name; // empty while anonymous
};

bool createTemporary(const Place& place, Temporary& temporary, std::string& why)
{
    if (anonymousTemporaries()) {
        temporary.fd = openat(place.folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
        if (temporary.fd >= 0)
            return true;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            why = std::strerror(errno);
            return false;
        }
    }
    if (attributes(place.folder, "") & STATX_ATTR_APPEND) {
        why = "its folder is append-only, so a temporary in it could not be removed";
        return false;
    }
    for (int tries = 0; tries < NAME_TRIES; ++tries) {
        temporary.name = temporaryName();
        temporary.fd = openat(place.folder, temporary.name.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (temporary.fd >= 0 || errno != EEXIST)
            break;
    }
    if (temporary.fd < 0) {
        why = std::strerror(errno);
        temporary.name.clear();
    }
    return temporary.fd >= 0;
}

// Gives the whole temporary the target's name.
bool publish(const Place& place, Temporary& temporary, std::string& why)
{
    if (temporary.name.empty()) {
        // A new file takes its name at once: no other name ever shows.
        if (linkInto(temporary.fd, place, place.name))
            return true;
        if (errno != EEXIST || !refuseUnchangeable(place, true, why)) {
            why = why.empty() ? std::strerror(errno) : why;
            return false;
        }
        for (int tries = 0; tries < NAME_TRIES && temporary.name.empty(); ++tries) {
            const std::string name = temporaryName();
            if (linkInto(temporary.fd, place, name))
                temporary.name = name;
            else if (errno != EEXIST)
                break;
        }
        if (temporary.name.empty()) {
            why = std::strerror(errno);
            return false;
        }
    }
    if (renameat(place.folder, temporary.name.c_str(), place.folder, place.name.c_str()) != 0) {
        why = std::strerror(errno);
        return false;
    }
    temporary.name.clear();
    return true;
}

bool prepare(const char* path, Place& place, Temporary& temporary, std::string& why)
{
    bool exists = false;
    return openPlace(path, place, why) && existingTarget(place, exists, why) &&
           refuseUnchangeable(place, exists, why) &&
           createTemporary(place, temporary, why);
}

void discard(const Place& place, Temporary& temporary)
{
    if (temporary.fd >= 0)
        close(temporary.fd);
    if (!temporary.name.empty())
        unlinkat(place.folder, temporary.name.c_str(), 0);
}

} // namespace

bool writeAll(int fd, const void* data, size_t size, std::string& why)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            why = std::strerror(written < 0 ? errno : ENOSPC);
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool writeWholeFile(const char* path, const WriteContents& contents, std::string& error)
{
    Place place;
    Temporary temporary;
    std::string why;
    bool ok = prepare(path, place, temporary, why) && contents(temporary.fd, why);
    if (ok && fsync(temporary.fd) != 0) {
        why = std::strerror(errno);
        ok = false;
    }
    ok = ok && publish(place, temporary, why);
    discard(place, temporary);
    if (!ok)
        error = failure(path, why);
    return ok;
}

bool checkWholeFileWrite(const char* path, std::string& error)
{
    // Creating the temporary is the first thing the write does.
    Place place;
    Temporary temporary;
    std::string why;
    const bool ok = prepare(path, place, temporary, why);
    discard(place, temporary);
    if (!ok)
        error = failure(path, why);
    return ok;
}

bool locateFile(const char* path, FilePlace& place)
{
    Place open;
    std::string why;
    struct stat info;
    if (!openPlace(path, open, why) || fstat(open.folder, &info) != 0)
        return false;
    place = {info.st_dev, info.st_ino, open.name};
    return true;
}

} // namespace host
