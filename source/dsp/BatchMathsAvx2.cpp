// Compiled with AVX2 enabled, and reached only through BatchMaths::avx2(), which checks the
// processor first. Nothing here may be an inline function the rest of the program also uses:
// the linker could keep this file's AVX2 copy for everyone.

#include "BatchMaths.h"

#if ORVALIS_AVX2_MATHS
 #include <xsimd/xsimd.hpp>

 #include <algorithm>
 #include <cmath>
 #include <immintrin.h>

namespace
{
// Whole numbers below 2^51 and their 64-bit integers, each way: the sum with 1.5 * 2^52 is exact,
// and its low bits are the integer.
inline __m256i bitsOfWhole (__m256d whole) noexcept
{
    const __m256d magic = _mm256_set1_pd (0x1.8p52);
    return _mm256_sub_epi64 (_mm256_castpd_si256 (_mm256_add_pd (whole, magic)), _mm256_castpd_si256 (magic));
}

inline __m256d wholeOfBits (__m256i bits) noexcept
{
    const __m256d magic = _mm256_set1_pd (0x1.8p52);
    return _mm256_sub_pd (_mm256_castsi256_pd (_mm256_add_epi64 (bits, _mm256_castpd_si256 (magic))), magic);
}
} // namespace

// xsimd 8 has no AVX2 cast from double to int64, so its exp2 stores each exponent and converts
// it in four scalar steps, and the vector load after them stalls on those stores. Its conversion
// machinery looks for a fast_cast by argument-dependent lookup, which finds this one. Exponents
// are small integers; anything from 2^51 up, or not a number, takes the scalar steps as before.
namespace xsimd
{
[[maybe_unused]] static inline batch<int64_t, avx2> fast_cast (const batch<double, avx2>& x,
                                                               const batch<int64_t, avx2>&, const avx2&) noexcept
{
    const __m256d truncated = _mm256_round_pd (x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256d small =
        _mm256_cmp_pd (_mm256_andnot_pd (_mm256_set1_pd (-0.0), truncated), _mm256_set1_pd (0x1p51), _CMP_LT_OQ);
    if (_mm256_movemask_pd (small) == 0xf)
        return bitsOfWhole (truncated);

    alignas (32) double in[4];
    alignas (32) int64_t out[4];
    _mm256_store_pd (in, x);
    for (int i = 0; i < 4; ++i)
        out[i] = _mm_cvttsd_si64 (_mm_set_sd (in[i]));
    return _mm256_load_si256 (reinterpret_cast<const __m256i*> (out));
}
} // namespace xsimd

namespace
{
using Double4 = xsimd::batch<double, xsimd::avx2>;

inline Double4 widen (const float* in) noexcept { return _mm256_cvtps_pd (_mm_loadu_ps (in)); }

inline void narrow (Double4 x, float* out) noexcept { _mm_storeu_ps (out, _mm256_cvtpd_ps (x)); }

/** The library's log2, step for step, but for its integer steps. AVX2 has no arithmetic shift of
    64-bit lanes, and the library builds one from both halves of the register; a logical shift
    gives the same bits wherever the sign bit is clear, and a negative argument's result is
    replaced by NaN in the last step whatever they held. The argument is a widened float, never
    subnormal as a double, so the library's rescaling of those, and its branch, are left out.
*/
Double4 log2OfWidened (Double4 self) noexcept
{
    namespace constants = xsimd::constants;
    using Int4 = xsimd::batch<int64_t, xsimd::avx2>;
    const auto int64s = [] (int64_t v) { return _mm256_set1_epi64x (v); };

    Double4 x = self;
    __m256i hx = _mm256_srli_epi64 (_mm256_castpd_si256 (x), 32);
    const auto isnez = self != Double4 (0.0);
    hx = _mm256_add_epi64 (hx, int64s (0x3ff00000 - 0x3fe6a09e));
    const __m256i k = _mm256_sub_epi64 (_mm256_srli_epi64 (hx, 20), int64s (0x3ff));
    hx = _mm256_add_epi64 (_mm256_and_si256 (hx, int64s (0x000fffff)), int64s (0x3fe6a09e));
    x = _mm256_castsi256_pd (
        _mm256_or_si256 (_mm256_slli_epi64 (hx, 32), _mm256_and_si256 (int64s (0xffffffff), _mm256_castpd_si256 (x))));

    using xsimd::kernel::detail::horner;
    const Double4 f = x - Double4 (1.0);
    const Double4 s = f / (Double4 (2.0) + f);
    const Double4 z = s * s;
    const Double4 w = z * z;
    const Double4 t1 = w * horner<Double4, 0x3fd999999997fa04ll, 0x3fcc71c51d8e78afll, 0x3fc39a09d078c69fll> (w);
    const Double4 t2 =
        z * horner<Double4, 0x3fe5555555555593ll, 0x3fd2492494229359ll, 0x3fc7466496cb03dell, 0x3fc2f112df3e5244ll> (w);
    const Double4 R = t2 + t1;
    const Double4 hfsq = Double4 (0.5) * f * f;
    const Double4 hi = (f - hfsq) & xsimd::bitwise_cast<Double4> (constants::allbits<Int4>() << 32);
    const Double4 lo = xsimd::fma (s, hfsq + R, f - hi - hfsq);
    Double4 valHi = hi * constants::invlog_2hi<Double4>();
    Double4 valLo = xsimd::fma (lo + hi, constants::invlog_2lo<Double4>(), lo * constants::invlog_2hi<Double4>());
    const Double4 dk = wholeOfBits (k);
    const Double4 w1 = dk + valHi;
    valLo += (dk - w1) + valHi;
    valHi = w1;
    const Double4 r = valLo + valHi;
    const Double4 zz =
        xsimd::select (isnez, xsimd::select (self == constants::infinity<Double4>(), constants::infinity<Double4>(), r),
                       constants::minusinfinity<Double4>());
    return xsimd::select (! (self >= Double4 (0.0)), constants::nan<Double4>(), zz);
}

void cosAvx2 (const float* in, float* out, int count) noexcept
{
    for (int i = 0; i < count; i += BatchMaths::group)
        narrow (xsimd::cos (widen (in + i)), out + i);
}

void tanAvx2 (const float* in, float* out, int count) noexcept
{
    for (int i = 0; i < count; i += BatchMaths::group)
        narrow (xsimd::tan (widen (in + i)), out + i);
}

/** tanh of a magnitude up to 10, for a group that reaches past the library's kernel: u / (u + 2)
    with u = e^2x - 1, taken as 2^k (e^r - 1) + (2^k - 1) for 2x = k ln 2 + r, |r| <= ln 2 / 2,
    and e^r - 1 by its Taylor series to r^13. One division and no branch, where the library's tanh
    takes an exp with a division of its own, then another.
*/
Double4 tanhOfLarge (Double4 magnitude) noexcept
{
    // ln 2's high part has 21 zero bits at its end, so k times it is exact for these k.
    constexpr double log2e = 1.4426950408889634, ln2High = 0x1.62e42fee00000p-1, ln2Low = 0x1.a39ef35793c76p-33;
    const Double4 y = magnitude * Double4 (2.0);
    const Double4 k = xsimd::nearbyint (y * Double4 (log2e));
    const Double4 r = (y - k * Double4 (ln2High)) - k * Double4 (ln2Low);

    // The series' terms from r^2 on, 1/2! to 1/13!, in Estrin's pairs.
    const Double4 r2 = r * r, r4 = r2 * r2;
    const auto pair = [r] (double low, double high) { return Double4 (high) * r + Double4 (low); };
    const Double4 a0 = pair (1.0 / 2.0, 1.0 / 6.0), a1 = pair (1.0 / 24.0, 1.0 / 120.0),
                  a2 = pair (1.0 / 720.0, 1.0 / 5040.0), a3 = pair (1.0 / 40320.0, 1.0 / 362880.0),
                  a4 = pair (1.0 / 3628800.0, 1.0 / 39916800.0), a5 = pair (1.0 / 479001600.0, 1.0 / 6227020800.0);
    const Double4 b0 = a1 * r2 + a0, b1 = a3 * r2 + a2, b2 = a5 * r2 + a4;
    const Double4 expm1OfR = r2 * ((b2 * r4 + b1) * r4 + b0) + r;

    const Double4 twoToK =
        _mm256_castsi256_pd (_mm256_slli_epi64 (_mm256_add_epi64 (bitsOfWhole (k), _mm256_set1_epi64x (1023)), 52));
    const Double4 u = twoToK * expm1OfR + (twoToK - Double4 (1.0));
    return u / (u + Double4 (2.0));
}

void tanhAvx2 (const float* in, float* out, int count) noexcept
{
    // As roundedTanh: tiny arguments and NaNs pass, the rest are held to +-10. A group all below
    // 5/8, as a light colour's nearly always is, takes the library's kernel, fewer steps; any
    // other, tanhOfLarge. Every one of the 2^32 floats gives the library's float.
    using Kernel = xsimd::kernel::detail::tanh_kernel<Double4>;
    const Double4 limit (10.0), tiny (0x1p-12), kernelBound (5.0 / 8.0);
    for (int i = 0; i < count; i += BatchMaths::group)
    {
        const Double4 d = widen (in + i);
        const Double4 limited = xsimd::select (d > limit, limit, xsimd::select (d >= -limit, d, -limit));
        const Double4 magnitude = xsimd::abs (limited);
        const Double4 tanh =
            (xsimd::all (magnitude < kernelBound) ? Kernel::tanh (magnitude) : tanhOfLarge (magnitude)) ^
            xsimd::bitofsign (limited);
        narrow (xsimd::select (! (xsimd::abs (d) >= tiny), d, tanh), out + i);
    }
}

void powOfBasesAvx2 (const float* bases, float exponent, float* out, int count) noexcept
{
    // A base of 0 gives a logarithm of -inf; below -1100 the power is 0 all the same, and the
    // library's exp2 converts its argument to an integer, which -inf is not.
    const Double4 e ((double) exponent), lowest (-1100.0);
    // The logarithms first, then the powers: each pass's chain is short enough for the processor
    // to run several groups at once, where log and exp back to back filled its queues.
    constexpr int run = 64;
    alignas (32) double logs[run];
    for (int start = 0; start < count; start += run)
    {
        const int end = std::min (count, start + run);
        for (int i = start; i < end; i += BatchMaths::group)
            xsimd::max (e * log2OfWidened (widen (bases + i)), lowest).store_aligned (logs + i - start);
        for (int i = start; i < end; i += BatchMaths::group)
            narrow (xsimd::exp2 (Double4::load_aligned (logs + i - start)), out + i);
    }
}

void powOfExponentsAvx2 (float base, const float* exponents, float* out, int count) noexcept
{
    const Double4 logBase (std::log2 ((double) base));
    for (int i = 0; i < count; i += BatchMaths::group)
        narrow (xsimd::exp2 (widen (exponents + i) * logBase), out + i);
}

void tapSumsAvx2 (const float* taps, int numTaps, int span, const float* row, float* sums, int count) noexcept
{
    // Thirty-two outputs at a time, in four registers, each summed in t's order as the
    // portable form does.
    int i = 0;
    const auto pairAt = [row, span] (int n, int t) {
        return _mm256_add_ps (_mm256_loadu_ps (row + n + t), _mm256_loadu_ps (row + n + span - t));
    };
    for (; i + 32 <= count; i += 32)
    {
        __m256 s0 = _mm256_setzero_ps(), s1 = s0, s2 = s0, s3 = s0;
        for (int t = 0; t < numTaps; ++t)
        {
            const __m256 tap = _mm256_set1_ps (taps[t]);
            s0 = _mm256_add_ps (s0, _mm256_mul_ps (pairAt (i, t), tap));
            s1 = _mm256_add_ps (s1, _mm256_mul_ps (pairAt (i + 8, t), tap));
            s2 = _mm256_add_ps (s2, _mm256_mul_ps (pairAt (i + 16, t), tap));
            s3 = _mm256_add_ps (s3, _mm256_mul_ps (pairAt (i + 24, t), tap));
        }
        _mm256_storeu_ps (sums + i, s0);
        _mm256_storeu_ps (sums + i + 8, s1);
        _mm256_storeu_ps (sums + i + 16, s2);
        _mm256_storeu_ps (sums + i + 24, s3);
    }
    for (; i + 8 <= count; i += 8)
    {
        __m256 sum = _mm256_setzero_ps();
        for (int t = 0; t < numTaps; ++t)
            sum = _mm256_add_ps (sum, _mm256_mul_ps (pairAt (i, t), _mm256_set1_ps (taps[t])));
        _mm256_storeu_ps (sums + i, sum);
    }
    if (i < count)
        BatchMaths::portable().tapSums (taps, numTaps, span, row + i, sums + i, count - i);
}
} // namespace

extern const BatchMaths orvalisAvx2Maths { cosAvx2,     tanAvx2, tanhAvx2, powOfBasesAvx2, powOfExponentsAvx2,
                                           tapSumsAvx2, "avx2" };
#endif
