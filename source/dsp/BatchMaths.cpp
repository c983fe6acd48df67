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

void tapSums (const float* taps, int numTaps, int span, const float* row, float* sums, int count) noexcept
{
    int i = 0;
#if ORVALIS_HAS_VOICE_LANES
    // Sixteen outputs at a time, in four registers: each sum waits on itself at every tap, and
    // four of them keep the adders busy while one waits.
    using lanes::Float4;
    const auto pairAt = [row, span] (int n, int t) {
        return Float4::load_unaligned (row + n + t) + Float4::load_unaligned (row + n + span - t);
    };
    for (; i + 16 <= count; i += 16)
    {
        Float4 s0 (0.0f), s1 (0.0f), s2 (0.0f), s3 (0.0f);
        for (int t = 0; t < numTaps; ++t)
        {
            const Float4 tap (taps[t]);
            s0 = s0 + pairAt (i, t) * tap;
            s1 = s1 + pairAt (i + 4, t) * tap;
            s2 = s2 + pairAt (i + 8, t) * tap;
            s3 = s3 + pairAt (i + 12, t) * tap;
        }
        s0.store_unaligned (sums + i);
        s1.store_unaligned (sums + i + 4);
        s2.store_unaligned (sums + i + 8);
        s3.store_unaligned (sums + i + 12);
    }
    for (; i + 4 <= count; i += 4)
    {
        Float4 sum (0.0f);
        for (int t = 0; t < numTaps; ++t)
            sum = sum + pairAt (i, t) * Float4 (taps[t]);
        sum.store_unaligned (sums + i);
    }
#endif
    for (; i < count; ++i)
    {
        float sum = 0.0f;
        for (int t = 0; t < numTaps; ++t)
            sum += (row[i + t] + row[i + span - t]) * taps[t];
        sums[i] = sum;
    }
}

#if ORVALIS_HAS_VOICE_LANES
const BatchMaths portableMaths { cosEach, tanEach, tanhLanes, powOfBasesEach, powOfExponentsEach, tapSums, "portable" };
#else
const BatchMaths portableMaths { cosEach, tanEach, tanhEach, powOfBasesEach, powOfExponentsEach, tapSums, "portable" };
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
