// A small disk for tests of what a program does when a write fails for
// lack of space: a tmpfs mounted in a user and mount namespace of its own,
// so no privilege is needed and the machine's mounts are never touched.
#pragma once

#include <filesystem>
#include <string>

namespace small_disk {

// False where such namespaces cannot be made (the test should skip).
bool available(const std::filesystem::path& scratch);

// Runs the shell `command` with a tmpfs of `size` (as mount takes it, e.g.
// "200k") at `mountPoint`, then copies what the tmpfs holds to `copy`, so
// it can be checked outside the namespace. Returns the command's exit
// status, 99 when the tmpfs could not be mounted, -1 when it did not exit.
int run(const std::filesystem::path& mountPoint, const char* size, const std::string& command,
        const std::filesystem::path& copy);

} // namespace small_disk
