#include "files.h"

#include "fail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ndspack {
namespace {

// Closes a descriptor however the function that opened it is left.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            close(fd);
    }
};

// The temporary a write goes to, removed unless it was renamed into place.
struct Temporary {
    std::string path;
    bool kept = false;
    ~Temporary()
    {
        if (!kept)
            unlink(path.c_str());
    }
};

std::string reason() { return std::strerror(errno); }

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Renaming over anything but a regular file would destroy what the name
// stood for: a device node (as root, /dev/null itself), a FIFO another
// program reads, or a link whose target would silently stay stale.
void refuseUnlessReplaceable(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return;
        fail("cannot write '" + path + "': " + reason());
    }
    const char* what = S_ISREG(info.st_mode) ? nullptr
                       : S_ISLNK(info.st_mode) ? "it is a symbolic link"
                       : S_ISDIR(info.st_mode) ? "it is a folder"
                                               : "it is not a regular file";
    if (what)
        fail("cannot write '" + path + "': " + what + "; refusing to replace it");
}

// The permissions an ordinary new file would get, as the temporary is
// created private.
mode_t newFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

std::vector<uint8_t> readAtMost(const std::string& path, size_t limit, const std::string& what)
{
    const auto cannotRead = [&] { fail("cannot read " + what + " '" + path + "': " + reason()); };
    const auto tooLarge = [&] {
        fail(what + " '" + path + "' is larger than the " + std::to_string(limit) +
             " bytes the loader can copy");
    };
    const Descriptor in{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0)
        cannotRead();
    struct stat info;
    if (fstat(in.fd, &info) != 0)
        cannotRead();
    if (S_ISREG(info.st_mode) && uint64_t(info.st_size) > limit)
        tooLarge();

    // Devices and pipes have no size to check beforehand, and a file may
    // grow while it is read: the reads themselves stop one byte past the
    // limit.
    std::vector<uint8_t> bytes;
    uint8_t chunk[1 << 16];
    for (;;) {
        const size_t room = std::min(sizeof chunk, limit + 1 - bytes.size());
        const ssize_t got = read(in.fd, chunk, room);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            cannotRead();
        if (got == 0)
            return bytes;
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (bytes.size() > limit)
            tooLarge();
    }
}

void writeReplacing(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const auto cannotWrite = [&] { fail("cannot write '" + path + "': " + reason()); };
    refuseUnlessReplaceable(path);

    // A name of fixed length in the target's own folder, so the rename stays
    // on one file system and a long target name cannot make it too long.
    Temporary temporary{folderOf(path) + "/.ndspack-XXXXXX"};
    const Descriptor out{mkstemp(temporary.path.data())};
    if (out.fd < 0) {
        temporary.kept = true; // nothing was created
        cannotWrite();
    }
    if (fchmod(out.fd, newFileMode()) != 0)
        cannotWrite();
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t put = write(out.fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            cannotWrite();
        done += size_t(put);
    }
    if (fsync(out.fd) != 0)
        cannotWrite();
    // Checked again at the last moment: the path may have been replaced by
    // something else while the image was written.
    refuseUnlessReplaceable(path);
    if (std::rename(temporary.path.c_str(), path.c_str()) != 0)
        cannotWrite();
    temporary.kept = true;
}

} // namespace ndspack
