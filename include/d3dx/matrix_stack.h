// A reference-counted stack of matrices of which only the top is worked on.
#pragma once

#include <d3dx/types.h>
#include <win32/unknown.h>

// {E3357330-CC5E-11D2-A434-00A0C90629A8}
inline constexpr IID IID_ID3DXMatrixStack = {
    0xE3357330, 0xCC5E, 0x11D2, {0xA4, 0x34, 0x00, 0xA0, 0xC9, 0x06, 0x29, 0xA8}};

struct ID3DXMatrixStack : public IUnknown {
    virtual HRESULT Pop() = 0;
    virtual HRESULT Push() = 0;
    virtual HRESULT LoadIdentity() = 0;
    virtual HRESULT LoadMatrix(const D3DXMATRIX* pM) = 0;
    // top = top x M
    virtual HRESULT MultMatrix(const D3DXMATRIX* pM) = 0;
    // top = M x top: the new transform applies to a point first.
    virtual HRESULT MultMatrixLocal(const D3DXMATRIX* pM) = 0;
    virtual HRESULT RotateAxis(const D3DXVECTOR3* pV, float Angle) = 0;
    virtual HRESULT RotateAxisLocal(const D3DXVECTOR3* pV, float Angle) = 0;
    virtual HRESULT RotateYawPitchRoll(float Yaw, float Pitch, float Roll) = 0;
    virtual HRESULT RotateYawPitchRollLocal(float Yaw, float Pitch, float Roll) = 0;
    virtual HRESULT Scale(float x, float y, float z) = 0;
    virtual HRESULT ScaleLocal(float x, float y, float z) = 0;
    virtual HRESULT Translate(float x, float y, float z) = 0;
    virtual HRESULT TranslateLocal(float x, float y, float z) = 0;
    // Valid until the next Push, which may move the array.
    virtual D3DXMATRIX* GetTop() = 0;
};

using LPD3DXMATRIXSTACK = ID3DXMatrixStack*;

// Flags is not used. The new stack holds one identity matrix.
HRESULT D3DXCreateMatrixStack(DWORD Flags, LPD3DXMATRIXSTACK* ppStack);
