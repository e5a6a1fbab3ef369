#include "output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "compose.h"
#include "vram.h"

namespace host {
namespace {

using WriteBody = std::function<bool(FILE*, std::string&)>;

std::string temporaryName(const char* path)
{
    return std::string(path) + ".tmp-" + std::to_string(getpid());
}

std::string failure(const char* path, const char* reason)
{
    return std::string("cannot write ") + path + ": " + reason;
}

// A device or a pipe (as root even /dev/null) would be replaced by a plain
// file when the temporary is renamed over it.
bool isSpecialFile(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

// Creates the temporary a write of `path` goes to; -1, with `error` set,
// when it cannot.
int openTemporary(const char* path, const std::string& temporary, std::string& error)
{
    if (isSpecialFile(path)) {
        error = failure(path, "not a regular file");
        return -1;
    }
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        error = failure(path, std::strerror(errno));
    return fd;
}

bool writeAtomically(const char* path, const WriteBody& body, std::string& error)
{
    const std::string temporary = temporaryName(path);
    const int fd = openTemporary(path, temporary, error);
    if (fd < 0)
        return false;
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        error = failure(path, std::strerror(errno));
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
    std::string bodyError;
    bool ok = body(file, bodyError);
    if (ok && (std::fflush(file) != 0 || std::ferror(file) || fsync(fd) != 0)) {
        bodyError = std::strerror(errno);
        ok = false;
    }
    if (std::fclose(file) != 0 && ok) {
        bodyError = std::strerror(errno);
        ok = false;
    }
    if (ok && std::rename(temporary.c_str(), path) != 0) {
        bodyError = std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        unlink(temporary.c_str());
        error = failure(path, bodyError.c_str());
    }
    return ok;
}

bool isFolder(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

bool writeVramDump(const char* path, std::string& error)
{
    return writeAtomically(path, [](FILE* file, std::string& why) {
        for (int bank = 0; bank < BANK_COUNT; ++bank) {
            if (std::fwrite(vramBankContents(bank), 1, BANK_SIZE, file) != BANK_SIZE) {
                why = std::strerror(errno);
                return false;
            }
        }
        return true;
    }, error);
}

bool writeScreenshot(const char* path, const uint16_t* screens, std::string& error)
{
    std::vector<uint8_t> rgb(3 * 2 * SCREEN_PIXELS);
    screensToRgb(screens, rgb.data());
    return writeAtomically(path, [&rgb](FILE* file, std::string& why) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = SCREEN_WIDTH;
        image.height = 2 * SCREEN_HEIGHT;
        image.format = PNG_FORMAT_RGB;
        if (!png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr)) {
            why = image.message;
            png_image_free(&image);
            return false;
        }
        return true;
    }, error);
}

bool checkWritableFile(const char* path, std::string& error)
{
    if (isFolder(path)) {
        error = failure(path, "it is a folder");
        return false;
    }
    // Creating the temporary name is exactly what the real write will do.
    const std::string temporary = temporaryName(path);
    const int fd = openTemporary(path, temporary, error);
    if (fd < 0)
        return false;
    close(fd);
    unlink(temporary.c_str());
    return true;
}

bool checkWritableFolder(const char* dir, std::string& error)
{
    if (!isFolder(dir) && mkdir(dir, 0755) != 0) {
        error = std::string("cannot create folder ") + dir + ": " + std::strerror(errno);
        return false;
    }
    return checkWritableFile((std::string(dir) + "/frame-000001.png").c_str(), error);
}

} // namespace host
