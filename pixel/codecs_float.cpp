// The float formats: channels stored as halves or single floats, values taken
// as they come (no class conversion, no rounding offsets). Absent channels
// decode as 1.
#include "pixel/codec_families.h"

#include "math/half.h"

#include <algorithm>
#include <cstring>

namespace {

// kChannels of Storage (float or D3DXFLOAT16) per pixel, r first. A row is one
// contiguous run of kChannels * width values, converted in chunks through a
// small stack buffer; pixel memory is copied with memcpy, so it need not be
// aligned.
template <typename Storage, unsigned kChannels>
class FloatCodec final : public PixelCodec {
public:
    explicit FloatCodec(const ImageRegion& region)
        : PixelCodec(region, sizeof(Storage) * kChannels * 8, ValueClass::Float)
    {
    }

    void DecodeRow(UINT y, UINT z, D3DXCOLOR* row) override
    {
        const BYTE* src = pixelRow(y, z);
        for (UINT first = 0; first < width; first += kChunk) {
            const UINT count = std::min(kChunk, width - first);
            float values[kChunk * 4];
            toFloats(values, src + static_cast<std::size_t>(first) * bytesPerPixel, count * kChannels);
            for (UINT i = 0; i < count; ++i) {
                float c[4] = {1.0f, 1.0f, 1.0f, 1.0f};
                for (unsigned k = 0; k < kChannels; ++k)
                    c[k] = values[i * kChannels + k];
                row[first + i] = D3DXCOLOR(c[0], c[1], c[2], c[3]);
            }
        }
        finishDecodeRow(row);
    }

    void EncodeRow(UINT y, UINT z, const D3DXCOLOR* row) override
    {
        row = prepareEncodeRow(row);
        BYTE* dst = pixelRow(y, z);
        for (UINT first = 0; first < width; first += kChunk) {
            const UINT count = std::min(kChunk, width - first);
            float values[kChunk * 4];
            for (UINT i = 0; i < count; ++i) {
                const float* c = &row[first + i].r;
                for (unsigned k = 0; k < kChannels; ++k)
                    values[i * kChannels + k] = c[k];
            }
            fromFloats(dst + static_cast<std::size_t>(first) * bytesPerPixel, values, count * kChannels);
        }
    }

private:
    static constexpr UINT kChunk = 64;

    static void toFloats(float* out, const BYTE* stored, UINT n)
    {
        if constexpr (sizeof(Storage) == 2) {
            D3DXFLOAT16 halves[kChunk * 4];
            std::memcpy(halves, stored, n * sizeof(D3DXFLOAT16));
            D3DXFloat16To32Array(out, halves, n);
        } else {
            std::memcpy(out, stored, n * sizeof(float));
        }
    }

    static void fromFloats(BYTE* stored, const float* in, UINT n)
    {
        if constexpr (sizeof(Storage) == 2) {
            D3DXFLOAT16 halves[kChunk * 4];
            D3DXFloat32To16Array(halves, in, n);
            std::memcpy(stored, halves, n * sizeof(D3DXFLOAT16));
        } else {
            std::memcpy(stored, in, n * sizeof(float));
        }
    }
};

template <typename Codec>
PixelCodec* newCodec(const ImageRegion& region)
{
    return new (std::nothrow) Codec(region);
}

} // namespace

PixelCodec* NewFloatCodec(const ImageRegion& region)
{
    switch (region.format) {
    case D3DFMT_R16F: return newCodec<FloatCodec<D3DXFLOAT16, 1>>(region);
    case D3DFMT_G16R16F: return newCodec<FloatCodec<D3DXFLOAT16, 2>>(region);
    case D3DFMT_A16B16G16R16F: return newCodec<FloatCodec<D3DXFLOAT16, 4>>(region);
    case D3DFMT_R32F:
    case D3DFMT_D32F_LOCKABLE: return newCodec<FloatCodec<float, 1>>(region);
    case D3DFMT_G32R32F: return newCodec<FloatCodec<float, 2>>(region);
    case D3DFMT_A32B32G32R32F: return newCodec<FloatCodec<float, 4>>(region);
    default: return nullptr;
    }
}
