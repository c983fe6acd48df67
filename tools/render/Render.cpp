#include "Render.h"

#include "processor/PluginProcessor.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace orvalis::render
{
namespace
{
/** A host's transport that moves on by each block it hands out. */
class SimulatedPlayHead final : public juce::AudioPlayHead
{
public:
    SimulatedPlayHead (double bpmToUse, double startPpq, bool isPlaying, double rate)
        : bpm (bpmToUse),
          ppqAtStart (startPpq),
          playing (isPlaying),
          sampleRate (rate)
    {
    }

    void moveTo (juce::int64 samplesBefore) noexcept { position = samplesBefore; }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppqAtStart + (double) position / sampleRate * bpm / 60.0);
        info.setTimeInSamples (position);
        info.setIsPlaying (playing);
        return info;
    }

private:
    double bpm, ppqAtStart;
    bool playing;
    double sampleRate;
    juce::int64 position = 0;
};
} // namespace

//==============================================================================
std::optional<int> findProgram (const juce::String& indexOrName)
{
    VornelProcessor names;
    const auto trimmed = indexOrName.trim();
    if (trimmed.isNotEmpty() && trimmed.containsOnly ("0123456789"))
    {
        const int index = trimmed.getIntValue();
        if (trimmed.length() <= 3 && index < names.getNumPrograms())
            return index;
        return std::nullopt;
    }

    for (int i = 0; i < names.getNumPrograms(); ++i)
        if (names.getProgramName (i).equalsIgnoreCase (trimmed))
            return i;
    return std::nullopt;
}

std::vector<std::string> applySettings (VornelProcessor& processor, const Settings& settings)
{
    if (settings.program.has_value())
        processor.setCurrentProgram (*settings.program);

    std::vector<std::string> unknown;
    for (const auto& [id, value] : settings.parameters)
    {
        auto* parameter = processor.parameterState.getParameter (id);
        if (parameter == nullptr)
        {
            unknown.push_back (id);
            continue;
        }
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        parameter->endChangeGesture();
    }
    return unknown;
}

juce::AudioBuffer<float> process (const juce::AudioBuffer<float>& input, double sampleRate, const Settings& settings,
                                  const Progress& progress)
{
    const int numIns = juce::jlimit (1, 2, input.getNumChannels());
    const int numOuts = settings.monoOut ? 1 : 2;
    const int inputLength = input.getNumSamples();
    const auto tailLength = (int) std::llround (std::max (0.0, settings.tailSeconds) * sampleRate);
    const int totalLength = inputLength + tailLength;
    const int blockSize = juce::jlimit (1, 65536, settings.blockSize);

    VornelProcessor processor;
    processor.setPlayConfigDetails (numIns, numOuts, sampleRate, blockSize);
    (void) applySettings (processor, settings);

    std::optional<SimulatedPlayHead> playHead;
    if (settings.bpm.has_value())
    {
        playHead.emplace (*settings.bpm, settings.ppq, settings.playing, sampleRate);
        processor.setPlayHead (&*playHead);
    }

    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> output (numOuts, totalLength);
    juce::AudioBuffer<float> block (std::max (numIns, numOuts), blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < totalLength; start += blockSize)
    {
        const int length = std::min (blockSize, totalLength - start);
        block.setSize (block.getNumChannels(), length, false, false, true);
        block.clear();

        const int fromInput = juce::jlimit (0, length, inputLength - start);
        for (int c = 0; c < numIns && fromInput > 0; ++c)
            block.copyFrom (c, 0, input, c, start, fromInput);

        if (playHead.has_value())
            playHead->moveTo (start);
        processor.processBlock (block, midi);

        for (int c = 0; c < numOuts; ++c)
            output.copyFrom (c, start, block, c, 0, length);

        if (progress)
            progress ((double) (start + length) / (double) totalLength);
    }

    processor.releaseResources();
    processor.setPlayHead (nullptr);
    return output;
}

