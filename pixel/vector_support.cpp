#include "pixel/vector_support.h"

namespace quillon {

namespace {

struct Support {
    bool avx2;
    bool avx512;
};

// The compiler runtime's checks also ask the system whether it saves the
// wider registers, not only whether the processor has them.
const Support& support()
{
    static const Support answer = [] {
        __builtin_cpu_init();
        return Support{__builtin_cpu_supports("avx2") != 0,
                       __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0};
    }();
    return answer;
}

} // namespace

bool processorHasAvx2() { return support().avx2; }

bool processorHasAvx512() { return support().avx512; }

} // namespace quillon
