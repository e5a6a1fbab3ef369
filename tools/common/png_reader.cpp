#include "common/png_reader.h"

#include "common/refusal.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace tools {
namespace {

// No chunk of a picture the DS can hold needs more; text, suggested
// palettes and profiles are where a tiny file can declare gigabytes.
constexpr size_t kLargestChunk = size_t(4) << 20;

// What libpng's callbacks reach. They run inside png_process_data, between
// setjmp and longjmp, so they touch only plain data and allocate nothing.
struct Progress {
    std::jmp_buf jump;
    char message[256] = "";
    unsigned wantWidth = 0, wantHeight = 0;
    png_uint_32 width = 0, height = 0;
    bool headerRead = false, ended = false;
    bool palette = false;
    // libpng ends an image data stream that stops short without a word:
    // the last row of the last pass must have come.
    int lastPass = 0;
    bool lastRowCame = false;
    size_t rowBytes = 0;
    png_bytep pixels = nullptr; // the caller's, once the size is known
};

Progress& progressOf(png_structp png) { return *static_cast<Progress*>(png_get_progressive_ptr(png)); }

[[noreturn]] void onError(png_structp png, png_const_charp message)
{
    auto& progress = *static_cast<Progress*>(png_get_error_ptr(png));
    std::snprintf(progress.message, sizeof progress.message, "%s", message);
    std::longjmp(progress.jump, 1);
}

// A warning is where libpng would go on by guessing: image data past the
// last row or after the stream's end, a damaged chunk it would skip, a tRNS
// it cannot use. A picture the build depends on is not guessed at.
void onWarning(png_structp png, png_const_charp message) { onError(png, message); }

// Palette pixels come as their indices, one a byte, looked up afterwards so
// that an index past the palette is refused rather than shown as black.
// Everything else comes as 16-bit RGBA, so alpha is judged at the file's
// own precision and a tRNS key becomes real alpha.
void onHeader(png_structp png, png_infop info)
{
    Progress& progress = progressOf(png);
    progress.width = png_get_image_width(png, info);
    progress.height = png_get_image_height(png, info);
    progress.headerRead = true;
    if (progress.width != progress.wantWidth || progress.height != progress.wantHeight) {
        png_process_data_pause(png, 0);
        return;
    }
    progress.palette = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
    if (progress.palette) {
        png_set_packing(png);
    } else {
        png_set_expand_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xffff, PNG_FILLER_AFTER);
    }
    progress.lastPass = png_set_interlace_handling(png) - 1;
    png_read_update_info(png, info);
    progress.rowBytes = png_get_rowbytes(png, info);
    if (progress.rowBytes != size_t(progress.width) * (progress.palette ? 1 : 8))
        png_error(png, "unexpected row layout after expansion");
    // The caller allocates the pixels now, outside libpng; what was read
    // past the header stays with libpng until reading goes on.
    png_process_data_pause(png, 1);
}

void onRow(png_structp png, png_bytep row, png_uint_32 rowNumber, int pass)
{
    Progress& progress = progressOf(png);
    if (rowNumber >= progress.height)
        png_error(png, "row past the picture's end");
    if (pass == progress.lastPass && rowNumber == progress.height - 1)
        progress.lastRowCame = true;
    if (!row)
        return;
    png_progressive_combine_row(png, progress.pixels + size_t(rowNumber) * progress.rowBytes, row);
}

// Nothing after IEND is read: it is not part of the picture.
void onEnd(png_structp png, png_infop)
{
    progressOf(png).ended = true;
    png_process_data_pause(png, 0);
}

enum class Fed { enough, libpngFailed, fileEnded, readFailed };

// Gives libpng `start`, then the file piece by piece until `enough` holds.
// The file is read only as far as libpng has use for it.
Fed feed(png_structp png, png_infop info, std::FILE* file, Progress& progress, bool (*enough)(const Progress&),
         png_bytep start = nullptr, size_t startSize = 0)
{
    if (setjmp(progress.jump))
        return Fed::libpngFailed;
    png_byte piece[1 << 16];
    // What a pause kept back comes first.
    png_process_data(png, info, start ? start : piece, startSize);
    while (!enough(progress)) {
        const size_t got = std::fread(piece, 1, sizeof piece, file);
        if (got == 0)
            return std::ferror(file) ? Fed::readFailed : Fed::fileEnded;
        png_process_data(png, info, piece, got);
    }
    return Fed::enough;
}

// What the reading holds, released however the reading is left.
struct Reader {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~Reader()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file)
            std::fclose(file);
    }
};

std::string at(size_t k, unsigned width)
{
    return "pixel (" + std::to_string(k % width) + ", " + std::to_string(k / width) + ")";
}

