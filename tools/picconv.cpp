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
// A failed run leaves every existing file as it was and removes only the
// temporaries it created itself.
#include <png.h>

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
    // A section of its own, named after the symbol, as -fdata-sections
    // gives C data: a linker script can place each picture by name.
    s += "\t.section .rodata." + symbol + "\n";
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

// One output: its final path, and the temporary it is written to first,
// which this run created itself (so it may remove it) once `created`.
struct Output {
    fs::path final, temp;
    bool created = false;
};

// Refuses to replace anything but a plain file: a link, a device or a FIFO
// in an output's place is not the converter's to turn into a file.
void checkReplaceable(const Output& out)
{
    struct stat status;
    if (lstat(out.final.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        fail(out.final.string() + ": not a regular file; refusing to replace it");
}

// Creates the temporary beside the final file, never opening one that
// exists already: its name is the final one, ".tmp", the process id, and a
// count when that is taken.
int createTemporary(Output& out, const std::string& tempSuffix)
{
    for (int attempt = 0;; ++attempt) {
        out.temp = out.final.string() + tempSuffix +
                   (attempt ? "-" + std::to_string(attempt) : std::string());
        int fd = open(out.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            out.created = true;
            return fd;
        }
        if (errno != EEXIST || attempt == 100)
            fail(out.final.string() + ": cannot create: " + std::strerror(errno));
    }
}

void writeFile(Output& out, const std::string& tempSuffix, const std::string& contents)
{
    checkReplaceable(out);
    std::FILE* f = fdopen(createTemporary(out, tempSuffix), "wb");
    if (!f)
        fail(out.final.string() + ": cannot create: " + std::strerror(errno));
    bool ok = std::fwrite(contents.data(), 1, contents.size(), f) == contents.size();
    int writeError = errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        writeError = errno;
    }
    if (!ok)
        fail(out.final.string() + ": cannot write: " + std::strerror(writeError));
}

// The pixels, their assembler file and the header, each written under a
// temporary name, then all three renamed into place.
void writeOutputs(std::vector<Output>& outputs, const std::string& tempSuffix,
                  const std::string& pixels, const std::string& symbol, const std::string& input)
{
    writeFile(outputs[0], tempSuffix, pixels);
    writeFile(outputs[1], tempSuffix, assembly(symbol, outputs[0].final, pixels.size()));
    writeFile(outputs[2], tempSuffix, header(symbol, input));
    for (Output& out : outputs) {
        std::error_code ec;
        fs::rename(out.temp, out.final, ec);
        if (ec)
            fail(out.final.string() + ": cannot write: " + ec.message());
        out.created = false;
    }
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
    unsigned width = 0, height = 0;
    if (argc != 7 || !parseSize(argv[2], width) || !parseSize(argv[3], height) ||
        !isIdentifier(argv[4])) {
        std::fprintf(stderr, "usage: picconv INPUT.png WIDTH HEIGHT SYMBOL DATA_DIR HEADER_DIR\n");
        return 2;
    }
    const std::string input = argv[1], symbol = argv[4];
    std::error_code ec;
    const fs::path dataDir = fs::absolute(argv[5], ec), headerDir = fs::absolute(argv[6], ec);
    const std::string tempSuffix = ".tmp" + std::to_string(getpid());

    std::vector<Output> outputs;
    for (const fs::path& p :
         {dataDir / (symbol + ".bin"), dataDir / (symbol + ".s"), headerDir / (symbol + ".h")})
        outputs.push_back({p, {}});

    std::string pixels, fault;
    bool converted = convertPicture(input, width, height, pixels, fault) &&
                     refusalAsMessage(input, fault, [&] {
                         writeOutputs(outputs, tempSuffix, pixels, symbol, input);
                     });
    if (converted)
        return 0;
    // Files already in the outputs' places are not this run's: a failed
    // conversion leaves them as they were and removes only its temporaries.
    for (const Output& out : outputs)
        if (out.created)
            fs::remove(out.temp, ec);
    std::fprintf(stderr, "%s\n", fault.c_str());
    return 1;
}
#endif
