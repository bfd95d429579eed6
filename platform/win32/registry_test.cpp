/*
 * Tests the registry functions against a text file, each test inside a ScopedRegistry that
 * supplies the file and its folder. The helpers read the file, replace it whole, and wrap the
 * size-then-data query into a Query record, so one check covers the result code, the type and the
 * bytes. The tests cover the text written for each value type, names that ignore case, separate
 * hives, the buffer protocol, the default value, refused names, hand edits seen on the next read,
 * traced skipped lines and failed writes. They also fork writers that run side by side or are
 * killed mid-write. Several tests point the registry at another file by setting QUILLON_REGISTRY.
 */
#include "platform/win32/registry.h"

#include "platform/win32/debug_trace.h"
#include "platform/win32/registry_text.h"
#include "testing/scoped_registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

using namespace quillon;

namespace {

using quillon::ScopedRegistry;

// Reads in binary mode so "\r\n" and "\n" come back exactly as stored; a file that cannot be
// opened yields an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text)
{
    // Written beside and renamed, as an editor that saves atomically would.
    std::string temp = path + ".edit";
    // The temporary stream is flushed and closed at the end of this statement, before the rename
    // runs.
    std::ofstream(temp, std::ios::binary) << text;
    // The rename swaps the whole file in one step, and the path then names a new file rather than
    // the old one changed in place.
    std::rename(temp.c_str(), path.c_str());
}

// Outcome of one look-up: the code from the last registry call made, the type it reported and the
// bytes it returned.
struct Query {
    LONG result;
    DWORD type;
    std::vector<BYTE> data;
};

Query query(HKEY root, const char* key, const char* name)
{
    // 0xDEAD stays as the type when no call got far enough to report one.
    Query q{ERROR_SUCCESS, 0xDEAD, {}};
    HKEY handle = nullptr;
    q.result = RegOpenKeyA(root, key, &handle);
    if (q.result != ERROR_SUCCESS)
        return q;
    DWORD size = 0;
    // The first call passes no buffer and only learns the size; the second reads into a buffer of
    // exactly that size.
    q.result = RegQueryValueExA(handle, name, nullptr, &q.type, nullptr, &size);
    if (q.result == ERROR_SUCCESS) {
        q.data.resize(size);
        q.result = RegQueryValueExA(handle, name, nullptr, &q.type, q.data.data(), &size);
    }
    // Reached only when the open succeeded, so every opened handle is closed once.
    RegCloseKey(handle);
    return q;
}

// Copies at most four bytes into a zeroed DWORD, so a short vector is never read past its end
// while the size check records the failure.
DWORD asDword(const std::vector<BYTE>& data)
{
    DWORD value = 0;
    EXPECT_EQ(data.size(), 4u);
    std::memcpy(&value, data.data(), std::min<size_t>(data.size(), 4));
    return value;
}

TEST(Registry, MissingFileIsAnEmptyRegistry)
{
    ScopedRegistry registry;
    HKEY handle = nullptr;
    EXPECT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "Software\\Direct3D", &handle), ERROR_FILE_NOT_FOUND);
    // An empty sub-key with a value name must also report not-found, not an empty success.
    EXPECT_EQ(query(HKEY_LOCAL_MACHINE, "", "DisableMMX").result, ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(std::filesystem::exists(registry.file())) << "reading must not create the file";
}

