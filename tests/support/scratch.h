// A folder of its own for one test, under the system's temporary folder:
// named after `prefix`, the process and the running test, so that tests
// running side by side never share one, emptied when made and removed
// when the test is over.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix)
        : folder(std::filesystem::temp_directory_path() /
                 (prefix + "_" + std::to_string(getpid()) + "_" + testName()))
    {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return folder; }

private:
    static std::string testName()
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = test ? test->name() : "outside_a_test";
        for (char& c : name)
            if (c == '/')
                c = '_';
        return name;
    }
    std::filesystem::path folder;
};
