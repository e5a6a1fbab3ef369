/*
 * Decodes a PNG file into 8-bit RGB in libpng's two steps: the header is opened first, then the
 * pixels are read in the format asked for.
 */
#include "support/png_file.h"

#include <png.h>

bool readRgbPng(const std::string& path, RgbPicture& picture, std::string& error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = path + ": " + image.message;
        return false;
    }
    picture.width = image.width;
    picture.height = image.height;
    picture.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // hasAlpha must be taken before this overwrites the file's own format; the buffer size below
    // follows from it.
    image.format = PNG_FORMAT_RGB;
    picture.rgb.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
        error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}
