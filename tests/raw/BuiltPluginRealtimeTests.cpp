// The built VST3 and LV2 modules, loaded as a host loads them and driven from a thread of their
// own as a host's audio thread: nothing inside the plug-in's process() or run() may allocate,
// free, lock or wait. The host's own work happens outside the counted call.

#include "CallCounting.h"
#include "RawHosts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

namespace
{
using callcounting::Kind;

struct Tally
{
    int allocations = 0, waits = 0, tryLocks = 0, blocks = 0;
    std::string firstAllocation, firstWait;

    void add (int block, int numSamples)
    {
        const auto where = " in block " + std::to_string (block) + " of " + std::to_string (numSamples) + " samples";
        if (callcounting::count (Kind::allocation) > 0 && allocations == 0)
            firstAllocation = callcounting::firstCall (Kind::allocation) + where;
        if (callcounting::count (Kind::wait) > 0 && waits == 0)
            firstWait = callcounting::firstCall (Kind::wait) + where;
        allocations += callcounting::count (Kind::allocation);
        waits += callcounting::count (Kind::wait);
        tryLocks += callcounting::count (Kind::tryLock);
        ++blocks;
    }
};

/** The blocks that carried the host's parameter changes, and those that did not. */
struct Tallies
{
    Tally quiet, changing;
};

/** What a session asks of a block: mostly 32 samples, now and then 1 or the whole maximum;
    every third block a few parameters moved (the host's bypass among them now and then), the
    transport running throughout.
*/
template <typename PrepareBlock, typename CallPlugin>
Tallies drive (int numParameters, PrepareBlock&& prepareBlock, CallPlugin&& callPlugin)
{
    Tallies tallies;
    std::thread audioThread ([&] {
        std::mt19937 random (7);
        std::uniform_real_distribution<float> sample (-0.5f, 0.5f);
        std::uniform_real_distribution<double> normalised (0.0, 1.0);
        for (int block = 0; block < 600; ++block)
        {
            std::vector<raw::Change> changes;
            if (block % 3 == 0)
                for (int k = 0; k < 3; ++k)
                    changes.push_back ({ (block + k * 7) % numParameters, normalised (random) });
            const int numSamples = block % 50 == 17 ? 1 : block % 50 == 33 ? 512 : 32;
            prepareBlock (block, numSamples, changes, sample, random);

            // The first call on a thread sets up the module's thread-local storage there, which
            // the C library allocates on first touch: the counting starts once it is made.
            const bool counted = block >= 1;
            callcounting::reset();
            {
                std::optional<callcounting::Watch> watch;
                if (counted)
                    watch.emplace();
                callPlugin();
            }
            if (counted)
                (changes.empty() ? tallies.quiet : tallies.changing).add (block, numSamples);
        }
    });
    audioThread.join();
    return tallies;
}

void expectRealtimeSafe (const Tallies& tallies)
{
    const auto& quiet = tallies.quiet;
    EXPECT_EQ (quiet.blocks, 400);
    EXPECT_EQ (quiet.allocations, 0) << "first: " << quiet.firstAllocation;
    EXPECT_EQ (quiet.waits, 0) << "first: " << quiet.firstWait;
    // A try-lock never waits; one a block at most, so none is spun on.
    EXPECT_LE (quiet.tryLocks, quiet.blocks);

    // A host's parameter change reaches the sound through the framework's parameter listeners,
    // which lock their lists (juce_audio_processors, outside the client): those locks are not
    // counted against the client, but nothing a change sets off may allocate.
    const auto& changing = tallies.changing;
    EXPECT_EQ (changing.blocks, 199);
    EXPECT_EQ (changing.allocations, 0) << "first: " << changing.firstAllocation;
    ::testing::Test::RecordProperty ("listenerLocksPerChangingBlock",
                                     std::to_string ((double) changing.waits / changing.blocks));
}
} // namespace

