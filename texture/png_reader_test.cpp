/*
 * Tests of the PNG reader (ReadPng and DecodedImage::Load) on files built here, either with
 * libpng's writer or by splicing raw chunks, plus a shared PngSuite corpus when one is present.
 * writePng turns a PngPicture into file bytes, and chunk and withChunk insert chunks the writer
 * would not produce. read, row and rowBytes feed those bytes to ReadPng and pull rows back out of
 * the DecodedImage. The tests check output formats, pitches and bytes, palettes, the gamma rule,
 * refusal of cut or oversized input, bounded inflation, and textures made through D3DX. The corpus
 * test compares every decode against stb_image's.
 */
#include <d3dx.h>

#include "base/heap.h"
#include "pixel/format_table.h"
#include "platform/win32/debug_trace.h"
#include "testing/corpus.h"
#include "testing/test_device.h"
#include "texture/decoded_image.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace quillon;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A PNG to write with libpng's own writer: samples are the rows as PNG
// stores them before filtering (big-endian 16-bit samples, packed sub-byte
// ones).
struct PngPicture {
    int width = 1;
    int height = 1;
    int bitDepth = 8;
    int colourType = PNG_COLOR_TYPE_RGB;
    bool interlaced = false;
    // writePng pads these with zeros, or cuts them, to exactly the rows' byte count, so a case may
    // give fewer samples than the image holds.
    Bytes samples;
    std::vector<png_color> palette;
    // Alpha for the first palette entries, written as a tRNS chunk; entries past its end stay
    // opaque.
    Bytes paletteAlpha;
    bool transparentColour = false;
    // Only read when transparentColour is set: the grey or RGB value that the tRNS chunk marks as
    // fully transparent.
    png_color_16 transparent = {};
    double gamma = 0.0; // a gAMA chunk when above 0
};

// libpng's write callback: its io pointer is the Bytes that writePng registers, so each block is
// appended in the order the library emits it.
void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void noFlush(png_structp) {}

Bytes writePng(const PngPicture& picture)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // No error function is registered, so libpng longjmps back here on an error; the caller then
    // receives an empty file and a non-fatal test failure.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng refused to write the test file";
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, noFlush);
    png_set_IHDR(png, info, picture.width, picture.height, picture.bitDepth, picture.colourType,
                 picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!picture.palette.empty())
        png_set_PLTE(png, info, picture.palette.data(), static_cast<int>(picture.palette.size()));
    if (!picture.paletteAlpha.empty())
        png_set_tRNS(png, info, picture.paletteAlpha.data(), static_cast<int>(picture.paletteAlpha.size()), nullptr);
    if (picture.transparentColour)
        png_set_tRNS(png, info, nullptr, 0, &picture.transparent);
    if (picture.gamma > 0)
        png_set_gAMA(png, info, picture.gamma);
    png_write_info(png, info);
    // Example: a 3-pixel 8-bit RGB row is 9 bytes, so a 2-row picture needs 18 samples; the 9
    // given in the first test case are padded with a zero second row.
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> rows(static_cast<std::size_t>(picture.height));
    Bytes samples = picture.samples;
    samples.resize(row_bytes * picture.height);
    for (int y = 0; y < picture.height; ++y)
        rows[static_cast<std::size_t>(y)] = samples.data() + y * row_bytes;
    // png_write_image runs the Adam7 passes itself when the header asks for interlacing, so the
    // rows are passed unfiltered and in plain order either way.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A chunk's bytes: length, type, data and CRC.
Bytes chunk(const char* type, const Bytes& data)
{
    // 12 bytes of framing: 4 for the length, 4 for the type and 4 for the CRC.
    Bytes out(12 + data.size());
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    put32(0, static_cast<std::uint32_t>(data.size()));
    std::memcpy(&out[4], type, 4);
    std::copy(data.begin(), data.end(), out.begin() + 8);
    // The CRC covers the type and the data but not the length field, which is why it starts at
    // offset 4.
    put32(8 + data.size(), static_cast<std::uint32_t>(crc32(0, &out[4], static_cast<uInt>(4 + data.size()))));
    return out;
}

