#include "pixel/pixel_codec.h"

#include "base/heap.h"
#include "base/refusal.h"
#include "math/inv_sqrt_table.h"
#include "pixel/codec_families.h"
#include "pixel/vector_support.h"

#include <atomic>
#include <cassert>
#include <utility>

namespace quillon {

namespace {

constexpr float kInv255 = 1.0f / 255.0f; // the float nearest 1/255

// Below lo gives lo, below hi keeps the value, anything else (NaN too) gives hi.
inline float clampTo(float x, float lo, float hi)
{
    if (x < lo)
        return lo;
    return x < hi ? x : hi;
}

inline float toUnsigned(float x) { return (x + 1.0f) * 0.5f; }
inline float toSigned(float x) { return x * 2.0f - 1.0f; }

// The value-class conversion table; out may be in.
void convertClass(const D3DXCOLOR* in, D3DXCOLOR* out, UINT width, ValueClass from, ValueClass to)
{
    for (UINT x = 0; x < width; ++x) {
        D3DXCOLOR c = in[x];
        switch (to) {
        case ValueClass::Unsigned:
            if (from == ValueClass::Float)
                c = D3DXCOLOR(clampTo(c.r, 0, 1), clampTo(c.g, 0, 1), clampTo(c.b, 0, 1), clampTo(c.a, 0, 1));
            else
                c = D3DXCOLOR(toUnsigned(c.r), toUnsigned(c.g), toUnsigned(c.b),
                              from == ValueClass::Signed ? toUnsigned(c.a) : c.a);
            break;
        case ValueClass::SignedRgb:
            if (from == ValueClass::Float)
                c = D3DXCOLOR(clampTo(c.r, -1, 1), clampTo(c.g, -1, 1), clampTo(c.b, -1, 1), clampTo(c.a, 0, 1));
            else if (from == ValueClass::Unsigned)
                c = D3DXCOLOR(toSigned(c.r), toSigned(c.g), toSigned(c.b), c.a);
            else
                c.a = toUnsigned(c.a);
            break;
        case ValueClass::Signed:
            if (from == ValueClass::Float)
                c = D3DXCOLOR(clampTo(c.r, -1, 1), clampTo(c.g, -1, 1), clampTo(c.b, -1, 1), clampTo(c.a, -1, 1));
            else if (from == ValueClass::Unsigned)
                c = D3DXCOLOR(toSigned(c.r), toSigned(c.g), toSigned(c.b), toSigned(c.a));
            else
                c.a = toSigned(c.a);
            break;
        default: break; // Float takes values as they come
        }
        out[x] = c;
    }
}

inline bool isSignedClass(ValueClass value_class)
{
    return value_class == ValueClass::SignedRgb || value_class == ValueClass::Signed;
}

// Asks each family in turn: false when none has the format; made is null
// when the heap refused.
bool newCodec(const ImageRegion& region, PixelCodecPtr& made)
{
    return newUnsignedCodec(region, made) || newLuminanceCodec(region, made) || newPaletteCodec(region, made) ||
           newSignedCodec(region, made) || newFloatCodec(region, made) || newBlockCodec(region, made) ||
           newPackedPairCodec(region, made);
}

} // namespace

// [SECTION] Construction and heap

PixelCodec::PixelCodec(const ImageRegion& region, UINT storage_bits, ValueClass value_class)
    : format(region.format)
    , valueClass(value_class)
    , byteAddressable(storage_bits != 0)
    , srgb(region.srgb != 0)
    , bothSrgb(false)
    , colorKey(region.colorKey)
    , hasPalette(false)
    , pixels(static_cast<BYTE*>(region.pixels))
    , keyColor(0.0f, 0.0f, 0.0f, 0.0f)
    , ditherTable(region.dither != 0 ? &OrderedDitherTable : &RoundingTable)
    , regionBox(region.region)
    , extent(region.extent)
    , sourceClass(ValueClass::None)
    , ConversionRow(nullptr)
    , rowPitch(region.rowPitch)
    , slicePitch(region.slicePitch)
    , bytesPerPixel(storage_bits / 8)
{
    // Signed channels have no gamma; L6V5U5 keeps it for its luminance in a.
    if (value_class == ValueClass::Signed || (value_class == ValueClass::SignedRgb && format != D3DFMT_L6V5U5))
        srgb = false;
    if (colorKey != 0) {
        keyColor = D3DXCOLOR(
            static_cast<float>((colorKey >> 16) & 0xFF) * kInv255, static_cast<float>((colorKey >> 8) & 0xFF) * kInv255,
            static_cast<float>(colorKey & 0xFF) * kInv255, static_cast<float>(colorKey >> 24) * kInv255);
    }
    if (format == D3DFMT_A8P8 || format == D3DFMT_P8) {
        hasPalette = true;
        for (int i = 0; i < 256; ++i) {
            if (region.palette != nullptr) {
                const PALETTEENTRY& e = region.palette[i];
                palette[i] = D3DXCOLOR(e.peRed * kInv255, e.peGreen * kInv255, e.peBlue * kInv255, e.peFlags * kInv255);
            } else {
                palette[i] = D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f);
            }
        }
    }
    width = regionBox.Right - regionBox.Left;
    height = regionBox.Bottom - regionBox.Top;
    depth = regionBox.Back - regionBox.Front;
    rowBytes = bytesPerPixel * width;
    if (byteAddressable) {
        // An empty image may have no memory at all: nothing to point into.
        if (pixels != nullptr)
            pixels += static_cast<std::size_t>(bytesPerPixel) * regionBox.Left +
                      static_cast<std::size_t>(rowPitch) * regionBox.Top +
                      static_cast<std::size_t>(slicePitch) * regionBox.Front;
        regionBox = D3DBOX{0, 0, width, height, 0, depth};
    }
}

