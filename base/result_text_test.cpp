/*
 * Checks that each code in the library's table comes back with its own name and a distinct meaning
 * fit to sit inside a sentence. Codes outside the table must get the generic name for their side
 * of the sign.
 */
#include <d3dx/result_text.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(ResultText, EveryCodeOfTheLibraryHasItsNameAndAMeaning)
{
    struct Case {
        HRESULT code;
        const char* name;
    };
    // clang-format off
    const Case cases[] = {
        {S_OK, "S_OK"},                           {S_FALSE, "S_FALSE"},
        {E_NOTIMPL, "E_NOTIMPL"},                 {E_NOINTERFACE, "E_NOINTERFACE"},
        {E_POINTER, "E_POINTER"},                 {E_FAIL, "E_FAIL"},
        {E_OUTOFMEMORY, "E_OUTOFMEMORY"},         {E_INVALIDARG, "E_INVALIDARG"},
        {D3DERR_WRONGTEXTUREFORMAT, "D3DERR_WRONGTEXTUREFORMAT"},
        {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"},
        {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET"},
        {D3DERR_WASSTILLDRAWING, "D3DERR_WASSTILLDRAWING"},
        {D3DERR_DEVICELOST, "D3DERR_DEVICELOST"}, {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE"},
        {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
        {D3DXERR_INVALIDDATA, "D3DXERR_INVALIDDATA"},
    };
    // clang-format on
    std::set<std::string> meanings;
    for (const Case& c : cases) {
        const QuillonResultText text = QuillonDescribeResult(c.code);
        EXPECT_STREQ(text.name, c.name);
        // Asserted rather than expected, since the lines below read the meaning as a string.
        ASSERT_NE(text.meaning, nullptr) << c.name;
        const std::string meaning = text.meaning;
        // One line that reads inside a sentence.
        EXPECT_FALSE(meaning.empty()) << c.name;
        // A lowercase first letter and no final period let the meaning follow a colon or a comma
        // mid-sentence.
        EXPECT_TRUE(meaning.front() >= 'a' && meaning.front() <= 'z') << c.name << ": " << meaning;
        EXPECT_NE(meaning.back(), '.') << c.name;
        EXPECT_EQ(meaning.find('\n'), std::string::npos) << c.name;
        // insert reports false when the set already holds the text, which catches two codes
        // sharing a meaning.
        EXPECT_TRUE(meanings.insert(meaning).second) << c.name << " shares its meaning with another code";
    }
}

TEST(ResultText, CodesTheLibraryNeverReturnsAreNamedAsUnknown)
{
    // Both values are non-negative, so they count as successes.
    for (HRESULT code : {HRESULT{2}, HRESULT{0x7FFFFFFF}})
        EXPECT_STREQ(QuillonDescribeResult(code).name, "unknown success code") << code;
    // Each of these has its top bit set, so as an HRESULT it is negative and counts as a failure.
    for (HRESULT code : {static_cast<HRESULT>(0x80000000u), static_cast<HRESULT>(0x88760B5Au), HRESULT{-1}}) {
        const QuillonResultText text = QuillonDescribeResult(code);
        EXPECT_STREQ(text.name, "unknown failure code") << code;
        EXPECT_NE(text.meaning, nullptr);
    }
}

} // namespace