TEST (BuiltPluginRealtime, TheCountersSeeAllocationsLocksAndTries)
{
    if (! callcounting::canCount())
        GTEST_SKIP() << "the sanitizer owns the allocator and the locks' entry points";
    // Through a pointer the compiler cannot see through, so the pair is not optimised away.
    void* (*volatile allocate) (std::size_t) = std::malloc;
    std::timed_mutex mutex;
    callcounting::reset();
    {
        callcounting::Watch watch;
        std::free (allocate (64));
        std::lock_guard<std::timed_mutex> guard (mutex);
        EXPECT_FALSE (mutex.try_lock());
    }
    EXPECT_EQ (callcounting::count (Kind::allocation), 2);
    EXPECT_EQ (callcounting::firstCall (Kind::allocation), "malloc");
    EXPECT_EQ (callcounting::count (Kind::wait), 1);
    EXPECT_EQ (callcounting::firstCall (Kind::wait), "pthread_mutex_lock");
    EXPECT_EQ (callcounting::count (Kind::tryLock), 1);

    // Outside a watch, and on another thread while one is alive, nothing is counted.
    callcounting::reset();
    std::free (allocate (64));
    std::atomic<int> stage { 0 };
    std::thread other ([&] {
        while (stage.load() == 0)
            std::this_thread::yield();
        std::free (allocate (64));
        stage = 2;
    });
    {
        callcounting::Watch watch;
        stage = 1;
        while (stage.load() != 2)
            std::this_thread::yield();
    }
    other.join();
    EXPECT_EQ (callcounting::count (Kind::allocation), 0);
}

TEST (BuiltPluginRealtime, Vst3ProcessNeitherAllocatesNorWaits)
{
    if (! callcounting::canCount())
        GTEST_SKIP() << "the sanitizer owns the allocator and the locks' entry points";
    // Output buffers of their own take the client's in-place way; output over the input with the
    // channels swapped takes the framework's remapping.
    using Output = raw::Vst3Host::Output;
    for (const auto output : { Output::separate, Output::overInputCrossed })
    {
        SCOPED_TRACE (output == Output::separate ? "in place" : "remapped");
        raw::Vst3Host host (ORVALIS_VST3_PATH, 48000.0, 512, output);
        std::vector<int> automatable;
        for (int i = 0; i < host.numParameters(); ++i)
            if (! host.isProgramChange (i))
                automatable.push_back (i);
        ASSERT_GT (automatable.size(), 20u);
        int refused = 0;

        const auto tallies =
            drive ((int) automatable.size(),
                   [&] (int, int numSamples, std::vector<raw::Change> changes, auto& sample, auto& random) {
                       for (auto& change : changes)
                           change.parameter = automatable[(size_t) change.parameter];
                       for (auto& channel : host.input)
                           for (int i = 0; i < numSamples; ++i)
                               channel[(size_t) i] = sample (random);
                       host.prepareBlock (numSamples, changes);
                   },
                   [&] { refused += host.processPrepared() != 0 ? 1 : 0; });
        EXPECT_EQ (refused, 0);
        expectRealtimeSafe (tallies);
    }
}

#ifdef ORVALIS_LV2_PATH
TEST (BuiltPluginRealtime, Lv2RunNeitherAllocatesNorWaits)
{
    if (! callcounting::canCount())
        GTEST_SKIP() << "the sanitizer owns the allocator and the locks' entry points";
    raw::Lv2Host host (ORVALIS_LV2_PATH, 48000.0, 512);
    ASSERT_GT (host.numParameters(), 20);

    bool enabled = true;
    const auto tallies = drive (
        host.numParameters(),
        [&] (int block, int numSamples, const std::vector<raw::Change>& changes, auto& sample, auto& random) {
            for (auto& channel : host.input)
                for (int i = 0; i < numSamples; ++i)
                    channel[(size_t) i] = sample (random);
            // The host's own bypass, switched now and then with the changes, as a user would.
            if (! changes.empty())
                enabled = block % 40 < 30;
            host.prepareBlock (numSamples, changes, enabled);
        },
        [&] { host.runPrepared(); });
    expectRealtimeSafe (tallies);
}
#endif
