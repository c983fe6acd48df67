/*
 * Turns a stream of audio blocks into a labelled spectrogram picture while holding just one window
 * of samples. write mixes each block to mono and push feeds a ring, which runs analyseFrame
 * whenever a window is complete. analyseFrame folds the spectrum into a grid of peak magnitudes,
 * one cell per plot pixel. finish comes last, after all the blocks: it flushes the remaining
 * frames with silence and paints the grid, axes and level scale. The length given to the
 * constructor fixes where every frame falls, so it must be known before the first write.
 */
#include "Spectrogram.h"

#include <cmath>

namespace orvalis::render
{
namespace
{
// The bottom of the colour scale: quieter levels are drawn as this one, and the labels beside the
// scale end here.
constexpr float floorDb = -100.0f;
constexpr double lowestHz = 20.0;

juce::Colour heat (float level) // 0 quiet .. 1 loud
{
    const juce::Colour stops[] { juce::Colour (0xff000004), juce::Colour (0xff3b0f70), juce::Colour (0xff8c2981),
                                 juce::Colour (0xffde4968), juce::Colour (0xfffe9f6d), juce::Colour (0xfffcfdbf) };
    const float position = juce::jlimit (0.0f, 1.0f, level) * 5.0f;
    // Six stops make five gaps. Level 0.5 gives position 2.5, halfway between the third and fourth
    // stops; the cap at 4 lets level 1 reach the last stop without reading past it.
    const auto index = std::min (4, (int) position);
    return stops[index].interpolatedWith (stops[index + 1], position - (float) index);
}

/** Seconds between time ticks: a round step that gives a dozen labels at most. */
double tickStep (double seconds)
{
    // The smallest step that fits is taken: 30 seconds would need 15 steps of 2, so it gets 5.
    for (const double step : { 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 900.0, 1800.0 })
        if (seconds / step <= 12.0)
            return step;
    // Past six hours the step is a whole number of hours: 30 hours gives 3.
    return 3600.0 * std::ceil (seconds / 3600.0 / 12.0);
}
} // namespace

// The initialisers depend on one another in the order the members are declared: plot and
// totalLength give perColumn, which gives numFrames, which centreOf needs for nextCentre. At the
// default size the plot is 1010 pixels wide, so a minute at 48 kHz needs 3 frames per column,
// about 950 samples apart.
Spectrogram::Spectrogram (juce::int64 length, double rate, int imageWidth, int imageHeight)
    : totalLength (std::max<juce::int64> (1, length)),
      sampleRate (rate),
      width (imageWidth),
      height (imageHeight),
      plot (80, 20, imageWidth - 190, imageHeight - 70),
      // Enough frames per column that none is more than a hop from the next.
      perColumn ((int) std::max<juce::int64> (1, (totalLength + (juce::int64) plot.getWidth() * longestHop - 1) /
                                                     ((juce::int64) plot.getWidth() * longestHop))),
      numFrames ((juce::int64) plot.getWidth() * perColumn),
      nextCentre (centreOf (0)),
      recent ((size_t) fftSize, 0.0f),
      frame ((size_t) (2 * fftSize), 0.0f),
      loudest ((size_t) (plot.getWidth() * plot.getHeight()), 0.0f)
{
    // Kept at least an octave above the lowest frequency, so the logarithmic axis has a span even
    // at a tiny sample rate. finish repeats this formula and must match it, or the ticks would
    // drift from the rows.
    const double topHz = std::max (lowestHz * 2.0, sampleRate * 0.5);
    for (int y = 0; y < plot.getHeight(); ++y)
    {
        const double fraction = 1.0 - (y + 0.5) / plot.getHeight();
        // Equal steps in y are equal frequency ratios. At 48 kHz, 1000 Hz falls on bin 85.33,
        // stored as bin 85 with a mix of 0.33.
        const double bin = lowestHz * std::pow (topHz / lowestHz, fraction) / sampleRate * fftSize;
        // The cap keeps the upper neighbour, below + 1, within the Nyquist bin.
        const auto below = std::min (fftSize / 2 - 1, (int) bin);
        rows.push_back ({ below, (float) (bin - below) });
    }
}

juce::int64 Spectrogram::centreOf (juce::int64 index) const noexcept
{
    // The middle of the index'th of numFrames equal slices of the output.
    return (juce::int64) (((double) index + 0.5) * (double) totalLength / (double) numFrames);
}

void Spectrogram::write (const juce::AudioBuffer<float>& block, int start, int count)
{
    const int channels = block.getNumChannels();
    for (int i = start; i < start + count; ++i)
    {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
            sum += block.getSample (c, i);
        // The average, not the sum, so identical channels keep their level. The block needs at
        // least one channel.
        push (sum / (float) channels);
    }
}

void Spectrogram::push (float sample)
{
    // fftSize is a power of two, so the mask wraps the count: sample 4096 replaces sample 0.
    recent[(size_t) received & (fftSize - 1)] = sample;
    // Counted before the test below, because a window ends at nextCentre + 2047 and so is complete
    // when the count reaches nextCentre + 2048.
    ++received;

    // A frame is due once its window's last sample is in; the ring then holds the whole window.
    while (nextFrame < numFrames && received >= nextCentre + fftSize / 2)
        analyseFrame();
}

// Must run as soon as a frame is due, since the next sample overwrites the oldest one in the
// window. In a very short output several frames can share a centre, and they are then analysed one
// after another from the same ring.
void Spectrogram::analyseFrame()
{
    // Before the first sample the ring still holds the zeros it started with.
    const juce::int64 first = nextCentre - fftSize / 2;
    // An early window starts at a negative position, which the mask still maps into the ring:
    // -1858 becomes slot 2238, not yet written at that moment.
    for (int i = 0; i < fftSize; ++i)
        frame[(size_t) i] = recent[(size_t) (first + i) & (fftSize - 1)];
    // The transform works in place and needs twice the window's length, so the last frame's
    // leftovers are cleared.
    std::fill (frame.begin() + fftSize, frame.end(), 0.0f);

    window.multiplyWithWindowingTable (frame.data(), fftSize);
    fft.performFrequencyOnlyForwardTransform (frame.data());

    // The grid is stored column by column. With 3 frames per column, frames 0 to 2 share the first
    // one.
    auto* column = loudest.data() + (size_t) (nextFrame / perColumn) * (size_t) plot.getHeight();
    for (size_t y = 0; y < rows.size(); ++y)
    {
        const auto [below, mix] = rows[y];
        const float magnitude = frame[(size_t) below] * (1.0f - mix) + frame[(size_t) below + 1] * mix;
        column[y] = std::max (column[y], magnitude);
    }

    ++nextFrame;
    if (nextFrame < numFrames)
        nextCentre = centreOf (nextFrame);
}

juce::Image Spectrogram::finish()
{
    // Each push moves the ring on, so the loop ends. The last centre lies inside the output, so
    // after a full-length stream fewer than fftSize / 2 zeros are needed.
    while (nextFrame < numFrames)
        push (0.0f);

    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff101014));

    // A sine of amplitude 1 centred on a bin peaks at fftSize / 4: half the size for the sine,
    // halved again by the window's mean.
    const float normalise = 4.0f / (float) fftSize; // a full-scale sine reads 0 dB through the Hann window
    for (int x = 0; x < plot.getWidth(); ++x)
        for (int y = 0; y < plot.getHeight(); ++y)
        {
            const float magnitude = loudest[(size_t) (x * plot.getHeight() + y)];
            const float db = juce::Decibels::gainToDecibels (magnitude * normalise, floorDb);
            // Maps floorDb..0 to 0..1, so -40 dB becomes 0.6. Louder than 0 dB is clamped in heat.
            image.setPixelAt (plot.getX() + x, plot.getY() + y, heat ((db - floorDb) / -floorDb));
        }

    // Axes, ticks and labels.
    const double topHz = std::max (lowestHz * 2.0, sampleRate * 0.5);
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    g.drawRect (plot.expanded (1), 1);
    g.setFont (13.0f);

    for (const double hz : { 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0 })
    {
        // The list ascends, so nothing after the first frequency above the top can fit.
        if (hz > topHz)
            break;
        const auto y = plot.getBottom() -
                       (int) std::lround (std::log (hz / lowestHz) / std::log (topHz / lowestHz) * plot.getHeight());
        g.drawHorizontalLine (y, (float) plot.getX() - 5.0f, (float) plot.getX());
        const auto label = hz >= 1000.0 ? juce::String (hz / 1000.0) + "k" : juce::String ((int) hz);
        g.drawText (label, plot.getX() - 50, y - 8, 42, 16, juce::Justification::centredRight);
    }

    const double seconds = (double) totalLength / sampleRate;
    const double step = tickStep (seconds);
    // The small allowance keeps a tick that falls exactly on the end from being lost to rounding.
    for (double t = 0.0; t <= seconds + 1e-9; t += step)
    {
        const auto x = plot.getX() + (int) std::lround (t / std::max (seconds, 1e-9) * plot.getWidth());
        g.drawVerticalLine (x, (float) plot.getBottom(), (float) plot.getBottom() + 5.0f);
        g.drawText (juce::String (t, step < 1.0 ? 1 : 0), x - 30, plot.getBottom() + 7, 60, 16,
                    juce::Justification::centred);
    }

    g.drawText ("Time (s)", plot.getX(), height - 22, plot.getWidth(), 18, juce::Justification::centred);
    {
        // Confines the rotation to this block, so the level scale below is drawn upright.
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (
            juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, 14.0f, (float) plot.getCentreY()));
        // Placed in rotated coordinates: 200 wide from -86 centres the text on x = 14, the pivot
        // of the rotation.
        g.drawText ("Frequency (Hz)", -86, plot.getCentreY() - 8, 200, 16, juce::Justification::centred);
    }

    // The level scale.
    const juce::Rectangle<int> bar (plot.getRight() + 30, plot.getY(), 18, plot.getHeight());
    for (int y = 0; y < bar.getHeight(); ++y)
    {
        g.setColour (heat (1.0f - (float) y / (float) bar.getHeight()));
        g.drawHorizontalLine (bar.getY() + y, (float) bar.getX(), (float) bar.getRight());
    }
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    g.drawRect (bar.expanded (1), 1);
    for (int db = 0; db >= (int) floorDb; db -= 20)
    {
        // Uses the same linear range as the colours: -20 dB sits a fifth of the way down the bar.
        const auto y = bar.getY() + (int) std::lround ((float) -db / -floorDb * (float) bar.getHeight());
        g.drawText (juce::String (db), bar.getRight() + 6, y - 8, 40, 16, juce::Justification::centredLeft);
    }
    g.drawText ("dB", bar.getX() - 4, bar.getBottom() + 7, 30, 16, juce::Justification::centred);
    return image;
}
} // namespace orvalis::render
