/*
 * Prepares what an offline render works on: a program's index, a processor set up from Settings,
 * and a synthesised test signal. applySettings() goes from broad to narrow, so explicit parameter
 * values are written last, over what the state and the program left. demoSignal() builds
 * wavetables for each chord, then reads them sample by sample under an envelope.
 */
#include "Render.h"

#include "processor/PluginProcessor.h"

#include <cmath>

namespace orvalis::render
{
//==============================================================================
std::optional<int> findProgram (const juce::String& indexOrName)
{
    VornelProcessor names;
    const auto trimmed = indexOrName.trim();
    // Numbered from 1, as the panel's readout shows them.
    if (trimmed.isNotEmpty() && trimmed.containsOnly ("0123456789"))
    {
        // The length test keeps out digit runs too long for an int. "7" and "007" both give index
        // 6, while "0" and "0007" are refused.
        const int number = trimmed.getIntValue();
        if (trimmed.length() <= 3 && number >= 1 && number <= names.getNumPrograms())
            return number - 1;
        // Text made only of digits is never tried as a name.
        return std::nullopt;
    }

    for (int i = 0; i < names.getNumPrograms(); ++i)
        if (names.getProgramName (i).equalsIgnoreCase (trimmed))
            return i;
    return std::nullopt;
}

std::vector<std::string> applySettings (VornelProcessor& processor, const Settings& settings)
{
    if (settings.state.has_value())
        (void) processor.restoreState (settings.state->getData(), (int) settings.state->getSize());
    if (settings.cleanColour)
        processor.setCleanColour (true);
    if (settings.program.has_value())
        processor.setCurrentProgram (*settings.program);

    std::vector<std::string> unknown;
    for (const auto& [id, value] : settings.parameters)
    {
        auto* parameter = processor.parameterState.getParameter (id);
        if (parameter == nullptr)
        {
            // An unknown ID is collected and skipped, and the parameters after it are still
            // applied.
            unknown.push_back (id);
            continue;
        }
        parameter->beginChangeGesture();
        // The setter takes 0..1, so the plain value first goes through the parameter's own range.
        // An ID listed twice ends at its later value.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        parameter->endChangeGesture();
    }
    return unknown;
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
        // For 110.33 Hz at 48 kHz this gives 217 harmonics, the highest near 23.94 kHz.
        const auto harmonics = (int) (sampleRate * 0.5 / frequency);
        for (int i = 0; i < size; ++i)
        {
            double sum = 0.0;
            for (int k = 1; k <= harmonics; ++k)
                sum += std::sin (juce::MathConstants<double>::twoPi * k * i / size) / k;
            table[(size_t) i] = (float) sum;
        }
        // The extra entry repeats the first, so at() can read index + 1 from the last step without
        // wrapping.
        table[size] = table[0];
    }

    [[nodiscard]] float at (double phase) const noexcept // phase in cycles, 0..1
    {
        // The phase must stay below 1, which demoSignal() ensures with fmod. A phase of 0.25 reads
        // entry 1024.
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
    // The fixed seed makes the noise repeat from run to run.
    juce::Random random (1971);

    for (int chord = 0; chord < 4; ++chord)
    {
        std::vector<SawTable> tables;
        // Built for the sharper right side, so the harmonic count also keeps the slightly lower
        // left side below Nyquist.
        for (const double f : chords[chord])
            tables.emplace_back (f * detune, sampleRate);

        const auto first = (int) (chord * chordSeconds * sampleRate);
        const auto last = std::min (length, (int) ((chord + 1) * chordSeconds * sampleRate));
        for (int i = first; i < last; ++i)
        {
            const double t = (i - first) / sampleRate;
            // A 20 ms linear attack avoids a click at the chord's start; the decay reaches about
            // 0.3 after 2 s.
            const double envelope = std::min (1.0, t / 0.02) * std::exp (-t * 0.6);

            double left = 0.0, right = 0.0;
            for (size_t voice = 0; voice < 3; ++voice)
            {
                const double f = chords[chord][voice];
                left += tables[voice].at (std::fmod (f * t, 1.0));
                right += tables[voice].at (std::fmod (f * detune * t + 0.05 * (double) voice, 1.0));
            }

            // One draw feeds both channels, and the envelope leaves it alone, so the noise floor
            // stays level as chords fade.
            const double noise = (random.nextDouble() * 2.0 - 1.0) * 0.02;
            buffer.setSample (0, i, (float) (0.12 * envelope * left + noise));
            buffer.setSample (1, i, (float) (0.12 * envelope * right + noise));
        }
    }
    return buffer;
}

} // namespace orvalis::render
