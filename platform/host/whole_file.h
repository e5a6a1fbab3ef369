// Writing a file whole or not at all, and never replacing anything but a
// regular file. The contents go to a temporary in the target's folder,
// which then takes the target's name; a symbolic link is written through
// to the file it names, so the link itself stays.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>

namespace host {

// Writes a file's whole contents to `fd`; false with `why` set.
using WriteContents = std::function<bool(int fd, std::string& why)>;

// On failure `error` is "cannot write PATH: reason" and nothing is left:
// no part of the file, no temporary.
bool writeWholeFile(const char* path, const WriteContents& contents, std::string& error);

// Whether writeWholeFile(path) can succeed now, checked without leaving
// anything behind; the same message as the write would give.
bool checkWholeFileWrite(const char* path, std::string& error);

// write(2) until all of `data` is written; false with `why` from errno.
bool writeAll(int fd, const void* data, size_t size, std::string& why);

// Where a path's file is, once symbolic links are followed: its folder and
// its name there, however the path is spelt. The file need not exist.
struct FilePlace {
    dev_t device = 0;
    ino_t folder = 0;
    std::string name;
    bool operator==(const FilePlace&) const = default;
};
bool locateFile(const char* path, FilePlace& place);

} // namespace host
