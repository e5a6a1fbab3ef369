#include "files.h"

#include "common/refusal.h"
#include "whole_file.h"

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

std::string reason() { return std::strerror(errno); }

} // namespace

std::vector<uint8_t> readAtMost(const std::string& path, size_t limit, const std::string& what)
{
    const auto cannotRead = [&] { tools::fail("cannot read " + what + " '" + path + "': " + reason()); };
    const auto tooLarge = [&] {
        tools::fail(what + " '" + path + "' is larger than the " + std::to_string(limit) + " bytes the loader can copy");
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
    std::string why;
    const auto contents = [&bytes](int fd, std::string& failure) {
        return files::writeAll(fd, bytes.data(), bytes.size(), failure);
    };
    if (!files::writeWholeFile(path.c_str(), files::Links::REFUSE, contents, why))
        tools::fail("cannot write '" + path + "': " + why);
}

} // namespace ndspack
