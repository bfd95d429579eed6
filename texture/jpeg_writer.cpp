// JPEG writing through libjpeg-turbo, straight from the A8R8G8B8 rows (its
// BGRX input). libjpeg reports errors by calling back; the callback jumps
// back to a frame that holds only plain C objects, so nothing is skipped.
#include "base/refusal.h"
#include "texture/image_writers.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace quillon {

namespace {

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jumpBack(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }

void stayQuiet(j_common_ptr, int) {}

} // namespace

HRESULT WriteJpeg(const FlatImage& image, int quality, unsigned char** out, unsigned long* size)
{
    jpeg_compress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jumpBack;
    errors.manager.emit_message = stayQuiet;
    *out = nullptr;
    *size = 0;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        std::free(*out);
        *out = nullptr;
        return refuse(E_OUTOFMEMORY, "JPEG: the file could not be written");
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, size);
    info.image_width = image.width;
    info.image_height = image.height;
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(image.pixels + static_cast<std::size_t>(info.next_scanline) * image.rowPitch);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return S_OK;
}

} // namespace quillon
