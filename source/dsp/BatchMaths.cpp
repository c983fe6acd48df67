#include "BatchMaths.h"

#include "Lanes.h"
#include "RoundedMaths.h"

#include <cmath>

namespace
{
#if ORVALIS_HAS_VOICE_LANES
// In the baseline's own registers the vector library's tanh is about twice as fast as libm's;
// its cos, exp and log are not. Its tan would be, but its range reduction is a plain inline
// function that the AVX2 file also compiles, and the linker keeps only one of the two.
void tanhLanes (const float* in, float* out, int count) noexcept
{
    for (int i = 0; i < count; i += BatchMaths::group)
        lanes::roundedTanh (lanes::Float4::load_unaligned (in + i)).store_unaligned (out + i);
}
#else
void tanhEach (const float* in, float* out, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        out[i] = roundedTanh (in[i]);
}
#endif

void cosEach (const float* in, float* out, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        out[i] = roundedCos (in[i]);
}

void tanEach (const float* in, float* out, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        out[i] = roundedTan (in[i]);
}

void powOfBasesEach (const float* bases, float exponent, float* out, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        out[i] = roundedPow (bases[i], exponent);
}

void powOfExponentsEach (float base, const float* exponents, float* out, int count) noexcept
{
    // roundedPow's own steps, with the logarithm of the one base taken once.
    const double logBase = std::log ((double) base);
    for (int i = 0; i < count; ++i)
        out[i] = (float) std::exp ((double) exponents[i] * logBase);
}

#if ORVALIS_HAS_VOICE_LANES
const BatchMaths portableMaths { cosEach, tanEach, tanhLanes, powOfBasesEach, powOfExponentsEach, "portable" };
#else
const BatchMaths portableMaths { cosEach, tanEach, tanhEach, powOfBasesEach, powOfExponentsEach, "portable" };
#endif

#if ORVALIS_AVX2_MATHS
bool processorHasAvx2() noexcept
{
    // This runs among the static constructors, perhaps before the compiler's own detection has.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
}

// Worked out before main, so the audio thread never meets a first-use guard.
const BatchMaths* const avx2Maths = processorHasAvx2() ? &orvalisAvx2Maths : nullptr;
#else
const BatchMaths* const avx2Maths = nullptr;
#endif
} // namespace

const BatchMaths& BatchMaths::portable() noexcept { return portableMaths; }

const BatchMaths* BatchMaths::avx2() noexcept { return avx2Maths; }

const BatchMaths& BatchMaths::best() noexcept { return avx2Maths != nullptr ? *avx2Maths : portableMaths; }
