// Any command line for the host device, the input's NUL-separated words
// as argv: the parser either accepts it with every value in range and
// every path pointing into argv, or refuses it with a message.
#include "fuzz/fuzz_input.h"
#include "model/options.h"

#include <string>
#include <vector>

namespace {

bool pointsInto(const char* value, const std::vector<std::string>& words)
{
    for (const std::string& word : words)
        if (value >= word.data() && value <= word.data() + word.size())
            return *value != '\0';
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> words{"dsspin"};
    words.emplace_back();
    for (size_t k = 0; k < size; ++k) {
        if (data[k] == 0)
            words.emplace_back();
        else
            words.back() += char(data[k]);
    }
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    model::CommandLine line;
    std::string error;
    if (model::parseCommandLine(int(words.size()), argv.data(), line, error)) {
        FUZZ_CHECK(line.scale >= 1 && line.scale <= 16);
        for (const char* path :
             {line.device.saveVram, line.device.screenshot, line.device.recordDir})
            FUZZ_CHECK(!path || pointsInto(path, words));
    } else {
        FUZZ_CHECK(!error.empty());
    }
    return 0;
}