// The file with one more chunk just after IHDR: for combinations libpng's
// writer refuses, such as an sRGB chunk beside a gAMA that disagrees.
Bytes withChunk(const Bytes& file, const char* type, const Bytes& data)
{
    const Bytes extra = chunk(type, data);
    constexpr std::ptrdiff_t kHead = 33; // signature and IHDR
    Bytes out(file.size() + extra.size());
    // The first 33 bytes are the 8-byte signature and IHDR (4 length, 4 type, 13 data, 4 CRC); the
    // new chunk goes straight after them.
    auto at = std::copy(file.begin(), file.begin() + kHead, out.begin());
    at = std::copy(extra.begin(), extra.end(), at);
    std::copy(file.begin() + kHead, file.end(), at);
    return out;
}

HRESULT read(DecodedImage& image, const Bytes& file, bool decode = true)
{
    // decode is forwarded unchanged; with false the tests expect the header fields (such as width)
    // to be filled in.
    return ReadPng(image, file.data(), static_cast<UINT>(file.size()), decode);
}

const BYTE* row(const DecodedImage& image, UINT y)
{
    // Rows begin rowPitch bytes apart, which may be more than the pixel bytes in a row.
    return static_cast<const BYTE*>(image.pixels) + y * image.rowPitch;
}

std::vector<BYTE> rowBytes(const DecodedImage& image, UINT y, UINT count)
{
    return std::vector<BYTE>(row(image, y), row(image, y) + count);
}

// The gamma table of a file gamma toward the 2.2 screen.
BYTE corrected(int value, double file_gamma)
{
    // Example: value 128 at file gamma 1.0 gives (128/255)^(1/2.2) = 0.731, and 0.731 * 255 + 0.5
    // truncates to 186; at gamma 0.45455 the exponent is almost 1, so values barely change.
    return static_cast<BYTE>(std::pow(value / 255.0, 1.0 / (2.2 * file_gamma)) * 255.0 + 0.5);
}

