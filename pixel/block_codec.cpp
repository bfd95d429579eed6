// The codec of the DXT1 to DXT5 formats. The blitter moves pixel rows and
// these formats store 4 x 4 blocks, so reading decodes a whole block row
// into a cache and hands it out a pixel row at a time, and writing gathers
// pixel rows into pending block rows, encoding each as its fourth row comes.
// Blocks the region covers only in part are read back first, so the pixels
// around the region keep their stored values; blocks that reach past the
// image's edge are filled by repeating its last pixels.
#include "base/heap.h"
#include "base/parallel_for.h"
#include "pixel/codec_families.h"
#include "pixel/dxt_blocks.h"
#include "pixel/dxt_lanes.h"
#include "pixel/format_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace quillon {

using namespace codec_detail;

namespace {

using BlockDecoder = void (*)(D3DXCOLOR*, const void*);
using BlockEncoder = void (*)(void*, const D3DXCOLOR*);

// One block row being written: which of its four pixel rows have come (or
// are not needed), and the pixels gathered so far.
struct PendingBlockRow {
    unsigned rowMask;
    D3DXCOLOR* buffer;
};

constexpr unsigned kAllRows = 15;

class BlockCodec : public PixelCodec {
public:
    BlockCodec(const ImageRegion& region, UINT block_bytes, float key_alpha_levels, BlockDecoder decoder,
               BlockEncoder encoder)
        : PixelCodec(region, 0, ValueClass::Unsigned)
        , keyAlphaLevels_(key_alpha_levels)
        , blockBytes_(block_bytes)
        , decoder_(decoder)
        , encoder_(encoder)
        , alignedLeft_(regionBox.Left & ~3u)
        , alignedTop_(regionBox.Top & ~3u)
        , alignedRight_(roundUp(regionBox.Right))
        , blocksAcross_((alignedRight_ - alignedLeft_) / 4)
        , blockRows_((roundUp(regionBox.Bottom) - alignedTop_) / 4)
    {
        // Everything a blit writing rows in order needs is made here, so that
        // a shortage fails the codec's creation instead of dropping rows.
        cache_.reset(static_cast<D3DXCOLOR*>(heapAllocate(blockRowBytes())));
        for (D3DXCOLOR*& spare : spares_)
            spare = static_cast<D3DXCOLOR*>(heapAllocate(blockRowBytes()));
        if (tableEntries() <= SIZE_MAX / sizeof(PendingBlockRow)) {
            table_.reset(static_cast<PendingBlockRow*>(heapAllocate(sizeof(PendingBlockRow) * tableEntries())));
            if (table_)
                std::memset(table_.get(), 0, sizeof(PendingBlockRow) * tableEntries());
        }
    }

    bool complete() const { return cache_ && spares_[0] != nullptr && spares_[1] != nullptr && table_; }

    ~BlockCodec() override
    {
        finishEncoding();
        // Block rows still missing rows are dropped: the blitter writes every
        // row of a region, so only an earlier failure leaves any.
        if (table_) {
            for (std::size_t i = 0; i < tableEntries(); ++i)
                heapFree(table_[i].buffer);
        }
        for (D3DXCOLOR* spare : spares_)
            heapFree(spare);
    }

    void DecodeRow(UINT y, UINT z, D3DXCOLOR* row) override
    {
        y += regionBox.Top;
        z += regionBox.Front;
        const UINT block_top = y & ~3u;
        if (!cacheValid_ || cachedTop_ != block_top || cachedSlice_ != z) {
            finishEncodingOf(block_top, z);
            decodeBlocks(cache_.get(), block_top, z, 0, blocksAcross_);
            cacheValid_ = true;
            cachedTop_ = block_top;
            cachedSlice_ = z;
        }
        std::memcpy(row, cache_.get() + pixelOffset(y & 3, regionBox.Left - alignedLeft_),
                    sizeof(D3DXCOLOR) * static_cast<std::size_t>(width));
        if (colorKey != 0) {
            for (UINT x = 0; x < width; ++x) {
                const D3DXCOLOR q = onKeyLevels(row[x]);
                if (q.r == keyColor.r && q.g == keyColor.g && q.b == keyColor.b && q.a == keyColor.a)
                    row[x] = D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f);
            }
        }
        if (srgb)
            DecodeGammaRow(*this, row);
    }