PixelCodec::~PixelCodec() { heapFree(ConversionRow); }

void* PixelCodec::operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return heapAllocate(bytes); }
void PixelCodec::operator delete(void* block) noexcept { heapFree(block); }
void PixelCodec::operator delete(void* block, const std::nothrow_t&) noexcept { heapFree(block); }

// [SECTION] Row frame

void PixelCodec::DecodeRow(UINT, UINT, D3DXCOLOR*) {}
void PixelCodec::EncodeRow(UINT, UINT, const D3DXCOLOR*) {}

const D3DXCOLOR* PixelCodec::prepareEncodeRow(const D3DXCOLOR* row)
{
    if (sourceClass != ValueClass::None)
        row = ConvertRow(row);
    if (srgb)
        row = EncodeGammaRow(*this, row);
    return row;
}

void PixelCodec::finishDecodeRow(D3DXCOLOR* row)
{
    if (colorKey != 0)
        ApplyColorKey(row, width, keyColor);
    if (srgb)
        DecodeGammaRow(*this, row);
}

// [SECTION] Value classes

HRESULT PixelCodec::allocateConversionRow()
{
    if (ConversionRow != nullptr)
        return S_OK;
    ConversionRow = static_cast<D3DXCOLOR*>(heapAllocate(sizeof(D3DXCOLOR) * static_cast<std::size_t>(width)));
    return ConversionRow != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT PixelCodec::ConvertFrom(PixelCodec& source)
{
    if (source.valueClass != valueClass && valueClass != ValueClass::Float)
        sourceClass = source.valueClass;
    if (sourceClass != ValueClass::None || srgb) {
        if (allocateConversionRow() != S_OK)
            return E_OUTOFMEMORY;
    }
    if (srgb && source.srgb) {
        bothSrgb = true;
        source.bothSrgb = true;
    }
    return S_OK;
}

HRESULT PixelCodec::PrepareForFloatInput()
{
    if (valueClass != ValueClass::Float)
        sourceClass = ValueClass::Float;
    return sourceClass != ValueClass::None ? allocateConversionRow() : S_OK;
}

D3DXCOLOR* PixelCodec::ConvertRow(const D3DXCOLOR* row)
{
    convertClass(row, ConversionRow, width, sourceClass, valueClass);
    return ConversionRow;
}

// [SECTION] Colour key

HRESULT PixelCodec::QuantizeColorKey(const ImageRegion& region)
{
    // A twin of this codec over one pixel of scratch memory stores the key
    // and reads it back: made from the same region the same way, so it packs
    // exactly as this codec does, and this codec's own state is left alone.
    // Its region is neither dithered (the key is stored with plain rounding)
    // nor gamma-encoded (the key is compared with raw decoded values).
    alignas(16) BYTE scratch[16] = {}; // the widest pixel: four floats
    const D3DBOX one = {0, 0, 1, 1, 0, 1};
    const ImageRegion pixel = describePixels(scratch, region.format, sizeof scratch, 0, one, one, region.palette);
    PixelCodecPtr twin;
    newCodec(pixel, twin);
    if (!twin)
        return E_OUTOFMEMORY;
    // The key is given as an unsigned colour.
    D3DXCOLOR key = keyColor;
    if (isSignedClass(valueClass))
        convertClass(&key, &key, 1, ValueClass::Unsigned, valueClass);
    twin->EncodeRow(0, 0, &key);
    twin->DecodeRow(0, 0, &key);
    keyColor = key;
    return S_OK;
}

// [SECTION] Gamma rows

D3DXCOLOR* EncodeGammaRow(PixelCodec& codec, const D3DXCOLOR* row)
{
    D3DXCOLOR* out = codec.ConversionRow;
    assert(out != nullptr && "an sRGB destination needs ConvertFrom before EncodeRow");
    const bool colour = !isSignedClass(codec.valueClass);
    if (codec.bothSrgb) {
        // Both ends are gamma-encoded: sqrt undoes the square of the decode side.
        for (UINT x = 0; x < codec.width; ++x) {
            D3DXCOLOR c = row[x];
            if (colour) {
                c.r = c.r * tableInvSqrt(c.r);
                c.g = c.g * tableInvSqrt(c.g);
                c.b = c.b * tableInvSqrt(c.b);
            } else {
                c.a = c.a * tableInvSqrt(c.a);
            }
            out[x] = c;
        }
    } else {
        for (UINT x = 0; x < codec.width; ++x) {
            D3DXCOLOR c = row[x];
            if (colour) {
                c.r = EncodeGamma(c.r);
                c.g = EncodeGamma(c.g);
                c.b = EncodeGamma(c.b);
            } else {
                c.a = EncodeGamma(c.a);
            }
            out[x] = c;
        }
    }
    return out;
}

void DecodeGammaRow(const PixelCodec& codec, D3DXCOLOR* row)
{
    const bool colour = !isSignedClass(codec.valueClass);
    for (UINT x = 0; x < codec.width; ++x) {
        D3DXCOLOR& c = row[x];
        if (codec.bothSrgb) {
            if (colour) {
                c.r = c.r * c.r;
                c.g = c.g * c.g;
                c.b = c.b * c.b;
            } else {
                c.a = c.a * c.a;
            }
        } else if (colour) {
            c.r = DecodeGamma(c.r);
            c.g = DecodeGamma(c.g);
            c.b = DecodeGamma(c.b);
        } else {
            c.a = DecodeGamma(c.a);
        }
    }
}

// [SECTION] Vector width

namespace codec_detail {

namespace {

std::atomic<int> g_wideVectors{-1}; // -1 until decided

} // namespace

bool wideVectors()
{
    int state = g_wideVectors.load(std::memory_order_relaxed);
    if (state < 0) {
        state = processorHasAvx512() ? 1 : 0;
        g_wideVectors.store(state, std::memory_order_relaxed);
    }
    return state == 1;
}

void setWideVectorsForTesting(bool allowed)
{
    g_wideVectors.store(allowed && processorHasAvx512() ? 1 : 0, std::memory_order_relaxed);
}

} // namespace codec_detail

// [SECTION] Factory

HRESULT CreatePixelCodec(const ImageRegion& region, PixelCodecPtr& codec)
{
    PixelCodecPtr made;
    if (!newCodec(region, made))
        return refuse(E_FAIL, "the library has no pixel codec for format %u", static_cast<unsigned>(region.format));
    if (!made)
        return E_OUTOFMEMORY;
    if (made->colorKey != 0) {
        const HRESULT hr = made->QuantizeColorKey(region);
        if (FAILED(hr))
            return hr;
    }
    codec = std::move(made);
    return S_OK;
}

} // namespace quillon