TEST(Registry, ValuesOfEveryTypeRoundTripThroughTheFile)
{
    ScopedRegistry registry;
    // Holds a zero, 0xFF and the quote, back-slash and newline characters, none of which may
    // appear raw in the text.
    const BYTE blob[] = {0x00, 0xFF, 0x10, '"', '\\', '\n'};
    ASSERT_EQ(ScopedRegistry::setDword("Software\\Direct3D", "DisableMMX", 1), ERROR_SUCCESS);
    ASSERT_EQ(ScopedRegistry::setString("Software\\Direct3D", "Title", "say \"hi\" C:\\dir"), ERROR_SUCCESS);
    ASSERT_EQ(ScopedRegistry::setValue("Software\\Direct3D", "Blob", REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
    // A 3-byte REG_DWORD cannot use the dword: form, which the formatter keeps for exactly four
    // bytes, so it is stored as a typed hex list.
    ASSERT_EQ(ScopedRegistry::setValue("Software\\Direct3D", "Short", REG_DWORD, blob, 3), ERROR_SUCCESS);
    // Zero bytes give a REG_SZ with no terminating zero, which the formatter writes as an empty
    // typed hex list rather than as a quoted string.
    ASSERT_EQ(ScopedRegistry::setValue("Software\\Direct3D", "Empty", REG_SZ, nullptr, 0), ERROR_SUCCESS);

    // The file is the human-editable text, not a private encoding.
    std::string text = readFile(registry.file());
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\Software\\Direct3D]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"DisableMMX\"=dword:00000001\n"), std::string::npos) << text;
    // In the file each quote gets a back-slash before it and each back-slash is doubled; the C++
    // literal escapes all of these once more.
    EXPECT_NE(text.find("\"Title\"=\"say \\\"hi\\\" C:\\\\dir\"\n"), std::string::npos) << text;
    // 0x22 and 0x5c are the quote and back-slash bytes, which need no escaping inside a hex list.
    EXPECT_NE(text.find("\"Blob\"=hex:00,ff,10,22,5c,0a\n"), std::string::npos) << text;

    // A new file identity forces a reload, so the values come back from disk.
    std::string copy = registry.file() + ".copy";
    std::filesystem::copy_file(registry.file(), copy);
    ::setenv("QUILLON_REGISTRY", copy.c_str(), 1);

    // These reads come from the copy, so they only pass if every value was written to the text and
    // parsed back.
    Query mmx = query(HKEY_LOCAL_MACHINE, "Software\\Direct3D", "DisableMMX");
    EXPECT_EQ(mmx.result, ERROR_SUCCESS);
    EXPECT_EQ(mmx.type, REG_DWORD);
    EXPECT_EQ(asDword(mmx.data), 1u);

    Query title = query(HKEY_LOCAL_MACHINE, "Software\\Direct3D", "Title");
    EXPECT_EQ(title.type, REG_SZ);
    EXPECT_STREQ(reinterpret_cast<const char*>(title.data.data()), "say \"hi\" C:\\dir");
    EXPECT_EQ(title.data.size(), std::strlen("say \"hi\" C:\\dir") + 1) << "the size counts the terminating zero";

    Query binary = query(HKEY_LOCAL_MACHINE, "Software\\Direct3D", "Blob");
    EXPECT_EQ(binary.type, REG_BINARY);
    EXPECT_EQ(binary.data, std::vector<BYTE>(blob, blob + sizeof blob));

    Query odd = query(HKEY_LOCAL_MACHINE, "Software\\Direct3D", "Short");
    EXPECT_EQ(odd.type, REG_DWORD);
    EXPECT_EQ(odd.data, std::vector<BYTE>(blob, blob + 3)) << "a 3-byte REG_DWORD keeps its 3 bytes";

    Query empty = query(HKEY_LOCAL_MACHINE, "Software\\Direct3D", "Empty");
    EXPECT_EQ(empty.result, ERROR_SUCCESS);
    EXPECT_EQ(empty.type, REG_SZ);
    // An empty hex list parses to no bytes, and the value still exists with its type.
    EXPECT_TRUE(empty.data.empty());
}

TEST(Registry, KeyAndValueNamesIgnoreCase)
{
    ScopedRegistry registry;
    ASSERT_EQ(ScopedRegistry::setDword("Software\\Direct3D", "DisableMMX", 7), ERROR_SUCCESS);
    // Differs from the first write only in case, so it must find the same key and value instead of
    // adding new ones.
    ASSERT_EQ(ScopedRegistry::setDword("SOFTWARE\\direct3d", "DISABLEmmx", 9), ERROR_SUCCESS);

    Query q = query(HKEY_LOCAL_MACHINE, "software\\DIRECT3D", "disablemmx");
    ASSERT_EQ(q.result, ERROR_SUCCESS);
    EXPECT_EQ(asDword(q.data), 9u) << "the second write replaces the first value";

    // One key and one value in the file, under the spelling first written.
    std::string text = readFile(registry.file());
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\Software\\Direct3D]"), std::string::npos);
    // Neither the key's nor the value's second spelling reaches the file; only the data changed.
    EXPECT_EQ(text.find("SOFTWARE"), std::string::npos) << text;
    EXPECT_EQ(text.find("DISABLEmmx"), std::string::npos) << text;
}