    void EncodeRow(UINT y, UINT z, const D3DXCOLOR* row) override
    {
        y += regionBox.Top;
        z += regionBox.Front;
        const std::size_t entry = static_cast<std::size_t>(z - regionBox.Front) * blockRows_ + ((y - alignedTop_) >> 2);
        PendingBlockRow& pending = table_[entry];
        if (pending.buffer == nullptr) {
            pending.buffer = takeBuffer();
            if (pending.buffer == nullptr)
                return;
            pending.rowMask = 0;
        }
        const UINT block_top = y & ~3u;
        if (pending.rowMask == 0)
            startBlockRow(pending, block_top, z);

        const D3DXCOLOR* values = prepareEncodeRow(row);
        std::memcpy(pending.buffer + pixelOffset(y & 3, regionBox.Left - alignedLeft_), values,
                    sizeof(D3DXCOLOR) * static_cast<std::size_t>(width));
        pending.rowMask |= 1u << (y & 3);
        if (pending.rowMask != kAllRows)
            return;

        startEncoding(std::exchange(pending.buffer, nullptr), block_top, z);
    }

    HRESULT QuantizeColorKey(const ImageRegion&) override
    {
        keyColor = onKeyLevels(keyColor);
        return S_OK;
    }

private:
    static UINT roundUp(UINT v) { return (v + 3) & ~3u; }

    std::size_t tableEntries() const { return static_cast<std::size_t>(blockRows_) * depth; }
    std::size_t rowPixels() const { return static_cast<std::size_t>(blocksAcross_) * 4; }
    // A block row's pixels: four pixel rows of the aligned width.
    std::size_t blockRowBytes() const { return sizeof(D3DXCOLOR) * 4 * rowPixels(); }
    std::size_t pixelOffset(UINT pixel_row, UINT column) const { return pixel_row * rowPixels() + column; }

    BYTE* blockAt(UINT block_top, UINT z, UINT block) const
    {
        return pixels + static_cast<std::size_t>(block_top / 4) * rowPitch + static_cast<std::size_t>(z) * slicePitch +
               static_cast<std::size_t>(alignedLeft_ / 4 + block) * blockBytes_;
    }

    // Blocks first to end - 1 of a block row into the pixel rows of out.
    void decodeBlocks(D3DXCOLOR* out, UINT block_top, UINT z, UINT first, UINT end) const
    {
        for (UINT b = first; b < end; ++b) {
            D3DXCOLOR block[16];
            decoder_(block, blockAt(block_top, z, b));
            for (UINT r = 0; r < 4; ++r)
                std::memcpy(out + pixelOffset(r, 4 * b), block + 4 * r, sizeof(D3DXCOLOR) * 4);
        }
    }

    // Reads back what the region does not cover of a block row it begins to
    // write, and marks the pixel rows outside the region as not needed.
    void startBlockRow(PendingBlockRow& pending, UINT block_top, UINT z)
    {
        finishEncodingOf(block_top, z);
        const bool cut_above = block_top < regionBox.Top && regionBox.Top > extent.Top;
        const bool cut_below = block_top + 4 > regionBox.Bottom && regionBox.Bottom < extent.Bottom;
        if (cut_above || cut_below) {
            decodeBlocks(pending.buffer, block_top, z, 0, blocksAcross_);
        } else {
            if (alignedLeft_ < regionBox.Left && regionBox.Left > extent.Left)
                decodeBlocks(pending.buffer, block_top, z, 0, 1);
            if (alignedRight_ > regionBox.Right && regionBox.Right < extent.Right)
                decodeBlocks(pending.buffer, block_top, z, blocksAcross_ - 1, blocksAcross_);
        }
        for (UINT r = 0; r < 4; ++r) {
            if (block_top + r < regionBox.Top || block_top + r >= regionBox.Bottom)
                pending.rowMask |= 1u << r;
        }
    }

