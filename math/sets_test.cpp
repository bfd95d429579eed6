// Every slot of every processor-specific set against the portable
// implementation of the same slot, on the same inputs: separate outputs,
// outputs aliasing an input, unaligned matrices, and strided arrays.
#include "math/dispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

using namespace quillon;

namespace {

// Slots whose set implementations keep the portable order of operations and
// so must give the same bits; the others may round differently or take the
// documented approximations (reciprocal and square-root estimates, the
// table-driven root, the four-lane sine and cosine).
bool exactSlot(MathSlot slot)
{
    switch (slot) {
    case MathSlot::Vec2Transform:
    case MathSlot::Vec3Transform:
    case MathSlot::Vec4Transform:
    case MathSlot::MatrixMultiply:
    case MathSlot::MatrixMultiplyTranspose:
    case MathSlot::Vec2TransformNormal:
    case MathSlot::Vec3TransformNormal:
    case MathSlot::Vec2TransformCoord:
    case MathSlot::Vec4Cross:
    case MathSlot::QuaternionMultiply:
    case MathSlot::PlaneTransform:
    case MathSlot::Float16To32Array:
    case MathSlot::Vec2TransformArray:
    case MathSlot::Vec2TransformCoordArray:
    case MathSlot::Vec2TransformNormalArray:
    case MathSlot::Vec3TransformArray:
    case MathSlot::Vec3TransformNormalArray:
    case MathSlot::Vec4TransformArray:
    case MathSlot::PlaneTransformArray: return true;
    default: return false;
    }
}

// Relative to the larger magnitude, or absolute near zero. The estimates
// refined by one Newton-Raphson step stay within about 3e-7; the table root
// within 1.5e-6; differently ordered cofactors of these well-conditioned
// matrices within 2e-6.
constexpr float kTolerance = 4e-6f;

bool close(float a, float b)
{
    // Two NaNs count as agreeing, so an implementation must give NaN exactly where the portable
    // one does; a NaN on one side only fails.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // The bound scales with the larger magnitude but never drops below the absolute tolerance: for
    // 1000 against 1000.003 the bound is 4e-6 * 1000 = 0.004, so they pass, while 0 against 3e-6
    // is judged against 4e-6 and also passes.
    return std::fabs(a - b) <= kTolerance * std::max({1.0f, std::fabs(a), std::fabs(b)});
}

// [SECTION] Inputs

struct Pool {
    // Matrices at an address 4 bytes past a 16-byte boundary, so that no
    // implementation may rely on alignment.
    alignas(16) unsigned char matrix_bytes[4 * sizeof(D3DXMATRIX) + 4];
    // Points into matrix_bytes at offset 4, set in the constructor; the four extra bytes in the
    // buffer are what let four whole matrices fit after that offset.
    D3DXMATRIX* matrices;
    D3DXVECTOR2 v2[4] = {{1.5f, -2.0f}, {0.25f, 3.0f}, {-1.0f, 0.5f}, {2.0f, 2.5f}};
    D3DXVECTOR3 v3[4] = {{1.5f, -2.0f, 0.75f}, {0.25f, 3.0f, -1.0f}, {-1.0f, 0.5f, 2.0f}, {2.0f, 2.5f, -3.0f}};
    D3DXVECTOR4 v4[4] = {
        {1.5f, -2.0f, 0.75f, 1.25f}, {0.25f, 3.0f, -1.0f, 0.5f}, {-1.0f, 0.5f, 2.0f, -2.0f}, {2.0f, 2.5f, -3.0f, 1.0f}};
    // Filled by the constructor with unit-length quaternions, normalized from the raw table there.
    D3DXQUATERNION q[4];
    D3DXPLANE p[4] = {
        {1.0f, 2.0f, -2.0f, 3.0f}, {0.5f, -1.0f, 0.25f, -1.0f}, {3.0f, 0.0f, 4.0f, 1.0f}, {-1.0f, -1.0f, 1.0f, 2.0f}};
    // Indexed by argument position directly, not modulo four, so a single-element slot may take at
    // most eight parameters.
    float scalars[8] = {0.3f, 0.45f, -0.7f, 1.2f, 0.15f, 0.6f, 0.8f, 0.25f};

