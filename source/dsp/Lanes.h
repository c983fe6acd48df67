#pragma once

#include <xsimd/xsimd.hpp>

#include <array>
#include <cstdint>

#if XSIMD_WITH_SSE2
 #include <emmintrin.h>
#elif XSIMD_WITH_NEON64
 #include <arm_neon.h>
#endif

#if XSIMD_WITH_SSE2 || XSIMD_WITH_NEON64
 #define ORVALIS_HAS_VOICE_LANES 1
#else
 #define ORVALIS_HAS_VOICE_LANES 0
#endif

#if defined(__GNUC__) || defined(__clang__)
 #define ORVALIS_LANES_INLINE inline __attribute__ ((always_inline))
#elif defined(_MSC_VER)
 #define ORVALIS_LANES_INLINE __forceinline
#else
 #define ORVALIS_LANES_INLINE inline
#endif

#if XSIMD_WITH_SSE2
// xsimd 8 has no SSE2 cast from double to int64, so the exp inside the limiter's tanh stores
// its exponents, converts them one by one, and loads them back: a stall in the middle of the
// voices' feedback loop. Its conversion machinery looks for a fast_cast by argument-dependent
// lookup, which finds this one. Exponents are small; anything else takes the scalar steps.
namespace xsimd
{
inline batch<int64_t, sse2> fast_cast (const batch<double, sse2>& x, const batch<int64_t, sse2>&, const sse2&) noexcept
{
    const __m128d magnitude = _mm_andnot_pd (_mm_set1_pd (-0.0), x);
    if (_mm_movemask_pd (_mm_cmplt_pd (magnitude, _mm_set1_pd (0x1p31))) == 0x3)
    {
        // Inside 32 bits, one truncating conversion, then the sign spread to the upper halves.
        const __m128i low = _mm_cvttpd_epi32 (x);
        return _mm_unpacklo_epi32 (low, _mm_srai_epi32 (low, 31));
    }

    return _mm_set_epi64x (_mm_cvttsd_si64 (_mm_unpackhi_pd (x, x)), _mm_cvttsd_si64 (x));
}
} // namespace xsimd
#endif

#if ORVALIS_HAS_VOICE_LANES
//==============================================================================
/** Four floats in one 128-bit register, and the maths the voices need in them. */
namespace lanes
{
 #if XSIMD_WITH_SSE2
using Arch = xsimd::sse2;
 #else
using Arch = xsimd::neon64;
 #endif

using Float4 = xsimd::batch<float, Arch>;
using Double2 = xsimd::batch<double, Arch>;
using Mask4 = Float4::batch_bool_type;

static_assert (Float4::size == 4 && Double2::size == 2);

inline void widen (Float4 x, Double2& low, Double2& high) noexcept
{
 #if XSIMD_WITH_SSE2
    low = _mm_cvtps_pd (x);
    high = _mm_cvtps_pd (_mm_movehl_ps (x, x));
 #else
    low = vcvt_f64_f32 (vget_low_f32 (x));
    high = vcvt_high_f64_f32 (x);
 #endif
}

[[nodiscard]] inline Float4 narrow (Double2 low, Double2 high) noexcept
{
 #if XSIMD_WITH_SSE2
    return _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high));
 #else
    return vcvt_high_f32_f64 (vcvt_f32_f64 (low), high);
 #endif
}

/** roundedTanh in four lanes: tanh in double from the vector library, rounded once. Its
    double result is within an ulp or two of the true tanh, so it rounds to the float the
    scalar form gives. Kept inline, with no call out, so the voices' state stays in registers.
*/
[[nodiscard]] ORVALIS_LANES_INLINE Float4 roundedTanh (Float4 x) noexcept
{
    const Float4 magnitude = xsimd::abs (x);
    const Mask4 passes = ! (magnitude >= Float4 (0x1p-12f));
    Double2 low, high;
    widen (x, low, high);

    // Below 5/8 the library's tanh is its rational kernel, x + x^3 p(x^2) / q(x^2), and the
    // voices' feedback nearly always is. Taken directly, with x^3 formed while p is, it leaves
    // out the clamp, the sign handling and a multiply from the feedback path.
    if (xsimd::all (magnitude < Float4 (0.625f)))
    {
        using Kernel = xsimd::kernel::detail::tanh_kernel<Double2>;
        const auto kernel = [] (Double2 d) noexcept {
            const Double2 square = d * d;
            return (d * square) * Kernel::p (square) / Kernel::q (square) + d;
        };
        return xsimd::select (passes, x, narrow (kernel (low), kernel (high)));
    }

    // Held to +-10 as the scalar form is, with min and max: one step each where a select is
    // three, and this is the voices' feedback path. SSE2's max gives its second operand for a
    // NaN, so a NaN is held to -10 (the library converts the argument of its exp to an integer,
    // which a NaN is not); NEON's keeps the NaN, which its conversion takes. A NaN lane then
    // passes as itself.
    const Double2 limit (10.0);
    low = xsimd::min (xsimd::max (low, -limit), limit);
    high = xsimd::min (xsimd::max (high, -limit), limit);
    return xsimd::select (passes, x, narrow (xsimd::tanh (low), xsimd::tanh (high)));
}

[[nodiscard]] inline Mask4 finite (Float4 v) noexcept
{
    // Looks at the bits, so it holds under any floating-point optimisation flags: a finite
    // float's magnitude bits, read as an integer, are below those of infinity.
    using Int4 = xsimd::batch<std::int32_t, Arch>;
    const Int4 magnitude = xsimd::bitwise_cast<Int4> (v) & Int4 (0x7fffffff);
    const Int4 belowInfinity = xsimd::select (magnitude < Int4 (0x7f800000), Int4 (-1), Int4 (0));
    return xsimd::bitwise_cast<Float4> (belowInfinity) != Float4 (0.0f);
}
} // namespace lanes
#endif