    // A buffer for a block row: one no row holds, else a new one (rows
    // written in order never need more than the two made with the codec).
    D3DXCOLOR* takeBuffer()
    {
        for (D3DXCOLOR*& spare : spares_) {
            if (spare != nullptr)
                return std::exchange(spare, nullptr);
        }
        return static_cast<D3DXCOLOR*>(heapAllocate(blockRowBytes()));
    }

    void giveBack(D3DXCOLOR* buffer)
    {
        for (D3DXCOLOR*& spare : spares_) {
            if (spare == nullptr) {
                spare = buffer;
                return;
            }
        }
        heapFree(buffer);
    }

    // Encodes a complete block row: the blocks go through the encoder eight
    // at a time where the processor has the lanes for it, and the other
    // cores begin at once while this thread goes on gathering the next
    // block row; the next completion (or a read of the same blocks, or the
    // codec's end) waits for it. A block's bytes are the same whichever way
    // and wherever it is encoded.
    void startEncoding(D3DXCOLOR* buffer, UINT block_top, UINT z)
    {
        finishEncoding();
        encodingBuffer_ = buffer;
        encodingTop_ = block_top;
        encodingSlice_ = z;
        const std::size_t groups = (blocksAcross_ + kEncodeLanes - 1) / kEncodeLanes;
        encoding_.start(groups, 1, [this, buffer, block_top, z](std::size_t first, std::size_t end, unsigned) {
            for (std::size_t g = first; g < end; ++g)
                encodeGroup(buffer, block_top, z, static_cast<UINT>(g * kEncodeLanes));
        });
    }

    void finishEncoding()
    {
        encoding_.finish();
        if (encodingBuffer_ != nullptr)
            giveBack(std::exchange(encodingBuffer_, nullptr));
    }

    // Before the blocks of a block row are read from memory.
    void finishEncodingOf(UINT block_top, UINT z)
    {
        if (encodingBuffer_ != nullptr && encodingTop_ == block_top && encodingSlice_ == z)
            finishEncoding();
    }

    void encodeGroup(const D3DXCOLOR* buffer, UINT block_top, UINT z, UINT first) const
    {
        // Pixels past the image's edge repeat those inside it: a block one
        // pixel wide repeats column 0, two wide 0 1 0 1, three wide 0 1 2 1.
        static constexpr UINT kRepeat[4] = {0, 0, 0, 1};
        const UINT rows = extent.Bottom - block_top;
        const int count = static_cast<int>(std::min<UINT>(kEncodeLanes, blocksAcross_ - first));
        D3DXCOLOR blocks[kEncodeLanes][16];
        BYTE* out[kEncodeLanes];
        for (int l = 0; l < count; ++l) {
            const UINT b = first + static_cast<UINT>(l);
            D3DXCOLOR* block = blocks[l];
            for (UINT r = 0; r < 4; ++r)
                std::memcpy(block + 4 * r, buffer + pixelOffset(r, 4 * b), sizeof(D3DXCOLOR) * 4);
            const UINT cols = extent.Right - (alignedLeft_ + 4 * b);
            if (cols < 4) {
                for (UINT r = 0; r < 4 && r < rows; ++r)
                    for (UINT c = cols; c < 4; ++c)
                        block[4 * r + c] = block[4 * r + kRepeat[c]];
            }
            if (rows < 4) {
                for (UINT r = rows; r < 4; ++r)
                    std::memcpy(block + 4 * r, block + 4 * kRepeat[r], sizeof(D3DXCOLOR) * 4);
            }
            out[l] = blockAt(block_top, z, b);
        }
        if (laneEncodingAvailable()) {
            EncodeDXTBlocksInLanes(format, blocks, out, count);
        } else {
            for (int l = 0; l < count; ++l)
                encoder_(out[l], blocks[l]);
        }
    }

