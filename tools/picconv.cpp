// Turns one PNG picture into the program's constant pixel data.
//
//   picconv INPUT.png WIDTH HEIGHT SYMBOL DATA_DIR HEADER_DIR
//
// writes DATA_DIR/SYMBOL.bin (raw little-endian 16-bit pixels, top row first),
// DATA_DIR/SYMBOL.s (that data under the global SYMBOL, followed by a size
// word) and HEADER_DIR/SYMBOL.h (the declaration the program includes).
// The picture is read as every tool reads a PNG (common/png_reader.h). A
// picture that is unreadable, of another size, larger than the DS could
// hold, not fully opaque or naming a palette entry its palette lacks is a
// build error: the program has no way to show or even notice a bad picture.
// A failed run leaves every existing file as it was and removes only the
// temporaries it created itself.
#include "common/five_bits.h"
#include "common/png_reader.h"
#include "common/refusal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using tools::fail;

// No picture larger than the DS's 4 MiB of main memory can be part of the
// program; refusing those before reading bounds what a file can make the
// converter allocate.
constexpr size_t kLargestPictureBytes = size_t(4) << 20;

tools::RgbaPicture loadPicture(const std::string& path, unsigned wantWidth, unsigned wantHeight)
{
    const size_t bytes = size_t(wantWidth) * wantHeight * 2;
    if (bytes > kLargestPictureBytes)
        fail(path + ": a " + std::to_string(wantWidth) + " x " + std::to_string(wantHeight) +
             " picture takes " + std::to_string(bytes) +
             " bytes, more than the DS's 4 MiB of main memory");
    return tools::readPng(path, path, wantWidth, wantHeight, tools::Transparency::refused);
}

// Little-endian u16s, red in bits 0-4, green 5-9, blue 10-14, bit 15 set.
std::string packPixels(const tools::RgbaPicture& picture)
{
    std::string bytes;
    bytes.reserve(picture.rgba.size() / 2);
    for (size_t i = 0; i < picture.rgba.size(); i += 4) {
        unsigned pixel =
            tools::fifteenBitColour(picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2]) | 0x8000;
        bytes += char(pixel & 0xff);
        bytes += char(pixel >> 8);
    }
    return bytes;
}

// Text as a string literal that GNU as and C read alike: printable ASCII
// as it is, backslashes, quotes and every other byte (a newline, a control
// character, UTF-8) as a three-digit octal escape, so no name can end the
// string or the line it is on.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f && c != '\\' && c != '"') {
            out += char(c);
        } else {
            const char octal[] = {'\\', char('0' + (c >> 6)), char('0' + (c >> 3 & 7)),
                                  char('0' + (c & 7)), 0};
            out += octal;
        }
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
    // Quoted, the line ends in a quote: never in a backslash that would
    // join the next line to the comment.
    return "#include \"ds.h\" // generated from " + quoted(inputPath) + "\n" + "extern const u8 " +
           symbol + "[];\n";
}

// The symbol is written into the header and the assembler file as it is,
// so it must be a C identifier: ASCII letters, digits and '_', not starting
// with a digit.
bool isIdentifier(const std::string& s)
{
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (s.empty() || !letter(s[0]))
        return false;
    for (char c : s)
        if (!letter(c) && !(c >= '0' && c <= '9'))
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
    } catch (const tools::Refusal& refusal) {
        message = refusal.what();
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
    if (argc != 7 || !parseSize(argv[2], width) || !parseSize(argv[3], height)) {
        tools::report("picconv", "usage: picconv INPUT.png WIDTH HEIGHT SYMBOL DATA_DIR HEADER_DIR");
        return tools::kBadUsage;
    }
    if (!isIdentifier(argv[4])) {
        tools::report("picconv", std::string("symbol '") + argv[4] +
                                     "' is not a C identifier (letters, digits and _, not first a digit)");
        return tools::kBadUsage;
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
    tools::report("picconv", fault);
    return tools::kRefused;
}
#endif
