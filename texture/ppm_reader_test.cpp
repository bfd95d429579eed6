/*
 * Tests ReadPpm on files held in memory. Each case is a string copied into a vector of exactly its
 * size and passed to the reader. The test then checks the result code and, on success, the header
 * fields and the X8R8G8B8 pixels. The cases cover both forms, sample scaling, comments and white
 * space, refused headers and samples, every shortening of a whole file, and size claims that must
 * fail before any allocation. ScopedHeapFailure is used to see whether an allocation was
 * attempted. The last test reaches the reader through the public D3DX info call and
 * DecodedImage::Load rather than directly.
 */
#include <d3dx.h>

#include "base/heap.h"
#include "texture/decoded_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace quillon;

namespace {

using namespace std::string_literals;

// Reads text as a file of exactly its length, so the sanitizers see any
// read past the end.
HRESULT read(DecodedImage& image, const std::string& text, bool decode = true)
{
    // The string's own buffer always has a terminating NUL after its last byte, so a one-byte
    // overread there would go unnoticed. The vector ends exactly at the file's end.
    std::vector<std::uint8_t> file(text.begin(), text.end());
    return ReadPpm(image, file.data(), static_cast<UINT>(file.size()), decode);
}

// Copies width × height 32-bit pixels straight from image.pixels. This is right only while rows
// are packed at width * 4 bytes; RawFileGivesX8R8G8B8 checks that rowPitch.
std::vector<std::uint32_t> pixelsOf(const DecodedImage& image)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image.width) * image.height);
    std::memcpy(pixels.data(), image.pixels, pixels.size() * 4);
    return pixels;
}

TEST(PpmReader, RawFileGivesX8R8G8B8)
{
    // Every one of these is a single separator byte except CR LF, which the raw reader counts as
    // one. In each case the six bytes that follow must still be the two pixels.
    for (const char* line_end : {"\n", "\r\n", " ", "\t", "\r"}) {
        SCOPED_TRACE(testing::Message() << "after the maximum: " << testing::PrintToString(std::string(line_end)));
        // The s suffixes make both parts std::string, so the sample bytes are kept whole. With
        // maximum 255 each byte scales to itself and appears unchanged below the 0xFF top byte.
        const std::string file = "P6 2 1 255"s + line_end + "\x11\x14\x1E\x28\x32\x3C"s;
        // The pixels are decoded even when only the header is asked for.
        for (const bool decode : {true, false}) {
            DecodedImage image;
            ASSERT_EQ(read(image, file, decode), S_OK);
            EXPECT_EQ(image.format, D3DFMT_X8R8G8B8);
            EXPECT_EQ(image.width, 2u);
            EXPECT_EQ(image.height, 1u);
            EXPECT_EQ(image.depth, 1u);
            EXPECT_EQ(image.rowPitch, 8u);
            EXPECT_EQ(image.slicePitch, 0u);
            // The pixels must be the buffer the reader allocated and filled, not a view of the
            // input.
            ASSERT_EQ(image.pixels, image.ownedPixels.get());
            EXPECT_EQ(pixelsOf(image), (std::vector<std::uint32_t>{0xFF11141E, 0xFF28323C}));
        }
    }
}

