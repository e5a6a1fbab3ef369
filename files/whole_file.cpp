#include "whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {
namespace {

std::string reason(int error) { return std::strerror(error); }

// The replaced file's owner and group where this process may set them (the
// group alone where only that is allowed), then its mode, which a change
// of owner would otherwise clear set-id bits from. Any other failure, and
// a mode that cannot be kept (a private file made readable by others),
// fails the write.
bool keepOwnerAndMode(int fd, const struct stat& old, std::string& why)
{
    const bool ownerKept = fchown(fd, old.st_uid, old.st_gid) == 0;
    if (!ownerKept && (errno != EPERM ||
                       (fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0 && errno != EPERM))) {
        why = reason(errno);
        return false;
    }
    if (fchmod(fd, old.st_mode & 07777) != 0) {
        why = reason(errno);
        return false;
    }
    return true;
}

// A temporary named from the start takes a new file's name only while the
// name is still free, as an unnamed one does: where the file system has no
// RENAME_NOREPLACE, by a link, which never replaces a name either.
bool renameInto(const Place& place, const std::string& temporary)
{
    const char* from = temporary.c_str();
    const char* to = place.name.c_str();
    if (place.exists)
        return renameat(place.folder, from, place.folder, to) == 0;
    if (renameat2(place.folder, from, place.folder, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL || linkat(place.folder, from, place.folder, to, 0) != 0)
        return false;
    unlinkat(place.folder, from, 0);
    return true;
}

} // namespace

bool NewFile::open(const char* path, Links links, std::string& why)
{
    discard();
    return locateOutput(path, links, place, why) && createTemporary(place, temporary, why);
}

bool NewFile::openNew(int folder, const char* name, std::string& why)
{
    discard();
    return locateNewFile(folder, name, place, why) && createTemporary(place, temporary, why);
}

bool NewFile::finish(std::string& why)
{
    if (place.exists && !keepOwnerAndMode(temporary.fd, place.fileInfo, why))
        return false;
    if (fsync(temporary.fd) != 0) {
        why = reason(errno);
        return false;
    }
    return true;
}

bool NewFile::publish(std::string& why)
{
    if (temporary.name.empty()) {
        // A new file takes its name at once: no other name ever shows.
        // A name made meanwhile by another program is not replaced
        // unchecked: the link fails with "File exists".
        if (!place.exists) {
            if (!linkUnnamed(temporary.fd, place.folder, place.name.c_str())) {
                why = folderRefusal(place, errno);
                return false;
            }
            return closeNewFile(why);
        }
        // The name the replacement has for as short a time as Linux
        // allows: from here to the rename, two system calls.
        if (!nameTemporary(place, temporary, why))
            return false;
    }
    // A close can report what the disk did not take (NFS does): the file
    // takes its name only once it is closed.
    if (!closeTemporary(temporary, why))
        return false;
    if (!renameInto(place, temporary.name)) {
        why = folderRefusal(place, errno);
        return false;
    }
    forgetName(temporary);
    removeTemporary(place, temporary);
    return true;
}

// The unnamed file's close failed once it had taken its name: the name
// goes again, if it is still this file's.
bool NewFile::closeNewFile(std::string& why)
{
    struct stat made {};
    const bool known = fstat(temporary.fd, &made) == 0;
    if (closeTemporary(temporary, why))
        return true;
    struct stat there {};
    if (known && fstatat(place.folder, place.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        there.st_dev == made.st_dev && there.st_ino == made.st_ino)
        unlinkat(place.folder, place.name.c_str(), 0);
    return false;
}

std::string NewFile::discard()
{
    std::string left = removeTemporary(place, temporary);
    place.close();
    return left.empty() ? "" : "; " + left;
}

bool publishTogether(NewFile* const* list, size_t count, std::string& why, size_t& failed)
{
    failed = 0;
    while (failed < count && list[failed]->finish(why))
        ++failed;
    if (failed == count) {
        const HeldSignals held;
        failed = 0;
        while (failed < count && list[failed]->publish(why))
            ++failed;
    }
    if (failed == count)
        return true;
    why += discardAll(list, count);
    return false;
}

std::string discardAll(NewFile* const* list, size_t count)
{
    std::string left;
    for (size_t k = 0; k < count; ++k)
        left += list[k]->discard();
    return left;
}

bool writeAll(int fd, const void* data, size_t size, std::string& why)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            why = reason(written < 0 ? errno : ENOSPC);
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

namespace {

bool writeOpened(NewFile& file, bool opened, const WriteContents& contents, std::string& why)
{
    if (opened && contents(file.fd(), why) && file.finish(why) && file.publish(why))
        return true;
    why += file.discard();
    return false;
}

} // namespace

bool writeWholeFile(const char* path, Links links, const WriteContents& contents, std::string& why)
{
    NewFile file;
    return writeOpened(file, file.open(path, links, why), contents, why);
}

bool writeNewFile(int folder, const char* name, const WriteContents& contents, std::string& why)
{
    NewFile file;
    return writeOpened(file, file.openNew(folder, name, why), contents, why);
}

bool checkWholeFileWrite(const char* path, Links links, std::string& why)
{
    // Making the temporary is the first thing the write does.
    NewFile file;
    if (!file.open(path, links, why))
        return false;
    why = file.discard();
    if (why.empty())
        return true;
    why = why.substr(2); // "; its temporary ..."
    return false;
}

} // namespace files
