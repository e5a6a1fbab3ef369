/*
 * Turns the argument vector into a CommandLine, in one pass from left to right that stops at the
 * first error. An argument starting with two dashes is split at its first equals sign, then
 * matched by name. Options with a value fetch it through lambdas that share the option name, the
 * inline value and the index i. On failure the parser returns false with the reason in error, and
 * line keeps what was parsed until then.
 */
#include "options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace host {
namespace {

constexpr int MAX_SCALE = 16;

bool parseCount(const char* text, uint64_t lowest, uint64_t highest, uint64_t& value)
{
    // strtoull would skip leading spaces and accept a sign, wrapping "-1" to the largest value, so
    // the first character must be a digit.
    if (!text || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    // strtoull reports overflow through errno but never clears it, so an old error would reject a
    // good number.
    errno = 0;
    const unsigned long long parsed = std::strtoull(text, &end, 10);
    // A nonzero *end means trailing text, as in "12x"; value is left untouched on failure.
    if (errno || *end || parsed < lowest || parsed > highest)
        return false;
    value = parsed;
    return true;
}

} // namespace

const char* usageText()
{
    return "Usage: dsspin [options]\n"
           "Runs the demo on the host device, a model of the DS's 2D video hardware.\n"
           "\n"
           "  --headless          no window\n"
           "  --frames N          power off at the N-th frame (after it is shown) and exit\n"
           "  --unpaced           vertical blanks as fast as the demo reaches them\n"
           "                      (else 59.8261 per second, as on the DS)\n"
           "  --save-vram FILE    at power-off, write VRAM banks A-D (4 x 131072 bytes, raw)\n"
           "  --screenshot FILE   at power-off, write both screens as a 256x384 PNG\n"
           "  --record DIR        write every frame as DIR/frame-000001.png, ...\n"
           "  --scale N           window scale, 1 to 16 (default 2)\n"
           "  --help              show this text\n"
           "  --version           show the version\n"
           "\n"
           "Keys in the window:\n"
           "  P                   pause or resume (the title says \"paused\")\n"
           "  N                   while paused, show one more frame\n"
           "  F11                 fullscreen on or off\n"
           "  F12                 save a screenshot into the folder dsspin was started\n"
           "                      from (the path is printed)\n"
           "  Esc                 switch the device off, as closing the window does\n"
           "\n"
           "SIGINT, SIGTERM, SIGHUP and the other signals that end a program switch\n"
           "the device off too.\n";
}

bool parseCommandLine(int argc, char** argv, CommandLine& line, std::string& error)
{
    // Starts from the defaults, so a reused line carries nothing over from an earlier parse.
    line = CommandLine{};
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        const char* value = nullptr;
        bool inlineValue = false;
        // "--record=a=b" becomes option "--record" with value "a=b". An argument with a single
        // dash is not split, so "-h=1" ends up as unknown.
        if (const auto equals = option.find('='); option.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = argv[i] + equals + 1;
            option.resize(equals);
            inlineValue = true;
        }
        // Moves i past a separate value so the loop does not read it as an option; call it once
        // per option. Returns null when the arguments run out.
        const auto takeValue = [&]() -> const char* {
            if (inlineValue)
                return value;
            return i + 1 < argc ? argv[++i] : nullptr;
        };
        const auto missingOrEmpty = [&](const char* v) {
            if (v && *v)
                return false;
            error = "option " + option + " needs a value";
            return true;
        };
        // "--save-vram --headless" is far more likely a forgotten value than
        // a file named "--headless"; such a name can still be given as
        // "--save-vram=--headless" or "./--headless".
        const auto looksLikeOption = [&](const char* v) {
            // A lone "-" passes as a value, and an inline value is not checked.
            if (inlineValue || v[0] != '-' || v[1] == '\0')
                return false;
            error = "option " + option + ": '" + v + "' looks like an option, not a value (for a file of that name write " +
                    option + "=" + v + ")";
            return true;
        };

        // Parsing goes on after this, so a later mistake still fails, and of --help and --version
        // the last one wins.
        if (option == "--help" || option == "-h") {
            line.action = CommandLine::HELP;
        } else if (option == "--version") {
            line.action = CommandLine::VERSION;
        } else if (option == "--headless") {
            line.headless = true;
        } else if (option == "--unpaced") {
            line.paced = false;
        } else if (option == "--frames" || option == "--scale") {
            const char* text = takeValue();
            if (missingOrEmpty(text))
                return false;
            uint64_t number = 0;
            const bool frames = option == "--frames";
            // The upper limit of MAX_SCALE also keeps the cast to int below from losing anything.
            if (!parseCount(text, 1, frames ? UINT64_MAX : MAX_SCALE, number)) {
                error = "option " + option + ": '" + text + "' is not " +
                        (frames ? "a whole number of frames, 1 or more"
                                : "a scale from 1 to " + std::to_string(MAX_SCALE));
                return false;
            }
            if (frames)
                line.frames = number;
            else
                line.scale = static_cast<int>(number);
        } else if (option == "--save-vram" || option == "--screenshot" || option == "--record") {
            const char* path = takeValue();
            // The order matters: looksLikeOption reads v[0] and v[1], so null and empty must be
            // ruled out first.
            if (missingOrEmpty(path) || looksLikeOption(path))
                return false;
            (option == "--save-vram" ? line.saveVram
             : option == "--screenshot" ? line.screenshot
                                        : line.recordDir) = path;
        } else {
            error = "unknown option '" + std::string(argv[i]) + "'";
            return false;
        }
        // Catches "--headless=1". The field is already set by now, but the false return rejects
        // the whole command line.
        if (inlineValue && (option == "--help" || option == "--version" || option == "--headless" ||
                            option == "--unpaced")) {
            error = "option " + option + " takes no value";
            return false;
        }
    }
    return true;
}

} // namespace host
