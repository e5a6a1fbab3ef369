#include "output_check.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "output.h"
#include "recorder.h"
#include "whole_file.h"

namespace host {
namespace {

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
    std::vector<files::FilePlace> places(outputs.size());
    std::vector<bool> located(outputs.size());
    for (size_t i = 0; i < outputs.size(); ++i)
        located[i] = files::locateFile(withoutTrailingSlashes(outputs[i].path).c_str(), places[i]);
    for (size_t i = 0; i < outputs.size(); ++i) {
        for (size_t j = i + 1; j < outputs.size(); ++j) {
            if (located[i] && located[j] && places[i] == places[j]) {
                error = std::string(outputs[i].option) + " and " + outputs[j].option + " both write " + outputs[i].path;
                return false;
            }
        }
    }
    return true;
}

// Whether two paths name one folder: the same folder once it exists, the
// same name in the same parent before.
bool sameFolder(const std::string& a, const std::string& b)
{
    struct stat first, second;
    if (stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    files::FilePlace one, other;
    return files::locateFile(a.c_str(), one) && files::locateFile(b.c_str(), other) && one == other;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A power-off file named as a frame in the --record folder would replace
// that frame, or be replaced by it.
bool checkNotAFrame(const Output& output, const char* recordDir, std::string& error)
{
    const std::string path = output.path;
    const std::string name = path.substr(path.rfind('/') + 1);
    if (!isFrameName(name) || !sameFolder(folderOf(path), withoutTrailingSlashes(recordDir)))
        return true;
    error = std::string(output.option) + " " + output.path + " is a name --record gives its frames";
    return false;
}

// A frame of an earlier run in the folder would be taken for one of this
// run's, or stand in the way of one (a folder or a FIFO of a frame's
// name), so a folder that holds any is refused: the first frame-... name
// in it, or "".
std::string frameIn(int folder)
{
    DIR* entries = fdopendir(folder);
    if (!entries) {
        close(folder);
        return "";
    }
    std::string found;
    while (const dirent* entry = readdir(entries))
        if (isFrameName(entry->d_name)) {
            found = entry->d_name;
            break;
        }
    closedir(entries);
    return found;
}

// A folder to be made: its parent must take a new entry. Asked of the
// kernel (permissions, a read-only mount, an immutable parent), so that
// nothing is made to find out.
bool checkNewFolder(const std::string& dir, std::string& error)
{
    const std::string cannot = "cannot create folder " + dir + ": ";
    struct stat info;
    if (lstat(dir.c_str(), &info) == 0) {
        error = "cannot record into " + dir + ": " +
                (S_ISLNK(info.st_mode) ? "it is a symbolic link to a missing folder" : std::strerror(EEXIST));
        return false;
    }
    const int parent = open(folderOf(dir).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    int reason = parent < 0 ? errno : 0;
    if (!reason && fstat(parent, &info) == 0 && info.st_nlink == 0)
        reason = ENOENT; // the parent was removed
    else if (!reason && faccessat(parent, ".", W_OK | X_OK, AT_EACCESS) != 0)
        reason = errno;
    if (parent >= 0)
        close(parent);
    if (reason)
        error = cannot + std::strerror(reason);
    return !reason;
}

// The --record folder: a new one that its parent takes, or one that holds
// no frames and takes new files.
bool checkRecordFolder(const std::string& dir, std::string& error, bool again = true)
{
    const int folder = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int reason = errno;
    struct stat info;
    const bool exists = stat(dir.c_str(), &info) == 0;
    if (folder < 0 && (reason == ENOENT || (reason == ENOTDIR && !exists))) {
        if (checkNewFolder(dir, error))
            return true;
        // A folder made meanwhile (by a run started at the same moment),
        // even while the new one was being checked, is judged as one that
        // was there.
        if (again && lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            return checkRecordFolder(dir, error, false);
        return false;
    }
    if (folder < 0) {
        error = "cannot record into " + dir + ": " +
                (reason == ENOTDIR ? std::string("it is not a folder") : std::strerror(reason));
        return false;
    }
    const std::string frame = frameIn(folder);
    if (!frame.empty()) {
        error = "cannot record into " + dir + ": it already holds frames (" + frame + "); give an empty or a new folder";
        return false;
    }
    return checkWritableFile((dir + "/frame-000001.png").c_str(), error);
}

} // namespace

bool checkOutputs(const model::CommandLine& command, std::string& error)
{
    const model::DeviceOptions& outputs = command.device;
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

    if (outputs.recordDir && !checkRecordFolder(withoutTrailingSlashes(outputs.recordDir), error))
        return false;
    for (const Output& file : files)
        if ((outputs.recordDir && !checkNotAFrame(file, outputs.recordDir, error)) || !checkWritableFile(file.path, error))
            return false;
    return true;
}

bool createOutputs(const model::CommandLine& line, std::string& error)
{
    if (!line.device.recordDir)
        return true;
    const std::string dir = withoutTrailingSlashes(line.device.recordDir);
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        error = "cannot create folder " + dir + ": " + std::strerror(errno);
        return false;
    }
    // Held for the whole run, and locked: a run started at the same moment
    // into the same folder is refused here, whichever made it.
    const int folder = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        error = "cannot record into " + dir + ": " + std::strerror(errno);
        return false;
    }
    if (flock(folder, LOCK_EX | LOCK_NB) != 0) {
        error = "cannot record into " + dir + ": " +
                (errno == EWOULDBLOCK ? std::string("another run records into it") : std::strerror(errno));
        close(folder);
        return false;
    }
    const std::string frame = frameIn(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!frame.empty()) {
        error = "cannot record into " + dir + ": it already holds frames (" + frame + "); give an empty or a new folder";
        close(folder);
        return false;
    }
    holdRecordFolder(line.device.recordDir, folder);
    return true;
}

} // namespace host
