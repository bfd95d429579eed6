// The values callers pass to leave a size, count, format or filter to the
// library.
#pragma once

#include <d3d9/types.h>

inline constexpr UINT D3DX_DEFAULT = 0xFFFFFFFF;
inline constexpr UINT D3DX_DEFAULT_NONPOW2 = 0xFFFFFFFE;
inline constexpr UINT D3DX_FROM_FILE = 0xFFFFFFFD;
inline constexpr D3DFORMAT D3DFMT_FROM_FILE = static_cast<D3DFORMAT>(0xFFFFFFFD);
