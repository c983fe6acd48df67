// The panel's costs: the one-time bake of the printed artwork, one 33 ms timer tick with the
// repaint it causes, and opening the panel, in a process that has never shown it and again.

#include "editor/PluginEditor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace
{
/** The bake for a panel at a zoom (percent) on a screen of so many pixels per point. */
void bakeArtwork (benchmark::State& state)
{
    VornelProcessor processor;
    auto editor = std::make_unique<VornelEditor> (processor);
    const auto physical = (float) state.range (0) / 100.0f * (float) state.range (1);
    const auto scale = PanelZoom::bakeScaleFor (physical);

    for (auto _ : state)
    {
        editor->bakeBackground (scale);
        benchmark::DoNotOptimize (editor->background.getPixelData());
    }
    state.counters["bake_scale"] = scale;
}

/** Keeps what the editor and everything in it ask to have repainted, as a window would. */
struct DirtyRegion final : juce::CachedComponentImage
{
    juce::RectangleList<int> area;
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return false; }
    bool invalidate (const juce::Rectangle<int>& r) override
    {
        area.add (r);
        return true;
    }
    void releaseResources() override {}
};

/** A tick with moving levels, then the editor painted where the tick asked, through the whole
    component tree, into a frame at the screen's scale: what a window's repaint does.
*/
void timerTickWithRepaint (benchmark::State& state)
{
    VornelProcessor processor;
    auto editor = std::make_unique<VornelEditor> (processor);
    editor->setVisible (true);
    auto* dirty = new DirtyRegion();
    editor->setCachedComponentImage (dirty);
    const auto scale = (float) state.range (0);
    juce::Image frame (juce::Image::ARGB, (int) ((float) editor->getWidth() * scale),
                       (int) ((float) editor->getHeight() * scale), true);
    {
        juce::Graphics g (frame);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor->paintEntireComponent (g, true); // the bake for this scale, as the first paint makes it
    }
    juce::Random random (33);
    double pixels = 0.0;

    for (auto _ : state)
    {
        processor.ledA = random.nextFloat();
        processor.ledB = random.nextFloat();
        processor.inputPeak = random.nextFloat();
        processor.outputPeakL = random.nextFloat();
        processor.outputPeakR = random.nextFloat();
        dirty->area.clear();
        editor->timerCallback();

        if (! dirty->area.isEmpty())
        {
            juce::Graphics g (frame);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.reduceClipRegion (dirty->area);
            editor->paintEntireComponent (g, true);
            for (const auto& r : dirty->area)
                pixels += (double) r.getWidth() * r.getHeight() * scale * scale;
        }
        benchmark::DoNotOptimize (frame.getPixelData());
    }
    state.counters["pixels"] = benchmark::Counter (pixels, benchmark::Counter::kAvgIterations);
}

void sessionPanelTick (benchmark::State& state) { timerTickWithRepaint (state); }

/** Where a panel opened in a fresh process writes how long its first opening took, and the
    median of the openings after it, in milliseconds.
*/
constexpr const char* firstOpenReport = "ORVALIS_BENCH_FIRST_OPEN_REPORT";

/** The panel made, laid out and painted once at its size, as a host opening it: each
    iteration a new one for the same processor. The first in a process also pays for what the
    process had not yet loaded (fonts, the look).
*/
void panelOpen (benchmark::State& state)
{
    VornelProcessor processor;
    std::vector<double> ms;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        auto editor = std::make_unique<VornelEditor> (processor);
        editor->setVisible (true);
        juce::Image frame (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        {
            juce::Graphics g (frame);
            editor->paintEntireComponent (g, true);
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime (took.count());
        ms.push_back (took.count() * 1e3);
        editor.reset();
    }
    if (const char* report = std::getenv (firstOpenReport); report != nullptr && ms.size() > 1)
    {
        const auto first = ms.front();
        std::sort (ms.begin() + 1, ms.end());
        juce::File (report).replaceWithText (juce::String (first) + " " + juce::String (ms[ms.size() / 2]));
    }
}

/** The first opening in each of several fresh processes, as a user meets it. */
void sessionPanelOpen (benchmark::State& state)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto report = juce::File::createTempFile (".txt");
    setenv (firstOpenReport, report.getFullPathName().toRawUTF8(), 1);
    std::vector<double> firsts;
    double reopened = 0.0;

    for (auto _ : state)
    {
        report.deleteFile();
        juce::ChildProcess child;
        if (! child.start (juce::StringArray { self.getFullPathName(), "--benchmark_filter=^panelOpen/",
                                               "--benchmark_format=json" },
                           0))
        {
            state.SkipWithError ("could not start the benchmark again");
            break;
        }
        child.waitForProcessToFinish (60000);
        const auto figures = juce::StringArray::fromTokens (report.loadFileAsString(), false);
        const auto ms = figures[0].getDoubleValue();
        if (figures.size() != 2 || ms <= 0.0)
        {
            state.SkipWithError ("the fresh process reported no opening");
            break;
        }
        firsts.push_back (ms);
        reopened += figures[1].getDoubleValue();
        state.SetIterationTime (ms / 1e3);
    }
    unsetenv (firstOpenReport);
    report.deleteFile();
    if (! firsts.empty())
    {
        std::sort (firsts.begin(), firsts.end());
        state.counters["median_ms"] = firsts[firsts.size() / 2];
        state.counters["reopen_ms"] = reopened / (double) firsts.size();
    }
}
} // namespace

BENCHMARK (bakeArtwork)
    ->Args ({ 100, 1 })
    ->Args ({ 150, 1 })
    ->Args ({ 200, 1 })
    ->Args ({ 200, 2 })
    ->Unit (benchmark::kMillisecond)
    ->Iterations (5)
    ->UseRealTime();
BENCHMARK (timerTickWithRepaint)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond)->UseRealTime();
BENCHMARK (sessionPanelTick)->Arg (1)->Unit (benchmark::kMicrosecond)->UseRealTime();
BENCHMARK (panelOpen)->Iterations (8)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (sessionPanelOpen)->Iterations (5)->UseManualTime()->Unit (benchmark::kMillisecond);
