// Whether chattr's flags (immutable, append-only) can be set here: they
// need root and a file system that keeps inode flags.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

inline bool chattrWorksIn(const std::filesystem::path& dir)
{
    const std::filesystem::path probe = dir / "chattr-probe";
    std::ofstream(probe) << "";
    const bool works =
        std::system(("chattr +i '" + probe.string() + "' 2>/dev/null").c_str()) == 0;
    std::system(("chattr -i '" + probe.string() + "' 2>/dev/null").c_str());
    std::filesystem::remove(probe);
    return works;
}
