/*
 * Tests the read-only path end to end: write a temporary file, read its size, map it, close the
 * file before viewing, compare the bytes, then unmap and close, checking that a second unmap or
 * close fails. Also covers refused opens and the UTF-8 form of wide names.
 */
#include "platform/win32/file_mapping.h"

#include "platform/win32/last_error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(FileMapping, ReadsAWholeFileAndReleasesIt)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "quillon-file-mapping-test.bin";
    {
        std::ofstream out(path, std::ios::binary);
        out << "sixteen bytes!!!";
    }
    HANDLE file = CreateFileA(path.string().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_RANDOM_ACCESS, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // high starts at 7, so the check after the call shows that GetFileSize wrote 0 there.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(file, &high), 16u);
    EXPECT_EQ(high, 0u);
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    // Closing the file first shows the mapping holds its own descriptor.
    EXPECT_TRUE(CloseHandle(file)) << "the mapping keeps its own hold on the file";
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::memcmp(view, "sixteen bytes!!!", 16), 0);
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_FALSE(UnmapViewOfFile(view));
    EXPECT_TRUE(CloseHandle(mapping));
    std::filesystem::remove(path);

    // Missing files, folders, and anything but reading an existing file.
    EXPECT_EQ(CreateFileA(path.string().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A directory can be opened by the system but is not a regular file, so it fails here too.
    EXPECT_EQ(CreateFileA(path.parent_path().string().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    // An access other than GENERIC_READ and a disposition other than OPEN_EXISTING are refused
    // before the file system is touched.
    EXPECT_EQ(CreateFileA(path.string().c_str(), 0x40000000, 0, nullptr, 2, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A file handle is required, so anything not in the table as an open file gives null.
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
}

TEST(FileMapping, WideNamesAreUtf8)
{
    EXPECT_EQ(quillon::win32::utf8FromWide(L"a\u00FC\u20AC\U0001F600"), "a\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80");
    // 0xD800 is a surrogate value and 0x110000 lies past the last code point; each becomes EF BF
    // BD, the UTF-8 form of U+FFFD.
    const wchar_t bad[] = {L'x', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000), 0};
    EXPECT_EQ(quillon::win32::utf8FromWide(bad), "x\xEF\xBF\xBD\xEF\xBF\xBD");
}

} // namespace