TEST(Registry, HivesAreSeparate)
{
    ScopedRegistry registry;
    HKEY user = nullptr;
    // RegCreateKeyA makes the whole chain under HKEY_CURRENT_USER in one call.
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Local AppWizard-Generated Applications\\Quillon", &user),
              ERROR_SUCCESS);
    RegCloseKey(user);
    HKEY handle = nullptr;
    // The same path under the other hive was never created.
    EXPECT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "Software\\Local AppWizard-Generated Applications", &handle),
              ERROR_FILE_NOT_FOUND);
    // Parents of a created key exist too.
    ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Local AppWizard-Generated Applications", &handle),
              ERROR_SUCCESS);
    RegCloseKey(handle);
    // Existence needs a back-slash right after the matched prefix, so "Software\\Local" does not
    // match "Software\\Local AppWizard-Generated Applications".
    EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Local", &handle), ERROR_FILE_NOT_FOUND)
        << "a prefix of a name is not a parent";
}

TEST(Registry, QueryFollowsTheBufferProtocol)
{
    ScopedRegistry registry;
    ASSERT_EQ(ScopedRegistry::setString("Software\\Quillon", "Name", "abcdef"), ERROR_SUCCESS);
    HKEY handle = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Quillon", 0, KEY_READ, &handle), ERROR_SUCCESS);

    // Size only.
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExA(handle, "Name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    // Six characters plus the terminating zero give seven bytes.
    EXPECT_EQ(size, 7u);

    // Too small: nothing copied, the needed size and the type reported.
    BYTE buffer[4] = {1, 2, 3, 4};
    size = sizeof buffer;
    type = 0;
    // Four bytes of room against the seven needed.
    EXPECT_EQ(RegQueryValueExA(handle, "Name", nullptr, &type, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(type, REG_SZ);

    // Data without a size is a bad call; a missing value is not found.
    EXPECT_EQ(RegQueryValueExA(handle, "Name", nullptr, nullptr, buffer, nullptr), ERROR_INVALID_PARAMETER);
    size = sizeof buffer;
    EXPECT_EQ(RegQueryValueExA(handle, "Missing", nullptr, nullptr, buffer, &size), ERROR_FILE_NOT_FOUND);

    // A key opened for reading cannot be written.
    DWORD one = 1;
    // The handle came from an open with KEY_READ, so the write is refused before anything changes.
    EXPECT_EQ(RegSetValueExA(handle, "Name", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_ACCESS_DENIED);

    EXPECT_EQ(RegCloseKey(handle), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(handle), ERROR_INVALID_HANDLE) << "a closed handle is dead";
    size = sizeof buffer;
    EXPECT_EQ(RegQueryValueExA(handle, "Name", nullptr, nullptr, buffer, &size), ERROR_INVALID_HANDLE);
    // A value that was never returned by an open is refused in the same way as a closed one.
    EXPECT_EQ(RegQueryValueExA(reinterpret_cast<HKEY>(ULONG_PTR{0x12345}), "Name", nullptr, nullptr, nullptr, &size),
              ERROR_INVALID_HANDLE);
}

TEST(Registry, DefaultValueAndDeletion)
{
    ScopedRegistry registry;
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Quillon", &handle), ERROR_SUCCESS);
    const char text[] = "default";
    // A null name sets the key's default value; sizeof counts the zero, so eight bytes are stored.
    ASSERT_EQ(RegSetValueExA(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
              ERROR_SUCCESS);
    // The default value is written with "@" in place of a quoted name.
    EXPECT_NE(readFile(registry.file()).find("@=\"default\""), std::string::npos);
    // An empty name reads the same default value back.
    EXPECT_EQ(query(HKEY_LOCAL_MACHINE, "Software\\Quillon", "").result, ERROR_SUCCESS);

    EXPECT_EQ(RegDeleteValueA(handle, ""), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(handle, ""), ERROR_FILE_NOT_FOUND);
    // A null name and an empty name both name the default value.
    EXPECT_EQ(query(HKEY_LOCAL_MACHINE, "Software\\Quillon", nullptr).result, ERROR_FILE_NOT_FOUND);
    // The key outlives its last value.
    EXPECT_EQ(query(HKEY_LOCAL_MACHINE, "Software\\Quillon", "x").result, ERROR_FILE_NOT_FOUND);
    HKEY again = nullptr;
    EXPECT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "Software\\Quillon", &again), ERROR_SUCCESS);
    RegCloseKey(again);
    RegCloseKey(handle);
}

TEST(Registry, NamesThatWouldBreakTheFileAreRefused)
{
    ScopedRegistry registry;
    HKEY handle = nullptr;
    // A line break inside a key name would split the key line in the text, so creation is refused.
    EXPECT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Bad\nKey", &handle), ERROR_INVALID_PARAMETER);
    // A value name with a line break is refused for the same reason.
    EXPECT_EQ(ScopedRegistry::setDword("Software\\Quillon", "two\nlines", 1), ERROR_INVALID_PARAMETER);
    // Only HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER are accepted as roots, so HKEY_USERS is an
    // unknown handle.
    EXPECT_EQ(RegOpenKeyA(HKEY_USERS, "Software", &handle), ERROR_INVALID_HANDLE) << "only two hives exist here";
}

TEST(Registry, HandEditedFileIsReadAndChangesAreSeen)
{
    ScopedRegistry registry;
    // Uses CRLF endings, the header, a comment line and a hex list continued after a trailing
    // back-slash, as a hand-written file might.
    writeFile(registry.file(), "REGEDIT4\r\n"
                               "\r\n"
                               "; switches for the math library\r\n"
                               "[HKEY_LOCAL_MACHINE\\Software\\Direct3D]\r\n"
                               "\"DisableMMX\"=dword:00000001\r\n"
                               "\"Blob\"=hex:01,02,\\\r\n"
                               "  03,04\r\n");
    Query mmx = query(HKEY_LOCAL_MACHINE, "Software\\Direct3D", "DisableMMX");
    EXPECT_EQ(mmx.result, ERROR_SUCCESS);
    EXPECT_EQ(asDword(mmx.data), 1u);
    // The continued list joins with the next line, so 01,02 and 03,04 make one four-byte value.
    EXPECT_EQ(query(HKEY_LOCAL_MACHINE, "Software\\Direct3D", "Blob").data, (std::vector<BYTE>{1, 2, 3, 4}));

    // Another program edits the file: the next read sees it.
    writeFile(registry.file(), "[HKEY_LOCAL_MACHINE\\Software\\Direct3D]\n\"DisableMMX\"=dword:0\n");
    // "dword:0" is accepted, since one to eight hex digits are allowed.
    EXPECT_EQ(asDword(query(HKEY_LOCAL_MACHINE, "Software\\Direct3D", "DisableMMX").data), 0u);
    // The new text replaces all of what was loaded, so a value missing from it is gone.
    EXPECT_EQ(query(HKEY_LOCAL_MACHINE, "Software\\Direct3D", "Blob").result, ERROR_FILE_NOT_FOUND);
}

TEST(Registry, MalformedLinesAreSkippedWithATrace)
{
    ScopedRegistry registry;
    writeFile(registry.file(),
              "REGEDIT4\n"
              "\"Orphan\"=dword:1\n" // 2: before any key
              "[HKEY_LOCAL_MACHINE\\Software\\Direct3D]\n"
              "\"Good\"=dword:00000002\n"
              "\"Bad\"=dword:123456789\n"  // 5: nine digits
              "\"NoEquals\" dword:1\n"     // 6
              "garbage\n"                  // 7
              "\"Unterminated=\"x\n"       // 8
              "[HKEY_NOWHERE\\Software]\n" // 9: unknown hive
              "\"Lost\"=dword:1\n"
              "[HKEY_CURRENT_USER\\Software]\n"
              "\"Also\"=\"fine\"\n");
    // The capture begins before the first query, when the test expects the file to be read and its
    // skipped lines traced.
    win32::ScopedTraceCapture trace;
    EXPECT_EQ(asDword(query(HKEY_LOCAL_MACHINE, "Software\\Direct3D", "Good").data), 2u);
    EXPECT_EQ(query(HKEY_LOCAL_MACHINE, "Software\\Direct3D", "Bad").result, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(query(HKEY_CURRENT_USER, "Software", "Also").result, ERROR_SUCCESS);
    std::string messages = trace.text();
    for (int line : {2, 5, 6, 7, 8, 9})
        EXPECT_NE(messages.find(":" + std::to_string(line) + ": line skipped"), std::string::npos)
            << "line " << line << " in:\n"
            << messages;
    EXPECT_EQ(messages.find(":10:"), std::string::npos) << "values of a skipped key are not each reported";
}

TEST(Registry, FailedWriteIsReportedAndChangesNothing)
{
    ScopedRegistry registry;
    ASSERT_EQ(ScopedRegistry::setDword("Software\\Quillon", "Kept", 1), ERROR_SUCCESS);
    HKEY handle = nullptr;
    ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "Software\\Quillon", &handle), ERROR_SUCCESS);

    // A registry whose folder is a plain file cannot be written, even by root.
    std::string blocker = (registry.dir() / "not-a-folder").string();
    // A regular file where the registry's folder should be makes every path beneath it impossible
    // to create.
    std::ofstream(blocker) << "x";
    std::string unwritable = blocker + "/registry.reg";
    ::setenv("QUILLON_REGISTRY", unwritable.c_str(), 1);
    DWORD two = 2;
    {
        win32::ScopedTraceCapture trace;
        // The failed write reports ERROR_CANTWRITE and leaves a trace message.
        EXPECT_EQ(RegSetValueExA(handle, "New", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4), ERROR_CANTWRITE);
        EXPECT_FALSE(trace.text().empty());
    }
    // The refused value must not be kept in memory either.
    EXPECT_EQ(query(HKEY_LOCAL_MACHINE, "Software\\Quillon", "New").result, ERROR_FILE_NOT_FOUND);

    ::setenv("QUILLON_REGISTRY", registry.file().c_str(), 1);
    // Pointing back at the original file shows its contents untouched by the failed write.
    EXPECT_EQ(asDword(query(HKEY_LOCAL_MACHINE, "Software\\Quillon", "Kept").data), 1u);
    RegCloseKey(handle);
}

// Children write through the real functions; each exits with 0 only when
// every one of its writes succeeded.
pid_t spawnWriter(int writer, int values)
{
    pid_t pid = ::fork();
    // Only the child, where fork returned 0, runs the writes; the parent returns at once with the
    // child's id.
    if (pid == 0) {
        bool ok = true;
        for (int i = 0; i < values; ++i) {
            std::string name = "w" + std::to_string(writer) + "v" + std::to_string(i);
            // The call comes before "&& ok", so every write is still attempted after one has
            // failed.
            ok = ScopedRegistry::setDword("Software\\Concurrent", name.c_str(),
                                          static_cast<DWORD>(writer * 1000 + i)) == ERROR_SUCCESS &&
                 ok;
        }
        ::_exit(ok ? 0 : 1);
    }
    return pid;
}

// Four processes each write 25 values under one key at the same time; every value must be in the
// file at the end.
TEST(Registry, ConcurrentWritersFromSeveralProcessesLoseNothing)
{
    ScopedRegistry registry;
    constexpr int kWriters = 4;
    constexpr int kValues = 25;
    std::vector<pid_t> children;
    for (int writer = 0; writer < kWriters; ++writer)
        children.push_back(spawnWriter(writer, kValues));
    for (pid_t child : children) {
        int status = 0;
        // Each child must be reaped and must have exited normally with status 0.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int writer = 0; writer < kWriters; ++writer) {
        for (int i = 0; i < kValues; ++i) {
            std::string name = "w" + std::to_string(writer) + "v" + std::to_string(i);
            Query q = query(HKEY_LOCAL_MACHINE, "Software\\Concurrent", name.c_str());
            ASSERT_EQ(q.result, ERROR_SUCCESS) << name;
            // Each value encodes its writer and index, for example writer 2, index 7 gives 2007,
            // so a value stored under the wrong name is caught.
            EXPECT_EQ(asDword(q.data), static_cast<DWORD>(writer * 1000 + i));
        }
    }
}

TEST(Registry, AWriterKilledMidWriteLeavesACompleteFile)
{
    ScopedRegistry registry;
    constexpr int kKept = 40;
    for (int i = 0; i < kKept; ++i)
        ASSERT_EQ(ScopedRegistry::setString("Software\\Kept", ("k" + std::to_string(i)).c_str(), std::string(200, 'x')),
                  ERROR_SUCCESS);

    for (int round = 0; round < 15; ++round) {
        pid_t child = ::fork();
        // The child never returns from this loop; it writes until it is killed.
        if (child == 0) {
            for (DWORD i = 0;; ++i)
                ScopedRegistry::setDword("Software\\Churn", "counter", i);
        }
        // The wait varies from 2 to 6 ms over the rounds, so the kill lands at different points in
        // a write.
        std::this_thread::sleep_for(std::chrono::milliseconds(2 + round % 5));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        int skipped = 0;
        // The file is parsed directly; any skipped line would mean a partly written file.
        win32::RegistryDocument document =
            win32::parseRegistryText(readFile(registry.file()), [&](int, std::string_view) { ++skipped; });
        EXPECT_EQ(skipped, 0) << "round " << round;
        const win32::RegistryKey* kept = document.findKey("HKEY_LOCAL_MACHINE\\Software\\Kept");
        ASSERT_NE(kept, nullptr) << "round " << round;
        // All forty kept values must survive every kill.
        EXPECT_EQ(kept->values.size(), static_cast<size_t>(kKept)) << "round " << round;
    }
}

} // namespace
