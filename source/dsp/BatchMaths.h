#pragma once

//==============================================================================
/** The rounded transcendentals of RoundedMaths.h over whole arrays, for the work that does
    not wait on the previous sample: the sweeps' curves and the colour stage's drive.

    Every entry gives the floats its scalar form gives: each works the same function out in
    double, to within an ulp or two, and rounds once. The portable table runs on any processor,
    mostly element by element with libm; where the processor has AVX2, a table takes every
    function four doubles at a time from the vector library.

    Arrays are read and written in whole groups of `group` floats: callers size them to a
    multiple of it and keep the padding finite.
*/
struct BatchMaths
{
    static constexpr int group = 4;

    /** out[i] = roundedCos (in[i]). */
    void (*cos) (const float* in, float* out, int count) noexcept;

    /** out[i] = roundedTan (in[i]). */
    void (*tan) (const float* in, float* out, int count) noexcept;

    /** out[i] = roundedTanh (in[i]). */
    void (*tanh) (const float* in, float* out, int count) noexcept;

    /** out[i] = roundedPow (bases[i], exponent), for non-negative bases. */
    void (*powOfBases) (const float* bases, float exponent, float* out, int count) noexcept;

    /** out[i] = roundedPow (base, exponents[i]), for a positive base. */
    void (*powOfExponents) (float base, const float* exponents, float* out, int count) noexcept;

    /** A half-band filter's outer taps: sums[i] = the sum over t < numTaps of
        (row[i + t] + row[i + span - t]) * taps[t], from zero, in t's order. Exact arithmetic,
        not a transcendental, but the wider registers pay here too. `count` is any number.
    */
    void (*tapSums) (const float* taps, int numTaps, int span, const float* row, float* sums, int count) noexcept;

    const char* name;

    /** The element-by-element table, for any processor. */
    static const BatchMaths& portable() noexcept;

    /** The AVX2 table, or null where it was not built or the processor lacks AVX2. */
    static const BatchMaths* avx2() noexcept;

    /** The fastest table this processor runs. */
    static const BatchMaths& best() noexcept;
};

#if ORVALIS_AVX2_MATHS
/** The AVX2 table, defined in the one file compiled for AVX2; reach it through avx2(). */
extern const BatchMaths orvalisAvx2Maths;
#endif
