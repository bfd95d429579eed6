// The hot math functions against GLM and Eigen doing the same work in the
// same run. Each case is registered as "<operation>/<variant>": "quillon" is
// the implementation the dispatch selects for this processor, "portable" the
// same public call with the processor-specific sets switched off, and the
// array transforms also run beside a memcpy of the same bytes. After the run
// a table gives our time over each of the others' (below 1: we are faster).
#include <d3dx.h>

#include "case_times.h"

#include <Eigen/Dense>
#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_access.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The public call reaches the selected set or the portable one.
void selectSet(const benchmark::State&) { D3DXCpuOptimizations(TRUE); }
// Setup runs before each run of its case, and the switch is process-wide state, so every quillon
// and portable case sets it itself rather than relying on run order; the GLM, Eigen and memcpy
// cases set nothing because their timed loops never call the library.
void portableSet(const benchmark::State&) { D3DXCpuOptimizations(FALSE); }

// Enough items that one iteration is microseconds, not nanoseconds, while
// the working set of the small cases stays in the first-level cache.
constexpr int kBatch = 1024;
// The array transform streams through memory at 1M points (12 MB each way)
// and stays in cache at 4096 points (48 KB each way).
constexpr int kManyPoints = 1 << 20;
// Both counts are passed as Arg values to the transform cases; PointData holds exactly kManyPoints
// points, so an Arg larger than kManyPoints would read and write past the end of its vectors.
constexpr int kFewPoints = 4096;

// The fixed seed gives the same sequence on every run, so every variant of an operation, and every
// run of the program, works on identical inputs.
std::vector<float> randomFloats(std::size_t count, float lo, float hi, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(lo, hi);
    std::vector<float> out(count);
    for (float& f : out)
        f = dist(rng);
    return out;
}

// Well-conditioned matrices: random entries plus a strong diagonal, w column (0,0,0,1)
// perturbed so the TransformCoord division is exercised.
std::vector<D3DXMATRIX> randomMatrices(int count, unsigned seed)
{
    // Sixteen floats per matrix, each in [-1, 1); adding 4 to the diagonal puts each diagonal
    // entry in [3, 5), while the other three entries of its row sum to less than 3 in magnitude,
    // so every matrix is strictly diagonally dominant and therefore invertible.
    std::vector<float> f = randomFloats(static_cast<std::size_t>(count) * 16, -1.0f, 1.0f, seed);
    std::vector<D3DXMATRIX> out(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        D3DXMATRIX m(&f[static_cast<std::size_t>(i) * 16]);
        for (int d = 0; d < 4; ++d)
            m.m[d][d] += 4.0f;
        out[static_cast<std::size_t>(i)] = m;
    }
    return out;
}

// GLM's operator[] selects a column, so D3DX row r becomes GLM column r: the same 16 floats in the
// same memory order, but mathematically the transpose of the D3DX matrix.
glm::mat4 toGlm(const D3DXMATRIX& m)
{
    glm::mat4 g;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            g[r][c] = m.m[r][c];
    return g;
}

// Eigen's (row, column) indexing makes this the same matrix as the D3DX one, although Eigen stores
// it column-major by default.
Eigen::Matrix4f toEigen(const D3DXMATRIX& m)
{
    Eigen::Matrix4f e;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            e(r, c) = m.m[r][c];
    return e;
}

// Members initialise in declaration order, so out copies a only after a has been filled; gout and
// eout are copied in the constructor so every output is already sized and no timed loop allocates.
struct MatrixData {
    std::vector<D3DXMATRIX> a = randomMatrices(kBatch, 1), b = randomMatrices(kBatch, 2), out = a;
    std::vector<glm::mat4> ga, gb, gout;
    std::vector<Eigen::Matrix4f, Eigen::aligned_allocator<Eigen::Matrix4f>> ea, eb, eout;
    MatrixData()
    {
        for (int i = 0; i < kBatch; ++i) {
            ga.push_back(toGlm(a[static_cast<std::size_t>(i)]));
            gb.push_back(toGlm(b[static_cast<std::size_t>(i)]));
            ea.push_back(toEigen(a[static_cast<std::size_t>(i)]));
            eb.push_back(toEigen(b[static_cast<std::size_t>(i)]));
        }
        gout = ga;
        eout = ea;
    }
};

// The function-local static is built on first use, and that call comes before each case's timed
// loop. All four multiply variants and all four inverse variants share these inputs; quillon and
// portable both write d.out.
MatrixData& matrices()
{
    static MatrixData data;
    return data;
}

// [SECTION] Matrix multiply

