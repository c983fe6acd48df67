#include "PluginProcessor.h"
#include "editor/PluginEditor.h"

#include <cmath>

namespace
{
enum Routing
{
    series = 0,
    parallel = 1,
    stereo = 2,
    dualIn = 3
};

constexpr double mixRampSeconds = 0.03;
constexpr double gainRampSeconds = 0.03;
constexpr double colourRampSeconds = 0.05;
constexpr double dryRampSeconds = 0.02;

float decibelGain (float decibels) noexcept
{
    return juce::Decibels::decibelsToGain (decibels, -100.0f);
}

/** A tanh drive with a little bias, normalised to unit slope through zero, blended in. */
struct ColourStage
{
    float colour, drive, bias, biasTanh, slope, blend;

    explicit ColourStage (float amount) noexcept
        : colour (amount),
          drive (4.0f * colour + 1.0f),
          bias (0.12f * colour),
          biasTanh (roundedTanh (bias)),
          slope (1.0f - biasTanh * biasTanh),
          blend (std::min (1.5f * colour, 1.0f))
    {
    }

    [[nodiscard]] float process (float g) const noexcept
    {
        return ((roundedTanh (drive * g + bias) - biasTanh) / (slope * drive) - g) * blend + g;
    }
};

[[nodiscard]] float magnitudeMax (float peak, float value) noexcept
{
    return std::max (peak, std::abs (value));
}

/** A host's NaN, infinity or a level past +120 dBFS is a fault, not audio: it would reach the
    output through the dry path and leave the all-pass chains ringing for seconds.
*/
[[nodiscard]] float faultsSilenced (float sample) noexcept
{
    constexpr float loudestInput = 1.0e6f;
    return std::abs (sample) <= loudestInput ? sample : 0.0f;
}
} // namespace

//==============================================================================
VornelProcessor::VornelProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterState (*this, nullptr, "Orvalis", createLayout()),
      phasorA (phasorParameters ('a')),
      phasorB (phasorParameters ('b'))
{
    const auto raw = [this] (const char* id) { return parameterState.getRawParameterValue (id); };
    global = { raw ("routing"), raw ("stages"), raw ("aSweep"), raw ("bSweep"), raw ("syncRev"),
               raw ("opto"), raw ("colour"), raw ("mix"), raw ("output"), raw ("bypass"),
               raw ("power"), raw ("inVol"), raw ("outVol") };
}

VornelProcessor::~VornelProcessor() = default;

VornelProcessor::PhasorParameters VornelProcessor::phasorParameters (char letter) const
{
    const auto raw = [this, letter] (const char* suffix) {
        return parameterState.getRawParameterValue (phasorParameterID (letter, suffix));
    };
    return { raw ("on"), raw ("rate"), raw ("sync"), raw ("shape"), raw ("depth"), raw ("centre"),
             raw ("fb"), raw ("int"), parameterState.getParameter (phasorParameterID (letter, "rate")) };
}

const VornelProcessor::PhasorParameters& VornelProcessor::parametersOf (char letter) const noexcept
{
    return letter == 'a' ? phasorA : phasorB;
}

//==============================================================================
const juce::String VornelProcessor::getName() const { return "Orvalis"; }
void VornelProcessor::releaseResources() {}
double VornelProcessor::getTailLengthSeconds() const { return 0.1; }
bool VornelProcessor::acceptsMidi() const { return false; }
bool VornelProcessor::producesMidi() const { return false; }
bool VornelProcessor::isMidiEffect() const { return false; }
bool VornelProcessor::hasEditor() const { return true; }
juce::AudioProcessorEditor* VornelProcessor::createEditor() { return new VornelEditor (*this); }
int VornelProcessor::getNumPrograms() { return numPrograms; }
int VornelProcessor::getCurrentProgram() { return currentProgram; }

bool VornelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    const auto in = layouts.getMainInputChannelSet();
    const auto monoOrStereo = [] (const juce::AudioChannelSet& set) {
        return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
    };

    if (! monoOrStereo (out) || ! monoOrStereo (in))
        return false;

    return ! (in == juce::AudioChannelSet::stereo() && out == juce::AudioChannelSet::mono());
}

//==============================================================================
void VornelProcessor::prepareToPlay (double newSampleRate, int /*maximumExpectedSamplesPerBlock*/)
{
    sampleRate = newSampleRate;

    starA.prepare (newSampleRate, 0.0f);
    starB.prepare (newSampleRate, 0.25f); // a quarter cycle apart when each runs its own generator

    mixSmooth.reset (newSampleRate, mixRampSeconds);
    outputSmooth.reset (newSampleRate, gainRampSeconds);
    colourSmooth.reset (newSampleRate, colourRampSeconds);
    drySmooth.reset (newSampleRate, dryRampSeconds);
    inGainSmooth.reset (newSampleRate, gainRampSeconds);
    outGainSmooth.reset (newSampleRate, gainRampSeconds);
}

