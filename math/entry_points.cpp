// The public entry points of the dispatched math functions. Each calls
// through its slot of the dispatch table with its own arguments.
#include <d3dx/half.h>
#include <d3dx/matrix.h>
#include <d3dx/plane.h>
#include <d3dx/projection.h>
#include <d3dx/quaternion.h>
#include <d3dx/vector.h>

#include "math/dispatch.h"

using namespace quillon;

namespace {

// Every slot is read with acquire ordering. Reads the called implementation makes after the load
// cannot move before it, so a thread that sees a pointer published by a release store also sees
// everything written before that store. The anonymous namespace keeps this constant local to this
// file.
constexpr auto kSlotOrder = std::memory_order_acquire;

} // namespace

// Every wrapper has the same shape. It loads its own slot once, calls whatever the slot holds with
// the caller's arguments in their declared order, and returns that result unchanged. Each slot's
// atomic type is built from the portable declaration of the same name, so a wrapper whose
// arguments do not match that signature fails to compile.
D3DXVECTOR4* D3DXVec2Transform(D3DXVECTOR4* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM)
{
    // The pointer is loaded once and then called. If a selection replaces the slot meanwhile, this
    // call still finishes with the pointer it loaded, and every pointer a slot can hold computes
    // the same result.
    return MathDispatchTable.Vec2Transform.load(kSlotOrder)(pOut, pV, pM);
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM)
{
    // The result is a D3DXVECTOR4 even though the input has three components; the Coord and Normal
    // forms further down return a D3DXVECTOR3 instead.
    return MathDispatchTable.Vec3Transform.load(kSlotOrder)(pOut, pV, pM);
}

D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV, const D3DXMATRIX* pM)
{
    return MathDispatchTable.Vec4Transform.load(kSlotOrder)(pOut, pV, pM);
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2)
{
    // pOut, pM1 and pM2 are forwarded as given. The tests pass the same matrix as both operands,
    // as in a times a.
    return MathDispatchTable.MatrixMultiply.load(kSlotOrder)(pOut, pM1, pM2);
}

D3DXMATRIX* D3DXMatrixMultiplyTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2)
{
    return MathDispatchTable.MatrixMultiplyTranspose.load(kSlotOrder)(pOut, pM1, pM2);
}

D3DXVECTOR2* D3DXVec2TransformNormal(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM)
{
    return MathDispatchTable.Vec2TransformNormal.load(kSlotOrder)(pOut, pV, pM);
}

D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM)
{
    return MathDispatchTable.Vec3TransformNormal.load(kSlotOrder)(pOut, pV, pM);
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV)
{
    // In the tests, eight threads make their first calls here at the same moment; each gets (0.6,
    // 0.8, 0) for (3,4,0) once the single selection has finished.
    return MathDispatchTable.Vec3Normalize.load(kSlotOrder)(pOut, pV);
}

D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV)
{
    return MathDispatchTable.Vec4Normalize.load(kSlotOrder)(pOut, pV);
}

D3DXVECTOR2* D3DXVec2TransformCoord(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM)
{
    return MathDispatchTable.Vec2TransformCoord.load(kSlotOrder)(pOut, pV, pM);
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM)
{
    // Same arguments as Vec3Transform, but the slot's function returns a three-component result,
    // written through pOut.
    return MathDispatchTable.Vec3TransformCoord.load(kSlotOrder)(pOut, pV, pM);
}

// Only this wrapper and the three returning void differ from the pointer-returning pattern: the
// determinant comes straight back from the slot's function as a float.
float D3DXMatrixDeterminant(const D3DXMATRIX* pM) { return MathDispatchTable.MatrixDeterminant.load(kSlotOrder)(pM); }

D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* pOut, const D3DXVECTOR3* pPoint, const D3DXVECTOR3* pNormal)
{
    return MathDispatchTable.PlaneFromPointNormal.load(kSlotOrder)(pOut, pPoint, pNormal);
}

D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2, const D3DXVECTOR3* pV3)
{
    // The three points share one type, so exchanging two of them would still compile; they must
    // stay in the portable declaration's order.
    return MathDispatchTable.PlaneFromPoints.load(kSlotOrder)(pOut, pV1, pV2, pV3);
}

