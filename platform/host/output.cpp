#include "output.h"

#include <cerrno>
#include <cstring>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "model/compose.h"
#include "model/vram.h"
#include "whole_file.h"

namespace host {
namespace {

bool isFolder(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

bool writeVramDump(const char* path, std::string& error)
{
    return writeWholeFile(path, [](int fd, std::string& why) {
        for (int bank = 0; bank < model::BANK_COUNT; ++bank)
            if (!writeAll(fd, model::vramBankContents(bank), model::BANK_SIZE, why))
                return false;
        return true;
    }, error);
}

bool encodeScreenshot(const uint16_t* screens, std::vector<uint8_t>& png, std::string& why)
{
    std::vector<uint8_t> rgb(3 * 2 * model::SCREEN_PIXELS);
    model::screensToRgb(screens, rgb.data());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = model::SCREEN_WIDTH;
    image.height = 2 * model::SCREEN_HEIGHT;
    image.format = PNG_FORMAT_RGB;
    png.resize(PNG_IMAGE_PNG_SIZE_MAX(image));
    png_alloc_size_t size = png.size();
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr)) {
        why = image.message;
        png_image_free(&image);
        return false;
    }
    png.resize(size);
    return true;
}

bool writeEncodedFile(const char* path, const std::vector<uint8_t>& contents, std::string& error)
{
    return writeWholeFile(path, [&contents](int fd, std::string& why) {
        return writeAll(fd, contents.data(), contents.size(), why);
    }, error);
}

bool writeScreenshot(const char* path, const uint16_t* screens, std::string& error)
{
    // Encoded first, so that a write that fails reports the system's reason.
    std::vector<uint8_t> png;
    std::string why;
    if (!encodeScreenshot(screens, png, why)) {
        error = std::string("cannot write ") + path + ": " + why;
        return false;
    }
    return writeEncodedFile(path, png, error);
}

bool checkWritableFile(const char* path, std::string& error)
{
    return checkWholeFileWrite(path, error);
}

bool checkWritableFolder(const char* dir, std::string& error, bool* created)
{
    bool made = mkdir(dir, 0755) == 0;
    // Another run may make the same folder at the same moment: that is fine.
    if (!made && !(errno == EEXIST && isFolder(dir))) {
        error = std::string("cannot create folder ") + dir + ": " + std::strerror(errno);
        return false;
    }
    const bool ok = checkWritableFile((std::string(dir) + "/frame-000001.png").c_str(), error);
    if (!ok && made)
        made = rmdir(dir) != 0;
    if (created)
        *created = made;
    return ok;
}

} // namespace host
