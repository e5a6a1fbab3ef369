// Turns one PNG picture into the program's constant pixel data.
//
//   picconv INPUT.png WIDTH HEIGHT SYMBOL DATA_DIR HEADER_DIR
//
// writes DATA_DIR/SYMBOL.bin (raw little-endian 16-bit pixels, top row first),
// DATA_DIR/SYMBOL.s (that data under the global SYMBOL, followed by a size
// word) and HEADER_DIR/SYMBOL.h (the declaration the program includes).
// A picture that is unreadable, of another size, larger than the DS could
// hold, not fully opaque or naming a palette entry its palette lacks is a
// build error: the program has no way to show or even notice a bad picture.
// A failed run leaves every existing file as it was, and no temporary.
#include <png.h>

#include "whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Fault {
    std::string message;
};

[[noreturn]] void fail(const std::string& message) { throw Fault{message}; }

// libpng reports through longjmp; its message is kept for ours.
struct PngErrors {
    std::jmp_buf jump;
    char message[256] = "";
};

void onPngError(png_structp png, png_const_charp message)
{
    auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
    std::snprintf(errors->message, sizeof errors->message, "%s", message);
    std::longjmp(errors->jump, 1);
}

// Warnings (odd ancillary chunks and the like) do not change the pixels.
void onPngWarning(png_structp, png_const_charp) {}

// No picture larger than the DS's 4 MiB of main memory can be part of the
// program; refusing those before reading bounds what a file can make the
// converter allocate.
constexpr size_t kLargestPictureBytes = size_t(4) << 20;

// Limits on what libpng itself may hold for a hostile file. Every chunk but
// the image's own (IHDR, PLTE, tRNS, IDAT, IEND) is skipped unread: none
// changes a pixel here, and text, suggested palettes and profiles are where
// a tiny file can declare gigabytes.
void limitReader(png_structp png)
{
    png_set_user_limits(png, 0xffff, 0xffff);
    png_set_chunk_cache_max(png, 100);
    png_set_chunk_malloc_max(png, kLargestPictureBytes);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
}

// 8-bit channel to the display's 5 bits, rounded to nearest.
unsigned toFiveBits(unsigned v) { return (v * 31 + 127) / 255; }

struct Picture {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgba; // 4 bytes a pixel, rows top first
};

// Everything libpng may touch between setjmp and longjmp lives in here and is
// cleaned up by the caller, so no C++ object is skipped by the jump.
struct PngReader {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Owned here, outside the function that reads, since libpng leaves a
    // read by longjmp, which runs no destructors.
    std::vector<png_byte> samples;
    std::vector<png_bytep> rows;
    ~PngReader()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file)
            std::fclose(file);
    }
};

// Palette pixels are read as their indices and looked up here, so that an
// index past the palette's end is refused rather than shown as black. Alpha
// comes from tRNS, as libpng's own expansion gives it.
std::string lookUpPalette(PngReader& r, Picture& out)
{
    png_colorp palette = nullptr;
    int entries = 0;
    png_get_PLTE(r.png, r.info, &palette, &entries);
    png_bytep alpha = nullptr;
    int alphas = 0;
    if (png_get_valid(r.png, r.info, PNG_INFO_tRNS))
        png_get_tRNS(r.png, r.info, &alpha, &alphas, nullptr);
    for (size_t k = 0; k < r.samples.size(); ++k) {
        unsigned index = r.samples[k];
        if (index >= unsigned(entries))
            return "pixel (" + std::to_string(k % out.width) + ", " +
                   std::to_string(k / out.width) + ") is palette entry " +
                   std::to_string(index) + ", past the palette's " + std::to_string(entries) +
                   " entries";
        unsigned char* pixel = &out.rgba[4 * k];
        pixel[0] = palette[index].red;
        pixel[1] = palette[index].green;
        pixel[2] = palette[index].blue;
        pixel[3] = int(index) >= alphas || alpha[index] == 0xff ? 0xff : 0;
    }
    return "";
}

