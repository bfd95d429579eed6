/*
 * Wraps libjpeg's compress and decompress paths over memory buffers. writeJpeg sets defaults,
 * quality and the requested coding, optionally with a hand-built scan script, then feeds packed
 * rows one at a time. readJpeg decodes into packed rows of the library's default output.
 */
#include "testing/jpeg_writer.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace quillon {

std::vector<std::uint8_t> writeJpeg(int width, int height, int components, const std::uint8_t* samples, int quality,
                                    const JpegCoding& coding)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates and grows the buffer itself; it is copied out after finishing and
    // then released with free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    // One component is grey, three are RGB, and any other count is taken as CMYK.
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    // jpeg_set_defaults picks the JPEG colour space from in_color_space, so it must come after
    // that is set and before the quality and sampling it would overwrite.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (components == 3) {
        // Only the luma factors change and chroma stays at 1 by 1, so 2, 2 gives 4:2:0 and 1, 1
        // gives no subsampling.
        info.comp_info[0].h_samp_factor = coding.hSampling;
        info.comp_info[0].v_samp_factor = coding.vSampling;
    }
    info.restart_in_rows = static_cast<int>(coding.restartRows);
    if (coding.progressive)
        jpeg_simple_progression(&info);
    std::vector<jpeg_scan_info> scans;
    if (coding.refinedBits > 0 && components == 1) {
        const int bits = coding.refinedBits;
        for (int band = 0; band < 64; ++band) {
            // With refinedBits 2, each band gets scans (Ah 0, Al 2), (Ah 2, Al 1), (Ah 1, Al 0).
            // The first sends the coefficient without its low two bits, and each later one adds
            // one bit, for 192 scans in all.
            for (int low = bits; low >= 0; --low) {
                jpeg_scan_info scan{};
                scan.comps_in_scan = 1;
                scan.component_index[0] = 0;
                scan.Ss = band;
                scan.Se = band;
                scan.Ah = low == bits ? 0 : low + 1;
                scan.Al = low;
                scans.push_back(scan);
            }
        }
        // The library reads the script through this pointer, so scans must live until compression
        // ends, which it does by lasting to the end of the function.
        info.scan_info = scans.data();
        info.num_scans = static_cast<int>(scans.size());
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(samples + static_cast<std::size_t>(info.next_scanline) * width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<std::uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

void readJpeg(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& out, int* width, int* height)
{
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    *width = static_cast<int>(info.output_width);
    *height = static_cast<int>(info.output_height);
    const std::size_t row_bytes = static_cast<std::size_t>(info.output_width) * info.output_components;
    // out only grows, so a reused larger buffer keeps stale bytes past the decoded image.
    if (out.size() < row_bytes * info.output_height)
        out.resize(row_bytes * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = &out[static_cast<std::size_t>(info.output_scanline) * row_bytes];
        // Each call fills the row at output_scanline and advances it by one.
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
}

} // namespace quillon
