// Runs the ROM packer as the build does, in a folder of the test's own, and
// reads back what it wrote.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace ndspack_test {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Reference CRC-16/MODBUS, written out bit by bit.
inline uint16_t referenceCrc16(const uint8_t* data, size_t size)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < size; i++)
        for (int bit = 0; bit < 8; bit++) {
            const bool low = ((crc ^ (data[i] >> bit)) & 1) != 0;
            crc = low ? (crc >> 1) ^ 0xA001 : crc >> 1;
        }
    return crc;
}

inline uint32_t read32(const Bytes& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

inline uint16_t read16(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8; }

inline Bytes pattern(size_t size, uint8_t seed)
{
    Bytes b(size);
    for (size_t i = 0; i < size; i++)
        b[i] = uint8_t(i * 7 + seed);
    return b;
}

inline Bytes readBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Quoted for sh, so paths and odd arguments reach the packer unchanged.
inline std::string shellQuoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class NdsPack : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        dir = fs::path(::testing::TempDir()) /
              ("ndspack_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }

    void TearDown() override
    {
        if (!HasFailure())
            fs::remove_all(dir);
    }

    fs::path write(const std::string& name, const Bytes& bytes)
    {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return p;
    }

    // Runs ndspack with `args` (already shell words), after `prefix` (shell
    // commands such as ulimit); returns its exit status, stderr in `errors`.
    int pack(const std::string& args, std::string* errors = nullptr, const std::string& prefix = "")
    {
        const fs::path err = dir / "stderr.txt";
        const std::string command =
            prefix + std::string(NDSPACK) + " " + args + " 2>" + shellQuoted(err.string());
        const int status = std::system(command.c_str());
        std::ifstream in(err);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        fs::remove(err);
        if (errors)
            *errors = text;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static std::string binary(const char* cpu, const fs::path& file, const char* load)
    {
        return std::string(" --") + cpu + " " + shellQuoted(file.string()) + " " + load + " " + load;
    }

    std::string standardArgs(const fs::path& arm9, const fs::path& arm7, const fs::path& out)
    {
        return "--out " + shellQuoted(out.string()) +
               " --title DSSPIN --gamecode '####' --makercode 00" + binary("arm9", arm9, "0x02000000") +
               binary("arm7", arm7, "0x03800000");
    }

    std::string standardArgs(const fs::path& arm9, const fs::path& arm7)
    {
        return standardArgs(arm9, arm7, dir / "out.nds");
    }

    Bytes readRom() { return readBytes(dir / "out.nds"); }

    // Names in the folder other than those given: what a run left behind.
    std::vector<std::string> strayFiles(std::initializer_list<std::string> expected)
    {
        std::vector<std::string> stray;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (std::find(expected.begin(), expected.end(), name) == expected.end())
                stray.push_back(name);
        }
        return stray;
    }
};

} // namespace ndspack_test
