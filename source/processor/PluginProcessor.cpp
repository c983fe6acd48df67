#include "PluginProcessor.h"

#include "ParameterIDs.h"
#include "dsp/TempoDivision.h"

#include <cmath>

namespace
{
float decibelGain (float decibels) noexcept { return juce::Decibels::decibelsToGain (decibels, -100.0f); }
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
    namespace ID = ParameterIDs;
    const auto raw = [this] (const char* id) { return parameterState.getRawParameterValue (id); };
    global = { raw (ID::routing), raw (ID::stages), raw (ID::aSweep), raw (ID::bSweep), raw (ID::syncRev),
               raw (ID::opto),    raw (ID::colour), raw (ID::mix),    raw (ID::output), raw (ID::bypass),
               raw (ID::power),   raw (ID::inVol),  raw (ID::outVol) };
    addListener (&gestures);
}

VornelProcessor::~VornelProcessor() { removeListener (&gestures); }

VornelProcessor::PhasorParameters VornelProcessor::phasorParameters (char letter) const
{
    const auto raw = [this, letter] (const char* suffix) {
        return parameterState.getRawParameterValue (phasorParameterID (letter, suffix));
    };
    namespace ID = ParameterIDs::Phasor;
    return { raw (ID::on),       raw (ID::rate),  raw (ID::sync),
             raw (ID::shape),    raw (ID::depth), raw (ID::centre),
             raw (ID::feedback), raw (ID::blend), parameterState.getParameter (phasorParameterID (letter, ID::rate)) };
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
void VornelProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // A host's 0 Hz, NaN or infinity would make every coefficient NaN or every ramp stand
    // still: until it gives a rate the engine is made for, the input goes through as it is.
    usableRate.store (PhaserEngine::isUsableSampleRate (newSampleRate));
    if (! usableRate.load())
    {
        setLatencySamples (0);
        return;
    }

    engine.prepare (newSampleRate, std::max (maximumExpectedSamplesPerBlock, 1), cleanColour.load());
    // Every start, a host's bounce included, is heard from its first sample at the settings,
    // the host's own bypass among them.
    engine.settle (engineInput (hostBypassed.load (std::memory_order_relaxed)));
    setLatencySamples (cleanColour.load() ? engine.cleanColourLatency() : 0);
}

void VornelProcessor::setCleanColour (bool on)
{
    // The host is told, so it saves the choice with the session and compensates the delay.
    if (cleanColour.exchange (on) != on)
        updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
    setLatencySamples (on && usableRate.load() ? engine.cleanColourLatency() : 0);
}

//==============================================================================
PhasorInput VornelProcessor::phasorInput (char letter) const noexcept
{
    const auto& p = parametersOf (letter);
    PhasorInput phasor;
    phasor.on = p.on->load() > 0.5f;
    phasor.sync = p.sync->load() > 0.5f;
    phasor.rateHz = p.rate->load();
    phasor.division = divisionIndex (letter);
    phasor.square = p.shape->load() > 0.5f;
    phasor.depth = p.depth->load();
    phasor.centre = p.centre->load();
    phasor.feedback = p.fb->load();
    phasor.blend = p.blend->load();
    return phasor;
}

int VornelProcessor::stagesSetting() const noexcept { return global.stages->load() > 0.5f ? 12 : 6; }

void VornelProcessor::updateStarSettings (Star& star, char letter, double bpm)
{
    PhaserEngine::applySettings (star, phasorInput (letter), stagesSetting(), global.opto->load(), bpm);
}

int VornelProcessor::divisionIndex (char letter) const
{
    return TempoDivision::indexOf (parametersOf (letter).rateParameter->getValue());
}

void VornelProcessor::alignPhase (Star& star, char letter, bool isPlaying, double ppq)
{
    PhaserEngine::alignPhase (star, phasorInput (letter), isPlaying, ppq);
}

std::array<float, 4> VornelProcessor::advanceSweeps (int aSweep, int bSweep, float syncRev) noexcept
{
    return engine.advanceSweeps (aSweep, bSweep, syncRev);
}

//==============================================================================
Transport VornelProcessor::readTransport() const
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

void VornelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) { process (buffer, false); }

void VornelProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // With latency reported, a host's bypass must be late by as much, and the clean stage must
    // keep hearing the input to come back without a click: the dry path through the engine.
    if (cleanColour.load() || engine.cleanColourRunning())
        process (buffer, true);
    else
        AudioProcessor::processBlockBypassed (buffer, midi);
}

void VornelProcessor::process (juce::AudioBuffer<float>& buffer, bool isHostBypassed)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    const int numOutputs = std::min (getTotalNumOutputChannels(), numChannels);

    if (getTotalNumInputChannels() == 1 && numOutputs >= 2 && numSamples > 0 && ! buffer.hasBeenCleared())
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    hostBypassed.store (isHostBypassed, std::memory_order_relaxed);
    if (! usableRate.load (std::memory_order_relaxed))
    {
        publish (BlockMeters {}, false, false);
        return;
    }

    const auto input = engineInput (isHostBypassed);

    float* left = numChannels > 0 && numSamples > 0 ? buffer.getWritePointer (0) : nullptr;
    float* right = numOutputs >= 2 && numSamples > 0 ? buffer.getWritePointer (1) : nullptr;

    publish (engine.process (input, readTransport(), left, right, numSamples), input.a.on, input.b.on);
}

EngineInput VornelProcessor::engineInput (bool isHostBypassed) const noexcept
{
    EngineInput input;
    input.routing = routingFromChoice (global.routing->load());
    input.stages = stagesSetting();
    input.aSweep = (int) global.aSweep->load();
    input.bSweep = (int) global.bSweep->load();
    input.syncRev = global.syncRev->load();
    input.opto = global.opto->load();
    input.colour = global.colour->load();
    input.mix = global.mix->load();
    input.outputGain = decibelGain (global.output->load());
    input.dry = isHostBypassed || global.power->load() < 0.5f || global.bypass->load() > 0.5f;
    input.inGain = decibelGain (global.inVol->load());
    input.outGain = decibelGain (global.outVol->load());
    input.cleanColour = cleanColour.load();
    input.a = phasorInput ('a');
    input.b = phasorInput ('b');
    return input;
}

void VornelProcessor::publish (const BlockMeters& meters, bool aOn, bool bOn) noexcept
{
    inputPeak.exchange (meters.inputPeak);
    outputPeakL.exchange (meters.outputPeakL);
    outputPeakR.exchange (meters.outputPeakR);
    ledA.exchange (aOn ? meters.positionA : 0.0f);
    ledB.exchange (bOn ? meters.positionB : 0.0f);
}
