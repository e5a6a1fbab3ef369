#include "options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "fatal.h"

namespace model {
namespace {

constexpr int MAX_SCALE = 16;

bool parseCount(const char* text, uint64_t lowest, uint64_t highest, uint64_t& value)
{
    if (!text || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long parsed = std::strtoull(text, &end, 10);
    if (errno || *end || parsed < lowest || parsed > highest)
        return false;
    value = parsed;
    return true;
}

bool endsInPng(const char* path)
{
    const size_t length = std::strlen(path);
    return length >= 4 && strcasecmp(path + length - 4, ".png") == 0;
}

std::string quoted(const char* text) { return "'" + std::string(text) + "'"; }

struct Option {
    const char* name; // --name
    const char* shortName; // -x, or null
    // The value as --help calls it, or null for an option that takes none.
    const char* value;
    // A file or folder: a next word that starts with '-' is then taken for
    // an option whose value was forgotten, not for a name.
    bool isPath;
    unsigned takers; // Taker bits
    const char* help; // lines after the first are indented under it
    // Takes the value (null for an option without one) into `line`; false,
    // with what is wrong with the value in `why`, to refuse it.
    bool (*take)(CommandLine& line, const char* value, std::string& why);
};

// Every option, in the order --help lists them.
const Option OPTIONS[] = {
    {"--headless", nullptr, nullptr, false, ON_HOST, "no window",
     [](CommandLine& line, const char*, std::string&) {
         line.headless = true;
         return true;
     }},
    {"--frames", nullptr, "N", false, ON_HOST | IN_PAGE, "power off at the N-th frame (after it is shown) and exit",
     [](CommandLine& line, const char* text, std::string& why) {
         if (parseCount(text, 1, UINT64_MAX, line.device.powerOffAtFrame))
             return true;
         why = quoted(text) + " is not a whole number of frames, 1 or more";
         return false;
     }},
    {"--unpaced", nullptr, nullptr, false, ON_HOST | IN_PAGE,
     "vertical blanks as fast as the program reaches them\n"
     "(else 59.8261 per second, as on the DS)",
     [](CommandLine& line, const char*, std::string&) {
         line.device.paced = false;
         return true;
     }},
    {"--save-vram", nullptr, "FILE", true, ON_HOST, "at power-off, write VRAM banks A-D (4 x 131072 bytes, raw)",
     [](CommandLine& line, const char* path, std::string&) {
         line.device.saveVram = path;
         return true;
     }},
    {"--screenshot", nullptr, "FILE", true, ON_HOST, "at power-off, write both screens as a 256x384 PNG (FILE ends in .png)",
     [](CommandLine& line, const char* path, std::string& why) {
         if (!endsInPng(path)) {
             why = quoted(path) + " does not end in .png: the screenshot is a PNG file";
             return false;
         }
         line.device.screenshot = path;
         return true;
     }},
    {"--record", nullptr, "DIR", true, ON_HOST, "write every frame as DIR/frame-000001.png, ...",
     [](CommandLine& line, const char* path, std::string&) {
         line.device.recordDir = path;
         return true;
     }},
    {"--scale", nullptr, "N", false, ON_HOST, "window scale, 1 to 16 (default 2)",
     [](CommandLine& line, const char* text, std::string& why) {
         uint64_t scale = 0;
         if (!parseCount(text, 1, MAX_SCALE, scale)) {
             why = quoted(text) + " is not a scale from 1 to " + std::to_string(MAX_SCALE);
             return false;
         }
         line.scale = static_cast<int>(scale);
         return true;
     }},
    {"--help", "-h", nullptr, false, ON_HOST, "show this text",
     [](CommandLine& line, const char*, std::string&) {
         line.action = CommandLine::HELP;
         return true;
     }},
    {"--version", "-V", nullptr, false, ON_HOST, "show the version",
     [](CommandLine& line, const char*, std::string&) {
         line.action = CommandLine::VERSION;
         return true;
     }},
};

const Option* findOption(const std::string& word)
{
    for (const Option& option : OPTIONS)
        if (word == option.name || (option.shortName && word == option.shortName))
            return &option;
    return nullptr;
}

// Why an option `taker` does not take is refused: for the page, the query
// it does take, as "?frames=N and ?unpaced".
std::string notTaken(const Option& refused, Taker taker)
{
    if (taker != IN_PAGE)
        return "option " + std::string(refused.name) + " is not taken here";
    std::vector<std::string> taken;
    for (const Option& option : OPTIONS)
        if (option.takers & IN_PAGE)
            taken.push_back("?" + std::string(option.name + 2) + (option.value ? "=" + std::string(option.value) : ""));
    std::string text = "a page takes only ";
    for (size_t k = 0; k < taken.size(); ++k)
        text += (k == 0 ? "" : k + 1 == taken.size() ? " and " : ", ") + taken[k];
    return text;
}

// Every key the window takes, in the order --help lists them.
constexpr WindowKey WINDOW_KEYS[] = {
    {"P", "P", WindowKey::PAUSE, "pause or resume (the title says \"paused\")"},
    {"N", "N", WindowKey::ONE_FRAME, "while paused, show one more frame"},
    {"F11", "F11", WindowKey::FULLSCREEN, "fullscreen on or off"},
    {"F12", "F12", WindowKey::SCREENSHOT,
     "save a screenshot into the folder the program was\n"
     "started from (the path is printed)"},
    {"Esc", "Escape", WindowKey::POWER_OFF, "switch the device off, as closing the window does"},
};

// The first column of --help, padded: "  -h, --help" or "  --frames N".
std::string helpNames(const Option& option)
{
    std::string names = "  ";
    if (option.shortName)
        names += std::string(option.shortName) + ", ";
    names += option.name;
    if (option.value)
        names += " " + std::string(option.value);
    return names;
}

// One entry of --help: the padded first column, then the help's lines, the
// ones after the first indented under it.
std::string helpEntry(const std::string& names, const char* help)
{
    constexpr size_t HELP_COLUMN = 22;
    const std::string column = names + std::string(names.size() < HELP_COLUMN ? HELP_COLUMN - names.size() : 1, ' ');
    std::string text = column;
    for (const char* line = help; *line;) {
        const char* end = std::strchr(line, '\n');
        const size_t length = end ? size_t(end - line) : std::strlen(line);
        text.append(line, length).append("\n");
        line += length + (end ? 1 : 0);
        if (*line)
            text += std::string(column.size(), ' ');
    }
    return text;
}

} // namespace

[[gnu::weak]] const char* programDescription() { return nullptr; }

std::string usageText()
{
    const std::string name = programName();
    std::string text = "Usage: " + name + " [options]\n";
    if (const char* shows = programDescription(); shows && *shows)
        text += "Shows " + std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(*shows)))) + (shows + 1);
    else
        text += "Runs " + name;
    text += " on the host device, a model of the DS's 2D video hardware.\n\n";
    for (const Option& option : OPTIONS) {
        if (option.takers & ON_HOST)
            text += helpEntry(helpNames(option), option.help);
    }
    text += "\nKeys in the window:\n";
    for (const WindowKey& key : windowKeys())
        text += helpEntry("  " + std::string(key.shown), key.help);
    return text + "\n"
                  "SIGINT, SIGTERM, SIGHUP and the other signals that end a program switch\n"
                  "the device off too.\n";
}

