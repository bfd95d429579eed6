// The dispatch table behind the processor-specific math functions.
//
// Each dispatched public function calls through one slot of
// MathDispatchTable. Before the first call every slot holds a first-call
// stub that runs the selection (the portable implementations, then the sets
// this processor and the registry allow) and calls on through its slot.
// Every implementation a slot can hold computes the same function, so a
// reader racing a change of the table gets a correct result either way.
#pragma once

#include "math/portable.h"

#include <atomic>
#include <cstdint>
#include <span>

namespace quillon {

// The dispatched functions in slot order. Slots 69 and 70 serve mesh
// processing (skinning and N-patch tessellation), which nothing here calls.
// clang-format off
#define QUILLON_MATH_SLOTS(X) \
    X(Vec2Transform) /* 0 */ \
    X(Vec3Transform) /* 1 */ \
    X(Vec4Transform) /* 2 */ \
    X(MatrixMultiply) /* 3 */ \
    X(MatrixMultiplyTranspose) /* 4 */ \
    X(Vec2TransformNormal) /* 5 */ \
    X(Vec3TransformNormal) /* 6 */ \
    X(Vec3Normalize) /* 7 */ \
    X(Vec4Normalize) /* 8 */ \
    X(Vec2TransformCoord) /* 9 */ \
    X(Vec3TransformCoord) /* 10 */ \
    X(MatrixDeterminant) /* 11 */ \
    X(PlaneFromPointNormal) /* 12 */ \
    X(PlaneFromPoints) /* 13 */ \
    X(Vec3Project) /* 14 */ \
    X(Vec3Unproject) /* 15 */ \
    X(Vec4Cross) /* 16 */ \
    X(Vec2Hermite) /* 17 */ \
    X(MatrixInverse) /* 18 */ \
    X(QuaternionMultiply) /* 19 */ \
    X(QuaternionNormalize) /* 20 */ \
    X(PlaneNormalize) /* 21 */ \
    X(PlaneIntersectLine) /* 22 */ \
    X(QuaternionToAxisAngle) /* 23 */ \
    X(QuaternionRotationMatrix) /* 24 */ \
    X(QuaternionRotationYawPitchRoll) /* 25 */ \
    X(MatrixTranslation) /* 26 */ \
    X(MatrixShadow) /* 27 */ \
    X(MatrixReflect) /* 28 */ \
    X(QuaternionRotationAxis) /* 29 */ \
    X(MatrixRotationX) /* 30 */ \
    X(MatrixRotationY) /* 31 */ \
    X(MatrixRotationZ) /* 32 */ \
    X(MatrixScaling) /* 33 */ \
    X(PlaneTransform) /* 34 */ \
    X(QuaternionSlerp) /* 35 */ \
    X(QuaternionBaryCentric) /* 36 */ \
    X(MatrixTranspose) /* 37 */ \
    X(MatrixRotationQuaternion) /* 38 */ \
    X(MatrixTransformation) /* 39 */ \
    X(MatrixRotationYawPitchRoll) /* 40 */ \
    X(MatrixAffineTransformation) /* 41 */ \
    X(MatrixRotationAxis) /* 42 */ \
    X(QuaternionSquad) /* 43 */ \
    X(QuaternionInverse) /* 44 */ \
    X(QuaternionSquadSetup) /* 45 */ \
    X(Vec2Normalize) /* 46 */ \
    X(Vec2CatmullRom) /* 47 */ \
    X(Vec2BaryCentric) /* 48 */ \
    X(Vec3Hermite) /* 49 */ \
    X(Vec3CatmullRom) /* 50 */ \
    X(Vec3BaryCentric) /* 51 */ \
    X(Vec4Hermite) /* 52 */ \
    X(Vec4CatmullRom) /* 53 */ \
    X(Vec4BaryCentric) /* 54 */ \
    X(QuaternionLn) /* 55 */ \
    X(QuaternionExp) /* 56 */ \
    X(Float32To16Array) /* 57 */ \
    X(Float16To32Array) /* 58 */ \
    X(Vec2TransformArray) /* 59 */ \
    X(Vec2TransformCoordArray) /* 60 */ \
    X(Vec2TransformNormalArray) /* 61 */ \
    X(Vec3TransformArray) /* 62 */ \
    X(Vec3TransformCoordArray) /* 63 */ \
    X(Vec3TransformNormalArray) /* 64 */ \
    X(Vec4TransformArray) /* 65 */ \
    X(Vec3ProjectArray) /* 66 */ \
    X(Vec3UnprojectArray) /* 67 */ \
    X(PlaneTransformArray) /* 68 */ \
    X(SkinnedMeshUpdate) /* 69 */ \
    X(NPatchTessellate) /* 70 */
// clang-format on

namespace math_portable {
// The mesh-processing slots have no implementation in this library; their
// entries report E_NOTIMPL to any caller.
HRESULT SkinnedMeshUpdate(const void* job);
HRESULT NPatchTessellate(const void* job);
} // namespace math_portable

enum class MathSlot : int {
#define QUILLON_MATH_SLOT_ENUM(name) name,
    QUILLON_MATH_SLOTS(QUILLON_MATH_SLOT_ENUM)
#undef QUILLON_MATH_SLOT_ENUM
        Count
};

inline constexpr int kMathSlotCount = static_cast<int>(MathSlot::Count);
static_assert(kMathSlotCount == 71);

// One pointer per slot, each of the slot's own function type, each a single
// aligned atomic word.
struct MathSlotTable {
#define QUILLON_MATH_SLOT_FIELD(name) std::atomic<decltype(&math_portable::name)> name;
    QUILLON_MATH_SLOTS(QUILLON_MATH_SLOT_FIELD)
#undef QUILLON_MATH_SLOT_FIELD
};

extern MathSlotTable MathDispatchTable;

// Type-erased slot contents, for installing sets and for tests.
using ErasedMathFunction = void (*)();

template <MathSlot S>
struct MathSlotTraits;
#define QUILLON_MATH_SLOT_TRAITS(name)                   \
    template <>                                          \
    struct MathSlotTraits<MathSlot::name> {              \
        using Function = decltype(&math_portable::name); \
    };
QUILLON_MATH_SLOTS(QUILLON_MATH_SLOT_TRAITS)
#undef QUILLON_MATH_SLOT_TRAITS

// One (slot, implementation) pair of a set; the template checks that the
// implementation has the slot's exact signature.
struct MathSlotEntry {
    MathSlot slot;
    ErasedMathFunction function;
};

template <MathSlot S>
MathSlotEntry mathSlotEntry(typename MathSlotTraits<S>::Function function)
{
    return {S, reinterpret_cast<ErasedMathFunction>(function)};
}

using MathSet = std::span<const MathSlotEntry>;

// The sets, each built on first use.
MathSet PortableSet();
MathSet X87Set();
MathSet SseSet();
MathSet Sse2Set();
MathSet SseArrayAddOnSet();

inline constexpr std::uint32_t kMathNoSelection = 0xFFFF;

// 0xFFFF until a selection; then 0 (portable and x87), 1 (3DNow! branch),
// 2 (SSE2) or 3 (SSE).
std::uint32_t mathDispatchStateNow();

ErasedMathFunction mathSlotFunction(MathSlot slot);
// The first-call stub and the portable implementation of a slot, for tests.
ErasedMathFunction mathFirstCallStub(MathSlot slot);
ErasedMathFunction mathPortableFunction(MathSlot slot);

// How many selections have run in this process.
int mathSelectionsForTesting();

// Puts every stub back and forgets the selection, so that a test can make a
// first call again under another processor or registry.
void resetMathDispatchForTesting();

} // namespace quillon