//==============================================================================
namespace
{
/** One cycle of a saw built from its harmonics below Nyquist, read back with interpolation:
    band-limited, and far cheaper than summing the harmonics at every sample.
*/
class SawTable
{
public:
    SawTable (double frequency, double sampleRate)
        : table (size + 1)
    {
        const auto harmonics = (int) (sampleRate * 0.5 / frequency);
        for (int i = 0; i < size; ++i)
        {
            double sum = 0.0;
            for (int k = 1; k <= harmonics; ++k)
                sum += std::sin (juce::MathConstants<double>::twoPi * k * i / size) / k;
            table[(size_t) i] = (float) sum;
        }
        table[size] = table[0];
    }

    [[nodiscard]] float at (double phase) const noexcept // phase in cycles, 0..1
    {
        const double position = phase * size;
        const auto index = (int) position;
        const auto fraction = (float) (position - index);
        return table[(size_t) index] + (table[(size_t) index + 1] - table[(size_t) index]) * fraction;
    }

private:
    static constexpr int size = 4096;
    std::vector<float> table;
};
} // namespace

juce::AudioBuffer<float> demoSignal (double sampleRate)
{
    constexpr double seconds = 8.0;
    constexpr double chordSeconds = 2.0;
    constexpr double detune = 1.003; // the right side runs a little sharp, for width
    // Root-position chords in Hz: a slow progression with plenty of harmonics for the notches to move through.
    // clang-format off
    constexpr double chords[4][3] {
        { 110.00, 138.59, 164.81 },  // A
        {  87.31, 110.00, 130.81 },  // F
        { 130.81, 164.81, 196.00 },  // C
        {  98.00, 123.47, 146.83 },  // G
    };
    // clang-format on

    const auto length = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> buffer (2, length);
    juce::Random random (1971);

    for (int chord = 0; chord < 4; ++chord)
    {
        std::vector<SawTable> tables;
        for (const double f : chords[chord])
            tables.emplace_back (f * detune, sampleRate);

        const auto first = (int) (chord * chordSeconds * sampleRate);
        const auto last = std::min (length, (int) ((chord + 1) * chordSeconds * sampleRate));
        for (int i = first; i < last; ++i)
        {
            const double t = (i - first) / sampleRate;
            const double envelope = std::min (1.0, t / 0.02) * std::exp (-t * 0.6);

            double left = 0.0, right = 0.0;
            for (size_t voice = 0; voice < 3; ++voice)
            {
                const double f = chords[chord][voice];
                left += tables[voice].at (std::fmod (f * t, 1.0));
                right += tables[voice].at (std::fmod (f * detune * t + 0.05 * (double) voice, 1.0));
            }

            const double noise = (random.nextDouble() * 2.0 - 1.0) * 0.02;
            buffer.setSample (0, i, (float) (0.12 * envelope * left + noise));
            buffer.setSample (1, i, (float) (0.12 * envelope * right + noise));
        }
    }
    return buffer;
}

//==============================================================================
namespace
{
juce::Colour heat (float level) // 0 quiet .. 1 loud
{
    const juce::Colour stops[] { juce::Colour (0xff000004), juce::Colour (0xff3b0f70), juce::Colour (0xff8c2981),
                                 juce::Colour (0xffde4968), juce::Colour (0xfffe9f6d), juce::Colour (0xfffcfdbf) };
    const float position = juce::jlimit (0.0f, 1.0f, level) * 5.0f;
    const auto index = std::min (4, (int) position);
    return stops[index].interpolatedWith (stops[index + 1], position - (float) index);
}
} // namespace