std::span<const WindowKey> windowKeys() { return WINDOW_KEYS; }

namespace {

// The page hands ?frames=60 on as "--frames=60"; its messages name the
// setting as the address spells it.
std::string settingName(const std::string& word) { return word.rfind("--", 0) == 0 ? word.substr(2) : word; }

// How a message names an option: "option --frames", or "setting frames".
std::string named(const std::string& word, Taker taker)
{
    return taker == IN_PAGE ? "setting " + settingName(word) : "option " + word;
}

} // namespace

bool parseCommandLine(int argc, char** argv, CommandLine& line, std::string& error, Taker taker)
{
    line = CommandLine{};
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        const char* value = nullptr;
        bool inlineValue = false;
        if (const auto equals = word.find('='); word.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = argv[i] + equals + 1;
            word.resize(equals);
            inlineValue = true;
        }
        const Option* option = findOption(word);
        if (!option) {
            error = taker == IN_PAGE ? "unknown setting '" + settingName(word) + "'"
                                     : "unknown option '" + std::string(argv[i]) + "'";
            return false;
        }
        if (!(option->takers & taker)) {
            error = notTaken(*option, taker);
            return false;
        }
        if (!option->value) {
            if (inlineValue) {
                error = named(word, taker) + " takes no value";
                return false;
            }
        } else {
            // The page's settings each carry their own value (?frames=60).
            if (!inlineValue)
                value = i + 1 < argc && taker != IN_PAGE ? argv[++i] : nullptr;
            if (!value || !*value) {
                error = named(word, taker) + " needs a value";
                return false;
            }
            // "--save-vram --headless" is far more likely a forgotten value
            // than a file named "--headless"; such a name can still be given
            // as "--save-vram=--headless" or "./--headless".
            if (option->isPath && !inlineValue && value[0] == '-' && value[1] != '\0') {
                error = "option " + word + ": '" + value +
                        "' looks like an option, not a value (for a file of that name write " + word + "=" + value + ")";
                return false;
            }
        }
        std::string why;
        if (!option->take(line, value, why)) {
            error = named(word, taker) + ": " + why;
            return false;
        }
    }
    return true;
}

} // namespace model
