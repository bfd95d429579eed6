// The public entry points of the dispatched math functions. Each only
// forwards its arguments to the implementation of its slot.
#include "math/half.h"
#include "math/matrix.h"
#include "math/plane.h"
#include "math/portable.h"
#include "math/projection.h"
#include "math/quaternion.h"
#include "math/vector.h"

D3DXVECTOR4* D3DXVec2Transform(D3DXVECTOR4* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM)
{
    return math_portable::Vec2Transform(pOut, pV, pM);
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM)
{
    return math_portable::Vec3Transform(pOut, pV, pM);
}

D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV, const D3DXMATRIX* pM)
{
    return math_portable::Vec4Transform(pOut, pV, pM);
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2)
{
    return math_portable::MatrixMultiply(pOut, pM1, pM2);
}

D3DXMATRIX* D3DXMatrixMultiplyTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2)
{
    return math_portable::MatrixMultiplyTranspose(pOut, pM1, pM2);
}

D3DXVECTOR2* D3DXVec2TransformNormal(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM)
{
    return math_portable::Vec2TransformNormal(pOut, pV, pM);
}

D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM)
{
    return math_portable::Vec3TransformNormal(pOut, pV, pM);
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV)
{
    return math_portable::Vec3Normalize(pOut, pV);
}

D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV)
{
    return math_portable::Vec4Normalize(pOut, pV);
}

D3DXVECTOR2* D3DXVec2TransformCoord(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM)
{
    return math_portable::Vec2TransformCoord(pOut, pV, pM);
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM)
{
    return math_portable::Vec3TransformCoord(pOut, pV, pM);
}

float D3DXMatrixDeterminant(const D3DXMATRIX* pM)
{
    return math_portable::MatrixDeterminant(pM);
}

D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* pOut, const D3DXVECTOR3* pPoint, const D3DXVECTOR3* pNormal)
{
    return math_portable::PlaneFromPointNormal(pOut, pPoint, pNormal);
}

D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2, const D3DXVECTOR3* pV3)
{
    return math_portable::PlaneFromPoints(pOut, pV1, pV2, pV3);
}

D3DXVECTOR3* D3DXVec3Project(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DVIEWPORT9* pViewport, const D3DXMATRIX* pProjection, const D3DXMATRIX* pView, const D3DXMATRIX* pWorld)
{
    return math_portable::Vec3Project(pOut, pV, pViewport, pProjection, pView, pWorld);
}

D3DXVECTOR3* D3DXVec3Unproject(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DVIEWPORT9* pViewport, const D3DXMATRIX* pProjection, const D3DXMATRIX* pView, const D3DXMATRIX* pWorld)
{
    return math_portable::Vec3Unproject(pOut, pV, pViewport, pProjection, pView, pWorld);
}

D3DXVECTOR4* D3DXVec4Cross(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2, const D3DXVECTOR4* pV3)
{
    return math_portable::Vec4Cross(pOut, pV1, pV2, pV3);
}

D3DXVECTOR2* D3DXVec2Hermite(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pT1, const D3DXVECTOR2* pV2, const D3DXVECTOR2* pT2, float s)
{
    return math_portable::Vec2Hermite(pOut, pV1, pT1, pV2, pT2, s);
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* pOut, float* pDeterminant, const D3DXMATRIX* pM)
{
    return math_portable::MatrixInverse(pOut, pDeterminant, pM);
}

D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2)
{
    return math_portable::QuaternionMultiply(pOut, pQ1, pQ2);
}

D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ)
{
    return math_portable::QuaternionNormalize(pOut, pQ);
}

D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* pOut, const D3DXPLANE* pP)
{
    return math_portable::PlaneNormalize(pOut, pP);
}

D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* pOut, const D3DXPLANE* pP, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2)
{
    return math_portable::PlaneIntersectLine(pOut, pP, pV1, pV2);
}

void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* pQ, D3DXVECTOR3* pAxis, float* pAngle)
{
    math_portable::QuaternionToAxisAngle(pQ, pAxis, pAngle);
}

D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* pOut, const D3DXMATRIX* pM)
{
    return math_portable::QuaternionRotationMatrix(pOut, pM);
}

D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* pOut, float Yaw, float Pitch, float Roll)
{
    return math_portable::QuaternionRotationYawPitchRoll(pOut, Yaw, Pitch, Roll);
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* pOut, float x, float y, float z)
{
    return math_portable::MatrixTranslation(pOut, x, y, z);
}

D3DXMATRIX* D3DXMatrixShadow(D3DXMATRIX* pOut, const D3DXVECTOR4* pLight, const D3DXPLANE* pPlane)
{
    return math_portable::MatrixShadow(pOut, pLight, pPlane);
}

D3DXMATRIX* D3DXMatrixReflect(D3DXMATRIX* pOut, const D3DXPLANE* pPlane)
{
    return math_portable::MatrixReflect(pOut, pPlane);
}