D3DXVECTOR3* D3DXVec3Project(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DVIEWPORT9* pViewport,
                             const D3DXMATRIX* pProjection, const D3DXMATRIX* pView, const D3DXMATRIX* pWorld)
{
    // All six arguments are forwarded in order. The viewport and the three matrices are read by
    // the slot's implementation, not here.
    return MathDispatchTable.Vec3Project.load(kSlotOrder)(pOut, pV, pViewport, pProjection, pView, pWorld);
}

D3DXVECTOR3* D3DXVec3Unproject(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DVIEWPORT9* pViewport,
                               const D3DXMATRIX* pProjection, const D3DXMATRIX* pView, const D3DXMATRIX* pWorld)
{
    return MathDispatchTable.Vec3Unproject.load(kSlotOrder)(pOut, pV, pViewport, pProjection, pView, pWorld);
}

D3DXVECTOR4* D3DXVec4Cross(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2, const D3DXVECTOR4* pV3)
{
    return MathDispatchTable.Vec4Cross.load(kSlotOrder)(pOut, pV1, pV2, pV3);
}

D3DXVECTOR2* D3DXVec2Hermite(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pT1, const D3DXVECTOR2* pV2,
                             const D3DXVECTOR2* pT2, float s)
{
    // pV1, pT1, pV2 and pT2 share one type, so only their order here ties each point to its
    // tangent; s, passed by value, comes last.
    return MathDispatchTable.Vec2Hermite.load(kSlotOrder)(pOut, pV1, pT1, pV2, pT2, s);
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* pOut, float* pDeterminant, const D3DXMATRIX* pM)
{
    // pDeterminant is forwarded unchanged, so the slot's implementation alone decides whether a
    // null pointer is accepted.
    return MathDispatchTable.MatrixInverse.load(kSlotOrder)(pOut, pDeterminant, pM);
}

D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2)
{
    return MathDispatchTable.QuaternionMultiply.load(kSlotOrder)(pOut, pQ1, pQ2);
}

D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ)
{
    return MathDispatchTable.QuaternionNormalize.load(kSlotOrder)(pOut, pQ);
}

D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* pOut, const D3DXPLANE* pP)
{
    return MathDispatchTable.PlaneNormalize.load(kSlotOrder)(pOut, pP);
}

D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* pOut, const D3DXPLANE* pP, const D3DXVECTOR3* pV1,
                                    const D3DXVECTOR3* pV2)
{
    return MathDispatchTable.PlaneIntersectLine.load(kSlotOrder)(pOut, pP, pV1, pV2);
}

void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* pQ, D3DXVECTOR3* pAxis, float* pAngle)
{
    // Nothing is returned, so the wrapper only calls; the axis and the angle come back through
    // pAxis and pAngle.
    MathDispatchTable.QuaternionToAxisAngle.load(kSlotOrder)(pQ, pAxis, pAngle);
}

D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* pOut, const D3DXMATRIX* pM)
{
    return MathDispatchTable.QuaternionRotationMatrix.load(kSlotOrder)(pOut, pM);
}

D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* pOut, float Yaw, float Pitch, float Roll)
{
    return MathDispatchTable.QuaternionRotationYawPitchRoll.load(kSlotOrder)(pOut, Yaw, Pitch, Roll);
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* pOut, float x, float y, float z)
{
    // The tests use this call to build the matrices they multiply; translating by (1,2,3) puts 1,
    // 2 and 3 in row four.
    return MathDispatchTable.MatrixTranslation.load(kSlotOrder)(pOut, x, y, z);
}

D3DXMATRIX* D3DXMatrixShadow(D3DXMATRIX* pOut, const D3DXVECTOR4* pLight, const D3DXPLANE* pPlane)
{
    return MathDispatchTable.MatrixShadow.load(kSlotOrder)(pOut, pLight, pPlane);
}

D3DXMATRIX* D3DXMatrixReflect(D3DXMATRIX* pOut, const D3DXPLANE* pPlane)
{
    return MathDispatchTable.MatrixReflect.load(kSlotOrder)(pOut, pPlane);
}

D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* pOut, const D3DXVECTOR3* pV, float Angle)
{
    return MathDispatchTable.QuaternionRotationAxis.load(kSlotOrder)(pOut, pV, Angle);
}

D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* pOut, float Angle)
{
    return MathDispatchTable.MatrixRotationX.load(kSlotOrder)(pOut, Angle);
}