    // A colour on the levels the format stores: 5-6-5 and the alpha levels.
    D3DXCOLOR onKeyLevels(const D3DXCOLOR& c) const
    {
        return D3DXCOLOR(static_cast<float>(quantize(c.r, 31.0f, 0.5f)) * (1.0f / 31.0f),
                         static_cast<float>(quantize(c.g, 63.0f, 0.5f)) * (1.0f / 63.0f),
                         static_cast<float>(quantize(c.b, 31.0f, 0.5f)) * (1.0f / 31.0f),
                         static_cast<float>(quantize(c.a, keyAlphaLevels_, 0.5f)) / keyAlphaLevels_);
    }

    const float keyAlphaLevels_; // 15 for the explicit alpha of DXT2 and DXT3, else 255
    const UINT blockBytes_;
    const BlockDecoder decoder_;
    const BlockEncoder encoder_;
    // The region widened to whole blocks; the base's box keeps image
    // coordinates, since these formats cannot address a pixel's bytes.
    const UINT alignedLeft_, alignedTop_, alignedRight_;
    const UINT blocksAcross_, blockRows_;

    std::unique_ptr<D3DXCOLOR, HeapDeleter> cache_;
    D3DXCOLOR* spares_[2] = {}; // block rows' buffers no pending row holds
    // The block row being encoded in the background, and its buffer.
    BackgroundJob encoding_;
    D3DXCOLOR* encodingBuffer_ = nullptr;
    UINT encodingTop_ = 0, encodingSlice_ = 0;
    bool cacheValid_ = false;
    UINT cachedTop_ = 0, cachedSlice_ = 0;
    // One entry per block row of each slice, made on the first write.
    std::unique_ptr<PendingBlockRow[], HeapDeleter> table_;
};

template <D3DFORMAT Format>
class DxtCodec final : public BlockCodec {
public:
    explicit DxtCodec(const ImageRegion& region)
        : BlockCodec(region, blockBytes(Format), Format == D3DFMT_DXT2 || Format == D3DFMT_DXT3 ? 15.0f : 255.0f,
                     decoder(), encoder())
    {}

private:
    static constexpr BlockDecoder decoder()
    {
        switch (Format) {
        case D3DFMT_DXT1: return DecodeDXT1Block;
        case D3DFMT_DXT2: return DecodeDXT2Block;
        case D3DFMT_DXT3: return DecodeDXT3Block;
        case D3DFMT_DXT4: return DecodeDXT4Block;
        default: return DecodeDXT5Block;
        }
    }
    static constexpr BlockEncoder encoder()
    {
        switch (Format) {
        case D3DFMT_DXT1: return EncodeDXT1Block;
        case D3DFMT_DXT2: return EncodeDXT2Block;
        case D3DFMT_DXT3: return EncodeDXT3Block;
        case D3DFMT_DXT4: return EncodeDXT4Block;
        default: return EncodeDXT5Block;
        }
    }
};

// A region reaching the last three pixels of the coordinate range cannot be
// widened to whole blocks (nor be backed by memory): no codec, as when the
// heap refuses.
template <D3DFORMAT Format>
bool newDxtCodec(const ImageRegion& region, PixelCodecPtr& codec)
{
    codec.reset();
    if (region.region.Right > UINT32_MAX - 3 || region.region.Bottom > UINT32_MAX - 3)
        return true;
    return newCompleteCodec<DxtCodec<Format>>(region, codec);
}

} // namespace

bool newBlockCodec(const ImageRegion& region, PixelCodecPtr& codec)
{
    switch (region.format) {
    case D3DFMT_DXT1: return newDxtCodec<D3DFMT_DXT1>(region, codec);
    case D3DFMT_DXT2: return newDxtCodec<D3DFMT_DXT2>(region, codec);
    case D3DFMT_DXT3: return newDxtCodec<D3DFMT_DXT3>(region, codec);
    case D3DFMT_DXT4: return newDxtCodec<D3DFMT_DXT4>(region, codec);
    case D3DFMT_DXT5: return newDxtCodec<D3DFMT_DXT5>(region, codec);
    default: return false;
    }
}

} // namespace quillon