TEST(PngReader, OutputFormatsAndLayouts)
{
    struct Case {
        const char* name;
        PngPicture picture;
        D3DFORMAT format;
        // The format D3DX itself reports for the same file, which differs from the reader's for
        // the 16-bit RGB and 16-bit grey cases.
        D3DFORMAT reported;
        UINT rowPitch;
        std::vector<BYTE> firstRow;
    };
    PngPicture rgb;
    rgb.width = 3;
    rgb.height = 2;
    rgb.samples = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    PngPicture rgb16 = rgb;
    rgb16.width = 2;
    rgb16.bitDepth = 16;
    // Big-endian samples 0x1234, 0x5678 and 0x9ABC form the first pixel; the expected row reverses
    // the channel order and stores each sample little-endian, giving BC 9A 78 56 34 12.
    rgb16.samples = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0, 1, 0, 2, 0, 3};
    PngPicture rgba16 = rgb16;
    rgba16.width = 1;
    rgba16.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    rgba16.samples = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    PngPicture grey1;
    grey1.width = 10;
    grey1.bitDepth = 1;
    grey1.colourType = PNG_COLOR_TYPE_GRAY;
    // 0xA5 is 10100101 and 0x80 supplies the last two bits 1 and 0, so the ten pixels widen to
    // 255,0,255,0,0,255,0,255,255,0.
    grey1.samples = {0xA5, 0x80};
    PngPicture grey_alpha;
    grey_alpha.width = 2;
    grey_alpha.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
    grey_alpha.samples = {7, 200, 9, 100};
    PngPicture grey_alpha16 = grey_alpha;
    grey_alpha16.width = 1;
    grey_alpha16.bitDepth = 16;
    grey_alpha16.samples = {0x01, 0x02, 0x03, 0x04};
    PngPicture grey16_transparent;
    grey16_transparent.width = 2;
    grey16_transparent.bitDepth = 16;
    grey16_transparent.colourType = PNG_COLOR_TYPE_GRAY;
    // The second sample, 0x0005, equals the tRNS grey of 5, so that pixel's alpha becomes 0 while
    // the first pixel's alpha is 0xFFFF.
    grey16_transparent.samples = {0x12, 0x34, 0x00, 0x05};
    grey16_transparent.transparentColour = true;
    grey16_transparent.transparent.gray = 5;
    PngPicture rgba;
    rgba.width = 1;
    rgba.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    rgba.samples = {10, 20, 30, 40};
    PngPicture rgb_transparent = rgb;
    rgb_transparent.transparentColour = true;
    rgb_transparent.transparent.red = 40;
    rgb_transparent.transparent.green = 50;
    // Matches the second pixel (40, 50, 60), which is the only one expected with alpha 0.
    rgb_transparent.transparent.blue = 60;
    // clang-format off
    const Case cases[] = {
        {"8-bit RGB gets a filler byte", rgb, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, 12,
         {30, 20, 10, 255, 60, 50, 40, 255, 90, 80, 70, 255}},
        {"16-bit RGB is R16, blue first, little-endian", rgb16, D3DFMT_R16, D3DFMT_R8G8B8, 12,
         {0xBC, 0x9A, 0x78, 0x56, 0x34, 0x12, 3, 0, 2, 0, 1, 0}},
        {"16-bit RGBA keeps its order", rgba16, D3DFMT_A16B16G16R16, D3DFMT_A16B16G16R16, 8,
         {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 0xF0, 0xDE}},
        {"1-bit grey widens to 0 and 255", grey1, D3DFMT_L8, D3DFMT_L8, 10,
         {255, 0, 255, 0, 0, 255, 0, 255, 255, 0}},
        {"grey with alpha", grey_alpha, D3DFMT_A8L8, D3DFMT_A8L8, 4, {7, 200, 9, 100}},
        {"16-bit grey with alpha is AL16", grey_alpha16, D3DFMT_AL16, D3DFMT_A8L8, 4, {0x02, 0x01, 0x04, 0x03}},
        {"a transparent 16-bit grey", grey16_transparent, D3DFMT_AL16, D3DFMT_A8L8, 8,
         {0x34, 0x12, 0xFF, 0xFF, 0x05, 0x00, 0x00, 0x00}},
        {"RGBA", rgba, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, 4, {30, 20, 10, 40}},
        {"a transparent RGB colour", rgb_transparent, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, 12,
         {30, 20, 10, 255, 60, 50, 40, 0, 90, 80, 70, 255}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = writePng(c.picture);
        DecodedImage image;
        ASSERT_EQ(read(image, file), S_OK);
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.rowPitch, c.rowPitch);
        EXPECT_EQ(image.width, static_cast<UINT>(c.picture.width));
        EXPECT_EQ(rowBytes(image, 0, static_cast<UINT>(c.firstRow.size())), c.firstRow);
        // Every case expects the image to own its pixel buffer.
        EXPECT_TRUE(image.ownedPixels);
        D3DXIMAGE_INFO info{};
        // D3DX parses the same bytes, to check what it reports beside the reader's own format.
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), static_cast<UINT>(file.size()), &info), S_OK);
        EXPECT_EQ(info.Format, c.reported);
        EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG);
    }
}

TEST(PngReader, PalettesWithTransparencyAndGamma)
{
    // 4 bits, ten entries, the first two with transparency.
    PngPicture picture;
    picture.width = 4;
    picture.bitDepth = 4;
    picture.colourType = PNG_COLOR_TYPE_PALETTE;
    for (int i = 0; i < 10; ++i)
        picture.palette.push_back(png_color{static_cast<png_byte>(i * 20), static_cast<png_byte>(128), 3});
    picture.paletteAlpha = {0, 77};
    // At 4 bits per pixel, 0x01 and 0x29 unpack to indices 0, 1, 2 and 9.
    picture.samples = {0x01, 0x29};
    // No gAMA chunk, a linear one, and one near 1/2.2, where the correction is close to an
    // identity.
    for (double gamma : {0.0, 1.0, 0.45455}) {
        SCOPED_TRACE(testing::Message() << "gAMA " << gamma);
        picture.gamma = gamma;
        const Bytes file = writePng(picture);
        DecodedImage image;
        ASSERT_EQ(read(image, file), S_OK);
        EXPECT_EQ(image.format, D3DFMT_P8);
        EXPECT_EQ(rowBytes(image, 0, 4), (std::vector<BYTE>{0, 1, 2, 9}));
        ASSERT_NE(image.palette, nullptr);
        for (int i = 0; i < 256; ++i) {
            // Entries past the ten stored ones are expected as opaque white.
            PALETTEENTRY want{255, 255, 255, 255};
            if (i < 10) {
                // The stored colours through the table once, whatever the
                // library does to its own copy of the palette.
                auto g = [&](int v) { return gamma > 0 ? corrected(v, gamma) : static_cast<BYTE>(v); };
                want = PALETTEENTRY{g(i * 20), g(128), g(3), static_cast<BYTE>(i == 0 ? 0 : i == 1 ? 77 : 255)};
            }
            // Comparing 4 bytes covers red, green, blue and peFlags, which carries each entry's
            // alpha.
            ASSERT_EQ(std::memcmp(&image.palette[i], &want, 4), 0)
                << "entry " << i << ": " << int(image.palette[i].peRed) << " " << int(image.palette[i].peGreen) << " "
                << int(image.palette[i].peBlue) << " " << int(image.palette[i].peFlags);
        }
    }
}

