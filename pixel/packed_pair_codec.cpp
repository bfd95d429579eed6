// The packed pair formats: two horizontally adjacent pixels in one 32-bit
// group of two little-endian 16-bit words, each word a per-pixel byte and a
// byte the pair shares (YCbCr 4:2:2 video in YUY2 and UYVY, one green per
// pixel with red and blue shared in R8G8_B8G8 and G8R8_G8B8).
//
// A group cannot be written one pixel at a time, so the codec keeps one row
// of the region's groups decoded, moves rows through it, and writes the row
// back only when another row is needed or the codec goes away.
#include "base/heap.h"
#include "pixel/codec_families.h"

#include <algorithm>

namespace quillon {

using namespace codec_detail;

namespace {

// truncate(single(v + 0.5)): rounds half up for positive values and toward
// zero for negative ones, which is how the stored bytes are rounded.
inline std::int32_t truncateHalfUp(float v) { return quantize(v, 1.0f, 0.5f); }

inline std::int32_t clampByte(std::int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

inline float clampUnit(float x) { return x < 0.0f ? 0.0f : (x < 1.0f ? x : 1.0f); }

// A 16-bit little-endian word of a group.
inline std::uint32_t loadWord(const BYTE* p) { return loadPixel<std::uint32_t, 2>(p); }
inline void storeWord(BYTE* p, std::uint32_t v) { storePixel<std::uint32_t, 2>(p, v); }

class PackedPairCodec : public PixelCodec {
public:
    // pixel_shift and shared_shift: where the per-pixel and the shared byte
    // sit in each 16-bit word (0 or 8).
    PackedPairCodec(const ImageRegion& region, unsigned pixel_shift, unsigned shared_shift, bool yuv)
        : PixelCodec(region, 0, ValueClass::Unsigned)
        , pixelShift_(pixel_shift)
        , sharedShift_(shared_shift)
        , yuv_(yuv)
        , alignedLeft_(regionBox.Left & ~1u)
        , pairWidth_(((regionBox.Right + 1) & ~1u) - alignedLeft_)
    {
        cache_ = static_cast<D3DXCOLOR*>(heapAllocate(sizeof(D3DXCOLOR) * static_cast<std::size_t>(pairWidth_)));
    }

    // A codec without its row cache could move no row; the factory hands
    // none out, so the blit reports the shortage instead of writing nothing.
    bool complete() const { return cache_ != nullptr; }

    ~PackedPairCodec() override
    {
        CommitRow();
        heapFree(cache_);
    }

    void DecodeRow(UINT y, UINT z, D3DXCOLOR* row) override
    {
        FetchRow(y + regionBox.Top, z + regionBox.Front, true);
        std::copy_n(cache_ + (regionBox.Left - alignedLeft_), width, row);
        finishDecodeRow(row);
    }

    void EncodeRow(UINT y, UINT z, const D3DXCOLOR* row) override
    {
        row = prepareEncodeRow(row);
        // A region that does not cover whole groups keeps the stored halves
        // of its edge groups: read the row first.
        FetchRow(y + regionBox.Top, z + regionBox.Front, width != pairWidth_);
        std::copy_n(row, width, cache_ + (regionBox.Left - alignedLeft_));
        dirty_ = true;
    }

    // The key is compared with decoded values as given: a pixel's colour
    // depends on its neighbour, so no single stored pixel stands for the key.
    HRESULT QuantizeColorKey(const ImageRegion&) override { return S_OK; }

    // Makes row y of slice z (absolute) the cached row, writing back the
    // previous one first; decodes it from memory when read.
    void FetchRow(UINT y, UINT z, bool read)
    {
        if (cached_ && y == cachedRow_ && z == cachedSlice_)
            return;
        CommitRow();
        cached_ = true;
        cachedRow_ = y;
        cachedSlice_ = z;
        if (read) {
            const BYTE* group = firstGroup(y, z);
            for (UINT k = 0; k < pairWidth_; k += 2, group += 4)
                decodeGroup(group, cache_ + k);
        }
    }

    // Writes the cached row back if it changed.
    void CommitRow()
    {
        if (dirty_) {
            BYTE* group = firstGroup(cachedRow_, cachedSlice_);
            for (UINT k = 0; k < pairWidth_; k += 2, group += 4)
                encodeGroup(group, cache_ + k);
            dirty_ = false;
        }
    }

private:
    BYTE* firstGroup(UINT y, UINT z) const { return pixelRow(y, z) + static_cast<std::size_t>(alignedLeft_) * 2; }

    void decodeGroup(const BYTE* group, D3DXCOLOR* out) const
    {
        const std::uint32_t w0 = loadWord(group);
        const std::uint32_t w1 = loadWord(group + 2);
        const auto p0 = static_cast<std::int32_t>((w0 >> pixelShift_) & 0xFF);
        const auto p1 = static_cast<std::int32_t>((w1 >> pixelShift_) & 0xFF);
        const auto s0 = static_cast<std::int32_t>((w0 >> sharedShift_) & 0xFF);
        const auto s1 = static_cast<std::int32_t>((w1 >> sharedShift_) & 0xFF);
        if (yuv_) {
            const auto u = static_cast<float>(s0 - 128);
            const auto v = static_cast<float>(s1 - 128);
            out[0] = yuvToColor(p0, u, v);
            out[1] = yuvToColor(p1, u, v);
        } else {
            const float r = decodeUnsigned(static_cast<std::uint32_t>(s0), 8);
            const float b = decodeUnsigned(static_cast<std::uint32_t>(s1), 8);
            out[0] = D3DXCOLOR(r, decodeUnsigned(static_cast<std::uint32_t>(p0), 8), b, 1.0f);
            out[1] = D3DXCOLOR(r, decodeUnsigned(static_cast<std::uint32_t>(p1), 8), b, 1.0f);
        }
    }

    // BT.601 with studio ranges: luma 16-235 (1/219), chroma 16-240 around
    // 128, whose factors 1.402, 0.344136, 0.714136 and 1.772 are divided by 224.
    static D3DXCOLOR yuvToColor(std::int32_t luma, float u, float v)
    {
        const float y = static_cast<float>(luma - 16) * 0.00456621f;
        const float r = y + v * 0.00625893f;
        const float g = (y - u * 0.00153632f) - v * 0.00318811f;
        const float b = y + u * 0.00791071f;
        return D3DXCOLOR(clampUnit(r), clampUnit(g), clampUnit(b), 1.0f);
    }

    // Both pixels give their own luma or green; the shared bytes come from
    // the first pixel alone.
    void encodeGroup(BYTE* group, const D3DXCOLOR* in) const
    {
        const D3DXCOLOR& p0 = in[0];
        const D3DXCOLOR& p1 = in[1];
        std::uint32_t a0, a1, s0, s1;
        if (yuv_) {
            const float y1 = (65.481f * p1.r + 24.966f * p1.b) + 128.553f * p1.g;
            const float cb = (112.0f * p0.b - 74.203f * p0.g) - 37.797f * p0.r;
            const float cr = 112.0f * p0.r - (93.786f * p0.g + 18.214f * p0.b);
            const float y0 = (128.553f * p0.g + 24.966f * p0.b) + 65.481f * p0.r;
            a0 = static_cast<std::uint32_t>(clampByte(truncateHalfUp(y0) + 16));
            a1 = static_cast<std::uint32_t>(clampByte(truncateHalfUp(y1) + 16));
            s0 = static_cast<std::uint32_t>(clampByte(truncateHalfUp(cb) + 128));
            s1 = static_cast<std::uint32_t>(clampByte(truncateHalfUp(cr) + 128));
        } else {
            // Rows reach here in [0, 1]; masking keeps each byte in its place.
            a0 = static_cast<std::uint32_t>(quantize(p0.g, 255.0f, 0.5f)) & 0xFF;
            a1 = static_cast<std::uint32_t>(quantize(p1.g, 255.0f, 0.5f)) & 0xFF;
            s0 = static_cast<std::uint32_t>(quantize(p0.r, 255.0f, 0.5f)) & 0xFF;
            s1 = static_cast<std::uint32_t>(quantize(p0.b, 255.0f, 0.5f)) & 0xFF;
        }
        storeWord(group, a0 << pixelShift_ | s0 << sharedShift_);
        storeWord(group + 2, a1 << pixelShift_ | s1 << sharedShift_);
    }

    const unsigned pixelShift_;
    const unsigned sharedShift_;
    const bool yuv_;
    const UINT alignedLeft_; // region left rounded down to a group
    const UINT pairWidth_;   // cache entries: the whole groups the region touches
    // The cached row and slice (absolute), once the first fetch has made one.
    bool cached_ = false;
    UINT cachedRow_ = 0, cachedSlice_ = 0;
    D3DXCOLOR* cache_ = nullptr;
    bool dirty_ = false; // the cache holds changes not yet written back
};

// One class per format, so each codec's type names its format.
template <D3DFORMAT kFormat, unsigned kPixelShift, unsigned kSharedShift, bool kYuv>
class PackedPairCodecOf final : public PackedPairCodec {
public:
    explicit PackedPairCodecOf(const ImageRegion& region) : PackedPairCodec(region, kPixelShift, kSharedShift, kYuv) {}
};

} // namespace

bool newPackedPairCodec(const ImageRegion& region, PixelCodecPtr& codec)
{
    // Bytes in memory: YUY2 Y0 U Y1 V, UYVY U Y0 V Y1, R8G8_B8G8 G0 R G1 B,
    // G8R8_G8B8 R G0 B G1.
    switch (region.format) {
    case D3DFMT_YUY2: return newCompleteCodec<PackedPairCodecOf<D3DFMT_YUY2, 0, 8, true>>(region, codec);
    case D3DFMT_UYVY: return newCompleteCodec<PackedPairCodecOf<D3DFMT_UYVY, 8, 0, true>>(region, codec);
    case D3DFMT_R8G8_B8G8: return newCompleteCodec<PackedPairCodecOf<D3DFMT_R8G8_B8G8, 0, 8, false>>(region, codec);
    case D3DFMT_G8R8_G8B8: return newCompleteCodec<PackedPairCodecOf<D3DFMT_G8R8_G8B8, 8, 0, false>>(region, codec);
    default: return false;
    }
}

} // namespace quillon