// Full alpha is 0xff for a palette's tRNS, 0xffff for 16-bit samples.
uint8_t wholeAlpha(unsigned alpha, unsigned full, Transparency transparency, size_t k, const RgbaPicture& picture,
                   const std::string& name)
{
    if (alpha == full)
        return 0xff;
    if (transparency == Transparency::refused)
        fail(name + ": " + at(k, picture.width) + " is not fully opaque");
    if (alpha != 0)
        fail(name + ": " + at(k, picture.width) + " is partly transparent; its pixels must be fully transparent or opaque");
    return 0;
}

void lookUpPalette(const Reader& r, const std::vector<png_byte>& indices, Transparency transparency, RgbaPicture& picture,
                   const std::string& name)
{
    png_colorp palette = nullptr;
    int entries = 0;
    png_get_PLTE(r.png, r.info, &palette, &entries);
    png_bytep alpha = nullptr;
    int alphas = 0;
    if (png_get_valid(r.png, r.info, PNG_INFO_tRNS))
        png_get_tRNS(r.png, r.info, &alpha, &alphas, nullptr);
    for (size_t k = 0; k < indices.size(); ++k) {
        const unsigned index = indices[k];
        if (index >= unsigned(entries))
            fail(name + ": " + at(k, picture.width) + " is palette entry " + std::to_string(index) + ", past the palette's " +
                 std::to_string(entries) + " entries");
        uint8_t* pixel = &picture.rgba[4 * k];
        pixel[0] = palette[index].red;
        pixel[1] = palette[index].green;
        pixel[2] = palette[index].blue;
        pixel[3] = wholeAlpha(int(index) < alphas ? alpha[index] : 0xff, 0xff, transparency, k, picture, name);
    }
}

// Each 16-bit sample (high byte first) keeps its high byte, which for an
// 8-bit file is the sample itself.
void cutToEightBits(const std::vector<png_byte>& samples, Transparency transparency, RgbaPicture& picture,
                    const std::string& name)
{
    for (size_t k = 0; k < picture.rgba.size() / 4; ++k) {
        const png_byte* sample = &samples[8 * k];
        uint8_t* pixel = &picture.rgba[4 * k];
        pixel[0] = sample[0];
        pixel[1] = sample[2];
        pixel[2] = sample[4];
        pixel[3] = wholeAlpha(sample[6] << 8 | sample[7], 0xffff, transparency, k, picture, name);
    }
}

} // namespace

RgbaPicture readPng(const std::string& path, const std::string& name, unsigned width, unsigned height,
                    Transparency transparency)
{
    Reader r;
    r.file = std::fopen(path.c_str(), "rb");
    if (!r.file)
        fail(name + ": cannot open: " + std::strerror(errno));
    png_byte signature[8];
    if (std::fread(signature, 1, 8, r.file) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        fail(name + ": not a PNG file");

    Progress progress;
    progress.wantWidth = width;
    progress.wantHeight = height;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &progress, onError, onWarning);
    if (r.png)
        r.info = png_create_info_struct(r.png);
    if (!r.png || !r.info)
        throw std::bad_alloc();
    png_set_user_limits(r.png, 0xffff, 0xffff);
    png_set_chunk_cache_max(r.png, 100);
    png_set_chunk_malloc_max(r.png, kLargestChunk);
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_progressive_read_fn(r.png, &progress, onHeader, onRow, onEnd);

    const auto refuseUnless = [&](Fed fed) {
        if (fed == Fed::libpngFailed)
            fail(name + ": corrupt or truncated PNG (" + progress.message + ")");
        if (fed == Fed::fileEnded)
            fail(name + ": corrupt or truncated PNG (the file ends before its IEND chunk)");
        if (fed == Fed::readFailed)
            fail(name + ": cannot read: " + std::strerror(errno));
    };
    refuseUnless(feed(
        r.png, r.info, r.file, progress, [](const Progress& p) { return p.headerRead; }, signature, sizeof signature));
    if (progress.width != width || progress.height != height)
        fail(name + ": " + std::to_string(progress.width) + " x " + std::to_string(progress.height) + ", expected " +
             std::to_string(width) + " x " + std::to_string(height));

    std::vector<png_byte> samples(size_t(height) * progress.rowBytes);
    progress.pixels = samples.data();
    refuseUnless(feed(r.png, r.info, r.file, progress, [](const Progress& p) { return p.ended; }));
    if (!progress.lastRowCame)
        fail(name + ": corrupt or truncated PNG (the image data ends before the last row)");

    RgbaPicture picture;
    picture.width = width;
    picture.height = height;
    picture.rgba.resize(size_t(width) * height * 4);
    if (progress.palette)
        lookUpPalette(r, samples, transparency, picture, name);
    else
        cutToEightBits(samples, transparency, picture, name);
    return picture;
}

} // namespace tools
