#include "output_check.h"

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "output.h"
#include "whole_file.h"

namespace host {
namespace {

const char* createdFolder = nullptr;

struct Output {
    const char* option;
    const char* path;
};

// The --record folder as an entry of its parent, as a file output is.
std::string withoutTrailingSlashes(const char* path)
{
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    return trimmed;
}

// frame-NNNNNN.png, the names the recorded frames take (more digits past
// frame 999999).
bool isFrameName(const std::string& name)
{
    const std::string prefix = "frame-", suffix = ".png";
    if (name.size() < prefix.size() + 6 + suffix.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    return digits.find_first_not_of("0123456789") == std::string::npos;
}

// Two outputs of one name would silently lose one of them.
bool checkDistinct(const std::vector<Output>& outputs, std::string& error)
{
    std::vector<FilePlace> places(outputs.size());
    std::vector<bool> located(outputs.size());
    for (size_t i = 0; i < outputs.size(); ++i)
        located[i] = locateFile(withoutTrailingSlashes(outputs[i].path).c_str(), places[i]);
    for (size_t i = 0; i < outputs.size(); ++i) {
        for (size_t j = i + 1; j < outputs.size(); ++j) {
            if (located[i] && located[j] && places[i] == places[j]) {
                error = std::string(outputs[i].option) + " and " + outputs[j].option + " both write " +
                        outputs[i].path;
                return false;
            }
        }
    }
    return true;
}

// A power-off file named as a frame in the --record folder would replace
// that frame, or be replaced by it.
bool checkNotAFrame(const Output& output, const char* recordDir, std::string& error)
{
    FilePlace file, frame;
    if (!locateFile(output.path, file) ||
        !locateFile((std::string(recordDir) + "/frame-000001.png").c_str(), frame))
        return true;
    if (file.device != frame.device || file.folder != frame.folder || !isFrameName(file.name))
        return true;
    error = std::string(output.option) + " " + output.path + " is a name --record gives its frames";
    return false;
}

} // namespace

bool checkOutputs(const CommandLine& command, std::string& error)
{
    const Options& outputs = command.device;
    std::vector<Output> files;
    if (outputs.saveVram)
        files.push_back({"--save-vram", outputs.saveVram});
    if (outputs.screenshot)
        files.push_back({"--screenshot", outputs.screenshot});
    std::vector<Output> all = files;
    if (outputs.recordDir)
        all.push_back({"--record", outputs.recordDir});
    if (!checkDistinct(all, error))
        return false;

    bool created = false;
    if (outputs.recordDir && !checkWritableFolder(outputs.recordDir, error, &created))
        return false;
    createdFolder = created ? outputs.recordDir : nullptr;
    for (const Output& file : files) {
        if ((outputs.recordDir && !checkNotAFrame(file, outputs.recordDir, error)) ||
            !checkWritableFile(file.path, error)) {
            removeCreatedOutputs();
            return false;
        }
    }
    return true;
}

void removeCreatedOutputs()
{
    if (createdFolder)
        rmdir(createdFolder);
    createdFolder = nullptr;
}

} // namespace host