TEST(PngReader, GammaIsCorrectedUnlessTheFileIsSrgb)
{
    PngPicture grey;
    grey.width = 3;
    grey.colourType = PNG_COLOR_TYPE_GRAY;
    grey.samples = {0, 128, 255};
    struct Case {
        double gamma;
        bool srgb;
        std::vector<BYTE> pixels;
    };
    // With an sRGB chunk the gAMA of 1.0 is ignored and the samples come through unchanged;
    // without one, 128 becomes corrected(128, 1.0), which is 186.
    const Case cases[] = {
        {0.0, false, {0, 128, 255}},
        {1.0, false, {0, corrected(128, 1.0), 255}},
        {1.0, true, {0, 128, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gAMA " << c.gamma << (c.srgb ? " with sRGB" : ""));
        grey.gamma = c.gamma;
        const Bytes plain = writePng(grey);
        // The sRGB chunk's single byte is the rendering intent; libpng's writer would not emit it
        // beside this gAMA, so it is spliced in.
        const Bytes file = c.srgb ? withChunk(plain, "sRGB", {0}) : plain;
        DecodedImage image;
        ASSERT_EQ(read(image, file), S_OK);
        const std::vector<BYTE> got = rowBytes(image, 0, 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[i], c.pixels[i], 1) << "sample " << i;
    }
}

TEST(PngReader, TruncationsAndHostileHeaders)
{
    PngPicture picture;
    picture.width = 5;
    // 8-bit RGB by default: 15 bytes per row and 4 rows, which is the 60 samples below.
    picture.height = 4;
    picture.interlaced = true;
    for (int i = 0; i < 60; ++i)
        picture.samples.push_back(static_cast<std::uint8_t>(i * 37));
    const Bytes file = writePng(picture);
    // Every cut, each in a buffer of exactly its length: refused, never a
    // read past the end, never a leak (the sanitizer build checks both).
    for (std::size_t length = 1; length < file.size(); ++length) {
        const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
        DecodedImage image;
        const HRESULT hr = read(image, cut);
        // Cuts inside the final 12 bytes leave the image data whole, so those cuts may succeed or
        // fail.
        if (length < file.size() - 12) { // the IEND chunk itself is not needed
            ASSERT_EQ(hr, E_FAIL) << "cut at " << length;
        }
        DecodedImage loaded;
        // Load must agree with ReadPng on every cut, turning its failure into D3DXERR_INVALIDDATA.
        EXPECT_EQ(loaded.Load(cut.data(), static_cast<UINT>(cut.size()), nullptr, true),
                  hr == S_OK ? S_OK : D3DXERR_INVALIDDATA)
            << "cut at " << length;
    }

    // Headers that claim sizes the data cannot fill, or past the limit: the
    // width and height fields of IHDR rewritten (and its CRC with them).
    auto claiming = [&](std::uint32_t width, std::uint32_t height) {
        Bytes out = file;
        const std::uint32_t fields[2] = {width, height};
        for (int f = 0; f < 2; ++f)
            for (int i = 0; i < 4; ++i)
                out[16 + 4 * f + i] = static_cast<std::uint8_t>(fields[f] >> (24 - 8 * i));
        // The CRC spans IHDR's type and its 13 data bytes (offset 12, 17 bytes) and is stored at
        // offsets 29 to 32.
        const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, out.data() + 12, 17));
        for (int i = 0; i < 4; ++i)
            out[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        return out;
    };
    for (auto [width, height] :
         {std::pair<std::uint32_t, std::uint32_t>{0x7FFFFFFF, 0x7FFFFFFF}, {8192, 8193}, {60000, 1000}, {4000, 4000}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        const Bytes hostile = claiming(width, height);
        ScopedHeapFailure no_heap(0);
        for (bool decode : {false, true}) {
            DecodedImage image;
            EXPECT_EQ(read(image, hostile, decode), E_FAIL);
        }
    }
    // Within what the data could fill, the claim is read as a size.
    DecodedImage header;
    EXPECT_EQ(read(header, claiming(40, 30), false), S_OK);
    EXPECT_EQ(header.width, 40u);

    // A chunk whose length claims more than the file holds is refused when
    // its header is read, before libpng would reserve that length.
    for (std::uint32_t length : {0x7FFFFFFFu, 0x671B0000u, 100u}) {
        SCOPED_TRACE(length);
        Bytes claim = withChunk(file, "tEXt", Bytes(12, 'a'));
        for (int i = 0; i < 4; ++i)
            claim[33 + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
        win32::ScopedTraceCapture trace;
        for (bool decode : {false, true}) {
            DecodedImage image;
            EXPECT_EQ(read(image, claim, decode), E_FAIL);
        }
        // The refusal must happen at the chunk-length check, as the traced message shows.
        EXPECT_NE(trace.text().find("PNG: a chunk longer than the file"), std::string::npos) << trace.text();
    }

    // The signature alone: it passes, the header is missing.
    const Bytes eight(file.begin(), file.begin() + 8);
    DecodedImage image;
    EXPECT_EQ(read(image, eight), E_FAIL);
    // One letter off the real signature.
    const Bytes not_png = {0x89, 'P', 'N', 'H', '\r', '\n', 0x1A, '\n'};
    EXPECT_EQ(read(image, not_png), E_FAIL);
}

Bytes deflated(const Bytes& raw)
{
    // compressBound gives the worst-case size, so one compress2 call at level 9 always has room;
    // the buffer is then cut to the actual length.
    uLongf length = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(length);
    EXPECT_EQ(compress2(out.data(), &length, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
    out.resize(length);
    return out;
}

// A few kilobytes that inflate to tens of megabytes, where the image needs a
// few hundred bytes or a text chunk asks for them: only what the image needs
// is inflated, and the text is dropped at the chunk memory bound.
TEST(PngReader, StreamsThatInflatePastTheirNeedAreBounded)
{
    const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // IHDR's 13 bytes: width and height of 16, bit depth 8, colour type 0 (grey), then
    // compression, filter and interlace all 0.
    const Bytes header = {0, 0, 0, 16, 0, 0, 0, 16, 8, 0, 0, 0, 0}; // 16 x 16 grey, 8 bits
    Bytes rows;
    for (int y = 0; y < 16; ++y) {
        // Each raw row is a filter-type byte followed by 16 samples, 17 bytes per row and 272 in
        // all.
        rows.push_back(0); // no filter
        for (int x = 0; x < 16; ++x)
            rows.push_back(static_cast<std::uint8_t>(16 * y + x));
    }
    Bytes inflating = rows;
    // The stream carries 48 MiB of zeros past the 272 bytes the image needs.
    inflating.resize(rows.size() + (48u << 20), 0);
    // zTXt data: the keyword, its null terminator, then compression method 0 before the deflated
    // text.
    Bytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    const Bytes bomb = deflated(Bytes(48u << 20, 'a'));
    text.insert(text.end(), bomb.begin(), bomb.end());
    struct Case {
        const char* name;
        Bytes extra; // chunks before the image data
        Bytes data;  // the image data, deflated
    };
    const Case cases[] = {
        {"image data of 48 MB more than the rows", {}, deflated(inflating)},
        {"a text chunk of 48 MB", chunk("zTXt", text), deflated(rows)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = signature;
        for (const Bytes& part : {chunk("IHDR", header), c.extra, chunk("IDAT", c.data), chunk("IEND", {})})
            file.insert(file.end(), part.begin(), part.end());
        // Confirms the whole file stays small even though it inflates to tens of megabytes.
        ASSERT_LT(file.size(), 200000u);
        DecodedImage image;
        ASSERT_EQ(read(image, file), S_OK);
        EXPECT_EQ(image.format, D3DFMT_L8);
        for (UINT y = 0; y < 16; ++y)
            ASSERT_EQ(std::memcmp(row(image, y), &rows[y * 17 + 1], 16), 0) << "row " << y;
    }
}

TEST(PngReader, PngsBecomeTextures)
{
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ASSERT_TRUE(device);
    PngPicture rgba;
    rgba.width = 2;
    rgba.height = 2;
    rgba.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    rgba.samples = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 0};
    PngPicture palette;
    palette.width = 2;
    palette.height = 2;
    palette.colourType = PNG_COLOR_TYPE_PALETTE;
    palette.palette = {{10, 20, 30}, {50, 60, 70}, {90, 100, 110}, {130, 140, 150}};
    palette.paletteAlpha = {40, 80, 120, 0};
    palette.samples = {0, 1, 2, 3};
    for (const PngPicture* picture : {&rgba, &palette}) {
        const Bytes file = writePng(*picture);
        ComRef<IDirect3DTexture9> texture;
        // Asks for one level in A8R8G8B8 with no filtering, so the top surface holds the decoded
        // pixels unscaled.
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device.get(), file.data(), static_cast<UINT>(file.size()), 0, 0,
                                                      1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                      D3DX_DEFAULT, 0, nullptr, nullptr, texture.put()),
                  S_OK);
        ComRef<IDirect3DSurface9> top;
        ASSERT_EQ(texture->GetSurfaceLevel(0, top.put()), S_OK);
        // Each word is ARGB: 0x280A141E is alpha 40 with colour 10, 20, 30. The palette picture's
        // entries and alphas are chosen to give the same four words.
        EXPECT_EQ(readSurfacePixels(top.get()),
                  (std::vector<std::uint32_t>{0x280A141E, 0x50323C46, 0x785A646E, 0x00828C96}));
    }
}

// [SECTION] PngSuite

// Whether a file's chunks include the named one before the image data.
bool hasChunk(const Bytes& file, const char* type)
{
    // Each chunk needs 8 bytes for its length and type; the walk stops at the first IDAT, so
    // chunks after the image data are never seen.
    for (std::size_t at = 8; at + 8 <= file.size();) {
        const std::uint32_t length =
            static_cast<std::uint32_t>(file[at] << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3]);
        if (std::memcmp(&file[at + 4], type, 4) == 0)
            return true;
        if (std::memcmp(&file[at + 4], "IDAT", 4) == 0)
            return false;
        // 12 bytes of framing plus the data length, added as a 64-bit value so a huge length
        // cannot wrap the offset.
        at += 12ull + length;
    }
    return false;
}

double fileGamma(const Bytes& file)
{
    // Needs 12 bytes so a 4-byte gAMA value can be read; unlike hasChunk, this walk does not stop
    // at IDAT.
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::uint32_t length =
            static_cast<std::uint32_t>(file[at] << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3]);
        if (std::memcmp(&file[at + 4], "gAMA", 4) == 0 && length == 4)
            return (file[at + 8] << 24 | file[at + 9] << 16 | file[at + 10] << 8 | file[at + 11]) / 100000.0;
        at += 12ull + length;
    }
    return 0.0;
}

