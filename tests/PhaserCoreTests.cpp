#include "dsp/PhaserCore.h"
#include "dsp/VoiceLanes.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

namespace
{
constexpr float lowHz = 70.0f;
constexpr float highHz = 7000.0f;
constexpr double twoPi = 6.283185307179586;

/** A voice run one at a time, as PhaserCore runs it. */
struct OneVoice
{
    static float process (PhaserCore& voice, float x, float position)
    {
        return voice.process (x, position, lowHz, highHz);
    }
};

#if ORVALIS_HAS_VOICE_LANES
/** The same voice in all four lanes of VoiceLanes, one sample at a time; the lanes must agree. */
struct FourLanes
{
    static float process (PhaserCore& voice, float x, float position)
    {
        std::array<PhaserCore, 4> copies { voice, voice, voice, voice };
        const std::array<PhaserCore*, 4> cores { &copies[0], &copies[1], &copies[2], &copies[3] };
        lanes::VoiceLanes four;
        four.load (cores);
        const lanes::Float4 target (voice.targetCoefficient (position, lowHz, highHz));
        const auto y = voice.numStages == 12
                           ? four.process<12> (lanes::Float4 (x), target, lanes::Float4 (voice.feedback))
                           : four.process<6> (lanes::Float4 (x), target, lanes::Float4 (voice.feedback));
        four.store (cores, { true, true, true, true });
        for (std::size_t lane = 1; lane < 4; ++lane)
            EXPECT_TRUE (isSameFloat (y.get (lane), y.get (0))) << "lane " << lane;
        voice = copies[0];
        return y.get (0);
    }

    static bool isSameFloat (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }
};

using Widths = testing::Types<OneVoice, FourLanes>;
#else
using Widths = testing::Types<OneVoice>;
#endif

PhaserCore voiceAt (double sampleRate, int stages = 6)
{
    PhaserCore voice;
    voice.numStages = stages;
    voice.reset (sampleRate);
    return voice;
}

/** Amplitude of a held-still voice's answer to a unit sine, measured once the start has died away. */
template <typename Width>
double measuredGain (double sampleRate, int stages, float position, double frequency)
{
    auto voice = voiceAt (sampleRate, stages);
    const int settle = (int) sampleRate / 2;
    // A whole number of cycles, so the other half of the sine does not leak into the bin.
    const double cycles = std::max (1.0, std::floor (frequency));
    const int window = (int) std::lround (cycles * sampleRate / frequency);
    std::complex<double> sum;

    for (int n = 0; n < settle + window; ++n)
    {
        const double angle = twoPi * frequency * n / sampleRate;
        const float y = Width::process (voice, (float) std::sin (angle), position);
        if (n >= settle)
            sum += (double) y * std::polar (1.0, -angle);
    }
    return 2.0 * std::abs (sum) / window;
}

/** What (x + allpass^N(x)) / 2 should give for a section cutoff fc, in double precision. */
double idealGain (double sampleRate, int stages, double cutoff, double frequency)
{
    const double t = std::tan (cutoff * twoPi / 2.0 / sampleRate);
    const double a = (t - 1.0) / (t + 1.0);
    const auto z1 = std::polar (1.0, -twoPi * frequency / sampleRate);
    const auto section = (a + z1) / (1.0 + a * z1);
    return std::abs (1.0 + std::pow (section, stages)) / 2.0;
}
} // namespace

// Each test below runs one body over both widths of the one all-pass step.
template <typename Width>
struct AllPassVoice : testing::Test
{
};

struct WidthNames
{
    template <typename Width>
    static std::string GetName (int)
    {
        return std::is_same_v<Width, OneVoice> ? "OneVoice" : "FourLanes";
    }
};
TYPED_TEST_SUITE (AllPassVoice, Widths, WidthNames);

