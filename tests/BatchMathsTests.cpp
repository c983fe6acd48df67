// The array transcendentals against the scalar forms the reference engine uses: the same float
// for every input, in each table this machine can run.

#include "dsp/BatchMaths.h"
#include "dsp/RoundedMaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace
{
// The portable table is returned by reference and so is in the list on every machine. The avx2 one
// comes as a pointer that is null where it can't be used, which makes the list one or two entries
// long, and both tests below repeat their whole body for each entry.
std::vector<const BatchMaths*> tablesHere()
{
    std::vector<const BatchMaths*> tables { &BatchMaths::portable() };
    if (BatchMaths::avx2() != nullptr)
        tables.push_back (BatchMaths::avx2());
    return tables;
}

// Two NaNs count as equal whatever their payload bits. Everything else is compared bit by bit, so
// 0.0f and -0.0f differ here, although == would call them equal.
bool sameFloat (float a, float b) { return (std::isnan (a) && std::isnan (b)) || std::memcmp (&a, &b, sizeof a) == 0; }

/** Inputs spread over a range, then the edges the range has; padded to whole groups. */
std::vector<float> spread (float low, float high, std::vector<float> edges)
{
    // A fixed seed, so that a mismatch comes back on the next run.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (low, high);
    std::vector<float> values (200000);
    for (auto& v : values)
        v = uniform (random);
    values.insert (values.end(), edges.begin(), edges.end());
    // Rounds the length up to a multiple of the group: with a group of 8, 200003 values would
    // become 200008. The padding is low, which lies inside the range under test, so the padded
    // elements are compared like the rest.
    values.resize ((values.size() + BatchMaths::group - 1) / BatchMaths::group * BatchMaths::group, low);
    return values;
}

/** Every exponent a signal can bring, both signs, and the specials. */
std::vector<float> everyMagnitude()
{
    std::mt19937 random (9);
    std::uniform_real_distribution<float> mantissa (0.5f, 1.0f);
    // With a mantissa from 0.5, the exponent -148 reaches down to 2^-149, the smallest denormal,
    // and 8 keeps the largest magnitude below 256.
    std::uniform_int_distribution<int> exponent (-148, 8);
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> values { 0.0f,
                                -0.0f,
                                inf,
                                -inf,
                                std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::denorm_min(),
                                0x1p-12f,
                                -0x1p-12f,
                                10.0f,
                                -10.0f };
    for (int i = 0; i < 200000; ++i)
        values.push_back (std::ldexp (mantissa (random), exponent (random)) * (i % 2 == 0 ? 1.0f : -1.0f));
    values.resize ((values.size() + BatchMaths::group - 1) / BatchMaths::group * BatchMaths::group, 0.0f);
    return values;
}

// Compares as many elements as the input has, so out may be longer. It gives up after five
// mismatches, since a table that is wrong everywhere would otherwise print some 200000 failures.
void expectEachMatches (const char* what, const BatchMaths& table, const std::vector<float>& in,
                        const std::vector<float>& out, const std::function<float (float)>& scalar)
{
    int mismatches = 0;
    for (std::size_t i = 0; i < in.size() && mismatches < 5; ++i)
        if (! sameFloat (out[i], scalar (in[i])))
        {
            ++mismatches;
            ADD_FAILURE() << table.name << " " << what << " (" << in[i] << ") gave " << out[i] << ", not "
                          << scalar (in[i]);
        }
}
} // namespace