// Reads any PNG libpng can expand to RGBA, as 8-bit RGBA. Returns false with
// errors.message set when libpng gives up on the file; `fault` tells why a
// readable file is refused (its size, a palette index).
bool readRgba(PngReader& r, PngErrors& errors, unsigned wantWidth, unsigned wantHeight,
              Picture& out, std::string& fault)
{
    if (setjmp(errors.jump))
        return false;
    png_init_io(r.png, r.file);
    png_set_sig_bytes(r.png, 8);
    png_read_info(r.png, r.info);

    // Compared before anything is allocated for the pixels.
    png_uint_32 width = png_get_image_width(r.png, r.info);
    png_uint_32 height = png_get_image_height(r.png, r.info);
    if (width != wantWidth || height != wantHeight) {
        fault = std::to_string(width) + " x " + std::to_string(height) + ", expected " +
                std::to_string(wantWidth) + " x " + std::to_string(wantHeight);
        return true;
    }

    // Palette indices come one to a byte. Grey, low bit depths and tRNS
    // all end up as 16-bit RGBA, so that alpha is judged at the file's own
    // precision: a 16-bit alpha of 0xFF00 is not opaque, though its top
    // byte is. A tRNS chunk becomes real alpha, so a grey key is caught
    // below like any other transparent pixel.
    bool palette = png_get_color_type(r.png, r.info) == PNG_COLOR_TYPE_PALETTE;
    size_t bytesPerPixel = palette ? 1 : 8;
    if (palette) {
        png_set_packing(r.png);
    } else {
        png_set_expand_16(r.png);
        png_set_gray_to_rgb(r.png);
        png_set_add_alpha(r.png, 0xffff, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    if (png_get_rowbytes(r.png, r.info) != size_t(width) * bytesPerPixel)
        png_error(r.png, "unexpected row layout after expansion");

    std::vector<png_byte>& samples = r.samples;
    samples.resize(size_t(width) * height * bytesPerPixel);
    r.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        r.rows[y] = samples.data() + size_t(y) * width * bytesPerPixel;
    png_read_image(r.png, r.rows.data());
    // Reading to IEND catches a file cut short after its image data.
    png_read_end(r.png, nullptr);

    out.width = width;
    out.height = height;
    out.rgba.resize(size_t(width) * height * 4);
    if (palette) {
        fault = lookUpPalette(r, out);
        return true;
    }
    // Each 16-bit sample (stored high byte first) keeps its high byte, which
    // for an 8-bit file is the sample itself; alpha stays 0xff only where
    // the pixel is fully opaque.
    for (size_t i = 0; i < out.rgba.size(); i += 4) {
        const png_byte* pixel = &samples[2 * i];
        out.rgba[i] = pixel[0];
        out.rgba[i + 1] = pixel[2];
        out.rgba[i + 2] = pixel[4];
        out.rgba[i + 3] = pixel[6] == 0xff && pixel[7] == 0xff ? 0xff : 0;
    }
    return true;
}

Picture loadPicture(const std::string& path, unsigned wantWidth, unsigned wantHeight)
{
    const size_t bytes = size_t(wantWidth) * wantHeight * 2;
    if (bytes > kLargestPictureBytes)
        fail(path + ": a " + std::to_string(wantWidth) + " x " + std::to_string(wantHeight) +
             " picture takes " + std::to_string(bytes) +
             " bytes, more than the DS's 4 MiB of main memory");
    PngReader r;
    r.file = std::fopen(path.c_str(), "rb");
    if (!r.file)
        fail(path + ": cannot open: " + std::strerror(errno));

    unsigned char signature[8];
    if (std::fread(signature, 1, 8, r.file) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        fail(path + ": not a PNG file");

    PngErrors errors;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, onPngError, onPngWarning);
    if (r.png)
        r.info = png_create_info_struct(r.png);
    if (!r.png || !r.info)
        fail(path + ": out of memory");
    limitReader(r.png);

    Picture picture;
    std::string fault;
    if (!readRgba(r, errors, wantWidth, wantHeight, picture, fault))
        fail(path + ": corrupt or truncated PNG (" + errors.message + ")");
    if (!fault.empty())
        fail(path + ": " + fault);

    for (unsigned y = 0; y < picture.height; ++y)
        for (unsigned x = 0; x < picture.width; ++x)
            if (picture.rgba[(size_t(y) * picture.width + x) * 4 + 3] != 0xff)
                fail(path + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                     ") is not fully opaque");
    return picture;
}

// Little-endian u16s, red in bits 0-4, green 5-9, blue 10-14, bit 15 set.
std::string packPixels(const Picture& picture)
{
    std::string bytes;
    bytes.reserve(picture.rgba.size() / 2);
    for (size_t i = 0; i < picture.rgba.size(); i += 4) {
        unsigned pixel = toFiveBits(picture.rgba[i]) | toFiveBits(picture.rgba[i + 1]) << 5 |
                         toFiveBits(picture.rgba[i + 2]) << 10 | 0x8000;
        bytes += char(pixel & 0xff);
        bytes += char(pixel >> 8);
    }
    return bytes;
}

// A path inside an assembler string: backslashes and quotes escaped.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// Works for the host's GNU as and arm-none-eabi-as alike: %object and
// %progbits, since '@' starts a comment on ARM. The byte counts are
// multiples of 4, so the size word right after the data is aligned and the
// _end label (just past the last pixel) falls on it too.
std::string assembly(const std::string& symbol, const fs::path& binPath, size_t byteCount)
{
    std::string n = std::to_string(byteCount);
    std::string s;
    s += "\t.section .rodata\n";
    s += "\t.balign 4\n";
    s += "\t.global " + symbol + "\n";
    s += "\t.type " + symbol + ", %object\n";
    s += "\t.size " + symbol + ", " + n + "\n";
    s += symbol + ":\n";
    s += "\t.incbin " + quoted(binPath.string()) + "\n";
    s += "\t.global " + symbol + "_end\n";
    s += "\t.type " + symbol + "_end, %object\n";
    s += "\t.size " + symbol + "_end, 0\n";
    s += symbol + "_end:\n";
    s += "\t.global " + symbol + "_size\n";
    s += "\t.type " + symbol + "_size, %object\n";
    s += "\t.size " + symbol + "_size, 4\n";
    s += symbol + "_size:\n";
    s += "\t.4byte " + n + "\n";
    s += "\t.section .note.GNU-stack,\"\",%progbits\n";
    return s;
}

std::string header(const std::string& symbol, const std::string& inputPath)
{
    return "#include \"ds.h\" // generated from " + inputPath + "\n" + "extern const u8 " +
           symbol + "[];\n";
}

bool isIdentifier(const std::string& s)
{
    if (s.empty() || std::isdigit((unsigned char)s[0]))
        return false;
    for (char c : s)
        if (!std::isalnum((unsigned char)c) && c != '_')
            return false;
    return true;
}

// A positive decimal size; anything else is a usage error.
bool parseSize(const char* text, unsigned& value)
{
    char* end = nullptr;
    errno = 0;
    unsigned long v = std::strtoul(text, &end, 10);
    if (errno || end == text || *end || text[0] == '-' || v == 0 || v > 0xffff)
        return false;
    value = unsigned(v);
    return true;
}

// The three outputs: every one checked and given its temporary before any
// is written, and all replaced together at the end, so a run that fails
// leaves every file in their places as it was. A symbolic link, a device,
// a FIFO or a folder in an output's place is never replaced.
void writeOutputs(const fs::path (&paths)[3], const std::string& pixels, const std::string& symbol,
                  const std::string& input)
{
    files::NewFile outputs[3];
    std::string why;
    for (size_t k = 0; k < 3; ++k)
        if (!outputs[k].open(paths[k].c_str(), files::Links::REFUSE, why))
            fail(paths[k].string() + ": cannot create: " + why);
    const std::string contents[3] = {pixels, assembly(symbol, paths[0], pixels.size()),
                                     header(symbol, input)};
    for (size_t k = 0; k < 3; ++k)
        if (!files::writeAll(outputs[k].fd(), contents[k].data(), contents[k].size(), why))
            fail(paths[k].string() + ": cannot write: " + why);
    files::NewFile* const list[3] = {&outputs[0], &outputs[1], &outputs[2]};
    size_t failed = 0;
    if (!files::publishTogether(list, 3, why, failed))
        fail(paths[failed].string() + ": cannot write: " + why);
}

// Runs `work`; a refusal or a failed allocation becomes `message`.
template <typename Work>
bool refusalAsMessage(const std::string& path, std::string& message, Work work)
{
    try {
        work();
        return true;
    } catch (const Fault& fault) {
        message = fault.message;
    } catch (const std::bad_alloc&) {
        message = path + ": out of memory";
    }
    return false;
}

} // namespace

// The whole conversion of one file, for callers other than main (the
// fuzzer): the packed pixels, or false with the message main would print.
bool convertPicture(const std::string& path, unsigned width, unsigned height,
                    std::string& pixels, std::string& message)
{
    return refusalAsMessage(path, message,
                            [&] { pixels = packPixels(loadPicture(path, width, height)); });
}

#ifndef PICCONV_NO_MAIN
int main(int argc, char** argv)
{
    files::removeTemporariesOnEndingSignals();
    unsigned width = 0, height = 0;
    if (argc != 7 || !parseSize(argv[2], width) || !parseSize(argv[3], height) ||
        !isIdentifier(argv[4])) {
        std::fprintf(stderr, "usage: picconv INPUT.png WIDTH HEIGHT SYMBOL DATA_DIR HEADER_DIR\n");
        return 2;
    }
    const std::string input = argv[1], symbol = argv[4];
    std::error_code ec;
    const fs::path dataDir = fs::absolute(argv[5], ec), headerDir = fs::absolute(argv[6], ec);
    const fs::path outputs[3] = {dataDir / (symbol + ".bin"), dataDir / (symbol + ".s"),
                                 headerDir / (symbol + ".h")};

    std::string pixels, fault;
    bool converted = convertPicture(input, width, height, pixels, fault) &&
                     refusalAsMessage(input, fault, [&] {
                         writeOutputs(outputs, pixels, symbol, input);
                     });
    if (converted)
        return 0;
    std::fprintf(stderr, "%s\n", fault.c_str());
    return 1;
}
#endif
