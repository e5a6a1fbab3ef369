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
// of owner would otherwise clear set-id bits from.
void keepOwnerAndMode(int fd, const struct stat& old)
{
    if (fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    (void)fchmod(fd, old.st_mode & 07777);
}

// A temporary named from the start takes a new file's name only while the
// name is still free, as an unnamed one does.
bool renameInto(const Place& place, const std::string& temporary)
{
    const char* from = temporary.c_str();
    const char* to = place.name.c_str();
    if (!place.exists && renameat2(place.folder, from, place.folder, to, RENAME_NOREPLACE) == 0)
        return true;
    if (!place.exists && errno != EINVAL)
        return false;
    return renameat(place.folder, from, place.folder, to) == 0;
}

} // namespace

bool NewFile::open(const char* path, Links links, std::string& why)
{
    discard();
    return locateOutput(path, links, place, why) && createTemporary(place, temporary, why);
}

bool NewFile::finish(std::string& why)
{
    if (place.exists)
        keepOwnerAndMode(temporary.fd, place.fileInfo);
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
            const bool linked = linkUnnamed(temporary.fd, place.folder, place.name.c_str());
            if (!linked)
                why = folderRefusal(place, errno);
            else
                removeTemporary(place, temporary);
            return linked;
        }
        // The name the replacement has for as short a time as Linux
        // allows: from here to the rename, two system calls.
        if (!nameTemporary(place, temporary, why))
            return false;
    }
    if (!renameInto(place, temporary.name)) {
        why = folderRefusal(place, errno);
        return false;
    }
    forgetName(temporary);
    removeTemporary(place, temporary);
    return true;
}

void NewFile::discard()
{
    removeTemporary(place, temporary);
    place.close();
}

bool publishTogether(NewFile* const* list, size_t count, std::string& why, size_t& failed)
{
    for (failed = 0; failed < count; ++failed)
        if (!list[failed]->finish(why))
            return false;
    const HeldSignals held;
    for (failed = 0; failed < count; ++failed)
        if (!list[failed]->publish(why))
            return false;
    return true;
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

bool writeWholeFile(const char* path, Links links, const WriteContents& contents, std::string& why)
{
    NewFile file;
    return file.open(path, links, why) && contents(file.fd(), why) && file.finish(why) &&
           file.publish(why);
}

bool checkWholeFileWrite(const char* path, Links links, std::string& why)
{
    // Making the temporary is the first thing the write does.
    NewFile file;
    return file.open(path, links, why);
}

} // namespace files
