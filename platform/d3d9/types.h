// Direct3D 9 value records shared by the runtime and the library: vectors,
// matrices, colours and the viewport. Plain data, no behaviour, so that the
// math library can use them without depending on the runtime.
#pragma once

#include "platform/win32/types.h"

using D3DCOLOR = DWORD;

struct D3DVECTOR {
    float x;
    float y;
    float z;
};

struct D3DCOLORVALUE {
    float r;
    float g;
    float b;
    float a;
};

// Row-major 4x4 matrix; _41, _42, _43 hold a translation.
struct D3DMATRIX {
    union {
        struct {
            float _11, _12, _13, _14;
            float _21, _22, _23, _24;
            float _31, _32, _33, _34;
            float _41, _42, _43, _44;
        };
        float m[4][4];
    };
};

struct D3DVIEWPORT9 {
    DWORD X;
    DWORD Y;
    DWORD Width;
    DWORD Height;
    float MinZ;
    float MaxZ;
};

static_assert(sizeof(D3DVECTOR) == 12 && sizeof(D3DCOLORVALUE) == 16 && sizeof(D3DMATRIX) == 64);
static_assert(sizeof(D3DVIEWPORT9) == 24);