TEST(PpmReader, SamplesAndTheirScaling)
{
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::uint32_t> pixels;
    };
    // Worked scaling uses sample * 255 / maximum, rounded down. With maximum 15, 7 gives 1785 / 15
    // = 119 = 0x77. With maximum 1000, 999 gives 254745 / 1000 = 254 = 0xFE, and 3 gives 0. With
    // maximum 100, raw 0xC8 is 200, which gives 510 = 0x1FE: blue keeps 0xFE and the 0x100 bit
    // lands in green's lowest bit. The largest sample fits only because the product is taken in 64
    // bits.
    const Case cases[] = {
        {"plain", "P3 2 1 255 1 2 3 250 251 252", {0xFF010203, 0xFFFAFBFC}},
        {"plain, rows of two", "P3\n1 2\n255\n1 2 3\n4 5 6\n", {0xFF010203, 0xFF040506}},
        {"maximum 15: 15 is 255, 7 is 119", "P3 1 1 15 15 7 0", {0xFFFF7700}},
        {"raw maximum 15", "P6 1 1 15\n\x0F\x07\x00"s, {0xFFFF7700}},
        {"maximum 1000, rounded down", "P3 1 1 1000 1000 999 3", {0xFFFFFE00}},
        // 300 overflows its byte: red's ninth bit lands in the top byte,
        // which ORing keeps at 0xFF; green's lands in red's lowest bit.
        {"sample of 300", "P3 1 1 255 300 300 0", {0xFF2D2C00}},
        {"raw sample above the maximum", "P6 1 1 100\n\x00\x00\xC8"s, {0xFF0001FE}},
        {"the largest sample", "P3 1 1 255 0 0 4294967295", {0xFFFFFFFF}},
        {"comments on their own lines",
         "P3\n# made by hand\n2\n# height next\n1 255\n1 2 3 4 5 6",
         {0xFF010203, 0xFF040506}},
        {"comments between samples", "P3 1 1 255\n1 # red\n2 #green\n#\n3", {0xFF010203}},
        {"comment before the maximum of a raw file", "P6 1 1 # still the header\n255\n\x01\x02\x03"s, {0xFF010203}},
        {"every kind of white space", "P3\t1\v1\f255\r\n1 2 3", {0xFF010203}},
        {"data after the last sample", "P3 1 1 255 1 2 3 and then some words", {0xFF010203}},
        // One separator after a raw maximum, or one CR LF pair; the next
        // byte is a sample even when it looks like white space.
        {"raw, one separator", "P6 1 1 255\n\n\x02\x03"s, {0xFF0A0203}},
        {"raw, CR LF as one separator", "P6 1 1 255\r\n\n\x02\x03"s, {0xFF0A0203}},
        {"raw data after the last pixel", "P6 1 1 255\n\x01\x02\x03\x04"s, {0xFF010203}},
        {"leading zeros", "P3 0001 01 00255 001 002 003", {0xFF010203}},
    };
    // Every case must succeed. SCOPED_TRACE names the file in a failure, since the pixel vectors
    // alone don't say which one produced them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DecodedImage image;
        ASSERT_EQ(read(image, c.file), S_OK);
        EXPECT_EQ(pixelsOf(image), c.pixels);
    }
}

