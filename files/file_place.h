// Where an output goes: the folder that holds it (open, so that the
// temporary and the target always share it) and its name there, and what
// is there now. Paths are resolved by the kernel, never in user space, so
// a link the kernel would not follow for this process is not followed.
#pragma once

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace files {

// What a symbolic link in an output's place means.
enum class Links {
    FOLLOW, // the file it leads to is replaced, and the link stays
    REFUSE, // it is refused
};

struct Place {
    int folder = -1; // O_PATH
    struct stat folderInfo {};
    std::string name;
    bool exists = false;
    struct stat fileInfo {}; // when it exists: a regular file

    Place() = default;
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;
    ~Place() { close(); }
    void close();
};

// Resolves `path`: only a regular file or nothing is at its place, and it
// can be replaced or created there (false, with `why`, otherwise).
bool locateOutput(const char* path, Links links, Place& place, std::string& why);

// The place of a new file `name` in a folder already open (O_PATH or a
// descriptor of the folder): nothing may be at that name now, and it never
// replaces what appears there later (false, with `why`, otherwise).
bool locateNewFile(int folder, const char* name, Place& place, std::string& why);

// The reason a new name cannot be made in the place's folder now, or "".
std::string folderRefusal(const Place& place, int error);

// Where a path's file is once links are followed: its folder and its name
// there, however the path is spelt. The file need not exist.
struct FilePlace {
    dev_t device = 0;
    ino_t folder = 0;
    std::string name;
    bool operator==(const FilePlace&) const = default;
};
bool locateFile(const char* path, FilePlace& place);

} // namespace files