    Pool()
    {
        // matrix_bytes is 16-aligned, so this address is 4 bytes past a boundary for every matrix,
        // the second one used by the array runs included.
        matrices = reinterpret_cast<D3DXMATRIX*>(matrix_bytes + 4);
        const float seeds[4][16] = {
            {3, 1, 0.5f, 0.25f, -1, 4, 0.5f, 0.1f, 0.2f, -0.3f, 5, 0.4f, 1, 2, 3, 2},
            {2, -0.5f, 0.3f, 0.1f, 0.4f, 3, -0.2f, 0.3f, 0.1f, 0.6f, 4, -0.2f, -2, 1, 0.5f, 1.5f},
            {1, 0.2f, 0.3f, 0.4f, 0.5f, 2, 0.7f, 0.8f, 0.9f, 1.0f, 3, 0.2f, 0.3f, 0.4f, 0.5f, 4},
            {4, 1, -1, 0.5f, 1, 3, 1, -0.5f, -1, 1, 2, 0.25f, 0.5f, -0.5f, 0.25f, 1},
        };
        // Copies sixteen floats per matrix, which relies on D3DXMATRIX being exactly sixteen
        // floats with no padding.
        for (int i = 0; i < 4; ++i)
            std::memcpy(static_cast<void*>(&matrices[i]), seeds[i], sizeof(D3DXMATRIX));
        const float raw[4][4] = {
            {0.1f, 0.2f, 0.3f, 0.9f}, {-0.5f, 0.5f, 0.5f, 0.5f}, {0.7f, -0.1f, 0.2f, 0.6f}, {0.0f, 0.6f, -0.8f, 0.3f}};
        for (int i = 0; i < 4; ++i) {
            // Euclidean length of the four components; for the first row 0.01 + 0.04 + 0.09 + 0.81
            // = 0.95, so l is about 0.9747.
            float l = std::sqrt(raw[i][0] * raw[i][0] + raw[i][1] * raw[i][1] + raw[i][2] * raw[i][2] +
                                raw[i][3] * raw[i][3]);
            // Dividing each component by l gives a quaternion of length one.
            q[i] = D3DXQUATERNION(raw[i][0] / l, raw[i][1] / l, raw[i][2] / l, raw[i][3] / l);
        }
    }