D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* pOut, const D3DXVECTOR3* pV, float Angle)
{
    return math_portable::QuaternionRotationAxis(pOut, pV, Angle);
}

D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* pOut, float Angle)
{
    return math_portable::MatrixRotationX(pOut, Angle);
}

D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* pOut, float Angle)
{
    return math_portable::MatrixRotationY(pOut, Angle);
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* pOut, float Angle)
{
    return math_portable::MatrixRotationZ(pOut, Angle);
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* pOut, float sx, float sy, float sz)
{
    return math_portable::MatrixScaling(pOut, sx, sy, sz);
}

D3DXPLANE* D3DXPlaneTransform(D3DXPLANE* pOut, const D3DXPLANE* pP, const D3DXMATRIX* pM)
{
    return math_portable::PlaneTransform(pOut, pP, pM);
}

D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2, float t)
{
    return math_portable::QuaternionSlerp(pOut, pQ1, pQ2, t);
}

D3DXQUATERNION* D3DXQuaternionBaryCentric(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2, const D3DXQUATERNION* pQ3, float f, float g)
{
    return math_portable::QuaternionBaryCentric(pOut, pQ1, pQ2, pQ3, f, g);
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM)
{
    return math_portable::MatrixTranspose(pOut, pM);
}

D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* pOut, const D3DXQUATERNION* pQ)
{
    return math_portable::MatrixRotationQuaternion(pOut, pQ);
}

D3DXMATRIX* D3DXMatrixTransformation(D3DXMATRIX* pOut, const D3DXVECTOR3* pScalingCenter, const D3DXQUATERNION* pScalingRotation, const D3DXVECTOR3* pScaling, const D3DXVECTOR3* pRotationCenter, const D3DXQUATERNION* pRotation, const D3DXVECTOR3* pTranslation)
{
    return math_portable::MatrixTransformation(pOut, pScalingCenter, pScalingRotation, pScaling, pRotationCenter, pRotation, pTranslation);
}

D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* pOut, float Yaw, float Pitch, float Roll)
{
    return math_portable::MatrixRotationYawPitchRoll(pOut, Yaw, Pitch, Roll);
}

D3DXMATRIX* D3DXMatrixAffineTransformation(D3DXMATRIX* pOut, float Scaling, const D3DXVECTOR3* pRotationCenter, const D3DXQUATERNION* pRotation, const D3DXVECTOR3* pTranslation)
{
    return math_portable::MatrixAffineTransformation(pOut, Scaling, pRotationCenter, pRotation, pTranslation);
}

D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* pOut, const D3DXVECTOR3* pV, float Angle)
{
    return math_portable::MatrixRotationAxis(pOut, pV, Angle);
}

D3DXQUATERNION* D3DXQuaternionSquad(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pA, const D3DXQUATERNION* pB, const D3DXQUATERNION* pC, float t)
{
    return math_portable::QuaternionSquad(pOut, pQ1, pA, pB, pC, t);
}

D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ)
{
    return math_portable::QuaternionInverse(pOut, pQ);
}

void D3DXQuaternionSquadSetup(D3DXQUATERNION* pAOut, D3DXQUATERNION* pBOut, D3DXQUATERNION* pCOut, const D3DXQUATERNION* pQ0, const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2, const D3DXQUATERNION* pQ3)
{
    math_portable::QuaternionSquadSetup(pAOut, pBOut, pCOut, pQ0, pQ1, pQ2, pQ3);
}

D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV)
{
    return math_portable::Vec2Normalize(pOut, pV);
}

D3DXVECTOR2* D3DXVec2CatmullRom(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV0, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2, const D3DXVECTOR2* pV3, float s)
{
    return math_portable::Vec2CatmullRom(pOut, pV0, pV1, pV2, pV3, s);
}

D3DXVECTOR2* D3DXVec2BaryCentric(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2, const D3DXVECTOR2* pV3, float f, float g)
{
    return math_portable::Vec2BaryCentric(pOut, pV1, pV2, pV3, f, g);
}

D3DXVECTOR3* D3DXVec3Hermite(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pT1, const D3DXVECTOR3* pV2, const D3DXVECTOR3* pT2, float s)
{
    return math_portable::Vec3Hermite(pOut, pV1, pT1, pV2, pT2, s);
}

D3DXVECTOR3* D3DXVec3CatmullRom(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV0, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2, const D3DXVECTOR3* pV3, float s)
{
    return math_portable::Vec3CatmullRom(pOut, pV0, pV1, pV2, pV3, s);
}

D3DXVECTOR3* D3DXVec3BaryCentric(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2, const D3DXVECTOR3* pV3, float f, float g)
{
    return math_portable::Vec3BaryCentric(pOut, pV1, pV2, pV3, f, g);
}

D3DXVECTOR4* D3DXVec4Hermite(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pT1, const D3DXVECTOR4* pV2, const D3DXVECTOR4* pT2, float s)
{
    return math_portable::Vec4Hermite(pOut, pV1, pT1, pV2, pT2, s);
}