// Every file but the broken ones decodes to the pixels stb_image finds in
// it, which applies no gamma, once the reader's gamma rule is applied to
// those: within 1 where gamma applies, exactly elsewhere.
TEST(PngReader, PngSuiteMatchesAnIndependentDecode)
{
    const auto corpus = corpusDirectory();
    if (!corpus)
        GTEST_SKIP() << "no shared corpus beside this checkout: the PngSuite comparison is skipped";
    int compared = 0, refused = 0;
    for (const auto& entry : std::filesystem::directory_iterator(*corpus / "pngsuite")) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".png")
            continue;
        SCOPED_TRACE(name);
        const Bytes file = readFileBytes(entry.path());
        DecodedImage image;
        const HRESULT hr = image.Load(file.data(), static_cast<UINT>(file.size()), nullptr, true);
        // Files whose names start with 'x' are expected to be refused.
        if (name[0] == 'x') {
            EXPECT_EQ(hr, D3DXERR_INVALIDDATA);
            ++refused;
            continue;
        }
        ASSERT_EQ(hr, S_OK);
        ASSERT_EQ(image.fileFormat, D3DXIFF_PNG);
        // The reader's rule: an sRGB chunk turns gamma correction off, so the expected values take
        // no correction.
        const double gamma = hasChunk(file, "sRGB") ? 0.0 : fileGamma(file);
        const bool wide = image.format == D3DFMT_L16 || image.format == D3DFMT_AL16 || image.format == D3DFMT_R16 ||
                          image.format == D3DFMT_A16B16G16R16;
        // Channels of ours in stb's order (r, g, b, a; grey, alpha), and
        // which of them carry colour.
        int channels = 0;
        std::vector<int> order;
        switch (static_cast<DWORD>(image.format)) {
        case D3DFMT_L8:
        case D3DFMT_L16: channels = 1, order = {0}; break;
        case D3DFMT_A8L8:
        case D3DFMT_AL16: channels = 2, order = {0, 1}; break;
        // X8R8G8B8 stores blue, green, red and filler, so stb's red is byte 2.
        case D3DFMT_X8R8G8B8: channels = 3, order = {2, 1, 0}; break;
        case D3DFMT_R16: channels = 3, order = {2, 1, 0}; break;
        case D3DFMT_A8R8G8B8: channels = 4, order = {2, 1, 0, 3}; break;
        case D3DFMT_A16B16G16R16:
        // Here P8 is compared through its palette entries, whose red, green, blue and peFlags
        // already follow stb's RGBA order.
        case D3DFMT_P8: channels = 4, order = {0, 1, 2, 3}; break;
        default: FAIL() << "format " << image.format;
        }
        const int colour_channels = channels <= 2 ? 1 : 3;
        int w = 0, h = 0, n = 0;
        // stb is asked for the same channel count as our format, so both buffers line up channel
        // for channel.
        void* reference = wide ? static_cast<void*>(stbi_load_16_from_memory(file.data(), static_cast<int>(file.size()),
                                                                             &w, &h, &n, channels))
                               : static_cast<void*>(stbi_load_from_memory(file.data(), static_cast<int>(file.size()),
                                                                          &w, &h, &n, channels));
        ASSERT_NE(reference, nullptr);
        ASSERT_EQ(static_cast<UINT>(w), image.width);
        ASSERT_EQ(static_cast<UINT>(h), image.height);
        const double top = wide ? 65535.0 : 255.0;
        // 257 is one 8-bit step on the 16-bit scale, since 65535 / 255 = 257.
        const int tolerance = gamma > 0 ? (wide ? 257 : 1) : 0;
        int failures = 0;
        // After three mismatches a file stops reporting, so one bad file cannot flood the output.
        for (UINT y = 0; y < image.height && failures < 3; ++y) {
            for (UINT x = 0; x < image.width && failures < 3; ++x) {
                for (int c = 0; c < channels; ++c) {
                    const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * channels + c;
                    double want = wide ? static_cast<const std::uint16_t*>(reference)[at]
                                       : static_cast<const std::uint8_t*>(reference)[at];
                    if (gamma > 0 && c < colour_channels)
                        want = std::floor(std::pow(want / top, 1.0 / (2.2 * gamma)) * top + 0.5);
                    int got = 0;
                    if (image.format == D3DFMT_P8) {
                        const PALETTEENTRY& e = image.palette[row(image, y)[x]];
                        // Reads peRed, peGreen, peBlue and peFlags as consecutive bytes, indexed
                        // by channel.
                        got = (&e.peRed)[c];
                        // The palette went through the reader's own table.
                        if (gamma > 0 && c < 3)
                            want = corrected(static_cast<const std::uint8_t*>(reference)[at], gamma);
                    } else if (wide) {
                        std::uint16_t v;
                        // rowPitch / 2 / width gives the 16-bit words per pixel, for example 4 for
                        // AL16 at a pitch of 8 with 2 pixels.
                        std::memcpy(&v, row(image, y) + 2 * (x * (image.rowPitch / 2 / image.width) + order[c]), 2);
                        got = v;
                    } else {
                        got = row(image, y)[x * (image.rowPitch / image.width) + order[c]];
                    }
                    if (std::abs(got - static_cast<int>(want)) > tolerance) {
                        ADD_FAILURE() << "pixel " << x << ", " << y << " channel " << c << ": " << got << " where "
                                      << want << " was expected";
                        ++failures;
                    }
                }
            }
        }
        stbi_image_free(reference);
        ++compared;
    }
    // The counts pin down the corpus: 161 files decoded and 14 refused.
    EXPECT_EQ(compared, 161);
    EXPECT_EQ(refused, 14);
}

} // namespace
