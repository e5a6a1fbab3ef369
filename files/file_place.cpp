/*
 * Turns an output path into an open folder descriptor plus a name in it, and tells beforehand
 * whether a file could be renamed into place there. locateOutput splits the path, opens the folder
 * and looks at the name without following it; a link goes through followLink, which moves the
 * Place to the target's own folder and name, and replaceable then judges the result. locateNewFile
 * starts from an open folder and joins at replaceable. Several helpers take an empty `why` as
 * success, so it must come in empty. A refusal may leave the folder open in the Place, which
 * locateFile uses.
 */
#include "file_place.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace files {
namespace {

std::string reason(int error) { return std::strerror(error); }

bool openFolder(const std::string& path, Place& place, std::string& why)
{
    place.close();
    // O_PATH needs no read permission on the folder, and the descriptor still serves fstat and the
    // *at calls.
    place.folder = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (place.folder < 0 || fstat(place.folder, &place.folderInfo) != 0) {
        why = reason(errno);
        return false;
    }
    return true;
}

bool splitPath(const std::string& path, std::string& folder, std::string& name)
{
    // "out.txt" gives "." and "out.txt", "/out" gives "/" and "out", "a/b" gives "a" and "b". Both
    // parts are filled in even when the result is false, as for "a/..".
    const size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    return !name.empty() && name != "." && name != "..";
}

bool regularFile(const struct stat& info, std::string& why)
{
    if (S_ISDIR(info.st_mode))
        why = "it is a folder";
    else if (!S_ISREG(info.st_mode))
        why = "it is not a regular file";
    return why.empty();
}

// A sticky folder that anyone may write to, such as /tmp.
bool sharedSticky(const struct stat& folder)
{
    return (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
}

// Why the kernel would not give the file a link leads to. It alone
// decides; this only says which of its rules it applied.
std::string linkRefusal(const Place& place, int error)
{
    if (error == ENOENT)
        return "it is a symbolic link to a missing file";
    // The kernel follows a link in such a folder when the link belongs to the caller or to the
    // folder's owner, so this reason is given only when neither holds.
    struct stat link;
    if (error == EACCES && sharedSticky(place.folderInfo) &&
        fstatat(place.folder, place.name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
        link.st_uid != geteuid() && link.st_uid != place.folderInfo.st_uid)
        return "it is another user's symbolic link in a shared folder, which the system does not "
               "let this program follow (fs.protected_symlinks)";
    return reason(error);
}

// The folder and name of the regular file `fd` is open on, as the kernel
// names it, checked to be that very file.
bool placeOfOpenFile(int fd, const struct stat& info, Place& place, std::string& why)
{
    char self[40], resolved[PATH_MAX];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(self, resolved, sizeof resolved);
    // Saved at once, because the access call below can overwrite errno.
    const int error = errno;
    std::string folder, name;
    if (length < 0 && access("/proc/self/fd", X_OK) != 0) {
        why = "the file the symbolic link leads to cannot be found without /proc";
        return false;
    }
    // readlink cuts a long result silently, so a completely filled buffer counts as too long.
    if ((length < 0 && error == ENAMETOOLONG) ||
        (length > 0 && size_t(length) >= sizeof resolved)) {
        why = "the file the symbolic link leads to has a path longer than " +
              std::to_string(PATH_MAX) + " bytes (PATH_MAX), which this program cannot follow";
        return false;
    }
    if (length <= 0) {
        why = "the file the symbolic link leads to cannot be found: " + reason(error);
        return false;
    }
    // readlink adds no terminating zero, hence the explicit length. A name without a leading slash
    // is not a path from the root and would be looked up from the current folder.
    if (resolved[0] != '/' || !splitPath(std::string(resolved, size_t(length)), folder, name) ||
        !openFolder(folder, place, why)) {
        why = "the file the symbolic link leads to has no name in a folder";
        return false;
    }
    struct stat there;
    place.name = name;
    // Comparing device and inode catches a file that was deleted, renamed or exchanged since the
    // link was opened. The caller's open descriptor keeps the inode number from being reused
    // meanwhile.
    if (fstatat(place.folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
        there.st_dev != info.st_dev || there.st_ino != info.st_ino) {
        why = "the file the symbolic link leads to has moved";
        return false;
    }
    place.exists = true;
    place.fileInfo = info;
    return true;
}

bool followLink(Place& place, std::string& why)
{
    // Without O_NOFOLLOW the kernel walks the whole chain of links. O_PATH only locates the
    // target, so a FIFO or device there is not really opened.
    const int fd = openat(place.folder, place.name.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
        why = linkRefusal(place, errno);
        return false;
    }
    struct stat info;
    bool ok = fstat(fd, &info) == 0;
    if (!ok)
        why = reason(errno);
    // On success `place` no longer describes the link but its target, so later checks apply to the
    // target's folder.
    ok = ok && regularFile(info, why) && placeOfOpenFile(fd, info, place, why);
    ::close(fd);
    return ok;
}

uint64_t attributes(int folder, const char* name)
{
    struct statx info {};
    // An empty name asks about the descriptor `folder` itself.
    const int flags = *name ? AT_SYMLINK_NOFOLLOW : AT_EMPTY_PATH;
    if (statx(folder, name, flags, STATX_MNT_ID, &info) != 0)
        return 0;
    // The mask keeps only the bits the file system reports on. A failed statx gives 0, which
    // causes no refusal.
    return info.stx_attributes & info.stx_attributes_mask;
}

// A file mounted over another (a bind mount) keeps its name: renaming over
// it fails with EBUSY.
bool isMountPoint(const Place& place)
{
    struct statx file {
    }, folder{};
    if (statx(place.folder, place.name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &file) != 0 ||
        statx(place.folder, "", AT_EMPTY_PATH, STATX_MNT_ID, &folder) != 0)
        return false;
    // The tests go from the most direct to the weakest: the mount-root flag, then mount IDs, then
    // device numbers, which are the same for a file bind-mounted from the folder's own file
    // system.
    if (file.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
        return file.stx_attributes & STATX_ATTR_MOUNT_ROOT;
    if ((file.stx_mask & STATX_MNT_ID) && (folder.stx_mask & STATX_MNT_ID))
        return file.stx_mnt_id != folder.stx_mnt_id;
    return file.stx_dev_major != folder.stx_dev_major ||
           file.stx_dev_minor != folder.stx_dev_minor;
}

bool mayOverrideOwnership()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 capability sets span two 32-bit words. CAP_FOWNER is 3, so this tests bit 3 of
    // word 0.
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    return data[CAP_FOWNER / 32].effective & (1u << (CAP_FOWNER % 32));
}

// fs.protected_regular, or its strictest value, 2, when it cannot be read
// (no /proc): `unknown` says so.
int protectedRegular(bool& unknown)
{
    int value = 2;
    std::FILE* setting = std::fopen("/proc/sys/fs/protected_regular", "r");
    unknown = !setting || std::fscanf(setting, "%d", &value) != 1;
    if (setting)
        std::fclose(setting);
    return unknown ? 2 : value;
}

// In a sticky folder only the file's owner, the folder's owner or a
// process that may override ownership renames over a file; and with
// fs.protected_regular on, the kernel would not open another user's file
// in a shared one even for such a process, unless the folder's owner owns
// it. The refusal, or "".
std::string othersFileInStickyFolder(const Place& place)
{
    // fileInfo must be filled in, so replaceable calls this only for an existing file.
    const struct stat& folder = place.folderInfo;
    const uid_t owner = place.fileInfo.st_uid, self = geteuid();
    const std::string refusal =
        "it is another user's file in a sticky folder, which this program may not replace";
    if (!(folder.st_mode & S_ISVTX) || owner == self)
        return "";
    if (folder.st_uid != self && !mayOverrideOwnership())
        return refusal;
    bool unknown = false;
    const int rule = protectedRegular(unknown);
    // With a folder of mode 1770 and a file owned by neither this process nor the folder's owner,
    // rule 1 lets the file pass, as others cannot write there, while rule 2 refuses it for the
    // group's write bit.
    if (owner == folder.st_uid ||
        !((rule >= 1 && (folder.st_mode & S_IWOTH)) || (rule >= 2 && (folder.st_mode & S_IWGRP))))
        return "";
    return unknown ? refusal + " (fs.protected_regular cannot be read, so it is taken as its "
                               "strictest setting, 2)"
                   : refusal + " (fs.protected_regular)";
}

// Whether the existing file can be replaced, and the folder change at all.
bool replaceable(const Place& place, std::string& why)
{
    const uint64_t folder = attributes(place.folder, "");
    const uint64_t file = place.exists ? attributes(place.folder, place.name.c_str()) : 0;
    // The first two refusals hold for new files too. An append-only folder still accepts new
    // names, so it is tested only once the file is known to exist. A link count of 0 means the
    // folder was removed while open.
    if (folder & STATX_ATTR_IMMUTABLE)
        why = "its folder is immutable";
    else if (place.folderInfo.st_nlink == 0)
        why = reason(ENOENT);
    else if (!place.exists)
        return true;
    else if (file & STATX_ATTR_IMMUTABLE)
        why = "it is immutable";
    else if (file & STATX_ATTR_APPEND)
        why = "it is append-only";
    else if (folder & STATX_ATTR_APPEND)
        why = "its folder is append-only, so the file in it cannot be replaced";
    else if (isMountPoint(place))
        why = "it is a mount point, which cannot be replaced";
    else
        why = othersFileInStickyFolder(place);
    return why.empty();
}

} // namespace

void Place::close()
{
    if (folder >= 0)
        ::close(folder);
    // Resetting to -1 lets close run again, as the destructor does, without closing a number since
    // given to another file.
    folder = -1;
    exists = false;
}

bool locateOutput(const char* path, Links links, Place& place, std::string& why)
{
    std::string folder, name;
    const std::string text = path;
    struct stat info;
    if (text.empty() || text.back() == '/') {
        // Only a folder can be named so.
        why = stat(path, &info) != 0  ? reason(errno)
              : S_ISDIR(info.st_mode) ? "it is a folder"
                                      : reason(ENOTDIR);
        return false;
    }
    // Only "." and ".." can fail here, but the folder is opened first so that a missing one is
    // reported as such.
    const bool named = splitPath(text, folder, name);
    if (!openFolder(folder, place, why))
        return false;
    place.name = name;
    if (!named) {
        why = "it is a folder";
        return false;
    }
    if (fstatat(place.folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) {
            why = reason(errno);
            return false;
        }
        // Nothing is there yet; openFolder left `exists` false, so only the folder is judged.
        return replaceable(place, why);
    }
    if (S_ISLNK(info.st_mode)) {
        if (links == Links::REFUSE) {
            why = "it is a symbolic link";
            return false;
        }
        return followLink(place, why) && replaceable(place, why);
    }
    place.exists = true;
    place.fileInfo = info;
    return regularFile(info, why) && replaceable(place, why);
}

bool locateNewFile(int folder, const char* name, Place& place, std::string& why)
{
    place.close();
    // The Place closes its folder itself, so it takes a duplicate and the caller keeps its own
    // descriptor.
    place.folder = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    struct stat info;
    if (place.folder < 0 || fstat(place.folder, &place.folderInfo) != 0) {
        why = reason(errno);
        return false;
    }
    place.name = name;
    // Links are not followed, so even a dangling one counts as an existing name.
    if (fstatat(place.folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        why = reason(EEXIST);
        return false;
    }
    if (errno != ENOENT) {
        why = reason(errno);
        return false;
    }
    return replaceable(place, why);
}

std::string folderRefusal(const Place& place, int error)
{
    // Asked afresh, since folderInfo dates from when the folder was opened.
    struct stat folder;
    if (fstat(place.folder, &folder) == 0 && folder.st_nlink == 0)
        return reason(ENOENT); // the folder was removed
    if (error == ENOENT)
        return "its folder does not take new files"; // /proc, /sys
    return reason(error);
}

bool locateFile(const char* path, FilePlace& place)
{
    Place open;
    std::string why;
    // The result is ignored on purpose: a file that may not be replaced still has a place. "f" and
    // "./f" compare equal, as the folder is identified by device and inode.
    locateOutput(path, Links::FOLLOW, open, why);
    if (open.folder < 0 || open.name.empty())
        return false;
    place = {open.folderInfo.st_dev, open.folderInfo.st_ino, open.name};
    return true;
}

} // namespace files