D3DXVECTOR4* D3DXVec4CatmullRom(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV0, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2, const D3DXVECTOR4* pV3, float s)
{
    return math_portable::Vec4CatmullRom(pOut, pV0, pV1, pV2, pV3, s);
}

D3DXVECTOR4* D3DXVec4BaryCentric(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2, const D3DXVECTOR4* pV3, float f, float g)
{
    return math_portable::Vec4BaryCentric(pOut, pV1, pV2, pV3, f, g);
}

D3DXQUATERNION* D3DXQuaternionLn(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ)
{
    return math_portable::QuaternionLn(pOut, pQ);
}

D3DXQUATERNION* D3DXQuaternionExp(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ)
{
    return math_portable::QuaternionExp(pOut, pQ);
}

D3DXFLOAT16* D3DXFloat32To16Array(D3DXFLOAT16* pOut, const FLOAT* pIn, UINT n)
{
    return math_portable::Float32To16Array(pOut, pIn, n);
}

FLOAT* D3DXFloat16To32Array(FLOAT* pOut, const D3DXFLOAT16* pIn, UINT n)
{
    return math_portable::Float16To32Array(pOut, pIn, n);
}

D3DXVECTOR4* D3DXVec2TransformArray(D3DXVECTOR4* pOut, UINT OutStride, const D3DXVECTOR2* pV, UINT VStride, const D3DXMATRIX* pM, UINT n)
{
    return math_portable::Vec2TransformArray(pOut, OutStride, pV, VStride, pM, n);
}

D3DXVECTOR2* D3DXVec2TransformCoordArray(D3DXVECTOR2* pOut, UINT OutStride, const D3DXVECTOR2* pV, UINT VStride, const D3DXMATRIX* pM, UINT n)
{
    return math_portable::Vec2TransformCoordArray(pOut, OutStride, pV, VStride, pM, n);
}

D3DXVECTOR2* D3DXVec2TransformNormalArray(D3DXVECTOR2* pOut, UINT OutStride, const D3DXVECTOR2* pV, UINT VStride, const D3DXMATRIX* pM, UINT n)
{
    return math_portable::Vec2TransformNormalArray(pOut, OutStride, pV, VStride, pM, n);
}

D3DXVECTOR4* D3DXVec3TransformArray(D3DXVECTOR4* pOut, UINT OutStride, const D3DXVECTOR3* pV, UINT VStride, const D3DXMATRIX* pM, UINT n)
{
    return math_portable::Vec3TransformArray(pOut, OutStride, pV, VStride, pM, n);
}

D3DXVECTOR3* D3DXVec3TransformCoordArray(D3DXVECTOR3* pOut, UINT OutStride, const D3DXVECTOR3* pV, UINT VStride, const D3DXMATRIX* pM, UINT n)
{
    return math_portable::Vec3TransformCoordArray(pOut, OutStride, pV, VStride, pM, n);
}

D3DXVECTOR3* D3DXVec3TransformNormalArray(D3DXVECTOR3* pOut, UINT OutStride, const D3DXVECTOR3* pV, UINT VStride, const D3DXMATRIX* pM, UINT n)
{
    return math_portable::Vec3TransformNormalArray(pOut, OutStride, pV, VStride, pM, n);
}

D3DXVECTOR4* D3DXVec4TransformArray(D3DXVECTOR4* pOut, UINT OutStride, const D3DXVECTOR4* pV, UINT VStride, const D3DXMATRIX* pM, UINT n)
{
    return math_portable::Vec4TransformArray(pOut, OutStride, pV, VStride, pM, n);
}

D3DXVECTOR3* D3DXVec3ProjectArray(D3DXVECTOR3* pOut, UINT OutStride, const D3DXVECTOR3* pV, UINT VStride, const D3DVIEWPORT9* pViewport, const D3DXMATRIX* pProjection, const D3DXMATRIX* pView, const D3DXMATRIX* pWorld, UINT n)
{
    return math_portable::Vec3ProjectArray(pOut, OutStride, pV, VStride, pViewport, pProjection, pView, pWorld, n);
}

D3DXVECTOR3* D3DXVec3UnprojectArray(D3DXVECTOR3* pOut, UINT OutStride, const D3DXVECTOR3* pV, UINT VStride, const D3DVIEWPORT9* pViewport, const D3DXMATRIX* pProjection, const D3DXMATRIX* pView, const D3DXMATRIX* pWorld, UINT n)
{
    return math_portable::Vec3UnprojectArray(pOut, OutStride, pV, VStride, pViewport, pProjection, pView, pWorld, n);
}

D3DXPLANE* D3DXPlaneTransformArray(D3DXPLANE* pOut, UINT OutStride, const D3DXPLANE* pP, UINT PStride, const D3DXMATRIX* pM, UINT n)
{
    return math_portable::PlaneTransformArray(pOut, OutStride, pP, PStride, pM, n);
}