void MatrixMultiplyQuillon(benchmark::State& state)
{
    // Fetching the data outside the loop keeps the one-time build of 1024 matrices per library out
    // of the measured iterations.
    MatrixData& d = matrices();
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            D3DXMatrixMultiply(&d.out[i], &d.a[i], &d.b[i]);
        // Marking the output as used and forcing memory to be written stops the compiler from
        // discarding the products or hoisting the loop out of the iteration.
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    // Reporting 1024 items per iteration makes the rate read as matrices per second; for example,
    // 10,000 iterations give 10,240,000 items.
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void MatrixMultiplyGlm(benchmark::State& state)
{
    MatrixData& d = matrices();
    for (auto _ : state) {
        // In GLM terms the stored matrices are A transposed and B transposed, and B transposed
        // times A transposed equals (AB) transposed, which is the D3DX product a times b in GLM's
        // layout.
        for (int i = 0; i < kBatch; ++i)
            d.gout[i] = d.gb[i] * d.ga[i]; // the same product in GLM's column convention
        benchmark::DoNotOptimize(d.gout.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void MatrixMultiplyEigen(benchmark::State& state)
{
    MatrixData& d = matrices();
    for (auto _ : state) {
        // The Eigen matrices equal the D3DX ones, so a times b is taken in the same order; noalias
        // lets Eigen write straight into the destination without a temporary.
        for (int i = 0; i < kBatch; ++i)
            d.eout[i].noalias() = d.ea[i] * d.eb[i];
        benchmark::DoNotOptimize(d.eout.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// [SECTION] Matrix inverse

void MatrixInverseQuillon(benchmark::State& state)
{
    MatrixData& d = matrices();
    for (auto _ : state) {
        // The null second argument skips the determinant output; the diagonal dominance built into
        // the inputs keeps every matrix invertible.
        for (int i = 0; i < kBatch; ++i)
            D3DXMatrixInverse(&d.out[i], nullptr, &d.a[i]);
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void MatrixInverseGlm(benchmark::State& state)
{
    MatrixData& d = matrices();
    for (auto _ : state) {
        // The inverse of a transpose is the transpose of the inverse, so this yields the D3DX
        // result in GLM's layout.
        for (int i = 0; i < kBatch; ++i)
            d.gout[i] = glm::inverse(d.ga[i]);
        benchmark::DoNotOptimize(d.gout.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void MatrixInverseEigen(benchmark::State& state)
{
    MatrixData& d = matrices();
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            d.eout[i] = d.ea[i].inverse();
        benchmark::DoNotOptimize(d.eout.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// [SECTION] Vector normalise

struct VectorData {
    std::vector<float> raw = randomFloats(kBatch * 3, -10.0f, 10.0f, 3);
    std::vector<D3DXVECTOR3> in, out;
    std::vector<glm::vec3> gin, gout;
    std::vector<Eigen::Vector3f> ein, eout;
    VectorData()
    {
        for (int i = 0; i < kBatch; ++i) {
            // Each group of three consecutive floats, each in [-10, 10), becomes one vector, fed
            // identically to all three libraries.
            const float* p = &raw[static_cast<std::size_t>(i) * 3];
            in.emplace_back(p[0], p[1], p[2]);
            gin.emplace_back(p[0], p[1], p[2]);
            ein.emplace_back(p[0], p[1], p[2]);
        }
        out = in;
        gout = gin;
        eout = ein;
    }
};

VectorData& vectors()
{
    static VectorData data;
    return data;
}

void Vec3NormalizeQuillon(benchmark::State& state)
{
    VectorData& d = vectors();
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            D3DXVec3Normalize(&d.out[i], &d.in[i]);
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void Vec3NormalizeGlm(benchmark::State& state)
{
    VectorData& d = vectors();
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            d.gout[i] = glm::normalize(d.gin[i]);
        benchmark::DoNotOptimize(d.gout.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void Vec3NormalizeEigen(benchmark::State& state)
{
    VectorData& d = vectors();
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            d.eout[i] = d.ein[i].normalized();
        benchmark::DoNotOptimize(d.eout.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// [SECTION] Transform 1M points with the perspective divide

struct PointData {
    // 1,048,576 points times 3 floats is 3,145,728 floats, or 12 MB; out is declared after in, so
    // it copies in at full size.
    std::vector<float> in = randomFloats(static_cast<std::size_t>(kManyPoints) * 3, -100.0f, 100.0f, 4);
    std::vector<float> out = in;
    D3DXMATRIX m;
    PointData()
    {
        D3DXMATRIX view, projection;
        // The eye is about 301 units from the origin, and every point lies within about 173 units
        // of it, so view-space depth stays between roughly 128 and 474. That is inside the near 1
        // and far 1000 planes, and the divide never meets a zero w.
        const D3DXVECTOR3 eye(10, 20, -300), at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 0.8f, 1.5f, 1.0f, 1000.0f);
        // D3DX multiplies row vectors on the left, so view times projection applies the view
        // first.
        D3DXMatrixMultiply(&m, &view, &projection);
    }
};

PointData& points()
{
    static PointData data;
    return data;
}

void Vec3TransformCoordArrayQuillon(benchmark::State& state)
{
    PointData& d = points();
    // The Arg chooses the first 4096 or 1,048,576 points of the shared buffers.
    const auto count = static_cast<UINT>(state.range(0));
    for (auto _ : state) {
        // Both strides are 12 bytes, matching the tightly packed float triples in the buffers.
        D3DXVec3TransformCoordArray(reinterpret_cast<D3DXVECTOR3*>(d.out.data()), sizeof(D3DXVECTOR3),
                                    reinterpret_cast<const D3DXVECTOR3*>(d.in.data()), sizeof(D3DXVECTOR3), &d.m,
                                    count);
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// The floor for a streaming transform: moving the same bytes.
void Vec3TransformCoordArrayMemcpy(benchmark::State& state)
{
    PointData& d = points();
    // For the small case this is 4096 times 12, or 49,152 bytes, the same bytes the transform
    // reads and writes.
    const auto bytes = static_cast<std::size_t>(state.range(0)) * sizeof(D3DXVECTOR3);
    for (auto _ : state) {
        std::memcpy(d.out.data(), d.in.data(), bytes);
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    // Counting points rather than bytes puts this floor in the same units as the transforms, so
    // their rates compare directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Vec3TransformCoordArrayGlm(benchmark::State& state)
{
    PointData& d = points();
    const glm::mat4 m = glm::transpose(toGlm(d.m)); // column vectors: the transposed matrix
    const auto count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const float* in = d.in.data();
        float* out = d.out.data();
        for (int i = 0; i < count; ++i) {
            glm::vec4 r = m * glm::vec4(in[3 * i], in[3 * i + 1], in[3 * i + 2], 1.0f);
            // Each result is divided by its own w, the perspective divide the TransformCoord call
            // also performs.
            glm::vec3 p = glm::vec3(r) / r.w;
            out[3 * i] = p.x;
            out[3 * i + 1] = p.y;
            out[3 * i + 2] = p.z;
        }
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void Vec3TransformCoordArrayEigen(benchmark::State& state)
{
    PointData& d = points();
    // The Eigen matrix equals the D3DX one, so its transpose applied to column vectors gives the
    // D3DX row-vector transform.
    const Eigen::Matrix4f m = toEigen(d.m).transpose();
    const auto count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // The maps view the flat floats as 3 by count column-major matrices without copying, one
        // point per column.
        Eigen::Map<const Eigen::Matrix3Xf> in(d.in.data(), 3, count);
        Eigen::Map<Eigen::Matrix3Xf> out(d.out.data(), 3, count);
        // homogeneous appends a 1 to each point; hnormalized divides by the last component and
        // drops it.
        for (int i = 0; i < count; ++i)
            out.col(i) = (m * in.col(i).homogeneous()).hnormalized();
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// [SECTION] Quaternion slerp

struct QuaternionData {
    std::vector<D3DXQUATERNION> a, b, out;
    std::vector<glm::quat> ga, gb, gout;
    std::vector<Eigen::Quaternionf> ea, eb, eout;
    std::vector<float> t = randomFloats(kBatch, 0.0f, 1.0f, 7);
    QuaternionData()
    {
        // Eight floats per pair: the first four build p and the next four build q, read as x, y,
        // z, w.
        std::vector<float> f = randomFloats(static_cast<std::size_t>(kBatch) * 8, -1.0f, 1.0f, 8);
        for (int i = 0; i < kBatch; ++i) {
            D3DXQUATERNION p(&f[static_cast<std::size_t>(i) * 8]), q(&f[static_cast<std::size_t>(i) * 8 + 4]);
            // Slerp is defined on unit quaternions, so both ends are normalised before they are
            // copied to the peers.
            D3DXQuaternionNormalize(&p, &p);
            D3DXQuaternionNormalize(&q, &q);
            a.push_back(p);
            b.push_back(q);
            // GLM and Eigen both take w first in these constructors, so the components are
            // reordered from D3DX's x, y, z, w.
            ga.emplace_back(p.w, p.x, p.y, p.z);
            gb.emplace_back(q.w, q.x, q.y, q.z);
            ea.emplace_back(p.w, p.x, p.y, p.z);
            eb.emplace_back(q.w, q.x, q.y, q.z);
        }
        out = a;
        gout = ga;
        eout = ea;
    }
};

QuaternionData& quaternions()
{
    static QuaternionData data;
    return data;
}

void QuaternionSlerpQuillon(benchmark::State& state)
{
    QuaternionData& d = quaternions();
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            D3DXQuaternionSlerp(&d.out[i], &d.a[i], &d.b[i], d.t[i]);
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void QuaternionSlerpGlm(benchmark::State& state)
{
    QuaternionData& d = quaternions();
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            d.gout[i] = glm::slerp(d.ga[i], d.gb[i], d.t[i]);
        benchmark::DoNotOptimize(d.gout.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void QuaternionSlerpEigen(benchmark::State& state)
{
    QuaternionData& d = quaternions();
    for (auto _ : state) {
        // Eigen's slerp is called on the start quaternion, with t first and the end quaternion
        // second.
        for (int i = 0; i < kBatch; ++i)
            d.eout[i] = d.ea[i].slerp(d.t[i], d.eb[i]);
        benchmark::DoNotOptimize(d.eout.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// Prints our selected implementation's time over each other's.
class RatioReporter : public CaseTimesReporter {
protected:
    // Each row is one operation and each column divides the quillon time by another variant's
    // time; for example 2.0 over 4.0 prints 0.50.
    void printSummary(const Times& times) override
    {
        std::printf("\nOur selected implementation's time over the other's (below 1: we are faster)\n");
        std::printf("%-32s %9s %9s %9s %9s\n", "", "GLM", "Eigen", "portable", "memcpy");
        for (const auto& [operation, by_variant] : times) {
            std::printf("%-32s", operation.c_str());
            const double ours = timeOf(by_variant, "quillon");
            for (const char* other : {"glm", "eigen", "portable", "memcpy"}) {
                const double theirs = timeOf(by_variant, other);
                // An operation without a given variant prints a dash; the normalise, multiply,
                // inverse and slerp operations register no memcpy case.
                if (ours > 0 && theirs > 0)
                    std::printf(" %9.2f", ours / theirs);
                else
                    std::printf(" %9s", "-");
            }
            std::printf("\n");
        }
    }
};

} // namespace

// Each operation: the selected set, the portable set, then the peers.
#define QUILLON_BENCH_OPERATION(op)                                    \
    BENCHMARK(op##Quillon)->Name(#op "/quillon")->Setup(selectSet);    \
    BENCHMARK(op##Quillon)->Name(#op "/portable")->Setup(portableSet); \
    BENCHMARK(op##Glm)->Name(#op "/glm");                              \
    BENCHMARK(op##Eigen)->Name(#op "/eigen")

// Each use registers four cases, and the quillon function is registered twice, differing only in
// name and Setup.
QUILLON_BENCH_OPERATION(MatrixMultiply);
QUILLON_BENCH_OPERATION(MatrixInverse);
QUILLON_BENCH_OPERATION(Vec3Normalize);
QUILLON_BENCH_OPERATION(QuaternionSlerp);

// Two Args give two cases under this name; microseconds suit the 1M-point case, which runs far
// longer than the batch cases.
BENCHMARK(Vec3TransformCoordArrayQuillon)
    ->Name("Vec3TransformCoordArray/quillon")
    ->Setup(selectSet)
    ->Arg(kFewPoints)
    ->Arg(kManyPoints)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(Vec3TransformCoordArrayQuillon)
    ->Name("Vec3TransformCoordArray/portable")
    ->Setup(portableSet)
    ->Arg(kFewPoints)
    ->Arg(kManyPoints)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(Vec3TransformCoordArrayMemcpy)
    ->Name("Vec3TransformCoordArray/memcpy")
    ->Arg(kFewPoints)
    ->Arg(kManyPoints)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(Vec3TransformCoordArrayGlm)
    ->Name("Vec3TransformCoordArray/glm")
    ->Arg(kFewPoints)
    ->Arg(kManyPoints)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(Vec3TransformCoordArrayEigen)
    ->Name("Vec3TransformCoordArray/eigen")
    ->Arg(kFewPoints)
    ->Arg(kManyPoints)
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    // Results go to the custom reporter, which prints the ratio table once the run ends;
    // Initialize has already consumed the benchmark flags, such as filters.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
