// Whether chattr's flags (immutable, append-only) can be set here: they
// need root and a file system that keeps inode flags.
#pragma once

#include "support/child_process.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

inline bool chattrWorksIn(const std::filesystem::path& dir)
{
    const std::filesystem::path probe = dir / "chattr-probe";
    std::ofstream(probe) << "";
    const bool works = child_process::shell("chattr +i '" + probe.string() + "' 2>/dev/null") == 0;
    child_process::shell("chattr -i '" + probe.string() + "' 2>/dev/null");
    std::filesystem::remove(probe);
    return works;
}