TEST (BatchMaths, EachTableGivesTheScalarFloats)
{
    // The sweeps' and colour's ranges: a cycle of cosine, tangents up to 0.45 of the rate,
    // powers of the follower's base and of the sweep's range, tanh of anything.
    const auto cycle = spread (0.0f, 6.2831855f, { 0.0f, 3.1415927f, 6.2831855f });
    const auto tangents = spread (0.0f, 1.4137167f, { 0.0f, 0.0022f, 1.4137167f });
    const auto bases = spread (0.0f, 1.0f, { 0.0f, 1.0f, 0x1p-30f, 0.99999994f });
    const auto positions = spread (0.0f, 1.0f, { 0.0f, 1.0f, 0.5f });
    const auto magnitudes = everyMagnitude();
    const auto count = [] (const std::vector<float>& v) { return (int) v.size(); };

    for (const auto* table : tablesHere())
    {
        SCOPED_TRACE (table->name);
        // Magnitudes starts from 200010 values and the other inputs from at most 200004. Rounding
        // up to a group keeps that order, so this one buffer is long enough for every call below.
        std::vector<float> out (magnitudes.size());

        table->cos (cycle.data(), out.data(), count (cycle));
        expectEachMatches ("cos", *table, cycle, out, roundedCos);

        table->tan (tangents.data(), out.data(), count (tangents));
        expectEachMatches ("tan", *table, tangents, out, roundedTan);

        table->tanh (magnitudes.data(), out.data(), count (magnitudes));
        expectEachMatches ("tanh", *table, magnitudes, out, roundedTanh);

        // The exponents are 1 + 2.2 * x for x = 0, 0.6 and 1, that is 1, 2.32 and 3.2.
        for (const float exponent : { 1.0f, 1.0f + 2.2f * 0.6f, 3.2f })
        {
            table->powOfBases (bases.data(), exponent, out.data(), count (bases));
            expectEachMatches ("pow of a base", *table, bases, out,
                               [exponent] (float base) { return roundedPow (base, exponent); });
        }

        // Here the base is fixed and the exponent varies: positions 0, 0.5 and 1 stand for 1, 10
        // and 100.
        table->powOfExponents (100.0f, positions.data(), out.data(), count (positions));
        expectEachMatches ("pow of an exponent", *table, positions, out,
                           [] (float p) { return roundedPow (100.0f, p); });
    }
}

// Source and destination are the same array, so the expected values have to come from the
// untouched copy.
TEST (BatchMaths, WorksInPlaceAndTouchesNothingPastTheCount)
{
    for (const auto* table : tablesHere())
    {
        SCOPED_TRACE (table->name);
        // The ninth element lies past the count of 8. Its cosine is about 0.04, so a write one
        // place too far would show against 99.
        const std::vector<float> original { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 99.0f };
        auto values = original;
        table->cos (values.data(), values.data(), 8);
        for (std::size_t i = 0; i < 8; ++i)
            EXPECT_EQ (values[i], roundedCos (original[i])) << "element " << i;
        EXPECT_EQ (values[8], 99.0f);
    }
}

TEST (BatchMaths, TheTablesAgreeOnTanhAcrossTheWholeFloatRange)
{
    // The AVX2 tanh computes its doubles another way than the portable one; every float a
    // signal can hold, sampled at an odd stride so every low-bit pattern comes by, must give
    // the same float in both.
    const BatchMaths* const avx2 = BatchMaths::avx2();
    if (avx2 == nullptr)
        GTEST_SKIP() << "no AVX2 here";

    constexpr std::uint32_t stride = 251, block = 4096;
    std::vector<float> in (block), portable (block), vector (block);
    int mismatches = 0;
    for (std::uint64_t bits = 0; bits < 0x100000000ull && mismatches < 5;)
    {
        for (auto& v : in)
        {
            const auto b = (std::uint32_t) bits;
            std::memcpy (&v, &b, sizeof v);
            bits += stride;
        }
        BatchMaths::portable().tanh (in.data(), portable.data(), (int) block);
        avx2->tanh (in.data(), vector.data(), (int) block);
        for (std::uint32_t i = 0; i < block; ++i)
            if (! sameFloat (vector[i], portable[i]) && ++mismatches <= 5)
                ADD_FAILURE() << "tanh (" << in[i] << "): " << vector[i] << " against " << portable[i];
    }
}