D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* pOut, float Angle)
{
    return MathDispatchTable.MatrixRotationY.load(kSlotOrder)(pOut, Angle);
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* pOut, float Angle)
{
    // In the tests, this is the call that first reaches a stub and runs the selection.
    return MathDispatchTable.MatrixRotationZ.load(kSlotOrder)(pOut, Angle);
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* pOut, float sx, float sy, float sz)
{
    return MathDispatchTable.MatrixScaling.load(kSlotOrder)(pOut, sx, sy, sz);
}

D3DXPLANE* D3DXPlaneTransform(D3DXPLANE* pOut, const D3DXPLANE* pP, const D3DXMATRIX* pM)
{
    return MathDispatchTable.PlaneTransform.load(kSlotOrder)(pOut, pP, pM);
}

D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2, float t)
{
    return MathDispatchTable.QuaternionSlerp.load(kSlotOrder)(pOut, pQ1, pQ2, t);
}

D3DXQUATERNION* D3DXQuaternionBaryCentric(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2,
                                          const D3DXQUATERNION* pQ3, float f, float g)
{
    return MathDispatchTable.QuaternionBaryCentric.load(kSlotOrder)(pOut, pQ1, pQ2, pQ3, f, g);
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM)
{
    return MathDispatchTable.MatrixTranspose.load(kSlotOrder)(pOut, pM);
}

D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* pOut, const D3DXQUATERNION* pQ)
{
    return MathDispatchTable.MatrixRotationQuaternion.load(kSlotOrder)(pOut, pQ);
}

D3DXMATRIX* D3DXMatrixTransformation(D3DXMATRIX* pOut, const D3DXVECTOR3* pScalingCenter,
                                     const D3DXQUATERNION* pScalingRotation, const D3DXVECTOR3* pScaling,
                                     const D3DXVECTOR3* pRotationCenter, const D3DXQUATERNION* pRotation,
                                     const D3DXVECTOR3* pTranslation)
{
    // Four of the six inputs have type D3DXVECTOR3 or D3DXQUATERNION in pairs. Swapping two
    // pointers of the same type would still compile, so this order must match the portable
    // declaration.
    return MathDispatchTable.MatrixTransformation.load(kSlotOrder)(pOut, pScalingCenter, pScalingRotation, pScaling,
                                                                   pRotationCenter, pRotation, pTranslation);
}

D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* pOut, float Yaw, float Pitch, float Roll)
{
    return MathDispatchTable.MatrixRotationYawPitchRoll.load(kSlotOrder)(pOut, Yaw, Pitch, Roll);
}

D3DXMATRIX* D3DXMatrixAffineTransformation(D3DXMATRIX* pOut, float Scaling, const D3DXVECTOR3* pRotationCenter,
                                           const D3DXQUATERNION* pRotation, const D3DXVECTOR3* pTranslation)
{
    // The scale is a single float passed by value, ahead of the three pointers.
    return MathDispatchTable.MatrixAffineTransformation.load(kSlotOrder)(pOut, Scaling, pRotationCenter, pRotation,
                                                                         pTranslation);
}

D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* pOut, const D3DXVECTOR3* pV, float Angle)
{
    return MathDispatchTable.MatrixRotationAxis.load(kSlotOrder)(pOut, pV, Angle);
}

D3DXQUATERNION* D3DXQuaternionSquad(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pA,
                                    const D3DXQUATERNION* pB, const D3DXQUATERNION* pC, float t)
{
    return MathDispatchTable.QuaternionSquad.load(kSlotOrder)(pOut, pQ1, pA, pB, pC, t);
}

D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ)
{
    // The SSE2 set has no entry for this slot, so after an SSE2 selection the portable inverse
    // answers here.
    return MathDispatchTable.QuaternionInverse.load(kSlotOrder)(pOut, pQ);
}

void D3DXQuaternionSquadSetup(D3DXQUATERNION* pAOut, D3DXQUATERNION* pBOut, D3DXQUATERNION* pCOut,
                              const D3DXQUATERNION* pQ0, const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2,
                              const D3DXQUATERNION* pQ3)
{
    // Three outputs and four inputs, all of type D3DXQUATERNION and nothing returned. The slot's
    // function writes pAOut, pBOut and pCOut, so their order matters as much as that of the
    // inputs.
    MathDispatchTable.QuaternionSquadSetup.load(kSlotOrder)(pAOut, pBOut, pCOut, pQ0, pQ1, pQ2, pQ3);
}

D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV)
{
    return MathDispatchTable.Vec2Normalize.load(kSlotOrder)(pOut, pV);
}

