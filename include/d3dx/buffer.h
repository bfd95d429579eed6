// A reference-counted block of bytes the library hands back, such as an
// image file written to memory.
#pragma once

#include <win32/unknown.h>

// {8BA5FB08-5195-40E2-AC58-0D989C3A0102}
inline constexpr IID IID_ID3DXBuffer = {0x8BA5FB08, 0x5195, 0x40E2, {0xAC, 0x58, 0x0D, 0x98, 0x9C, 0x3A, 0x01, 0x02}};

struct ID3DXBuffer : public IUnknown {
    // The bytes, valid while the buffer lives; null for an empty buffer.
    virtual LPVOID GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;
};

using LPD3DXBUFFER = ID3DXBuffer*;

// A buffer of NumBytes bytes, all zero. D3DERR_INVALIDCALL without ppBuffer;
// E_OUTOFMEMORY.
HRESULT D3DXCreateBuffer(DWORD NumBytes, LPD3DXBUFFER* ppBuffer);
