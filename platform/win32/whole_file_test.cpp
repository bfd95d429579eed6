#include "platform/win32/whole_file.h"

#include "testing/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace quillon;

namespace {

std::string contents(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

unsigned modeOf(const std::filesystem::path& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : ~0u;
}

std::size_t entries(const std::filesystem::path& folder)
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// Sets the file creation mask for a test and puts the old one back.
struct ScopedMask {
    explicit ScopedMask(mode_t mask) : old(::umask(mask)) {}
    ~ScopedMask() { ::umask(old); }
    mode_t old;
};

TEST(WholeFile, ReplacesWithNothingLeftBeside)
{
    TempDir dir;
    const std::filesystem::path path = dir / "picture.bmp";
    std::ofstream(path) << "the old picture, longer than the new one";
    const std::string bytes = "new";
    ASSERT_TRUE(win32::replaceWholeFile(path.string(), bytes.data(), bytes.size(), 0666));
    EXPECT_EQ(contents(path), "new");
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(WholeFile, NewFilesTakeTheModeUnderTheCreationMask)
{
    TempDir dir;
    const ScopedMask mask(027);
    ASSERT_TRUE(win32::replaceWholeFile((dir / "a").string(), "x", 1, 0666));
    EXPECT_EQ(modeOf(dir / "a"), 0640u);
    ASSERT_TRUE(win32::replaceWholeFile((dir / "b").string(), "x", 1, 0644));
    EXPECT_EQ(modeOf(dir / "b"), 0640u);
}

// A target that cannot be replaced (a folder) or reached (a missing
// folder) fails and leaves no temporary behind.
TEST(WholeFile, FailuresLeaveEverythingAsItWas)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    std::ofstream(dir / "folder" / "inside") << "kept";
    EXPECT_FALSE(win32::replaceWholeFile((dir / "folder").string(), "x", 1, 0666));
    EXPECT_EQ(contents(dir / "folder" / "inside"), "kept");
    EXPECT_FALSE(win32::replaceWholeFile((dir / "missing" / "file").string(), "x", 1, 0666));
    EXPECT_EQ(entries(dir.path()), 1u);
}

// Saves run on several threads at once (a tool converting files in
// parallel): the process's creation mask must come out as it went in, and
// every file must get its mode under it.
TEST(WholeFile, ManyThreadsLeaveTheCreationMaskAlone)
{
    TempDir dir;
    const ScopedMask mask(022);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&dir, t] {
            for (int i = 0; i < 25; ++i) {
                const std::string name = (dir / ("file" + std::to_string(t) + "-" + std::to_string(i))).string();
                win32::replaceWholeFile(name, name.data(), name.size(), 0666);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(::umask(022), 022u);
    EXPECT_EQ(entries(dir.path()), 100u);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(modeOf(entry.path()), 0644u) << entry.path();
        EXPECT_EQ(contents(entry.path()), entry.path().string());
    }
}

} // namespace
