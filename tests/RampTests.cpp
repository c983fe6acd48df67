#include "dsp/Chunk.h"

#include <gtest/gtest.h>

TEST (Ramp, HandsOutTheSmoothersOwnValuesAndSaysWhileItMoves)
{
    // A ramp of 100 samples read in chunks of 64: the first chunk is all ramp, the second ends it
    // partway, which still counts as moving, and the third is settled. The stages read a settled
    // chunk's first value for all of it.
    chunk::LinearSmoother smoother;
    smoother.reset (1000.0, 0.1);
    smoother.setCurrentAndTargetValue (0.25f);
    smoother.setTargetValue (-0.5f);
    auto sampleBySample = smoother;

    for (const bool moving : { true, true, false })
    {
        float values[64];
        EXPECT_EQ (chunk::ramp (smoother, values, 64), moving);
        for (int n = 0; n < 64; ++n)
            ASSERT_EQ (values[n], sampleBySample.getNextValue()) << "sample " << n << (moving ? ", moving" : "");
    }
    EXPECT_EQ (smoother.getCurrentValue(), -0.5f);
}
