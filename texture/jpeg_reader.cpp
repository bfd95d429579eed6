// The JPEG reader, on the classic libjpeg interface (libjpeg-turbo here).
//
// The library reports errors by calling the error manager's exit routine,
// which jumps back into ReadJpeg; everything it allocated lives in the
// decompressor and goes with jpeg_destroy_decompress on every path. Between
// setjmp and any longjmp the frame holds only plain C objects, so nothing
// with a destructor is skipped by the jump.
#include "base/refusal.h"
#include "math/mmx.h"
#include "texture/decoded_image.h"

#include <emmintrin.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

namespace quillon {

namespace {

// The library's error manager with the way back into the reader after it.
// Bytes that start as JPEG does are a JPEG stream, and a failure is that
// stream's fault: its reason is kept for the trace.
struct ErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool isJpeg;
    char reason[JMSG_LENGTH_MAX];
};

// The library's source manager followed by the bytes it reads.
struct MemorySource {
    jpeg_source_mgr manager;
    const JOCTET* data;
    std::size_t size;
    bool handedOver; // the bytes were given to the library once already
};

[[noreturn]] void exitWithError(j_common_ptr info)
{
    (*info->err->output_message)(info);
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    if (errors->isJpeg && errors->reason[0] == '\0')
        (*info->err->format_message)(info, errors->reason);
    std::longjmp(errors->jump, 1);
}

// Until the header is read nothing is said at all: most callers are merely
// asking whether the bytes are a JPEG stream.
void silent(j_common_ptr) {}

// After the header, messages are formatted (the library expects that much)
// and dropped: no warning ever reaches the user.
void formatAndDiscard(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
}

// Called by the library as it works: ends a stream once it has passed the
// scan limit, before the next scan is read.
void limitScans(j_common_ptr info)
{
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxJpegScans) {
        std::snprintf(reinterpret_cast<ErrorManager*>(info->err)->reason, JMSG_LENGTH_MAX, "more than %d scans",
                      kMaxJpegScans);
        info->err->msg_code = JERR_BAD_PROGRESSION;
        (*info->err->error_exit)(info);
    }
}

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

// Hands over the whole buffer. A stream that asks again has run out: that
// is an error. (Handing the bytes over again from the start would not always
// end: a stream cut inside a table segment re-reads the same bytes forever.)
boolean fillInputBuffer(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<MemorySource*>(info->src);
    if (source->handedOver) {
        info->err->msg_code = JERR_INPUT_EOF;
        (*info->err->error_exit)(reinterpret_cast<j_common_ptr>(info));
    }
    source->handedOver = true;
    source->manager.next_input_byte = source->data;
    source->manager.bytes_in_buffer = source->size;
    return TRUE;
}

// A marker whose length runs past the end of the buffer consumes the rest
// and no more; the next read then finds the stream at its end.
void skipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    auto* source = reinterpret_cast<MemorySource*>(info->src);
    const std::size_t skip = static_cast<std::size_t>(count);
    if (skip > source->manager.bytes_in_buffer) {
        source->manager.next_input_byte += source->manager.bytes_in_buffer;
        source->manager.bytes_in_buffer = 0;
        return;
    }
    source->manager.next_input_byte += skip;
    source->manager.bytes_in_buffer -= skip;
}

// Sets byte 3 of each of n four-byte pixels to 0, four pixels at a time.
void clearFourthBytes(BYTE* row, UINT n)
{
    const __m128i keep = _mm_set1_epi32(0x00FFFFFF);
    UINT x = 0;
    for (; x + 4 <= n; x += 4) {
        auto* p = reinterpret_cast<__m128i*>(row + 4 * static_cast<std::size_t>(x));
        _mm_storeu_si128(p, _mm_and_si128(_mm_loadu_si128(p), keep));
    }
    for (; x < n; ++x)
        row[4 * static_cast<std::size_t>(x) + 3] = 0;
}

} // namespace

