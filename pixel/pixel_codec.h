// The pixel codec: turns rows of stored pixels of one format into rows of
// D3DXCOLOR and back, for one region of memory, with the shared per-row
// services (value-class conversion, sRGB, colour key, dithered rounding).
#pragma once

#include <d3dx/types.h>

#include "pixel/color_services.h"
#include "pixel/image_region.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace quillon {

// The range of a codec's channel values.
enum class ValueClass : std::uint32_t {
    None = 0,      // no conversion pending
    Unsigned = 1,  // all four channels in [0, 1]
    SignedRgb = 2, // r, g, b in [-1, 1], a in [0, 1]
    Signed = 3,    // all four in [-1, 1]
    Float = 4,     // unbounded
};

class PixelCodec {
public:
    virtual ~PixelCodec();

    // Reads row y of slice z (relative to the region) into width entries of
    // row, then keys it and gamma-decodes it as the codec is set up to.
    virtual void DecodeRow(UINT y, UINT z, D3DXCOLOR* row);
    // Writes width entries of row into row y of slice z. row is never
    // modified; its values must lie in the range of the class announced
    // through ConvertFrom (nothing is clamped here).
    virtual void EncodeRow(UINT y, UINT z, const D3DXCOLOR* row);
    // Replaces keyColor by what the key reads back as after being stored in
    // the region this codec was made from. S_OK or E_OUTOFMEMORY.
    virtual HRESULT QuantizeColorKey(const ImageRegion& region);

    // On a destination codec, before any row moves: announces the source's
    // class and sRGB state. S_OK or E_OUTOFMEMORY (the scratch row).
    HRESULT ConvertFrom(PixelCodec& source);
    // On a destination codec that will be given rows of unbounded float
    // values (texture fill): they are clamped to its class. S_OK or
    // E_OUTOFMEMORY (the scratch row).
    HRESULT PrepareForFloatInput();
    // No pixel in the region: a zero width, height or depth.
    bool empty() const { return width == 0 || height == 0 || depth == 0; }

    // Converts width entries from sourceClass to valueClass into
    // ConversionRow and returns it.
    D3DXCOLOR* ConvertRow(const D3DXCOLOR* row);

    // Codecs live on the library's heap, so that tests can make creation fail.
    static void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept;
    static void operator delete(void* block) noexcept;
    static void operator delete(void* block, const std::nothrow_t&) noexcept;

    D3DFORMAT format;
    ValueClass valueClass;
    bool byteAddressable; // whole bytes per pixel (not pairs or blocks)
    bool srgb;            // the region's data is gamma-encoded
    bool bothSrgb;        // both ends of the current blit are gamma-encoded
    D3DCOLOR colorKey;    // 0: no keying
    bool hasPalette;      // A8P8 and P8
    BYTE* pixels;         // pixel (0, 0, 0) of regionBox's coordinates
    D3DXCOLOR keyColor;
    const DitherTable* ditherTable;
    D3DXCOLOR palette[256];
    D3DBOX regionBox;         // (0, 0, width, height, 0, depth) once byte-addressable
    D3DBOX extent;            // the whole image, as the region gave it
    ValueClass sourceClass;   // class of the rows EncodeRow receives, None when equal
    D3DXCOLOR* ConversionRow; // owned scratch of width entries, or null
    UINT rowPitch;
    UINT slicePitch;
    UINT width;
    UINT height;
    UINT depth;
    UINT rowBytes;      // bytesPerPixel * width
    UINT bytesPerPixel; // 0 for pair and block formats

protected:
    // storage_bits 0 marks the pair and block formats.
    PixelCodec(const ImageRegion& region, UINT storage_bits, ValueClass value_class);

    BYTE* pixelRow(UINT y, UINT z) const
    {
        return pixels + static_cast<std::size_t>(y) * rowPitch + static_cast<std::size_t>(z) * slicePitch;
    }
    // The first two steps of every EncodeRow: value-class conversion, then
    // gamma. Returns the row to pack (the caller's or ConversionRow).
    const D3DXCOLOR* prepareEncodeRow(const D3DXCOLOR* row);
    // The last two steps of every DecodeRow: keying on the raw values, then gamma.
    void finishDecodeRow(D3DXCOLOR* row);

private:
    HRESULT allocateConversionRow();
};

// Deleting goes through the virtual destructor and the codec's own heap.
using PixelCodecPtr = std::unique_ptr<PixelCodec>;

// A new codec for the region's format, its key already quantised (the pair
// formats compare it as given). S_OK; E_FAIL when the format has no codec
// (the depth formats that cannot be locked); E_OUTOFMEMORY. codec is
// written only on success.
HRESULT CreatePixelCodec(const ImageRegion& region, PixelCodecPtr& codec);

// Gamma-encodes codec.width entries of row into codec.ConversionRow and
// returns it (row may be ConversionRow itself). Colour rows treat r, g, b;
// signed rows treat only a.
D3DXCOLOR* EncodeGammaRow(PixelCodec& codec, const D3DXCOLOR* row);
// Gamma-decodes codec.width entries of row in place.
void DecodeGammaRow(const PixelCodec& codec, D3DXCOLOR* row);

} // namespace quillon