TYPED_TEST (AllPassVoice, NotchesSitWhereThePositionPutsTheCutoff)
{
    struct Case
    {
        double sampleRate;
        int stages;
        float position;
        double cutoff;
    };
    // clang-format off
    const Case cases[] {
        { 48000.0,  6, 0.0f,  70.0 },
        { 48000.0,  6, 0.5f,  700.0 },
        { 48000.0,  6, 1.0f,  7000.0 },
        { 44100.0, 12, 0.25f, 221.36 },
        { 96000.0, 12, 0.75f, 2213.6 },
        { 8000.0,   6, 1.0f,  3600.0 }, // held below Nyquist at low sample rates
        { 48000.0,  6, -0.5f, 70.0 },   // positions outside 0..1 are clamped
        { 48000.0,  6, 1.5f,  7000.0 },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, " << c.stages << " stages, position " << c.position);
        // Six sections put a notch exactly at the cutoff; twelve put a peak there.
        EXPECT_NEAR (measuredGain<TypeParam> (c.sampleRate, c.stages, c.position, c.cutoff), c.stages == 6 ? 0.0 : 1.0,
                     0.01);

        for (const double ratio : { 0.3, 0.7, 1.6, 2.5 })
        {
            const double f = c.cutoff * ratio;
            if (f < c.sampleRate * 0.45)
            {
                EXPECT_NEAR (measuredGain<TypeParam> (c.sampleRate, c.stages, c.position, f),
                             idealGain (c.sampleRate, c.stages, c.cutoff, f), 0.01)
                    << "at " << f << " Hz";
            }
        }
    }
}

TYPED_TEST (AllPassVoice, ZeroBlendPassesTheInputWhileTheStateStillMoves)
{
    auto blended = voiceAt (48000.0);
    auto reference = voiceAt (48000.0);
    blended.mix = 0.0f;

    for (int n = 0; n < 1000; ++n)
    {
        const float x = std::sin ((float) n * 0.05f);
        EXPECT_EQ (TypeParam::process (blended, x, 0.4f), x);
        (void) TypeParam::process (reference, x, 0.4f);
    }

    // Back at full blend it carries on as if it had been heard all along, without a restart.
    blended.mix = 1.0f;
    for (int n = 1000; n < 1100; ++n)
    {
        const float x = std::sin ((float) n * 0.05f);
        EXPECT_EQ (TypeParam::process (blended, x, 0.4f), TypeParam::process (reference, x, 0.4f));
    }
}

TYPED_TEST (AllPassVoice, FirstSampleTakesTheTargetAndHighCutoffsGlide)
{
    auto voice = voiceAt (44100.0);
    (void) TypeParam::process (voice, 0.0f, 1.0f);
    EXPECT_EQ (voice.coeff, voice.targetCoefficient (1.0f, lowHz, highHz));

    // While the coefficient sits low (below -0.5, cutoffs under about a tenth of the rate) it jumps.
    voice.reset (44100.0);
    for (const float position : { 0.0f, 0.3f, 0.6f, 0.1f })
    {
        (void) TypeParam::process (voice, 0.0f, position);
        EXPECT_EQ (voice.coeff, voice.targetCoefficient (position, lowHz, highHz)) << position;
    }

    // Once it sits high, a step to a higher cutoff covers 35% of what is left each sample.
    (void) TypeParam::process (voice, 0.0f, 0.95f);
    const float top = voice.targetCoefficient (1.0f, lowHz, highHz);
    float remaining = top - voice.coeff;
    ASSERT_GT (voice.coeff, -0.5f);
    for (int n = 0; n < 8; ++n)
    {
        (void) TypeParam::process (voice, 0.0f, 1.0f);
        const float now = top - voice.coeff;
        EXPECT_NEAR (now, remaining * 0.65f, 1e-6f);
        remaining = now;
    }

    // Falling back to the bottom it glides until it passes -0.5, then lands at once.
    const float bottom = voice.targetCoefficient (0.0f, lowHz, highHz);
    const float start = voice.coeff;
    (void) TypeParam::process (voice, 0.0f, 0.0f);
    EXPECT_NEAR (voice.coeff, start + (bottom - start) * 0.35f, 1e-6f);
    for (int n = 0; n < 3; ++n)
        (void) TypeParam::process (voice, 0.0f, 0.0f);
    EXPECT_EQ (voice.coeff, bottom);
}

TYPED_TEST (AllPassVoice, FeedbackDeepensTheSweep)
{
    // With feedback the response at a frequency between the notches moves away from the plain voice's.
    auto plainVoice = voiceAt (48000.0);
    auto fedBack = voiceAt (48000.0);
    fedBack.feedback = 0.9f;

    double plainEnergy = 0.0, fedEnergy = 0.0;
    for (int n = 0; n < 48000; ++n)
    {
        const float x = (float) std::sin (twoPi * 1800.0 * n / 48000.0);
        plainEnergy += std::pow (TypeParam::process (plainVoice, x, 0.5f), 2.0f);
        fedEnergy += std::pow (TypeParam::process (fedBack, x, 0.5f), 2.0f);
    }
    EXPECT_GT (std::abs (fedEnergy - plainEnergy) / plainEnergy, 0.05);
}

