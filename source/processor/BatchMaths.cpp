/*
 * Fills the batch maths tables with plain loops over the rounded functions and picks which table
 * the program runs on. The processor is asked once, during static initialisation, and the answer
 * stays in a constant pointer that the accessors at the end read without a lock or a further
 * check.
 */
#include "BatchMaths.h"

#include "RoundedMaths.h"

#include <cmath>

namespace
{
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

void tanhEach (const float* in, float* out, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        out[i] = roundedTanh (in[i]);
}

// One exponent for many bases; its mirror below shares one base among many exponents.
void powOfBasesEach (const float* bases, float exponent, float* out, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        out[i] = roundedPow (bases[i], exponent);
}

// Base 2 with exponents 1 and 3 takes log 2, about 0.693, once, then gives exp (0.693) = 2 and exp
// (2.079) = 8, rounded to float only at the end.
void powOfExponentsEach (float base, const float* exponents, float* out, int count) noexcept
{
    // roundedPow's own steps, with the logarithm of the one base taken once.
    const double logBase = std::log ((double) base);
    for (int i = 0; i < count; ++i)
        out[i] = (float) std::exp ((double) exponents[i] * logBase);
}

// Filled by position: the first three functions share one signature, so swapping them would still
// compile.
const BatchMaths portableMaths { cosEach, tanEach, tanhEach, powOfBasesEach, powOfExponentsEach, "portable" };

bool processorHasAvx2() noexcept
{
#if ORVALIS_AVX2_MATHS && (defined(__GNUC__) || defined(__clang__))
    return __builtin_cpu_supports ("avx2");
#else
    return false;
#endif
}

// Worked out before main, so the audio thread never meets a first-use guard.
const BatchMaths* const avx2Maths = processorHasAvx2() ?
#if ORVALIS_AVX2_MATHS
                                                       &orvalisAvx2Maths
#else
                                                       nullptr
#endif
                                                       : nullptr;
} // namespace

const BatchMaths& BatchMaths::portable() noexcept { return portableMaths; }

const BatchMaths* BatchMaths::avx2() noexcept { return avx2Maths; }

// A null pointer covers both a build without the AVX2 table and a processor lacking it.
const BatchMaths& BatchMaths::best() noexcept { return avx2Maths != nullptr ? *avx2Maths : portableMaths; }