    template <typename T>
    const T* input(int position) const
    {
        // Positions wrap around the four stored elements, so position 5 or array element 5 reads
        // element 1.
        const int i = position % 4;
        // Any type not matched earlier falls through to the planes, so callers must ask only for
        // the six canned types.
        if constexpr (std::is_same_v<T, D3DXMATRIX>)
            return &matrices[i];
        else if constexpr (std::is_same_v<T, D3DXVECTOR2>)
            return &v2[i];
        else if constexpr (std::is_same_v<T, D3DXVECTOR3>)
            return &v3[i];
        else if constexpr (std::is_same_v<T, D3DXVECTOR4>)
            return &v4[i];
        else if constexpr (std::is_same_v<T, D3DXQUATERNION>)
            return &q[i];
        else
            return &p[i];
    }
};

// Outputs go into one zero-filled area, a fixed place per parameter, so two
// runs can be compared float by float.
struct Outputs {
    // One 16-float row per parameter position, wide enough for a matrix; the zero fill makes the
    // parts a function never writes compare equal between the two runs.
    alignas(16) float floats[8][16] = {};
};

// [SECTION] Single-element slots, called with canned arguments by type

template <typename T>
struct IsOutput : std::false_type {};
// A pointer to non-const is treated as an output, float* included, so a float* parameter receives
// its own output row.
template <typename T>
struct IsOutput<T*> : std::bool_constant<!std::is_const_v<T>> {};

// Builds the value for parameter number position: scalars come from the pool, outputs get their
// own row of out, and inputs get either the aliased output row or the pool element.
template <typename T>
T argument(int position, const Pool& pool, Outputs& out, bool alias, void* alias_target)
{
    if constexpr (std::is_same_v<T, float>) {
        return pool.scalars[position];
    } else if constexpr (IsOutput<T>::value) {
        // The row at this position becomes the output, so each output parameter has a fixed place
        // in the compared floats.
        return reinterpret_cast<T>(out.floats[position]);
    } else {
        using Pointee = std::remove_cv_t<std::remove_pointer_t<T>>;
        // alias is passed as true only for the single parameter chosen as the alias position, so
        // other inputs of the same type still read the pool.
        if (alias && alias_target != nullptr)
            return static_cast<const Pointee*>(alias_target);
        return pool.input<Pointee>(position);
    }
}

// Runs f on canned arguments; with alias set, the first input of the output's
// own type is given the output's address (holding that input's value).
template <typename R, typename... Args>
std::vector<float> run(R (*f)(Args...), const Pool& pool, bool alias, bool* returned_null)
{
    // A fresh zero-filled area per run, so the candidate and portable runs start from identical
    // bytes.
    Outputs out;
    using First = std::tuple_element_t<0, std::tuple<Args...>>;
    void* alias_target = nullptr;
    int alias_position = -1;
    // Aliasing is tried only when the first parameter is an output of a vector, matrix, quaternion
    // or plane type.
    if constexpr (IsOutput<First>::value && !std::is_same_v<First, float*>) {
        using Pointee = std::remove_pointer_t<First>;
        int position = 0;
        ((std::is_same_v<Args, const Pointee*>&& alias_position < 0 ? alias_position = position : 0, ++position), ...);
        if (alias && alias_position >= 0) {
            // Copies the value that position would have read (v3[1] in the example) into output
            // row 0, so the aliased call computes the same result as the separate one.
            std::memcpy(out.floats[0], pool.input<Pointee>(alias_position), sizeof(Pointee));
            alias_target = out.floats[0];
        }
    }
    // Expands the parameter pack together with its indices so each argument knows its position.
    auto call = [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        // Only the parameter at alias_position receives the output's address.
        return f(argument<Args>(static_cast<int>(I), pool, out, alias && static_cast<int>(I) == alias_position,
                                alias_target)...);
    };
    std::vector<float> result;
    // For void functions only the outputs are compared.
    if constexpr (std::is_void_v<R>) {
        call(std::index_sequence_for<Args...>{});
    } else if constexpr (std::is_pointer_v<R>) {
        *returned_null = call(std::index_sequence_for<Args...>{}) == nullptr;
    } else {
        // A value result, such as a float, is placed ahead of the output floats.
        result.push_back(call(std::index_sequence_for<Args...>{}));
    }
    // All 8 * 16 floats are appended, written or not.
    for (const auto& row : out.floats)
        result.insert(result.end(), std::begin(row), std::end(row));
    return result;
}

// [SECTION] Array slots, run with several strides, odd counts and in place

template <typename Out, typename In>
using ArrayFunction = Out* (*)(Out*, UINT, const In*, UINT, const D3DXMATRIX*, UINT);

template <typename Out, typename In>
std::vector<float> runArray(ArrayFunction<Out, In> f, const Pool& pool, UINT out_stride, UINT in_stride, UINT n,
                            bool in_place)
{
    // The 64 spare zero bytes keep a zero stride inside the buffer: with in_stride 0 and n 5 the
    // buffer is 64 bytes and every element lands at offset 0, so element 4's value is the one
    // read.
    std::vector<unsigned char> in(static_cast<size_t>(in_stride) * n + 64, 0);
    for (UINT i = 0; i < n; ++i) {
        // Element i starts from pool element i % 4 and has i * 0.125 added to each component, so
        // element 5 is element 1 plus 0.625.
        In value = *pool.input<In>(static_cast<int>(i));
        // Vary the elements beyond the pool's four.
        for (size_t c = 0; c < sizeof(In) / sizeof(float); ++c)
            reinterpret_cast<float*>(&value)[c] += static_cast<float>(i) * 0.125f;
        std::memcpy(in.data() + static_cast<size_t>(i) * in_stride, &value, sizeof value);
    }
    // Zero-filled with slack, so gaps between padded elements and bytes past the last one are
    // compared too and a stray write shows up.
    std::vector<unsigned char> out(static_cast<size_t>(out_stride) * n + 64, 0);
    Out* result;
    // In place the output is written over the input buffer with the output stride.
    if (in_place) {
        result = f(reinterpret_cast<Out*>(in.data()), out_stride, reinterpret_cast<const In*>(in.data()), in_stride,
                   pool.matrices + 1, n);
        // Array functions must return the output pointer they were given.
        EXPECT_EQ(result, reinterpret_cast<Out*>(in.data()));
        // Copying the input buffer into out lets both modes return the same vector.
        out = in;
    } else {
        result = f(reinterpret_cast<Out*>(out.data()), out_stride, reinterpret_cast<const In*>(in.data()), in_stride,
                   pool.matrices + 1, n);
        EXPECT_EQ(result, reinterpret_cast<Out*>(out.data()));
    }
    // The whole buffer, slack included, is read back as floats; every stride used is a multiple of
    // four bytes, so no bytes are left over.
    std::vector<float> floats(out.size() / sizeof(float));
    std::memcpy(floats.data(), out.data(), floats.size() * sizeof(float));
    return floats;
}

template <typename Out, typename In>
void compareArray(MathSlot slot, ErasedMathFunction candidate, const Pool& pool)
{
    // The erased pointer is cast back to the array signature chosen by compareArraySlot for this
    // slot.
    auto mine = reinterpret_cast<ArrayFunction<Out, In>>(candidate);
    auto portable = reinterpret_cast<ArrayFunction<Out, In>>(mathPortableFunction(slot));
    struct Layout {
        UINT out_stride, in_stride, n;
        bool inPlace;
    };
    // Tight strides with zero, one and eleven elements; padded strides (output 8 and input 4 bytes
    // wider) with nine; and a zero input stride, where every element reads the same input.
    const Layout layouts[] = {
        {sizeof(Out), sizeof(In), 0, false},  {sizeof(Out), sizeof(In), 1, false},
        {sizeof(Out), sizeof(In), 11, false}, {sizeof(Out) + 8, sizeof(In) + 4, 9, false},
        {sizeof(Out), 0, 5, false},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(testing::Message() << "strides " << layout.out_stride << "/" << layout.in_stride << " n "
                                        << layout.n);
        // Both functions run on the same layout, so the two vectors have the same length.
        std::vector<float> a = runArray(mine, pool, layout.out_stride, layout.in_stride, layout.n, false);
        std::vector<float> b = runArray(portable, pool, layout.out_stride, layout.in_stride, layout.n, false);
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_TRUE(exactSlot(slot) ? a[i] == b[i] : close(a[i], b[i])) << i << ": " << a[i] << " vs " << b[i];
    }
    // In place only when each output fits in its input's space; Vec2TransformArray writes a
    // 16-byte vector from an 8-byte one and skips this.
    if constexpr (sizeof(Out) <= sizeof(In)) {
        // Thirteen elements with both strides set to the input size.
        std::vector<float> a = runArray(mine, pool, sizeof(In), sizeof(In), 13, true);
        std::vector<float> b = runArray(portable, pool, sizeof(In), sizeof(In), 13, true);
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_TRUE(exactSlot(slot) ? a[i] == b[i] : close(a[i], b[i])) << "in place " << i;
    }
}

// Every half value, then a count that leaves a tail after the groups of eight.
void compareHalfToFloat(ErasedMathFunction candidate)
{
    using F = FLOAT* (*)(FLOAT*, const D3DXFLOAT16*, UINT);
    // Every 16-bit pattern once, so all half values, infinities and NaNs included, are converted.
    std::vector<D3DXFLOAT16> halves(65536);
    for (UINT i = 0; i < 65536; ++i)
        halves[i].value = static_cast<std::uint16_t>(i);
    // 65536 covers every value; 13 is one group of eight plus a tail of five; 7 is shorter than a
    // single group.
    for (UINT n : {65536u, 13u, 7u}) {
        // One float past n is prefilled with -7.0, so a write beyond the requested count changes
        // it and fails the comparison.
        std::vector<float> mine(n + 1, -7.0f), portable(n + 1, -7.0f);
        reinterpret_cast<F>(candidate)(mine.data(), halves.data(), n);
        reinterpret_cast<F>(mathPortableFunction(MathSlot::Float16To32Array))(portable.data(), halves.data(), n);
        // memcmp makes this comparison bit-exact, NaN bit patterns included.
        ASSERT_EQ(std::memcmp(mine.data(), portable.data(), mine.size() * sizeof(float)), 0) << n;
    }
}

// Returns false for slots without an array signature, so compareSlot goes on to the single-element
// comparison.
bool compareArraySlot(MathSlot slot, ErasedMathFunction candidate, const Pool& pool)
{
    switch (slot) {
    case MathSlot::Float16To32Array: compareHalfToFloat(candidate); return true;
    case MathSlot::Vec2TransformArray: compareArray<D3DXVECTOR4, D3DXVECTOR2>(slot, candidate, pool); return true;
    case MathSlot::Vec2TransformCoordArray: compareArray<D3DXVECTOR2, D3DXVECTOR2>(slot, candidate, pool); return true;
    case MathSlot::Vec2TransformNormalArray: compareArray<D3DXVECTOR2, D3DXVECTOR2>(slot, candidate, pool); return true;
    case MathSlot::Vec3TransformArray: compareArray<D3DXVECTOR4, D3DXVECTOR3>(slot, candidate, pool); return true;
    case MathSlot::Vec3TransformCoordArray: compareArray<D3DXVECTOR3, D3DXVECTOR3>(slot, candidate, pool); return true;
    case MathSlot::Vec3TransformNormalArray: compareArray<D3DXVECTOR3, D3DXVECTOR3>(slot, candidate, pool); return true;
    case MathSlot::Vec4TransformArray: compareArray<D3DXVECTOR4, D3DXVECTOR4>(slot, candidate, pool); return true;
    case MathSlot::PlaneTransformArray: compareArray<D3DXPLANE, D3DXPLANE>(slot, candidate, pool); return true;
    default: return false;
    }
}

// [SECTION] The comparison

template <typename T>
constexpr bool kCannedArgument = std::is_same_v<T, float> || std::is_same_v<T, float*> ||
                                 (std::is_pointer_v<T> &&
                                  (std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, D3DXMATRIX> ||
                                   std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, D3DXVECTOR2> ||
                                   std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, D3DXVECTOR3> ||
                                   std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, D3DXVECTOR4> ||
                                   std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, D3DXQUATERNION> ||
                                   std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, D3DXPLANE>));

template <typename F>
struct Runnable : std::false_type {};
// A signature is runnable only when every parameter is one that run() can supply; the UINT counts
// of the array slots make them unrunnable here.
template <typename R, typename... Args>
struct Runnable<R (*)(Args...)> : std::bool_constant<(kCannedArgument<Args> && ...)> {};

template <MathSlot S>
void compareSingle(ErasedMathFunction candidate, const Pool& pool)
{
    using F = typename MathSlotTraits<S>::Function;
    // A slot whose signature cannot be supplied fails the test instead of passing unchecked.
    if constexpr (!Runnable<F>::value) {
        ADD_FAILURE() << "no way to run this slot's signature here";
        return;
    } else {
        // Each slot is run twice: first with its own output area, then with the output aliasing an
        // input.
        for (bool alias : {false, true}) {
            SCOPED_TRACE(alias ? "output aliases an input" : "separate output");
            bool mine_null = false, portable_null = false;
            std::vector<float> mine = run(reinterpret_cast<F>(candidate), pool, alias, &mine_null);
            std::vector<float> portable =
                run(reinterpret_cast<F>(mathPortableFunction(S)), pool, alias, &portable_null);
            // For pointer-returning slots, both must agree on whether null was returned.
            EXPECT_EQ(mine_null, portable_null);
            ASSERT_EQ(mine.size(), portable.size());
            for (size_t i = 0; i < mine.size(); ++i)
                ASSERT_TRUE(exactSlot(S) ? mine[i] == portable[i] : close(mine[i], portable[i]))
                    << "float " << i << ": " << mine[i] << " vs portable " << portable[i];
        }
    }
}

void compareSlot(MathSlot slot, ErasedMathFunction candidate, const Pool& pool)
{
    // Array slots are handled first, so their compareSingle instances below are never called.
    if (compareArraySlot(slot, candidate, pool))
        return;
    switch (slot) {
// Expands into one case per slot name listed by QUILLON_MATH_SLOTS, each instantiating
// compareSingle for that slot at compile time.
#define QUILLON_COMPARE_SLOT(name) \
    case MathSlot::name: compareSingle<MathSlot::name>(candidate, pool); return;
        QUILLON_MATH_SLOTS(QUILLON_COMPARE_SLOT)
#undef QUILLON_COMPARE_SLOT
    case MathSlot::Count: break;
    }
}

TEST(MathSets, EverySlotAgreesWithThePortableImplementation)
{
    const Pool pool;
    // Each set is checked on its own, so slots shared by several sets are compared once per set.
    const std::pair<const char*, MathSet> sets[] = {
        {"x87", X87Set()}, {"SSE", SseSet()}, {"SSE2", Sse2Set()}, {"SSE array add-on", SseArrayAddOnSet()}};
    for (const auto& [name, set] : sets) {
        SCOPED_TRACE(name);
        // A set with no entries fails here, since the loop below would otherwise check nothing.
        EXPECT_FALSE(set.empty());
        for (const MathSlotEntry& entry : set) {
            SCOPED_TRACE(testing::Message() << "slot " << static_cast<int>(entry.slot));
            // An entry equal to the portable function would only be compared with itself, so it is
            // rejected.
            EXPECT_NE(entry.function, mathPortableFunction(entry.slot))
                << "a set entry is an implementation of its own";
            compareSlot(entry.slot, entry.function, pool);
        }
    }
}

// The slots each set is meant to fill, by number.
TEST(MathSets, SetsCoverTheirSlots)
{
    // Sorting makes the order of entries irrelevant; a slot listed twice still appears twice and
    // fails the comparison.
    auto slots = [](MathSet set) {
        std::vector<int> out;
        for (const MathSlotEntry& entry : set)
            out.push_back(static_cast<int>(entry.slot));
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(slots(X87Set()), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 34}));
    EXPECT_EQ(slots(SseArrayAddOnSet()), (std::vector<int>{59, 60, 61, 62, 63, 64, 65, 68}));
    std::vector<int> sse2 = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 13, 16, 17, 18, 19, 20, 21, 22, 24,
                             25, 27, 28, 34, 47, 48, 49, 50, 51, 52, 53, 54, 58, 59, 60, 61, 62, 63, 64, 65, 68};
    EXPECT_EQ(slots(Sse2Set()), sse2);
    // The SSE set is the SSE2 list plus slot 44.
    std::vector<int> sse = sse2;
    sse.push_back(44);
    std::sort(sse.begin(), sse.end());
    EXPECT_EQ(slots(SseSet()), sse);
}

