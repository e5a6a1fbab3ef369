// Writing a file whole or not at all, and never replacing anything but a
// regular file. The contents go to a temporary in the target's folder,
// which then takes the target's name: a reader sees the old file or the
// new one, never a part. Every link in the path is followed by the kernel,
// under its own rules for shared folders (fs.protected_symlinks).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>

#include "file_place.h"
#include "temporaries.h"

namespace files {

// Writes a file's whole contents to `fd`; false with `why` set.
using WriteContents = std::function<bool(int fd, std::string& why)>;

// One file on its way: opened (its path resolved and checked, a temporary
// made beside the target), written through fd(), then published under its
// name. Destroyed before it is published, it leaves nothing.
class NewFile {
public:
    NewFile() = default;
    ~NewFile() { discard(); }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    bool open(const char* path, Links links, std::string& why);
    // A new file `name` in an open folder, which never replaces a name.
    bool openNew(int folder, const char* name, std::string& why);
    int fd() const { return temporary.fd; }
    // Flushed to the disk, with the mode (and owner and group, where this
    // process may set them) of the file it replaces.
    bool finish(std::string& why);
    // Takes the target's name. The last step: nothing after it can fail.
    bool publish(std::string& why);
    // Leaves nothing; "" or what it could not remove, for a message.
    std::string discard();

private:
    bool closeNewFile(std::string& why);
    Place place;
    Temporary temporary;
};

// Several files replaced together: all finished first, then published one
// right after another with the ending signals held back, so that a run is
// never stopped between them. `why` names the file that failed in `failed`.
bool publishTogether(NewFile* const* list, size_t count, std::string& why, size_t& failed);

// Discards each of them: "" or what could not be removed, for a message.
std::string discardAll(NewFile* const* list, size_t count);

// The whole write of one file; on failure nothing is left.
bool writeWholeFile(const char* path, Links links, const WriteContents& contents,
                    std::string& why);

// The whole write of a new file in an open folder: a name already there,
// or one that appears meanwhile, is never replaced ("File exists").
bool writeNewFile(int folder, const char* name, const WriteContents& contents, std::string& why);

// Whether writeWholeFile(path) can succeed now, checked without leaving
// anything behind; the same reason as the write would give.
bool checkWholeFileWrite(const char* path, Links links, std::string& why);

// write(2) until all of `data` is written; false with `why` from errno.
bool writeAll(int fd, const void* data, size_t size, std::string& why);

} // namespace files
