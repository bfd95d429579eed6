#include "base/heap.h"
#include "math/mmx.h"
#include "testing/jpeg_writer.h"
#include "testing/scoped_registry.h"
#include "texture/decoded_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

using namespace quillon;

namespace {

using quillon::writeJpeg;

// A smooth picture with a different ramp per channel, so a high-quality
// JPEG returns it within a few levels and swapped channels show.
std::vector<std::uint8_t> gradient(int width, int height, int components)
{
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(width) * height * components);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c) {
                const int value = c == 0   ? x * 255 / std::max(width - 1, 1)
                                  : c == 1 ? y * 255 / std::max(height - 1, 1)
                                           : 40 + 40 * c;
                samples[(static_cast<std::size_t>(y) * width + x) * components + c] = static_cast<std::uint8_t>(value);
            }
    return samples;
}

TEST(JpegReader, ColourGivesX8R8G8B8WithTheBytesInPlace)
{
    const std::vector<std::uint8_t> samples = gradient(200, 100, 3);
    const std::vector<std::uint8_t> file = writeJpeg(200, 100, 3, samples.data(), 100);
    DecodedImage image;
    ASSERT_EQ(ReadJpeg(image, file.data(), static_cast<UINT>(file.size()), true), S_OK);
    EXPECT_EQ(image.format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(image.width, 200u);
    EXPECT_EQ(image.height, 100u);
    EXPECT_EQ(image.depth, 1u);
    EXPECT_EQ(image.rowPitch, 800u);
    EXPECT_EQ(image.slicePitch, 0u);
    ASSERT_EQ(image.pixels, image.ownedPixels.get());
    const auto* pixels = static_cast<const std::uint8_t*>(image.pixels);
    int worst = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            const std::uint8_t* p = pixels + y * 800 + x * 4;
            const std::uint8_t* s = &samples[(static_cast<std::size_t>(y) * 200 + x) * 3];
            ASSERT_EQ(p[3], 0) << "the X byte is zero";
            worst = std::max({worst, std::abs(p[0] - s[2]), std::abs(p[1] - s[1]), std::abs(p[2] - s[0])});
        }
    }
    EXPECT_LE(worst, 12) << "blue, green, red in memory order";
}

TEST(JpegReader, GreyGivesPackedL8Rows)
{
    const std::vector<std::uint8_t> samples = gradient(201, 3, 1);
    const std::vector<std::uint8_t> file = writeJpeg(201, 3, 1, samples.data(), 100);
    DecodedImage image;
    ASSERT_EQ(ReadJpeg(image, file.data(), static_cast<UINT>(file.size()), true), S_OK);
    EXPECT_EQ(image.format, D3DFMT_L8);
    EXPECT_EQ(image.rowPitch, 201u) << "rows are not padded";
    const auto* pixels = static_cast<const std::uint8_t*>(image.pixels);
    for (int i = 0; i < 201 * 3; ++i)
        ASSERT_NEAR(pixels[i], samples[i], 8) << i;
}

TEST(JpegReader, HeaderOnlyAllocatesNothing)
{
    const std::vector<std::uint8_t> samples = gradient(16, 8, 3);
    const std::vector<std::uint8_t> file = writeJpeg(16, 8, 3, samples.data());
    DecodedImage image;
    ScopedHeapFailure no_heap(0);
    ASSERT_EQ(ReadJpeg(image, file.data(), static_cast<UINT>(file.size()), false), S_OK);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.width, 16u);
    EXPECT_EQ(image.rowPitch, 64u);
    EXPECT_EQ(no_heap.failures(), 0);
}

