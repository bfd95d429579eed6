// Uses the library through its one public header and checks one answer of
// each part it reaches, so a link that only half works fails here.
#include <d3dx.h>
#include <platform/win32/processor.h>

#include <cstdio>

int main()
{
    if (!FAILED(D3DERR_INVALIDCALL) || !SUCCEEDED(S_OK)) {
        std::puts("consumer: wrong result codes");
        return 1;
    }
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    if (info.dwNumberOfProcessors == 0) {
        std::puts("consumer: no processors reported");
        return 1;
    }
    ID3DXMatrixStack* stack = nullptr;
    if (FAILED(D3DXCreateMatrixStack(0, &stack))) {
        std::puts("consumer: no matrix stack");
        return 1;
    }
    stack->Translate(1, 2, 3);
    stack->Scale(2, 2, 2);
    const D3DXVECTOR3 origin(0, 0, 0);
    D3DXVECTOR3 moved;
    D3DXVec3TransformCoord(&moved, &origin, stack->GetTop());
    stack->Release();
    // Within single-precision rounding: processor-specific sets may divide
    // by w through a refined estimate of its reciprocal.
    const D3DXVECTOR3 error = moved - D3DXVECTOR3(2, 4, 6);
    if (D3DXVec3LengthSq(&error) > 1e-10f) {
        std::puts("consumer: wrong transform");
        return 1;
    }
    std::puts("consumer: ok");
    return 0;
}
