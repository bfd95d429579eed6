// The byte buffer: one allocation on the library's heap for the object and
// its bytes.
#include <d3dx/buffer.h>

#include "base/heap.h"
#include "base/refusal.h"

#include <atomic>
#include <cstring>
#include <new>

using namespace quillon;

namespace {

class Buffer final : public ID3DXBuffer {
public:
    static HRESULT Create(DWORD bytes, ID3DXBuffer** result)
    {
        // The object and its bytes share one block, with the bytes starting right after the
        // Buffer; asking for 16 bytes takes a block of sizeof(Buffer) + 16.
        void* memory = heapAllocate(sizeof(Buffer) + bytes);
        if (memory == nullptr)
            return E_OUTOFMEMORY;
        // Placement new builds the object at the front of the block, and its count starts at 1,
        // the reference handed to the caller.
        auto* buffer = new (memory) Buffer(bytes);
        std::memset(buffer->bytes(), 0, bytes);
        *result = buffer;
        return S_OK;
    }

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (ppv == nullptr)
            return D3DERR_INVALIDCALL;
        if (IsEqualIID(riid, IID_ID3DXBuffer) || IsEqualIID(riid, IID_IUnknown)) {
            *ppv = static_cast<ID3DXBuffer*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }

    ULONG AddRef() override { return ++references_; }

    ULONG Release() override
    {
        const ULONG count = --references_;
        if (count == 0) {
            // The object was built with placement new, so it is destroyed in place and then the
            // block itself is freed.
            this->~Buffer();
            heapFree(this);
        }
        return count;
    }

    // A zero-size buffer hands out null rather than a pointer just past the object.
    LPVOID GetBufferPointer() override { return size_ != 0 ? bytes() : nullptr; }
    DWORD GetBufferSize() override { return size_; }

private:
    explicit Buffer(DWORD size) : size_(size) {}
    ~Buffer() = default;

    BYTE* bytes() { return reinterpret_cast<BYTE*>(this) + sizeof(Buffer); }

    std::atomic<ULONG> references_{1};
    const DWORD size_;
};

} // namespace

HRESULT D3DXCreateBuffer(DWORD NumBytes, LPD3DXBUFFER* ppBuffer)
{
    if (ppBuffer == nullptr)
        return refuse(D3DERR_INVALIDCALL, "D3DXCreateBuffer: no place for the buffer");
    return Buffer::Create(NumBytes, ppBuffer);
}