TEST(JpegReader, RefusesWhatIsNotAUsableJpeg)
{
    const std::vector<std::uint8_t> cmyk_samples = gradient(8, 8, 4);
    const std::vector<std::uint8_t> cmyk = writeJpeg(8, 8, 4, cmyk_samples.data());
    const std::uint8_t png_signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
    const std::uint8_t noise[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    struct Case {
        const char* what;
        const void* data;
        UINT size;
    };
    const Case cases[] = {
        {"CMYK", cmyk.data(), static_cast<UINT>(cmyk.size())},
        {"PNG", png_signature, sizeof png_signature},
        {"noise", noise, sizeof noise},
        {"no bytes", noise, 0},
        {"null", nullptr, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DecodedImage image;
        EXPECT_EQ(ReadJpeg(image, c.data, c.size, true), E_FAIL);
    }
}

TEST(JpegReader, ColourIsExactlyTheLibrarysRgbRepacked)
{
    // Odd sizes, so partial blocks and chroma rows at the edges count; each
    // sampling and coding takes another path through the library.
    struct Case {
        const char* what;
        int h, v;
        bool progressive;
        unsigned restartRows;
    };
    const Case cases[] = {
        {"4:2:0", 2, 2, false, 0},
        {"4:2:2", 2, 1, false, 0},
        {"4:4:4", 1, 1, false, 0},
        {"4:2:0 progressive", 2, 2, true, 0},
        {"4:2:2 with restarts", 2, 1, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> samples = gradient(37, 23, 3);
        const std::vector<std::uint8_t> file =
            writeJpeg(37, 23, 3, samples.data(), 80, {c.h, c.v, c.progressive, c.restartRows});
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgb;
        quillon::readJpeg(file, rgb, &width, &height);
        DecodedImage image;
        ASSERT_EQ(ReadJpeg(image, file.data(), static_cast<UINT>(file.size()), true), S_OK);
        ASSERT_EQ(image.width, 37u);
        ASSERT_EQ(image.height, 23u);
        const auto* pixels = static_cast<const std::uint8_t*>(image.pixels);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = pixels + static_cast<std::size_t>(y) * image.rowPitch + 4 * x;
                const std::uint8_t* q = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
                ASSERT_EQ(p[0], q[2]) << x << "," << y;
                ASSERT_EQ(p[1], q[1]) << x << "," << y;
                ASSERT_EQ(p[2], q[0]) << x << "," << y;
                ASSERT_EQ(p[3], 0) << x << "," << y;
            }
        }
    }
}

TEST(JpegReader, DataTheLibraryOnlyWarnsAboutStillDecodes)
{
    // Stray bytes before the end-of-image marker: the library warns about
    // extraneous data and carries on; the warning stays silent.
    const std::vector<std::uint8_t> samples = gradient(16, 16, 3);
    const std::vector<std::uint8_t> clean = writeJpeg(16, 16, 3, samples.data());
    std::vector<std::uint8_t> file = clean;
    ASSERT_GE(file.size(), 2u);
    ASSERT_EQ(file[file.size() - 2], 0xFF);
    ASSERT_EQ(file[file.size() - 1], 0xD9);
    const std::uint8_t stray[] = {0x12, 0x34, 0x56};
    file.insert(file.end() - 2, std::begin(stray), std::end(stray));
    DecodedImage image;
    testing::internal::CaptureStderr();
    ASSERT_EQ(ReadJpeg(image, file.data(), static_cast<UINT>(file.size()), true), S_OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    DecodedImage expected;
    ASSERT_EQ(ReadJpeg(expected, clean.data(), static_cast<UINT>(clean.size()), true), S_OK);
    ASSERT_EQ(image.width, 16u);
    EXPECT_EQ(std::memcmp(image.pixels, expected.pixels, static_cast<std::size_t>(image.rowPitch) * image.height), 0)
        << "the image decodes as if the stray bytes were not there";
}

// A small file whose frame header is edited to claim another size.
std::vector<std::uint8_t> claimingSize(std::uint16_t width, std::uint16_t height)
{
    const std::vector<std::uint8_t> samples = gradient(16, 16, 3);
    std::vector<std::uint8_t> file = writeJpeg(16, 16, 3, samples.data());
    for (std::size_t i = 0; i + 8 < file.size(); ++i) {
        if (file[i] == 0xFF && (file[i + 1] == 0xC0 || file[i + 1] == 0xC2)) {
            // FF Cn, length (2), precision (1), height (2), width (2)
            file[i + 5] = static_cast<std::uint8_t>(height >> 8);
            file[i + 6] = static_cast<std::uint8_t>(height);
            file[i + 7] = static_cast<std::uint8_t>(width >> 8);
            file[i + 8] = static_cast<std::uint8_t>(width);
            return file;
        }
    }
    ADD_FAILURE() << "no frame header";
    return file;
}

TEST(JpegReader, HugeClaimedSizesAreRefusedBeforeAllocating)
{
    for (auto [width, height] : {std::pair<std::uint16_t, std::uint16_t>{65000, 65000}, {8193, 8192}, {60000, 1200}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        const std::vector<std::uint8_t> file = claimingSize(width, height);
        // Nothing may be allocated for the claimed pixels: the heap refuses
        // everything, so an attempt would show as E_OUTOFMEMORY.
        ScopedHeapFailure no_heap(0);
        DecodedImage image;
        EXPECT_EQ(ReadJpeg(image, file.data(), static_cast<UINT>(file.size()), true), E_FAIL);
        DecodedImage header;
        EXPECT_EQ(ReadJpeg(header, file.data(), static_cast<UINT>(file.size()), false), E_FAIL);
    }
    // A claim within the limit is read as a size (the data then runs short).
    const std::vector<std::uint8_t> file = claimingSize(64, 32);
    DecodedImage header;
    ASSERT_EQ(ReadJpeg(header, file.data(), static_cast<UINT>(file.size()), false), S_OK);
    EXPECT_EQ(header.width, 64u);
    EXPECT_EQ(header.height, 32u);
}

// Every prefix of a valid stream, each in a buffer of exactly its length, so
// the sanitizers see any read past the end; and a stream whose first marker
// claims more bytes than there are.
TEST(JpegReader, StreamsOfTooManyScansAreRefused)
{
    // Every scan of a progressive stream passes over the whole image: a file
    // of a few hundred bytes per scan could keep the decoder busy for
    // minutes at the largest size. Up to the limit a stream decodes exactly
    // as the library decodes it; past it the reader gives up.
    const std::vector<std::uint8_t> samples = gradient(16, 16, 1);
    for (const int refined_bits : {2, 5}) {
        JpegCoding coding;
        coding.refinedBits = refined_bits;
        const std::vector<std::uint8_t> file = writeJpeg(16, 16, 1, samples.data(), 90, coding);
        const int scans = (1 + refined_bits) * 64;
        SCOPED_TRACE(testing::Message() << scans << " scans");
        DecodedImage image;
        if (scans <= kMaxJpegScans) {
            ASSERT_EQ(ReadJpeg(image, file.data(), static_cast<UINT>(file.size()), true), S_OK);
            std::vector<std::uint8_t> expected;
            int width = 0, height = 0;
            readJpeg(file, expected, &width, &height);
            EXPECT_EQ(std::memcmp(image.pixels, expected.data(), 16 * 16), 0);
        } else {
            EXPECT_EQ(ReadJpeg(image, file.data(), static_cast<UINT>(file.size()), true), E_FAIL);
        }
    }
}

TEST(JpegReader, TruncatedAndOverlongStreamsFailSafely)
{
    const std::vector<std::uint8_t> samples = gradient(24, 16, 3);
    const std::vector<std::uint8_t> file = writeJpeg(24, 16, 3, samples.data());
    for (std::size_t length = 1; length < file.size(); length += (length < 64 ? 1 : 37)) {
        std::vector<std::uint8_t> prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
        DecodedImage image;
        // Every stream short of its end-of-image marker runs out of bytes.
        EXPECT_EQ(ReadJpeg(image, prefix.data(), static_cast<UINT>(prefix.size()), true), E_FAIL) << length;
    }
    // SOI, then an APP15 segment declaring 0xFFF0 bytes in an 8-byte buffer.
    const std::uint8_t overlong[] = {0xFF, 0xD8, 0xFF, 0xEF, 0xFF, 0xF0, 0x00, 0x00};
    DecodedImage image;
    EXPECT_EQ(ReadJpeg(image, overlong, sizeof overlong, true), E_FAIL);
}

TEST(JpegReader, PixelMemoryRefusedIsOutOfMemory)
{
    const std::vector<std::uint8_t> samples = gradient(16, 16, 3);
    const std::vector<std::uint8_t> file = writeJpeg(16, 16, 3, samples.data());
    DecodedImage image;
    ScopedHeapFailure no_heap(0);
    EXPECT_EQ(ReadJpeg(image, file.data(), static_cast<UINT>(file.size()), true), E_OUTOFMEMORY);
}

// Without MMX the fast integer transform is used; both give the picture.
TEST(JpegReader, DecodesWithAndWithoutMmx)
{
    quillon::ScopedRegistry registry;
    const std::vector<std::uint8_t> samples = gradient(32, 32, 3);
    const std::vector<std::uint8_t> file = writeJpeg(32, 32, 3, samples.data(), 100);
    std::vector<std::uint8_t> results[2];
    for (int disabled = 0; disabled < 2; ++disabled) {
        resetMmxForTesting();
        quillon::ScopedRegistry::setDword("Software\\Direct3D", "DisableMMX", static_cast<DWORD>(disabled));
        DecodedImage image;
        ASSERT_EQ(ReadJpeg(image, file.data(), static_cast<UINT>(file.size()), true), S_OK);
        const auto* p = static_cast<const std::uint8_t*>(image.pixels);
        results[disabled].assign(p, p + 32 * 32 * 4);
    }
    resetMmxForTesting();
    for (std::size_t i = 0; i < results[0].size(); ++i)
        ASSERT_NEAR(results[0][i], results[1][i], 8) << i;
}

} // namespace
