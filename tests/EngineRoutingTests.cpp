#include "dsp/PhaserEngine.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int stretch = 2400; // 50 ms, a few blocks

/** An engine played a stretch at a time, in one routing per stretch. */
struct Player
{
    std::unique_ptr<PhaserEngine> engine = std::make_unique<PhaserEngine>();
    EngineInput input;

    explicit Player (PhaserEngine::Path path)
    {
        engine->path = path;
        engine->prepare (sampleRate);
        input.numStages = 12; // the most state to keep
        engine->settle (input);
    }

    /** A stretch of noise, its seed's own; gives back the right side, which in "Series" and
        "Parallel" only the second voices make.
    */
    std::vector<float> play (Routing routing, juce::int64 seed)
    {
        input.routing = routing;
        juce::Random random (seed);
        std::vector<float> left (stretch), right (stretch);
        for (int i = 0; i < stretch; ++i)
        {
            left[(size_t) i] = random.nextFloat() - 0.5f;
            right[(size_t) i] = random.nextFloat() - 0.5f;
        }
        for (int start = 0; start < stretch; start += 512)
            (void) engine->process (input, {}, left.data() + start, right.data() + start,
                                    std::min (512, stretch - start));
        return right;
    }

    [[nodiscard]] std::array<PhaserCore*, 2> secondVoices() noexcept
    {
        return { &engine->starA.cores[1], &engine->starB.cores[1] };
    }
};

/** Where two renders first part, or their length if nowhere. */
size_t firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    return (size_t) (std::mismatch (a.begin(), a.end(), b.begin()).first - a.begin());
}

float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float largest = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));
    return largest;
}
} // namespace

TEST (EngineRouting, TheSecondVoicesWaitThroughStereoAndDualIn)
{
    // A routing that runs only the first voices leaves the second ones as they were, neither run
    // nor cleared: the routing that comes back resumes them where it left them.
    const struct
    {
        Routing wired, folding;
    } switches[] { { Routing::parallel, Routing::stereo }, { Routing::series, Routing::dualIn } };

    for (const auto path : { PhaserEngine::Path::vector, PhaserEngine::Path::reference })
        for (const auto& s : switches)
        {
            SCOPED_TRACE (testing::Message()
                          << "routing " << choiceIndex (s.wired) << " to " << choiceIndex (s.folding) << " and back, "
                          << (path == PhaserEngine::Path::vector ? "vector" : "reference") << " path");

            // The same three stretches, with what happens to the second voices in the middle one
            // changed by `middle`; gives the right side of the last stretch.
            const auto backAgain = [path, &s] (auto middle) {
                Player player (path);
                (void) player.play (s.wired, 1);
                const std::array<PhaserCore, 2> before { *player.secondVoices()[0], *player.secondVoices()[1] };
                middle (player, before);
                return player.play (s.wired, 3);
            };

            const auto heard = backAgain ([&s] (Player& p, const auto&) { (void) p.play (s.folding, 2); });
            const auto kept = backAgain ([&s] (Player& p, const auto& before) {
                (void) p.play (s.folding, 2);
                for (size_t v = 0; v < 2; ++v)
                    *p.secondVoices()[v] = before[v];
            });
            const auto cleared = backAgain ([&s] (Player& p, const auto&) {
                (void) p.play (s.folding, 2);
                for (auto* voice : p.secondVoices())
                    voice->reset (sampleRate);
            });
            // The wired routing runs the second voices through the middle stretch.
            const auto run = backAgain ([&s] (Player& p, const auto&) { (void) p.play (s.wired, 2); });

            EXPECT_EQ (firstDifference (heard, kept), heard.size()) << "the first sample that differs";

            // Either wrong turn would be heard, so the match above says something.
            EXPECT_GT (largestDifference (kept, cleared), 0.01f);
            EXPECT_GT (largestDifference (kept, run), 0.01f);
        }
}