D3DXVECTOR2* D3DXVec2CatmullRom(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV0, const D3DXVECTOR2* pV1,
                                const D3DXVECTOR2* pV2, const D3DXVECTOR2* pV3, float s)
{
    // The four control points share one type and are forwarded in order pV0 to pV3, with s last.
    return MathDispatchTable.Vec2CatmullRom.load(kSlotOrder)(pOut, pV0, pV1, pV2, pV3, s);
}

D3DXVECTOR2* D3DXVec2BaryCentric(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2,
                                 const D3DXVECTOR2* pV3, float f, float g)
{
    // f and g are both floats, so exchanging them would compile silently; they follow the three
    // points in declaration order.
    return MathDispatchTable.Vec2BaryCentric.load(kSlotOrder)(pOut, pV1, pV2, pV3, f, g);
}

D3DXVECTOR3* D3DXVec3Hermite(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pT1, const D3DXVECTOR3* pV2,
                             const D3DXVECTOR3* pT2, float s)
{
    return MathDispatchTable.Vec3Hermite.load(kSlotOrder)(pOut, pV1, pT1, pV2, pT2, s);
}

D3DXVECTOR3* D3DXVec3CatmullRom(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV0, const D3DXVECTOR3* pV1,
                                const D3DXVECTOR3* pV2, const D3DXVECTOR3* pV3, float s)
{
    return MathDispatchTable.Vec3CatmullRom.load(kSlotOrder)(pOut, pV0, pV1, pV2, pV3, s);
}

D3DXVECTOR3* D3DXVec3BaryCentric(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2,
                                 const D3DXVECTOR3* pV3, float f, float g)
{
    return MathDispatchTable.Vec3BaryCentric.load(kSlotOrder)(pOut, pV1, pV2, pV3, f, g);
}

D3DXVECTOR4* D3DXVec4Hermite(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pT1, const D3DXVECTOR4* pV2,
                             const D3DXVECTOR4* pT2, float s)
{
    return MathDispatchTable.Vec4Hermite.load(kSlotOrder)(pOut, pV1, pT1, pV2, pT2, s);
}

D3DXVECTOR4* D3DXVec4CatmullRom(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV0, const D3DXVECTOR4* pV1,
                                const D3DXVECTOR4* pV2, const D3DXVECTOR4* pV3, float s)
{
    return MathDispatchTable.Vec4CatmullRom.load(kSlotOrder)(pOut, pV0, pV1, pV2, pV3, s);
}

D3DXVECTOR4* D3DXVec4BaryCentric(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2,
                                 const D3DXVECTOR4* pV3, float f, float g)
{
    return MathDispatchTable.Vec4BaryCentric.load(kSlotOrder)(pOut, pV1, pV2, pV3, f, g);
}

D3DXQUATERNION* D3DXQuaternionLn(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ)
{
    return MathDispatchTable.QuaternionLn.load(kSlotOrder)(pOut, pQ);
}

D3DXQUATERNION* D3DXQuaternionExp(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ)
{
    return MathDispatchTable.QuaternionExp.load(kSlotOrder)(pOut, pQ);
}

D3DXFLOAT16* D3DXFloat32To16Array(D3DXFLOAT16* pOut, const FLOAT* pIn, UINT n)
{
    // In the portable implementation each of the n floats is converted in turn, rounding to
    // nearest even. For example 1.0f, bits 0x3F800000, minus 0x38000000 and shifted right by 13,
    // becomes 0x3C00. With n of 0 nothing is written and pOut comes back.
    return MathDispatchTable.Float32To16Array.load(kSlotOrder)(pOut, pIn, n);
}

FLOAT* D3DXFloat16To32Array(FLOAT* pOut, const D3DXFLOAT16* pIn, UINT n)
{
    // The portable reverse maps half 0x3C00 (exponent 15, mantissa 0) to (15 + 112) << 23, which
    // is 0x3F800000 or 1.0f; a zero exponent takes the normalising loop for subnormals.
    return MathDispatchTable.Float16To32Array.load(kSlotOrder)(pOut, pIn, n);
}

D3DXVECTOR4* D3DXVec2TransformArray(D3DXVECTOR4* pOut, UINT OutStride, const D3DXVECTOR2* pV, UINT VStride,
                                    const D3DXMATRIX* pM, UINT n)
{
    // The array forms carry a stride for the output and one for the input, both forwarded
    // untouched, with the element count n last.
    return MathDispatchTable.Vec2TransformArray.load(kSlotOrder)(pOut, OutStride, pV, VStride, pM, n);
}