HRESULT ReadJpeg(DecodedImage& image, const void* data, UINT size, bool decode_pixels)
{
    if (data == nullptr || size == 0)
        return E_FAIL;

    jpeg_decompress_struct info;
    ErrorManager errors;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = limitScans;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = exitWithError;
    errors.manager.output_message = silent;
    const auto* head = static_cast<const BYTE*>(data);
    errors.isJpeg = size >= 2 && head[0] == 0xFF && head[1] == 0xD8;
    errors.reason[0] = '\0';
    // Set before setjmp and only read after a jump; volatile keeps its value.
    volatile HRESULT failure = E_FAIL;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return errors.isJpeg ? refuse(failure, "JPEG: %s", errors.reason) : failure;
    }
    jpeg_create_decompress(&info);

    auto* source = static_cast<MemorySource*>(
        (*info.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&info), JPOOL_PERMANENT, sizeof(MemorySource)));
    source->manager.next_input_byte = nullptr;
    source->manager.bytes_in_buffer = 0;
    source->manager.init_source = initSource;
    source->manager.fill_input_buffer = fillInputBuffer;
    source->manager.skip_input_data = skipInputData;
    source->manager.resync_to_restart = jpeg_resync_to_restart;
    source->manager.term_source = termSource;
    source->data = static_cast<const JOCTET*>(data);
    source->size = size;
    source->handedOver = false;
    info.src = &source->manager;
    info.progress = &progress;

    jpeg_read_header(&info, TRUE);
    // A few bytes can claim any size, and a progressive or arithmetic-coded
    // stream can honestly fill a huge image from very little data; refuse
    // sizes past the limit before anything is allocated for them.
    if (!imageWithinLimit("JPEG", info.image_width, info.image_height, 1, 4ull * info.image_width, kFillsAnySize,
                          nullptr)) {
        jpeg_destroy_decompress(&info);
        return E_FAIL;
    }
    if (!IsMmxAvailable())
        info.dct_method = JDCT_IFAST;
    // Colour comes out as the bytes b, g, r, x straight into the image: the
    // library's own packing of its RGB samples, so no pass of ours reorders
    // them. The x byte is whatever the library leaves; it is cleared below.
    if (info.out_color_space == JCS_RGB)
        info.out_color_space = JCS_EXT_BGRX;
    errors.manager.output_message = formatAndDiscard;
    jpeg_start_decompress(&info);

    const UINT width = info.output_width;
    const UINT height = info.output_height;
    if (info.output_components == 1) {
        image.format = D3DFMT_L8;
        image.rowPitch = width;
    } else if (info.out_color_space == JCS_EXT_BGRX && info.output_components == 4 && width <= UINT32_MAX / 4) {
        image.format = D3DFMT_X8R8G8B8;
        image.rowPitch = width * 4;
    } else {
        jpeg_destroy_decompress(&info);
        return refuse(E_FAIL, "JPEG: %d components in colour space %d are not read", info.output_components,
                      static_cast<int>(info.out_color_space));
    }
    image.width = width;
    image.height = height;
    image.depth = 1;
    image.slicePitch = 0;
    if (!decode_pixels) {
        jpeg_destroy_decompress(&info);
        return S_OK;
    }

    failure = E_OUTOFMEMORY;
    const std::size_t bytes = static_cast<std::size_t>(image.rowPitch) * height;
    if (!image.AllocatePixels(bytes)) {
        jpeg_destroy_decompress(&info);
        return refuse(E_OUTOFMEMORY, "JPEG: no memory for %zu bytes of pixels", bytes);
    }
    failure = E_FAIL;

    // Rows are decoded in place, a few at a time (the library returns at
    // most its own row group per call).
    auto* pixels = static_cast<BYTE*>(image.pixels);
    constexpr UINT kRowsPerCall = 16;
    while (info.output_scanline < height) {
        const UINT first = info.output_scanline;
        JSAMPROW rows[kRowsPerCall];
        const UINT count = std::min(kRowsPerCall, height - first);
        for (UINT i = 0; i < count; ++i)
            rows[i] = pixels + static_cast<std::size_t>(first + i) * image.rowPitch;
        const UINT done = jpeg_read_scanlines(&info, rows, count);
        if (image.format == D3DFMT_X8R8G8B8) {
            for (UINT i = 0; i < done; ++i)
                clearFourthBytes(rows[i], width);
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return S_OK;
}

} // namespace quillon
