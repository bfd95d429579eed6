// Three-dimensional gradient noise, for the texture-shader functions.
#pragma once

#include <d3dx/types.h>

namespace quillon {

float GradientNoise3D(const D3DXVECTOR3* p);

} // namespace quillon