D3DXVECTOR2* D3DXVec2TransformCoordArray(D3DXVECTOR2* pOut, UINT OutStride, const D3DXVECTOR2* pV, UINT VStride,
                                         const D3DXMATRIX* pM, UINT n)
{
    return MathDispatchTable.Vec2TransformCoordArray.load(kSlotOrder)(pOut, OutStride, pV, VStride, pM, n);
}

D3DXVECTOR2* D3DXVec2TransformNormalArray(D3DXVECTOR2* pOut, UINT OutStride, const D3DXVECTOR2* pV, UINT VStride,
                                          const D3DXMATRIX* pM, UINT n)
{
    return MathDispatchTable.Vec2TransformNormalArray.load(kSlotOrder)(pOut, OutStride, pV, VStride, pM, n);
}

D3DXVECTOR4* D3DXVec3TransformArray(D3DXVECTOR4* pOut, UINT OutStride, const D3DXVECTOR3* pV, UINT VStride,
                                    const D3DXMATRIX* pM, UINT n)
{
    // As with the single-vector form, three-component inputs produce four-component outputs.
    return MathDispatchTable.Vec3TransformArray.load(kSlotOrder)(pOut, OutStride, pV, VStride, pM, n);
}

D3DXVECTOR3* D3DXVec3TransformCoordArray(D3DXVECTOR3* pOut, UINT OutStride, const D3DXVECTOR3* pV, UINT VStride,
                                         const D3DXMATRIX* pM, UINT n)
{
    return MathDispatchTable.Vec3TransformCoordArray.load(kSlotOrder)(pOut, OutStride, pV, VStride, pM, n);
}

D3DXVECTOR3* D3DXVec3TransformNormalArray(D3DXVECTOR3* pOut, UINT OutStride, const D3DXVECTOR3* pV, UINT VStride,
                                          const D3DXMATRIX* pM, UINT n)
{
    return MathDispatchTable.Vec3TransformNormalArray.load(kSlotOrder)(pOut, OutStride, pV, VStride, pM, n);
}

D3DXVECTOR4* D3DXVec4TransformArray(D3DXVECTOR4* pOut, UINT OutStride, const D3DXVECTOR4* pV, UINT VStride,
                                    const D3DXMATRIX* pM, UINT n)
{
    return MathDispatchTable.Vec4TransformArray.load(kSlotOrder)(pOut, OutStride, pV, VStride, pM, n);
}

D3DXVECTOR3* D3DXVec3ProjectArray(D3DXVECTOR3* pOut, UINT OutStride, const D3DXVECTOR3* pV, UINT VStride,
                                  const D3DVIEWPORT9* pViewport, const D3DXMATRIX* pProjection, const D3DXMATRIX* pView,
                                  const D3DXMATRIX* pWorld, UINT n)
{
    // The strides follow the two arrays, the viewport and matrices follow the strides, and n comes
    // after the matrices rather than straight after the strides.
    return MathDispatchTable.Vec3ProjectArray.load(kSlotOrder)(pOut, OutStride, pV, VStride, pViewport, pProjection,
                                                               pView, pWorld, n);
}

D3DXVECTOR3* D3DXVec3UnprojectArray(D3DXVECTOR3* pOut, UINT OutStride, const D3DXVECTOR3* pV, UINT VStride,
                                    const D3DVIEWPORT9* pViewport, const D3DXMATRIX* pProjection,
                                    const D3DXMATRIX* pView, const D3DXMATRIX* pWorld, UINT n)
{
    // Same argument layout as Vec3ProjectArray: the viewport and the three matrices sit between
    // the strides and n.
    return MathDispatchTable.Vec3UnprojectArray.load(kSlotOrder)(pOut, OutStride, pV, VStride, pViewport, pProjection,
                                                                 pView, pWorld, n);
}

D3DXPLANE* D3DXPlaneTransformArray(D3DXPLANE* pOut, UINT OutStride, const D3DXPLANE* pP, UINT PStride,
                                   const D3DXMATRIX* pM, UINT n)
{
    // PStride takes the place that VStride holds in the other array calls; the value is passed
    // through untouched.
    return MathDispatchTable.PlaneTransformArray.load(kSlotOrder)(pOut, OutStride, pP, PStride, pM, n);
}
