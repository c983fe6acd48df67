/*
 * Joins the host's callbacks to the audio path and the panel's readouts. Normal blocks, and
 * bypassed ones while the clean colour stage is on or still running, go through process(), which
 * takes the block's settings, runs the audio path and then publishes the meters as atomics. Other
 * bypassed blocks are left to the base class. Preparing and switching the clean colour both set
 * the reported latency, since either can alter it. The calls that take a star and a letter pass
 * live settings on to the engine.
 */
#include "PluginProcessor.h"

//==============================================================================
VornelProcessor::VornelProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterState (*this, nullptr, "Orvalis", createLayout())
{
    // The listener is a member, so it goes before the base class that holds the listener list; the
    // destructor must take it off first.
    addListener (&gestures);
}

VornelProcessor::~VornelProcessor() { removeListener (&gestures); }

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

    // A disabled bus is neither mono nor stereo, so it is refused here too.
    if (! monoOrStereo (out) || ! monoOrStereo (in))
        return false;

    // This leaves mono to mono, mono to stereo and stereo to stereo.
    return ! (in == juce::AudioChannelSet::stereo() && out == juce::AudioChannelSet::mono());
}

//==============================================================================
void VornelProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // The engine is prepared with the bypass state the last block stored, or false before the
    // first one. What prepare() returns is the latency the host is given.
    setLatencySamples (audioPath.prepare (newSampleRate, maximumExpectedSamplesPerBlock,
                                          engineInput (hostBypassed.load (std::memory_order_relaxed))));
}

void VornelProcessor::setCleanColour (bool on)
{
    // The host is told, so it saves the choice with the session and compensates the delay.
    if (cleanColour.exchange (on) != on)
        updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
    // Set on every call, changed or not; JUCE notifies the host only if the figure differs.
    setLatencySamples (audioPath.latencyFor (on));
}

//==============================================================================
void VornelProcessor::updateStarSettings (Star& star, char letter, double bpm)
{
    // Read as not bypassed, whatever the last block had; only the stage count and the opto setting
    // are taken from it.
    const auto input = engineInput (false);
    PhaserEngine::applySettings (star, live.phasorInput (letter), input.numStages, input.opto, bpm);
}

int VornelProcessor::divisionIndex (char letter) const { return live.phasorInput (letter).division; }

void VornelProcessor::alignPhase (Star& star, char letter, bool isPlaying, double ppq)
{
    PhaserEngine::alignPhase (star, live.phasorInput (letter), isPlaying, ppq);
}

std::array<float, 4> VornelProcessor::advanceSweeps (int aSweep, int bSweep, float syncRev) noexcept
{
    return engine.advanceSweeps (aSweep, bSweep, syncRev);
}

//==============================================================================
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
    // Kept for prepareToPlay, which has no block to tell it whether the host is bypassing.
    hostBypassed.store (isHostBypassed, std::memory_order_relaxed);
    const auto& input = live.blockInput (isHostBypassed, cleanColour.load());
    // JUCE lets the play head be asked for its position only inside the block callback, so the
    // transport is read here.
    const auto meters = audioPath.process (buffer, getTotalNumInputChannels(), getTotalNumOutputChannels(), input,
                                           AudioPath::transportOf (getPlayHead()));
    // Without a usable rate both lamps are published as 0, even for a side that is switched on.
    const bool running = audioPath.isUsableRate();
    publish (meters, running && input.a.on, running && input.b.on);
}

EngineInput VornelProcessor::engineInput (bool isHostBypassed) const noexcept
{
    return live.engineInput (isHostBypassed, cleanColour.load());
}

void VornelProcessor::publish (const BlockMeters& meters, bool aOn, bool bOn) noexcept
{
    // Each a sequentially consistent write on its own, as the panel takes them.
    constexpr auto order = std::memory_order_seq_cst;
    inputPeak.store (meters.inputPeak, order);
    outputPeakL.store (meters.outputPeakL, order);
    outputPeakR.store (meters.outputPeakR, order);
    ledA.store (aOn ? meters.positionA : 0.0f, order);
    ledB.store (bOn ? meters.positionB : 0.0f, order);
}
