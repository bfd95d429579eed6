/*
 * Tests setting and reading the current directory. The fixture saves the working directory in
 * SetUp and restores it in TearDown, so no test leaves a changed directory behind for the next
 * one.
 */
#include "platform/win32/directory.h"

#include "platform/win32/last_error.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

using namespace quillon;

namespace {

class CurrentDirectory : public testing::Test {
protected:
    void SetUp() override { saved_ = std::filesystem::current_path(); }
    void TearDown() override { std::filesystem::current_path(saved_); }

    std::filesystem::path saved_;
};

TEST_F(CurrentDirectory, SetThenGet)
{
    quillon::TempDir dir;
    // canonical resolves any symbolic links in the temporary path, so the target matches the
    // resolved path that the current directory reports.
    std::string target = std::filesystem::canonical(dir.path()).string();
    ASSERT_TRUE(SetCurrentDirectoryA(target.c_str()));

    char buffer[MAX_PATH * 4];
    DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
    EXPECT_EQ(length, target.size());
    EXPECT_EQ(std::string(buffer), target);

    // Too small: the size needed, counting the terminating zero.
    char small[4] = {'x', 'x', 'x', 'x'};
    // Four bytes cannot hold the path and its zero, so the size needed comes back and the buffer
    // keeps its x characters.
    EXPECT_EQ(GetCurrentDirectoryA(sizeof small, small), target.size() + 1);
    EXPECT_EQ(small[0], 'x') << "nothing written";
    EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), target.size() + 1);
}

TEST_F(CurrentDirectory, MissingDirectoryFailsAndKeepsTheOldOne)
{
    std::filesystem::path before = std::filesystem::current_path();
    EXPECT_FALSE(SetCurrentDirectoryA("/no/such/directory/here"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A null path fails with ERROR_INVALID_PARAMETER before chdir is reached, so the check after
    // it proves neither failed call moved the directory.
    EXPECT_FALSE(SetCurrentDirectoryA(nullptr));
    EXPECT_EQ(std::filesystem::current_path(), before);
}

} // namespace