TEST(PpmReader, RefusedFiles)
{
    struct Case {
        const char* what;
        std::string file;
    };
    // Each case must give E_FAIL. '#' starts a comment only where a token starts, so "255#" is one
    // number with a bad byte in it. The 32-bit check stops the twenty-five digits as soon as the
    // running value passes 4294967295, at the tenth digit, so the 64-bit accumulator never
    // overflows.
    const Case cases[] = {
        {"no bytes after the signature", "P3"},
        {"one byte", "P"},
        {"a greymap", "P5 1 1 255\n\x01"s},
        {"plain greymap", "P2 1 1 255 1"},
        {"lower-case signature", "p3 1 1 255 1 2 3"},
        {"raw maximum 65535", "P6 1 1 65535\n\x01\x02\x03\x04\x05\x06"s},
        {"raw maximum 256", "P6 1 1 256\n\x01\x02\x03"s},
        {"'#' directly after a number", "P3 1 1 255# comment\n1 2 3"},
        {"'#' directly after the width", "P3 1#\n1 255 1 2 3"},
        {"letter in a sample", "P3 1 1 255 1 2 x"},
        {"negative sample", "P3 1 1 255 1 -2 3"},
        {"sign in the width", "P3 +1 1 255 1 2 3"},
        {"width 0", "P3 0 1 255"},
        {"height 0", "P3 1 0 255"},
        {"maximum 0", "P3 1 1 0 0 0 0"},
        {"a width of 2^32", "P3 4294967296 1 255 1 2 3"},
        {"a sample of 2^32", "P3 1 1 255 1 2 4294967296"},
        {"twenty-five digits", "P3 1 1 255 1 2 9999999999999999999999999"},
        {"a sample short", "P3 2 1 255 1 2 3 4 5"},
        {"no samples", "P3 2 1 255\n"},
        {"a comment to the end", "P3 1 1 255 # and no line feed"},
        {"header only", "P6 2 1"},
        {"raw, nothing after the maximum", "P6 1 1 255"},
        {"raw, a pixel short", "P6 2 1 255\n\x01\x02\x03\x04\x05"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DecodedImage image;
        EXPECT_EQ(read(image, c.file), E_FAIL);
    }
}

TEST(PpmReader, EveryShortenedFileIsRefused)
{
    // The last sample is one digit, so no proper prefix is a file of its own.
    for (const std::string& whole : {"P3 # by hand\n2 2 255\n1 2 3 4 5 6\n7 8 9 10 11 1"s,
                                     "P6\n# by hand\n2 2\n255\r\n\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C"s}) {
        DecodedImage complete;
        ASSERT_EQ(read(complete, whole), S_OK);
        // Length 0 and 1 fail the signature check. Every longer prefix ends in the header, in a
        // comment, or before the last sample.
        for (std::size_t length = 0; length < whole.size(); ++length) {
            DecodedImage image;
            EXPECT_NE(read(image, whole.substr(0, length)), S_OK) << length;
        }
    }
}

TEST(PpmReader, HugeClaimedSizesAreRefusedBeforeAllocating)
{
    // For the short raw file, after the height the rest is " 255\n" plus five bytes, 10 in all. 10
    // / 3 = 3 is fewer than 4 pixels. For the short plain file the rest " 1 1 1 1 1 1" is 12
    // bytes, and (12 + 1) / 6 = 2 is fewer than 3.
    const std::string cases[] = {
        "P6 65535 65535 255\n\x01\x02\x03\x04\x05\x06"s,
        "P3 65535 65535 255 1 2 3 4 5 6",
        "P3 4294967295 4294967295 255 1 2 3",
        // Within the size limit, but more pixels than the rest could fill:
        // three raw bytes a pixel, six plain bytes (the last five).
        "P6 4 1 255\n\x01\x02\x03\x04\x05"s,
        "P3 3 1 1 1 1 1 1 1",
    };
    for (const std::string& file : cases) {
        SCOPED_TRACE(file);
        // The heap refuses everything: an attempt to allocate would show as
        // E_OUTOFMEMORY.
        ScopedHeapFailure no_heap(0);
        DecodedImage image;
        EXPECT_EQ(read(image, file), E_FAIL);
        // A zero count means the refusal came from the size check, before the heap was asked for
        // anything.
        EXPECT_EQ(no_heap.failures(), 0);
    }
    // The least a plain file can spend on its samples is within the estimate.
    std::string smallest = "P3 100 1 1 ";
    // After the height the rest is " 1 " plus 299 copies of "1 " and a final "1": 602 bytes. (602
    // + 1) / 6 = 100, exactly the 100 pixels claimed, so the tightest plain file still passes the
    // estimate.
    for (int i = 0; i < 300; ++i)
        smallest += i + 1 < 300 ? "1 " : "1";
    DecodedImage image;
    ASSERT_EQ(read(image, smallest), S_OK);
    EXPECT_EQ(pixelsOf(image), std::vector<std::uint32_t>(100, 0xFFFFFFFF));
}

TEST(PpmReader, MemoryRefusedIsOutOfMemory)
{
    ScopedHeapFailure no_heap(0);
    DecodedImage image;
    // A valid one-pixel header reaches AllocatePixels. The heap's refusal must come back as
    // E_OUTOFMEMORY, kept apart from the E_FAIL of a bad file.
    EXPECT_EQ(read(image, "P3 1 1 255 1 2 3"), E_OUTOFMEMORY);
}

TEST(PpmReader, LoadRecognisesBothForms)
{
    for (const std::string& text : {"P3 2 1 255 1 2 3 4 5 6"s, "P6 2 1 255\n\x01\x02\x03\x04\x05\x06"s}) {
        SCOPED_TRACE(text);
        D3DXIMAGE_INFO info{};
        // The info call finds the PPM reader among the others and must report its type and
        // X8R8G8B8 format without any direct call to ReadPpm.
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(text.data(), static_cast<UINT>(text.size()), &info), S_OK);
        EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PPM);
        EXPECT_EQ(info.Format, D3DFMT_X8R8G8B8);
        EXPECT_EQ(info.Width, 2u);
        EXPECT_EQ(info.Height, 1u);
        DecodedImage image;
        ASSERT_EQ(image.Load(text.data(), static_cast<UINT>(text.size()), nullptr, true), S_OK);
        EXPECT_EQ(pixelsOf(image), (std::vector<std::uint32_t>{0xFF010203, 0xFF040506}));
    }
}

} // namespace
