// Counts every allocation and every lock taken on the thread that runs the audio callback.
// The global allocator and the mutex entry points are replaced for this binary only.

#include "TestHelpers.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cstdlib>
#include <mutex>
#include <new>

using namespace testing_support;

namespace
{
// One flag per thread, so allocations and locks on other threads don't count while the callback is
// being watched.
thread_local bool watching = false;
std::atomic<int> allocations { 0 };
std::atomic<int> locks { 0 };

void noteAllocation() noexcept
{
    if (watching)
        allocations.fetch_add (1);
}

/** Marks the calls made inside it as made from the audio thread. */
struct AudioThreadScope
{
    // Scopes don't nest: the destructor clears the flag whatever it was before, so an inner scope
    // would end the outer one's watch.
    AudioThreadScope() noexcept { watching = true; }
    ~AudioThreadScope() { watching = false; }
};

// Serves the throwing forms of operator new. A size of 0 becomes 1 because malloc (0) may return
// null, which would look like running out of memory.
void* allocate (std::size_t size)
{
    noteAllocation();
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    // Raises the alignment to at least a pointer's size and rounds the size up to a multiple of
    // it, as aligned_alloc may require. 100 bytes at an alignment of 64 become 163 / 64 * 64 =
    // 128.
    const auto a = std::max ((std::size_t) alignment, sizeof (void*));
    if (void* p = std::aligned_alloc (a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}

template <typename Function>
Function nextSymbol (const char* name)
{
    // RTLD_NEXT skips the definition in this binary and finds the library's. Looking the name up
    // in the usual order would find the replacement again, which would then call itself without
    // end.
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// The nothrow forms report failure by returning null, so they call malloc directly instead of
// going through allocate, which throws.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
// A release counts as an allocation too, here and in every form of delete below, since free also
// enters the allocator. A block that only frees memory therefore fails the test as well.
void operator delete (void* p) noexcept
{
    noteAllocation();
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    noteAllocation();
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    noteAllocation();
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    noteAllocation();
    std::free (p);
}
// Memory from aligned_alloc is released with plain free, so the aligned forms need no separate
// path.
void operator delete (void* p, std::align_val_t) noexcept
{
    noteAllocation();
    std::free (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    noteAllocation();
    std::free (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    noteAllocation();
    std::free (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    noteAllocation();
    std::free (p);
}

// Locks and waits: every mutex, condition variable and semaphore of the C++ library, JUCE
// and glibc comes through these.
extern "C" {
// Counts the call, then passes it on and returns the real result, so locking works as usual for
// the whole binary. The real function is looked up on the first call and kept.
int pthread_mutex_lock (pthread_mutex_t* m)
{
    static const auto real = nextSymbol<int (*) (pthread_mutex_t*)> ("pthread_mutex_lock");
    if (watching)
        locks.fetch_add (1);
    return real (m);
}

// Counted whether or not the lock is obtained: even an attempt that can't wait is not allowed in
// the callback.
int pthread_mutex_trylock (pthread_mutex_t* m)
{
    static const auto real = nextSymbol<int (*) (pthread_mutex_t*)> ("pthread_mutex_trylock");
    if (watching)
        locks.fetch_add (1);
    return real (m);
}

// A wait goes into the same counter as the locks, so a count of zero there rules out both.
int pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m)
{
    static const auto real = nextSymbol<int (*) (pthread_cond_t*, pthread_mutex_t*)> ("pthread_cond_wait");
    if (watching)
        locks.fetch_add (1);
    return real (c, m);
}
}

namespace
{
struct Counts
{
    int allocations, locks;
};

// Runs the body on the calling thread and returns what was counted meanwhile. The counters are
// shared and reset at the start, so two calls must not overlap or nest.
template <typename Body>
Counts countDuring (Body&& body)
{
    allocations = 0;
    locks = 0;
    {
        // The inner braces end the watch before the counters are read, so nothing after the body
        // is counted.
        AudioThreadScope scope;
        body();
    }
    return { allocations.load(), locks.load() };
}
} // namespace

// Shows that the replacements are really in use. Without it, the zeros expected below could also
// come from hooks that are never called.
TEST (RealtimeSafety, TheCountersSeeAllocationsAndLocks)
{
    std::mutex mutex;
    // The array's new and delete make the two counted allocations, and the guard makes the lock.
    const auto counts = countDuring ([&] {
        auto* p = new int[64];
        delete[] p;
        std::lock_guard<std::mutex> guard (mutex);
    });
    EXPECT_GE (counts.allocations, 2);
    EXPECT_GE (counts.locks, 1);
}

TEST (RealtimeSafety, ProcessBlockNeverAllocatesLocksOrWaits)
{
    struct Layout
    {
        int ins, outs;
    };
    // Declared before the processors, so it outlives each one that is given a pointer to it.
    auto head = FakePlayHead::playing (128.0, 0.0);
    int blocks = 0;

    for (const Layout layout : { Layout { 2, 2 }, Layout { 1, 2 }, Layout { 1, 1 } })
    {
        auto processor = preparedProcessor (44100.0, layout.ins, layout.outs, 1024);
        // Room for 2048 samples, twice the announced 1024, is taken here once. The channel count
        // is the larger of the two sides because processBlock reads its input from and writes its
        // output to the same buffer.
        juce::AudioBuffer<float> buffer (std::max (layout.ins, layout.outs), 2048);
        juce::MidiBuffer midi;
        // A fixed seed gives the same moves and lengths on each run, so a failing block number can
        // be found again.
        juce::Random random (42);

        for (int routing = 0; routing < 4; ++routing)
            for (int stages = 0; stages < 2; ++stages)
                for (int sync = 0; sync < 2; ++sync)
                    for (int withHead = 0; withHead < 2; ++withHead)
                    {
                        setPlain (*processor, "routing", (float) routing);
                        setPlain (*processor, "stages", (float) stages);
                        setPlain (*processor, "a_sync", (float) sync);
                        // The opposite of phasor A's switch, so one phasor is synced and the other
                        // free in every combination.
                        setPlain (*processor, "b_sync", (float) (1 - sync));
                        processor->setPlayHead (withHead == 1 ? &head : nullptr);

                        for (int b = 0; b < 40; ++b)
                        {
                            // Everything a host or a user may move between blocks.
                            for (const char* id :
                                 { "a_rate", "b_rate", "a_depth", "b_centre", "a_fb", "opto", "colour", "mix", "output",
                                   "inVol", "outVol", "bSweep", "a_shape", "b_on", "power", "bypass", "syncRev" })
                                parameter (*processor, id).setValueNotifyingHost (random.nextFloat());
                            // The host stops on every third block. The position starts at -2,
                            // before the song's beginning, and crosses zero at the seventh block:
                            // 6 * 0.37 - 2 = 0.22.
                            head.info->setIsPlaying (b % 3 != 0);
                            head.info->setPpqPosition (b * 0.37 - 2.0);

                            // The clean colour stage switched as a user would, between blocks.
                            if (b % 7 == 3)
                                processor->setCleanColour (! processor->isCleanColour());
                            // Now and then a block longer than the host announced.
                            const int numSamples = b % 10 == 0 ? 0 : 1 + random.nextInt (b % 5 == 1 ? 2048 : 1024);
                            // Every tenth block is empty; the second of each five may run to 2048
                            // samples and the rest to 1024. The last argument avoids reallocation,
                            // so the storage taken at the start is reused.
                            buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);
                            for (int c = 0; c < buffer.getNumChannels(); ++c)
                                for (int i = 0; i < numSamples; ++i)
                                    buffer.setSample (c, i, random.nextFloat() - 0.5f);

                            // Only processBlock runs under watch. The parameter moves, the colour
                            // switch and the filling of the buffer happen outside it and may
                            // allocate.
                            const auto counts = countDuring ([&] { processor->processBlock (buffer, midi); });
                            ASSERT_EQ (counts.allocations, 0) << "block " << blocks;
                            ASSERT_EQ (counts.locks, 0) << "block " << blocks;
                            ++blocks;
                        }
                    }

        // Then silence, till the engine has rung out and sleeps through it.
        bool slept = false;
        // Stops as soon as the engine sleeps, or after 2000 blocks. Their lengths cycle from 1 to
        // 512 samples, about 11 seconds in all at 44100 Hz.
        for (int b = 0; b < 2000 && ! slept; ++b)
        {
            buffer.setSize (buffer.getNumChannels(), 1 + b % 512, false, false, true);
            buffer.clear();
            const auto counts = countDuring ([&] { processor->processBlock (buffer, midi); });
            ASSERT_EQ (counts.allocations, 0) << "silent block " << b;
            ASSERT_EQ (counts.locks, 0) << "silent block " << b;
            // Read after the counted call, so the block in which the engine falls asleep has been
            // checked as well.
            slept = processor->engine.isAsleep();
        }
        EXPECT_TRUE (slept);
    }
    // Three layouts, 32 combinations of settings and 40 blocks each make 3840. The check fails if
    // the loops are cut down so far that they no longer cover much.
    EXPECT_GT (blocks, 3000);
}
