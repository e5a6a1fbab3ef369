/*
 * Turns VRAM banks and finished screens into files, leaving the file system work to the files::
 * helpers. Screens become RGB bytes, then a complete PNG in memory, and only then reach a writer.
 * Files go out either by path, following symbolic links, or as a new name inside an open folder
 * descriptor. Failures return false with a message naming the file, except in encodeScreenshot,
 * which gives the bare reason for its caller to prefix.
 */
#include "output.h"

#include <png.h>
#include <vector>

#include "model/compose.h"
#include "model/vram.h"
#include "whole_file.h"

namespace host {
namespace {

// The device writes through a symbolic link, as a program writing to the
// path would.
bool writeOutput(const char* path, const files::WriteContents& contents, std::string& error)
{
    std::string why;
    if (files::writeWholeFile(path, files::Links::FOLLOW, contents, why))
        return true;
    error = std::string("cannot write ") + path + ": " + why;
    return false;
}

} // namespace

bool writeVramDump(const char* path, std::string& error)
{
    return writeOutput(
        path,
        [](int fd, std::string& why) {
            for (int bank = 0; bank < model::BANK_COUNT; ++bank)
                if (!files::writeAll(fd, model::vramBankContents(bank), model::BANK_SIZE, why))
                    return false;
            return true;
        },
        error);
}

bool encodeScreenshot(const uint16_t* screens, std::vector<uint8_t>& png, std::string& why)
{
    // Three bytes per pixel for two screens of 256 x 192: 3 * 2 * 49152 = 294912 bytes.
    std::vector<uint8_t> rgb(3 * 2 * model::SCREEN_PIXELS);
    model::screensToRgb(screens, rgb.data());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = model::SCREEN_WIDTH;
    image.height = 2 * model::SCREEN_HEIGHT;
    image.format = PNG_FORMAT_RGB;
    // An upper bound worked out from the width, height and format, so those must be set first.
    // With this much room a single call can encode the image.
    png.resize(PNG_IMAGE_PNG_SIZE_MAX(image));
    png_alloc_size_t size = png.size();
    // `size` goes in as the buffer's capacity and comes back as the bytes written, which the
    // resize below trims to. The zero stride means rows packed without padding.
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
    return writeOutput(
        path, [&contents](int fd, std::string& why) { return files::writeAll(fd, contents.data(), contents.size(), why); },
        error);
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

bool writeNewEncodedFile(int folder, const char* name, const std::string& shown, const std::vector<uint8_t>& contents,
                         std::string& error)
{
    std::string why;
    const auto write = [&contents](int fd, std::string& failure) {
        return files::writeAll(fd, contents.data(), contents.size(), failure);
    };
    if (files::writeNewFile(folder, name, write, why))
        return true;
    // The recorder compares this exact text, with EEXIST's reason, to recognise another run's
    // frame, so the wording must change in both places.
    error = "cannot write " + shown + ": " + why;
    return false;
}

bool writeNewScreenshot(int folder, const char* name, const std::string& shown, const uint16_t* screens, std::string& error)
{
    std::vector<uint8_t> png;
    std::string why;
    if (!encodeScreenshot(screens, png, why)) {
        error = "cannot write " + shown + ": " + why;
        return false;
    }
    return writeNewEncodedFile(folder, name, shown, png, error);
}

bool checkWritableFile(const char* path, std::string& error)
{
    std::string why;
    // Follows links as writeOutput does, so the check judges the same file the later write
    // replaces.
    if (files::checkWholeFileWrite(path, files::Links::FOLLOW, why))
        return true;
    error = std::string("cannot write ") + path + ": " + why;
    return false;
}

} // namespace host
