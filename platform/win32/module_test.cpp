/*
 * Tests the module table through the public look-ups. The fixture publishes testmod.dll with one
 * export that counts its calls before each test and withdraws it afterwards, so each fixture test
 * starts with the module loaded once and sees no reference count left by another.
 */
#include "platform/win32/module.h"

#include "platform/win32/last_error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace quillon;

namespace {

int g_calls = 0;
void countCall() { ++g_calls; }

class Module : public testing::Test {
protected:
    void SetUp() override { win32::publishModule("testmod.dll", {{"Count", &countCall}}); }
    void TearDown() override { win32::withdrawModule("testmod.dll"); }
};

TEST(ModuleFileName, IsTheExecutablesAbsolutePath)
{
    char path[MAX_PATH * 4];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(length, std::strlen(path));
    EXPECT_EQ(path[0], '/');
    // canonical resolves the /proc link, giving the absolute path the call must match.
    EXPECT_EQ(std::filesystem::path(path), std::filesystem::canonical("/proc/self/exe"));
    char again[MAX_PATH * 4];
    EXPECT_EQ(GetModuleFileNameA(GetModuleHandleA(nullptr), again, sizeof again), length);

    // Too small: truncated, terminated, the buffer size returned.
    char small[5];
    // A buffer of 5 holds four characters and the zero, so the result equals the buffer size.
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 5u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(small), std::string(path, 4));
}

TEST_F(Module, PublishedModulesAreFoundLikeLibraries)
{
    HMODULE handle = GetModuleHandleA("testmod.dll");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(GetModuleHandleA("TESTMOD"), handle) << "case-insensitive, .dll implied";
    // Everything before the last backslash is dropped, and the case of the rest does not matter.
    EXPECT_EQ(GetModuleHandleA("C:\\Windows\\System32\\TestMod.DLL"), handle) << "the folder is ignored";

    FARPROC count = GetProcAddress(handle, "Count");
    ASSERT_NE(count, nullptr);
    g_calls = 0;
    count();
    EXPECT_EQ(g_calls, 1);
    // A look-up that differs only in case finds no export and sets ERROR_PROC_NOT_FOUND.
    EXPECT_EQ(GetProcAddress(handle, "count"), nullptr) << "export names are case-sensitive";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));

    char name[MAX_PATH];
    // A published module's file name is its stored base name, not a full path.
    EXPECT_EQ(GetModuleFileNameA(handle, name, sizeof name), std::strlen("testmod.dll"));
}

TEST_F(Module, UnknownNamesFail)
{
    EXPECT_EQ(GetModuleHandleA("d3d9d.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(LoadLibraryA("nowhere.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "Count"), nullptr);
    // 0x4242 is not a handle the table gives out, so both calls fail.
    EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(ULONG_PTR{0x4242}), "Count"), nullptr);
    EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(ULONG_PTR{0x4242})));
}

TEST_F(Module, ReferencesDecideWhenAModuleUnloads)
{
    HMODULE loaded = LoadLibraryA("testmod.dll");
    ASSERT_EQ(loaded, GetModuleHandleA("testmod.dll"));
    // Two releases are needed to unload: one for the LoadLibraryA above and one for the reference
    // that publishing gave.
    EXPECT_TRUE(FreeLibrary(loaded));
    EXPECT_EQ(GetModuleHandleA("testmod.dll"), loaded) << "the program's own reference remains";
    EXPECT_TRUE(FreeLibrary(loaded));
    EXPECT_EQ(GetModuleHandleA("testmod.dll"), nullptr);
    EXPECT_EQ(GetProcAddress(loaded, "Count"), nullptr) << "an unloaded module's handle is dead";
    // The count is already zero, so a further release is refused.
    EXPECT_FALSE(FreeLibrary(loaded));

    // The entry stays in the table at zero references, so loading it by name brings back the same
    // handle.
    EXPECT_EQ(LoadLibraryA("testmod"), loaded) << "loading again gives the module back";
    EXPECT_NE(GetProcAddress(loaded, "Count"), nullptr);
}

} // namespace
