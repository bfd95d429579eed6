/*
 * Tests the text format without the registry functions or files. A document holding every value
 * shape must format, parse back unchanged and format again to the same text. Each malformed line
 * must be reported once by its number while the lines beside it still parse. Key paths must
 * normalise, and repeated keys and values must merge.
 */
#include "platform/win32/registry_text.h"

#include <gtest/gtest.h>

using namespace quillon;

namespace {

using win32::RegistryDocument;
using win32::RegistryKey;
using win32::RegistryValue;

// The bytes of the text, with a terminating zero added when asked.
std::vector<BYTE> bytes(std::string_view text, bool terminate)
{
    std::vector<BYTE> out(text.begin(), text.end());
    if (terminate)
        out.push_back(0);
    return out;
}

// Compares keys and values in order and with exact spelling, so a reordered or respelled round
// trip fails.
bool sameDocument(const RegistryDocument& a, const RegistryDocument& b)
{
    if (a.keys.size() != b.keys.size())
        return false;
    for (size_t k = 0; k < a.keys.size(); ++k) {
        const RegistryKey& x = a.keys[k];
        const RegistryKey& y = b.keys[k];
        if (x.path != y.path || x.values.size() != y.values.size())
            return false;
        for (size_t v = 0; v < x.values.size(); ++v)
            if (x.values[v].name != y.values[v].name || x.values[v].type != y.values[v].type ||
                x.values[v].data != y.values[v].data)
                return false;
    }
    return true;
}

TEST(RegistryText, EveryValueShapeSurvivesFormatAndParse)
{
    RegistryDocument document;
    RegistryKey& key = document.addKey("HKEY_LOCAL_MACHINE\\Software\\Direct3D");
    std::vector<BYTE> long_blob(100);
    for (size_t i = 0; i < long_blob.size(); ++i)
        long_blob[i] = static_cast<BYTE>(i * 37);
    key.values = {
        {"DisableMMX", REG_DWORD, {1, 0, 0, 0}},
        {"Quotes", REG_SZ, bytes("\"quoted\" \\ back\\slash; [not a key]", true)},
        {"", REG_SZ, bytes("default", true)},
        {"NoTerminator", REG_SZ, bytes("abc", false)}, // not a valid string: kept as bytes
        {"Embedded", REG_SZ, bytes(std::string_view("a\0b", 3), true)},
        {"LineBreak", REG_SZ, bytes("one\ntwo", true)},
        {"ShortDword", REG_DWORD, {1, 2}},
        {"Long", REG_BINARY, long_blob}, // wraps over several lines
        {"Multi", REG_MULTI_SZ, bytes(std::string_view("a\0b\0", 4), true)},
        {"Empty", REG_BINARY, {}},
        {"name with = and \"quote\"", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    document.addKey("HKEY_CURRENT_USER\\Software\\Empty Key");

    std::string text = win32::formatRegistryText(document);
    int skipped = 0;
    RegistryDocument parsed = win32::parseRegistryText(text, [&](int line, std::string_view reason) {
        ADD_FAILURE() << "line " << line << ": " << reason;
        ++skipped;
    });
    EXPECT_EQ(skipped, 0);
    EXPECT_TRUE(sameDocument(document, parsed)) << text;
    // Formatting the parsed document must give the same text again.
    EXPECT_EQ(win32::formatRegistryText(parsed), text) << "formatting is stable";
}

TEST(RegistryText, MalformedLinesAreReportedByNumber)
{
    struct Case {
        const char* line;
        const char* why;
        bool isKeyLine = false; // values after a broken key line belong to no key
    };
    const Case cases[] = {
        {"\"A\"=dword:", "no digits"},
        {"\"A\"=dword:0x10", "prefix"},
        {"\"A\"=dword:123456789", "nine digits"},
        {"\"A\"=hex:1,2,xyz", "bad byte"},
        {"\"A\"=hex:100", "byte too large"},
        {"\"A\"=hex(zz):00", "bad type"},
        {"\"A\"=hex(4:00", "unclosed type"},
        {"\"A\"=\"unterminated", "open string"},
        {"\"A\"=\"bad \\q escape\"", "unknown escape"},
        {"\"A\"=\"x\" trailing", "text after the string"},
        {"\"A\"=-", "deletion marker"},
        {"\"A\"", "no equals"},
        {"\"\"=dword:1", "empty quoted name"},
        {"A=dword:1", "unquoted name"},
        {"[HKEY_LOCAL_MACHINE\\Software", "unclosed key", true},
        {"[-HKEY_LOCAL_MACHINE\\Software]", "key deletion", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::string text = std::string("[HKEY_LOCAL_MACHINE\\K]\n") + c.line + "\n\"Good\"=dword:2\n";
        std::vector<int> reported;
        RegistryDocument document =
            win32::parseRegistryText(text, [&](int line, std::string_view) { reported.push_back(line); });
        EXPECT_EQ(reported, std::vector<int>{2});
        const RegistryKey* key = document.findKey("hkey_local_machine\\k");
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(win32::findValue(*key, "A"), nullptr);
        EXPECT_EQ(win32::findValue(*key, "good") != nullptr, !c.isKeyLine)
            << "a value after a bad value line still counts; one after a bad key line must not join the key before";
    }
}

TEST(RegistryText, KeyPathsAreNormalised)
{
    EXPECT_EQ(win32::normalizeKeyPath("hkey_local_machine\\\\Software\\Direct3D\\"),
              "HKEY_LOCAL_MACHINE\\Software\\Direct3D");
    EXPECT_EQ(win32::normalizeKeyPath("HKEY_CURRENT_USER"), "HKEY_CURRENT_USER");
    EXPECT_EQ(win32::normalizeKeyPath("HKEY_USERS\\x"), "");
    EXPECT_EQ(win32::normalizeKeyPath(""), "");

    RegistryDocument document;
    document.addKey("HKEY_LOCAL_MACHINE\\Software\\Direct3D");
    EXPECT_TRUE(document.keyExists("HKEY_LOCAL_MACHINE\\SOFTWARE"));
    // A partial segment name is not a parent.
    EXPECT_FALSE(document.keyExists("HKEY_LOCAL_MACHINE\\Soft"));
    // A key's child does not exist just because the key does.
    EXPECT_FALSE(document.keyExists("HKEY_LOCAL_MACHINE\\Software\\Direct3D\\Child"));
}

TEST(RegistryText, RepeatedKeysAndValuesMerge)
{
    RegistryDocument document = win32::parseRegistryText(
        "[HKEY_LOCAL_MACHINE\\K]\n\"A\"=dword:1\n[hkey_local_machine\\k]\n\"a\"=dword:2\n\"B\"=dword:3\n",
        [](int line, std::string_view) { ADD_FAILURE() << line; });
    ASSERT_EQ(document.keys.size(), 1u);
    ASSERT_EQ(document.keys[0].values.size(), 2u);
    // The second key header and the "a" value merge into the first ones.
    EXPECT_EQ(document.keys[0].values[0].name, "A") << "the first spelling stays";
    EXPECT_EQ(document.keys[0].values[0].data, (std::vector<BYTE>{2, 0, 0, 0})) << "the last value wins";
}

} // namespace