//==============================================================================
void VornelProcessor::updateStarSettings (Star& star, char letter, double bpm)
{
    const auto& p = parametersOf (letter);

    const float rate = p.sync->load() > 0.5f
                           ? (float) ((bpm / 60.0) / divisionBeats[(size_t) divisionIndex (letter)])
                           : p.rate->load();
    // Written so that a NaN from a host's tempo lands on the slowest rate, not in the phase.
    const float clampedRate = rate > 40.0f ? 40.0f : (rate >= 0.001f ? rate : 0.001f);
    star.phaseInc = clampedRate / star.sampleRate;

    star.shape = p.shape->load() > 0.5f ? Star::Shape::square : Star::Shape::sine;

    star.depth.setTargetValue (p.depth->load());
    star.centre.setTargetValue (p.centre->load());
    star.feedback.setTargetValue (p.fb->load());

    const int stages = global.stages->load() > 0.5f ? 12 : 6;
    const float blend = juce::jlimit (0.0f, 1.0f, p.blend->load());
    for (auto& core : star.cores)
    {
        core.numStages = stages;
        core.mix = blend;
    }

    const float opto = global.opto->load();
    for (auto& follower : star.optos)
    {
        if (std::abs (opto - follower.amount) > 0.0001f)
        {
            follower.amount = juce::jlimit (0.0f, 1.0f, opto);
            follower.computeCoefficients();
        }
    }
}

int VornelProcessor::divisionIndex (char letter) const
{
    const float normalised = parametersOf (letter).rateParameter->getValue();
    return juce::jlimit (0, 6, juce::roundToInt (normalised * 6.0f));
}

void VornelProcessor::alignPhase (Star& star, char letter, bool isPlaying, double ppq)
{
    // A non-finite song position would leave the phase NaN for good.
    if (! isPlaying || parametersOf (letter).sync->load() <= 0.5f || ! std::isfinite (ppq))
        return;

    const auto cycles = (float) std::fmod (ppq / divisionBeats[(size_t) divisionIndex (letter)], 1.0);
    star.phase = cycles - std::floor (cycles);
}

std::array<float, 4> VornelProcessor::advanceSweeps (int aSweep, int bSweep, float syncRev) noexcept
{
    const float valueA = starA.generatorValue (starA.phase);
    starA.advancePhase();

    if (bSweep == 0)
    {
        const float followed = starA.phase + (syncRev > 0.5f ? 0.5f : 0.0f);
        starB.phase = followed - std::floor (followed);
    }
    const float valueB = starB.generatorValue (starB.phase);
    starB.advancePhase();

    const float positionA = starA.sweepPosition (valueA, aSweep == 1);
    const float positionB = starB.sweepPosition (valueB, bSweep == 2);

    starA.updateFeedback();
    starB.updateFeedback();

    const auto [a1, a2] = starA.followBoth (positionA);
    const auto [b1, b2] = starB.followBoth (positionB);
    return { a1, a2, b1, b2 };
}

//==============================================================================
VornelProcessor::Transport VornelProcessor::readTransport() const
{
    Transport transport;
    auto* head = getPlayHead();
    if (head == nullptr)
        return transport;

    const auto position = head->getPosition();
    if (! position.hasValue())
        return transport;

    transport.bpm = position->getBpm().orFallback (120.0);
    transport.ppq = position->getPpqPosition().orFallback (0.0);
    transport.isPlaying = position->getIsPlaying();
    return transport;
}

void VornelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    const int numOutputs = std::min (getTotalNumOutputChannels(), numChannels);

    if (getTotalNumInputChannels() == 1 && numOutputs >= 2 && numSamples > 0 && ! buffer.hasBeenCleared())
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    const auto transport = readTransport();
    updateStarSettings (starA, 'a', transport.bpm);
    updateStarSettings (starB, 'b', transport.bpm);
    alignPhase (starA, 'a', transport.isPlaying, transport.ppq);
    alignPhase (starB, 'b', transport.isPlaying, transport.ppq);

    const auto routing = (int) global.routing->load();
    const auto aSweep = (int) global.aSweep->load();
    const auto bSweep = (int) global.bSweep->load();
    const float syncRev = global.syncRev->load();
    const bool aOn = phasorA.on->load() > 0.5f;
    const bool bOn = phasorB.on->load() > 0.5f;

    mixSmooth.setTargetValue (global.mix->load());
    drySmooth.setTargetValue (global.power->load() < 0.5f || global.bypass->load() > 0.5f ? 1.0f : 0.0f);
    outputSmooth.setTargetValue (decibelGain (global.output->load()));
    colourSmooth.setTargetValue (global.colour->load());
    inGainSmooth.setTargetValue (decibelGain (global.inVol->load()));
    outGainSmooth.setTargetValue (decibelGain (global.outVol->load()));

    if (numSamples == 0 || numChannels == 0)
    {
        publish (0.0f, 0.0f, 0.0f, 0.5f, 0.5f, aOn, bOn);
        return;
    }

    float* left = buffer.getWritePointer (0);
    float* right = numOutputs >= 2 ? buffer.getWritePointer (1) : nullptr;

    const auto voiceA = [this, aOn] (int voice, float x, float position) {
        return aOn ? starA.cores[voice].processWithTarget (x, starA.coefficientFor (voice, position, sweepLowHz, sweepHighHz)) : x;
    };
    const auto voiceB = [this, bOn] (int voice, float x, float position) {
        return bOn ? starB.cores[voice].processWithTarget (x, starB.coefficientFor (voice, position, sweepLowHz, sweepHighHz)) : x;
    };
    // The bias term of the colour stage only changes while its ramp runs.
    ColourStage colourStage { colourSmooth.getCurrentValue() };

    float inPeak = 0.0f, peakL = 0.0f, peakR = 0.0f;
    std::array<float, 4> positions {};

    for (int i = 0; i < numSamples; ++i)
    {
        positions = advanceSweeps (aSweep, bSweep, syncRev);
        const auto [pA1, pA2, pB1, pB2] = positions;

        const float colour = colourSmooth.getNextValue();
        const float inGain = inGainSmooth.getNextValue();
        const float outGain = outGainSmooth.getNextValue();

        const float xL = faultsSilenced (left[i]);
        const float xR = right != nullptr ? faultsSilenced (right[i]) : xL;

        const float gL = inGain * xL;
        const float gR = inGain * xR;
        inPeak = magnitudeMax (magnitudeMax (inPeak, gL), gR);

        float sL = gL, sR = gR;
        if (colour > 0.0001f)
        {
            if (colour != colourStage.colour)
                colourStage = ColourStage { colour };
            sL = colourStage.process (gL);
            sR = colourStage.process (gR);
        }

        float wL, wR;
        switch (routing)
        {
            case parallel:
                wL = (voiceA (0, sL, pA1) + voiceB (0, sL, pB1)) * 0.5f;
                wR = (voiceA (1, sR, pA2) + voiceB (1, sR, pB2)) * 0.5f;
                break;
            case stereo:
            {
                const float m = (sL + sR) * 0.5f;
                wL = voiceA (0, m, pA1);
                wR = voiceB (0, m, pB1);
                break;
            }
            case dualIn:
                wL = voiceA (0, sL, pA1);
                wR = voiceB (0, sR, pB1);
                break;
            case series:
            default:
                wL = voiceB (0, voiceA (0, sL, pA1), pB1);
                wR = voiceB (1, voiceA (1, sR, pA2), pB2);
                break;
        }

        const float mix = mixSmooth.getNextValue();
        const float output = outputSmooth.getNextValue();
        const float dry = drySmooth.getNextValue();

        const float outL = (1.0f - dry) * (outGain * (output * (mix * (wL - gL) + gL))) + dry * xL;
        const float outR = (1.0f - dry) * (outGain * (output * (mix * (wR - gR) + gR))) + dry * xR;

        peakL = magnitudeMax (peakL, outL);
        peakR = magnitudeMax (peakR, outR);

        if (right != nullptr)
        {
            left[i] = outL;
            right[i] = outR;
        }
        else
        {
            left[i] = (routing == stereo || routing == dualIn) ? (outL + outR) * 0.5f : outL;
        }
    }

    publish (inPeak, peakL, right != nullptr ? peakR : peakL, positions[0], positions[2], aOn, bOn);
}

void VornelProcessor::publish (float inPeak, float peakL, float peakR, float positionA, float positionB, bool aOn, bool bOn) noexcept
{
    inputPeak.exchange (inPeak);
    outputPeakL.exchange (peakL);
    outputPeakR.exchange (peakR);
    ledA.exchange (aOn ? positionA : 0.0f);
    ledB.exchange (bOn ? positionB : 0.0f);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VornelProcessor();
}