// The documented differences, where the sets part from the portable answers.
TEST(MathSets, DocumentedDifferences)
{
    // Returns a default-constructed function when the set has no entry for the slot.
    auto entry = [](MathSet set, MathSlot slot) {
        for (const MathSlotEntry& e : set)
            if (e.slot == slot)
                return e.function;
        return ErasedMathFunction{};
    };
    using Normalize3 = D3DXVECTOR3* (*)(D3DXVECTOR3*, const D3DXVECTOR3*);
    auto x87 = reinterpret_cast<Normalize3>(entry(X87Set(), MathSlot::Vec3Normalize));
    auto sse = reinterpret_cast<Normalize3>(entry(Sse2Set(), MathSlot::Vec3Normalize));
    auto portable = reinterpret_cast<Normalize3>(mathPortableFunction(MathSlot::Vec3Normalize));

    // Near unit length: the x87 set copies within 1e-5, the portable form
    // within 2^-23, the SSE set never.
    const D3DXVECTOR3 near_unit(1.000004f, 0.0f, 0.0f);
    D3DXVECTOR3 out;
    // The x87 normalize returns the input unchanged when its length is this close to one.
    EXPECT_EQ(*x87(&out, &near_unit), near_unit);
    EXPECT_NE(*portable(&out, &near_unit), near_unit);
    // The SSE result stays within 3e-7 of exactly one.
    EXPECT_NEAR(sse(&out, &near_unit)->x, 1.0f, 3e-7f);

    // Tiny vectors: zero below 2^-46 for SSE, below FLT_MIN for the portable
    // form, and only at an exact zero for the x87 set.
    const D3DXVECTOR3 tiny(1e-8f, 0.0f, 0.0f); // squared length 1e-16 < 2^-46
    // The squared length 1e-16 is below 2^-46 (about 1.4e-14), so the SSE set returns the zero
    // vector.
    EXPECT_EQ(*sse(&out, &tiny), D3DXVECTOR3(0, 0, 0));
    // The portable form treats this vector as nonzero and gives a unit vector.
    EXPECT_NEAR(portable(&out, &tiny)->x, 1.0f, 1e-6f);
    EXPECT_NEAR(x87(&out, &tiny)->x, 1.0f, 2e-6f);

    // The SSE inverse returns null for a zero determinant without writing it.
    using Inverse = D3DXMATRIX* (*)(D3DXMATRIX*, float*, const D3DXMATRIX*);
    auto sse_inverse = reinterpret_cast<Inverse>(entry(Sse2Set(), MathSlot::MatrixInverse));
    D3DXMATRIX zero(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), result;
    float det = 42.0f;
    // A zero matrix has determinant zero; the SSE inverse returns null.
    EXPECT_EQ(sse_inverse(&result, &det, &zero), nullptr);
    // The determinant output keeps its sentinel 42, showing it was not written.
    EXPECT_EQ(det, 42.0f);

    // Vec3TransformCoord always divides in the SSE sets, even by a w of 1 + 2^-23.
    using Coord3 = D3DXVECTOR3* (*)(D3DXVECTOR3*, const D3DXVECTOR3*, const D3DXMATRIX*);
    auto sse_coord = reinterpret_cast<Coord3>(entry(Sse2Set(), MathSlot::Vec3TransformCoord));
    // Identity except the last diagonal entry, so w for (x, y, z, 1) is 1 + 2^-23.
    D3DXMATRIX w_slightly_above(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.0f + std::ldexp(1.0f, -23));
    const D3DXVECTOR3 big(1e6f, 0, 0);
    // 1e6 / (1 + 2^-23) is about 999999.88, below 1e6 and a representable float there, so a result
    // below 1e6 shows the division took place.
    EXPECT_LT(sse_coord(&out, &big, &w_slightly_above)->x, 1e6f);
}

} // namespace
