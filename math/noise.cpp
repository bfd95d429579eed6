// Three-dimensional gradient noise after Ken Perlin's original ("An Image
// Synthesizer", SIGGRAPH 1985): a pseudo-random unit gradient at every integer
// lattice point, each corner of the surrounding cell contributing the dot
// product of its gradient with the offset from it, blended with the cubic
// f^2 (3 - 2f). The lattice repeats every 256 cells along each axis.
//
// The lattice tables are generated: see noise_tables.h.
#include "math/noise.h"

#include "math/noise_tables.h"

#include <array>
#include <cmath>

namespace quillon {

namespace {

using noise_tables::Gradient;
using noise_tables::kGradient;
using noise_tables::kHash;
using noise_tables::kLatticeSize;

// The lookups index with a hashed value (0..255) plus a cell index (0..255),
// so both tables are stored twice in a row, plus two entries that repeat the
// first two, to avoid a second wrap.
template <typename T>
constexpr std::array<T, 2 * kLatticeSize + 2> repeated(const T (&base)[kLatticeSize])
{
    std::array<T, 2 * kLatticeSize + 2> table{};
    for (int i = 0; i < 2 * kLatticeSize + 2; ++i)
        table[i] = base[i % kLatticeSize];
    return table;
}

constexpr auto kHashTable = repeated(kHash);
constexpr auto kGradientTable = repeated(kGradient);

// Moves the usual range of inputs to positive lattice coordinates, where
// truncation and the floor agree.
constexpr float kLatticeOffset = 10000.0f;

struct AxisSplit {
    int cell;   // integer part modulo 256
    float frac; // coordinate minus its truncated integer part
};

AxisSplit splitAxis(float coordinate)
{
    float t = coordinate + kLatticeOffset;
    float whole = std::trunc(t);
    AxisSplit split{0, t - whole};
    // Keep the conversion to int defined for coordinates beyond its range;
    // infinities and NaNs leave cell 0 and a NaN fraction, so NaN comes out.
    if (std::fabs(whole) < 2147483648.0f)
        split.cell = static_cast<int>(whole) & (kLatticeSize - 1);
    else if (std::isfinite(whole))
        split.cell = static_cast<int>(std::fmod(whole, 256.0f)) & (kLatticeSize - 1);
    return split;
}

// Zero slope at both ends, so cells join without a crease.
float fade(float f) { return f * f * (3.0f - 2.0f * f); }

float lerp(float weight, float a, float b) { return a + weight * (b - a); }

float contribution(int gradient_index, float dx, float dy, float dz)
{
    const Gradient& g = kGradientTable[gradient_index];
    return g.x * dx + g.y * dy + g.z * dz;
}

} // namespace

// About -1.3 to 1.3: a unit-gradient lattice stays within sqrt(3)/2, scaled
// by 1.5. Zero at every lattice point.
float GradientNoise3D(const D3DXVECTOR3* p)
{
    AxisSplit sx = splitAxis(p->x);
    AxisSplit sy = splitAxis(p->y);
    AxisSplit sz = splitAxis(p->z);
    int ix1 = (sx.cell + 1) & (kLatticeSize - 1);
    int iy1 = (sy.cell + 1) & (kLatticeSize - 1);
    int iz1 = (sz.cell + 1) & (kLatticeSize - 1);

    // Hash the corners one axis at a time: x, then y, then z picks the gradient.
    int h0 = kHashTable[sx.cell];
    int h1 = kHashTable[ix1];
    int h00 = kHashTable[h0 + sy.cell];
    int h10 = kHashTable[h1 + sy.cell];
    int h01 = kHashTable[h0 + iy1];
    int h11 = kHashTable[h1 + iy1];

    float fx0 = sx.frac, fx1 = sx.frac - 1.0f;
    float fy0 = sy.frac, fy1 = sy.frac - 1.0f;
    float fz0 = sz.frac, fz1 = sz.frac - 1.0f;
    float u = fade(sx.frac);
    float v = fade(sy.frac);
    float w = fade(sz.frac);

    // Corner contributions, named by the corner's offset along x, y and z.
    float n000 = contribution(h00 + sz.cell, fx0, fy0, fz0);
    float n100 = contribution(h10 + sz.cell, fx1, fy0, fz0);
    float n010 = contribution(h01 + sz.cell, fx0, fy1, fz0);
    float n110 = contribution(h11 + sz.cell, fx1, fy1, fz0);
    float n001 = contribution(h00 + iz1, fx0, fy0, fz1);
    float n101 = contribution(h10 + iz1, fx1, fy0, fz1);
    float n011 = contribution(h01 + iz1, fx0, fy1, fz1);
    float n111 = contribution(h11 + iz1, fx1, fy1, fz1);

    float near_z = lerp(v, lerp(u, n000, n100), lerp(u, n010, n110));
    float far_z = lerp(v, lerp(u, n001, n101), lerp(u, n011, n111));
    return lerp(w, near_z, far_z) * 1.5f;
}

} // namespace quillon