TYPED_TEST (AllPassVoice, NonFiniteInputRestartsTheVoiceFromRest)
{
    for (const float bad : { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN() })
    {
        SCOPED_TRACE (bad);
        auto voice = voiceAt (48000.0, 12);
        voice.feedback = 0.5f;
        for (int n = 0; n < 500; ++n)
            (void) TypeParam::process (voice, std::sin ((float) n * 0.1f), 0.6f);

        EXPECT_FALSE (std::isfinite (TypeParam::process (voice, bad, 0.6f)));

        auto fresh = voiceAt (48000.0, 12);
        fresh.feedback = 0.5f;
        for (int n = 0; n < 200; ++n)
        {
            const float x = std::sin ((float) n * 0.1f);
            ASSERT_EQ (TypeParam::process (voice, x, 0.6f), TypeParam::process (fresh, x, 0.6f)) << "sample " << n;
        }
    }
}

TYPED_TEST (AllPassVoice, SectionsBeyondSixKeepTheirStateWhileResting)
{
    auto voice = voiceAt (48000.0, 12);
    for (int n = 0; n < 300; ++n)
        (void) TypeParam::process (voice, std::sin ((float) n * 0.2f), 0.5f);

    PhaserCore before = voice;
    voice.numStages = 6;
    for (int n = 0; n < 300; ++n)
        (void) TypeParam::process (voice, std::sin ((float) n * 0.2f), 0.5f);

    for (int i = 6; i < 12; ++i)
    {
        EXPECT_EQ (voice.inState[i], before.inState[i]);
        EXPECT_EQ (voice.outState[i], before.outState[i]);
    }

    voice.numStages = 12;
    (void) TypeParam::process (voice, 0.1f, 0.5f);
    EXPECT_NE (voice.outState[11], before.outState[11]);
}

TEST (PhaserCore, ResetKeepsTheSettingsAndClearsTheState)
{
    auto voice = voiceAt (48000.0, 12);
    voice.feedback = 0.4f;
    voice.mix = 0.3f;
    (void) voice.process (0.7f, 0.9f, lowHz, highHz);

    voice.reset (96000.0);
    EXPECT_EQ (voice.sampleRate, 96000.0f);
    EXPECT_EQ (voice.numStages, 12);
    EXPECT_EQ (voice.feedback, 0.4f);
    EXPECT_EQ (voice.mix, 0.3f);
    EXPECT_EQ (voice.coeff, -1.0f);
    EXPECT_EQ (voice.lastOut, 0.0f);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (voice.inState[i] + voice.outState[i], 0.0f);
}

TEST (PhaserCore, SoftLimitIsTheCorrectlyRoundedTanh)
{
    // Against tanh in double rounded once, over every exponent a signal can bring.
    juce::Random random (5);
    float values[4] {};
    for (int n = 0; n < 2000000; ++n)
    {
        const float x =
            std::ldexp (random.nextFloat(), random.nextInt ({ -140, 8 })) * (random.nextBool() ? 1.0f : -1.0f);
        ASSERT_EQ (roundedTanh (x), (float) std::tanh ((double) x)) << x;
        values[n % 4] = x;
        if (n % 4 == 3)
        {
            // The engine's four-lane soft limiter, on the same arguments.
            const auto limited = lanes::roundedTanh (lanes::Float4::load_unaligned (values));
            for (std::size_t lane = 0; lane < 4; ++lane)
                ASSERT_EQ (limited.get (lane), (float) std::tanh ((double) values[lane])) << values[lane];
        }
    }

    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ (roundedTanh (0.0f), 0.0f);
    EXPECT_TRUE (std::signbit (roundedTanh (-0.0f)));
    EXPECT_EQ (roundedTanh (std::numeric_limits<float>::denorm_min()), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ (roundedTanh (inf), 1.0f);
    EXPECT_EQ (roundedTanh (-inf), -1.0f);
    EXPECT_EQ (roundedTanh (3.0e38f), 1.0f);
    EXPECT_TRUE (std::isnan (roundedTanh (std::numeric_limits<float>::quiet_NaN())));

    const auto edges = lanes::roundedTanh (lanes::Float4 { -0.0f, inf, -inf, std::numeric_limits<float>::quiet_NaN() });
    EXPECT_TRUE (std::signbit (edges.get (0)));
    EXPECT_EQ (edges.get (1), 1.0f);
    EXPECT_EQ (edges.get (2), -1.0f);
    EXPECT_TRUE (std::isnan (edges.get (3)));
}