juce::Image spectrogram (const juce::AudioBuffer<float>& audio, double sampleRate, int width, int height)
{
    constexpr int fftOrder = 12;
    constexpr int fftSize = 1 << fftOrder;
    constexpr float floorDb = -100.0f;
    constexpr double lowestHz = 20.0;

    const juce::Rectangle<int> plot (80, 20, width - 190, height - 70);
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff101014));

    // One column per pixel: the mono mix around that moment, windowed and transformed.
    juce::dsp::FFT fft (fftOrder);
    juce::dsp::WindowingFunction<float> window (fftSize, juce::dsp::WindowingFunction<float>::hann, false);
    std::vector<float> frame (2 * fftSize);
    const int numSamples = audio.getNumSamples();
    const double nyquist = sampleRate * 0.5;
    const double topHz = std::max (lowestHz * 2.0, nyquist);
    const float normalise = 4.0f / (float) fftSize; // a full-scale sine reads 0 dB through the Hann window

    for (int x = 0; x < plot.getWidth(); ++x)
    {
        const int centre = (int) ((double) x / plot.getWidth() * numSamples);
        std::fill (frame.begin(), frame.end(), 0.0f);
        for (int i = 0; i < fftSize; ++i)
        {
            const int n = centre - fftSize / 2 + i;
            if (n < 0 || n >= numSamples)
                continue;
            float sum = 0.0f;
            for (int c = 0; c < audio.getNumChannels(); ++c)
                sum += audio.getSample (c, n);
            frame[(size_t) i] = sum / (float) audio.getNumChannels();
        }
        window.multiplyWithWindowingTable (frame.data(), fftSize);
        fft.performFrequencyOnlyForwardTransform (frame.data());

        for (int y = 0; y < plot.getHeight(); ++y)
        {
            const double fraction = 1.0 - (y + 0.5) / plot.getHeight();
            const double hz = lowestHz * std::pow (topHz / lowestHz, fraction);
            const double bin = hz / sampleRate * fftSize;
            const auto below = std::min (fftSize / 2 - 1, (int) bin);
            const float mix = (float) (bin - below);
            const float magnitude = frame[(size_t) below] * (1.0f - mix) + frame[(size_t) below + 1] * mix;
            const float db = juce::Decibels::gainToDecibels (magnitude * normalise, floorDb);
            image.setPixelAt (plot.getX() + x, plot.getY() + y, heat ((db - floorDb) / -floorDb));
        }
    }

    // Axes, ticks and labels.
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    g.drawRect (plot.expanded (1), 1);
    g.setFont (13.0f);

    for (const double hz : { 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0 })
    {
        if (hz > topHz)
            break;
        const auto y = plot.getBottom() -
                       (int) std::lround (std::log (hz / lowestHz) / std::log (topHz / lowestHz) * plot.getHeight());
        g.drawHorizontalLine (y, (float) plot.getX() - 5.0f, (float) plot.getX());
        const auto label = hz >= 1000.0 ? juce::String (hz / 1000.0) + "k" : juce::String ((int) hz);
        g.drawText (label, plot.getX() - 50, y - 8, 42, 16, juce::Justification::centredRight);
    }

    const double seconds = numSamples / sampleRate;
    const double step = seconds > 20.0 ? 5.0 : (seconds > 5.0 ? 1.0 : 0.5);
    for (double t = 0.0; t <= seconds + 1e-9; t += step)
    {
        const auto x = plot.getX() + (int) std::lround (t / std::max (seconds, 1e-9) * plot.getWidth());
        g.drawVerticalLine (x, (float) plot.getBottom(), (float) plot.getBottom() + 5.0f);
        g.drawText (juce::String (t, step < 1.0 ? 1 : 0), x - 30, plot.getBottom() + 7, 60, 16,
                    juce::Justification::centred);
    }

    g.drawText ("Time (s)", plot.getX(), height - 22, plot.getWidth(), 18, juce::Justification::centred);
    {
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (
            juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, 14.0f, (float) plot.getCentreY()));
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
        const auto y = bar.getY() + (int) std::lround ((float) -db / -floorDb * (float) bar.getHeight());
        g.drawText (juce::String (db), bar.getRight() + 6, y - 8, 40, 16, juce::Justification::centredLeft);
    }
    g.drawText ("dB", bar.getX() - 4, bar.getBottom() + 7, 30, 16, juce::Justification::centred);
    return image;
}
//==============================================================================
juce::Image panelSnapshot (const Settings& settings, float scale)
{
    VornelProcessor processor;
    applySettings (processor, settings);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    return editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
}
} // namespace orvalis::render
