// Writes "Blocks.jpg", the picture the scene's diamonds wear: a 256 x 256
// grid of coloured blocks with dark seams, made here so that no binary
// image lives in the repository.
//
//   gen_blocks_jpg <output path>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace {

constexpr int kSize = 256;
constexpr int kBlocks = 4; // per side
constexpr int kSeam = 4;   // pixels of seam around each block

// One colour per block, bright and distinct from the scene's green clear
// colour and the white of the cursor square.
constexpr unsigned char kColours[kBlocks * kBlocks][3] = {
    {220, 40, 40},  {240, 160, 20}, {240, 220, 40},  {40, 90, 220},   {160, 60, 200}, {30, 170, 200},
    {230, 90, 150}, {120, 80, 40},  {40, 60, 140},   {250, 120, 90},  {90, 40, 110},  {200, 200, 210},
    {180, 30, 90},  {60, 130, 230}, {250, 200, 120}, {110, 110, 120},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.jpg>\n", argv[0]);
        return 2;
    }
    std::vector<unsigned char> rgb(static_cast<std::size_t>(kSize) * kSize * 3);
    const int block = kSize / kBlocks;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            unsigned char* p = &rgb[(static_cast<std::size_t>(y) * kSize + x) * 3];
            const int bx = x / block, by = y / block;
            const bool seam = x % block < kSeam || y % block < kSeam;
            for (int c = 0; c < 3; ++c)
                p[c] = seam ? 24 : kColours[by * kBlocks + bx][c];
        }
    }

    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = kSize;
    info.image_height = kSize;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 92, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = &rgb[static_cast<std::size_t>(info.next_scanline) * kSize * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(out) == 0 ? 0 : 1;
}
