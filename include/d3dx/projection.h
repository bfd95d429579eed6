// Mapping points between object space and the screen through a viewport and
// the world, view and projection matrices. The viewport and each matrix may
// be null; a null matrix is left out of World x View x Projection.
#pragma once

#include <d3dx/types.h>

D3DXVECTOR3* D3DXVec3Project(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DVIEWPORT9* pViewport,
                             const D3DXMATRIX* pProjection, const D3DXMATRIX* pView, const D3DXMATRIX* pWorld);
D3DXVECTOR3* D3DXVec3Unproject(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DVIEWPORT9* pViewport,
                               const D3DXMATRIX* pProjection, const D3DXMATRIX* pView, const D3DXMATRIX* pWorld);
D3DXVECTOR3* D3DXVec3ProjectArray(D3DXVECTOR3* pOut, UINT OutStride, const D3DXVECTOR3* pV, UINT VStride,
                                  const D3DVIEWPORT9* pViewport, const D3DXMATRIX* pProjection, const D3DXMATRIX* pView,
                                  const D3DXMATRIX* pWorld, UINT n);
D3DXVECTOR3* D3DXVec3UnprojectArray(D3DXVECTOR3* pOut, UINT OutStride, const D3DXVECTOR3* pV, UINT VStride,
                                    const D3DVIEWPORT9* pViewport, const D3DXMATRIX* pProjection,
                                    const D3DXMATRIX* pView, const D3DXMATRIX* pWorld, UINT n);
