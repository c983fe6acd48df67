// The panel's two costs: the one-time bake of the printed artwork, and one 33 ms timer
// tick with the repaints it causes.

#include "editor/PluginEditor.h"

#include <benchmark/benchmark.h>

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

/** A tick with moving levels, then the meter and both lamps painted as the screen would. */
void timerTickWithRepaint (benchmark::State& state)
{
    VornelProcessor processor;
    auto editor = std::make_unique<VornelEditor> (processor);
    const auto scale = (float) state.range (0);
    juce::Image meterImage (juce::Image::ARGB, (int) (290 * scale), (int) (58 * scale), true);
    juce::Image lampImage (juce::Image::ARGB, (int) (22 * scale), (int) (22 * scale), true);
    juce::Random random (33);

    for (auto _ : state)
    {
        processor.ledA = random.nextFloat();
        processor.ledB = random.nextFloat();
        processor.inputPeak = random.nextFloat();
        processor.outputPeakL = random.nextFloat();
        processor.outputPeakR = random.nextFloat();
        editor->timerCallback();

        {
            juce::Graphics g (meterImage);
            g.addTransform (juce::AffineTransform::scale (scale));
            editor->levelMeter.paintEntireComponent (g, true);
        }
        for (auto* lamp : { &editor->lampA, &editor->lampB })
        {
            juce::Graphics g (lampImage);
            g.addTransform (juce::AffineTransform::scale (scale));
            lamp->paintEntireComponent (g, true);
        }
        benchmark::DoNotOptimize (meterImage.getPixelData());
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
