#pragma once

#include "AudioPath.h"
#include "HistoryAndSlots.h"
#include "LiveParameters.h"
#include "SettingsHistory.h"
#include "dsp/EngineInput.h"
#include "dsp/PhaserEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <optional>

//==============================================================================
/** The effect, as the host sees it: it holds the parameters, the engine and the values
    published for the panel, and hands each job to the object that owns it: the live
    parameters, the audio path, the history and slots, the current preset and the saved
    state's form.
*/
class VornelProcessor : public juce::AudioProcessor
{
public:
    static constexpr int numPrograms = 30;
    VornelProcessor();
    ~VornelProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;
    using AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    /** Headless: the plug-in's entry gives the processor its panel, so that the processor and
        whatever links it alone (the renderer's audio, the tests) need no windowing.
    */
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Restores a saved state as setStateInformation does, and says whether the block was
        one of ours; a tool that loads a state file must tell a foreign file from a good one.
    */
    [[nodiscard]] bool restoreState (const void* data, int sizeInBytes);
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
    static const juce::StringArray& divisionNames();

    void updateStarSettings (Star& star, char letter, double bpm);
    [[nodiscard]] int divisionIndex (char letter) const;
    void alignPhase (Star& star, char letter, bool isPlaying, double ppq);
    [[nodiscard]] std::array<float, 4> advanceSweeps (int aSweep, int bSweep, float syncRev) noexcept;

    //==============================================================================
    juce::AudioProcessorValueTreeState parameterState;

    std::atomic<float> ledA { 0.5f };
    std::atomic<float> ledB { 0.5f };
    std::atomic<float> inputPeak { 0.0f };
    std::atomic<float> outputPeakL { 0.0f };
    std::atomic<float> outputPeakR { 0.0f };

    /** The zoom the panel was last given, saved with the state as its "zoom" attribute; 0 while
        no panel has chosen one and no restored state held one. The panel checks its range.
    */
    std::atomic<double> panelZoom { 0.0 };

    /** Counts the states restored, so an open panel takes a restored zoom once, as news. */
    std::atomic<int> stateRestores { 0 };

    /** The colour stage oversampled four times, free of aliasing, at the latency it adds; not
        a parameter, so the parameter set stays as it is. Saved as the state's "cleanColour"
        attribute. Off unless asked for.
    */
    void setCleanColour (bool on);
    [[nodiscard]] bool isCleanColour() const noexcept { return cleanColour.load(); }

    //==============================================================================
    /** The musician's own steps, for the panel, on the message thread; the audio thread never
        sees them. A gesture on a control made on the message thread is a step; so are these
        calls. What a host does (automation, its program changes, its restores) is not.
    */
    void selectProgram (int index);

    /** Turns the clean colour stage on or off as one step. */
    void selectCleanColour (bool on);

    /** Loads a preset file as one step; on a refusal says why, and nothing changes. */
    [[nodiscard]] bool loadPreset (const juce::File& file, juce::String& why);

    /** The user preset the settings were last loaded from or saved as, known by its file (two
        may share a name), and the name it goes by; empty after a factory program. Saved with
        the state as its "presetFile" and "preset" attributes, for the readout.
    */
    [[nodiscard]] juce::String presetName() const;
    [[nodiscard]] juce::File presetFile() const;
    void setPreset (const juce::File& file, const juce::String& name);

    /** Saves the sound (not the panel's size, nor the other slot) as a user preset, replacing
        `replacing` if given, else one of that file name; on a refusal says why.
    */
    [[nodiscard]] bool savePreset (const juce::String& name, juce::String& why, const juce::File& replacing = {});

    /** The A/B slots: two complete settings, the one in use live on the parameters. The first
        switch to B takes a copy of A.
    */
    [[nodiscard]] int activeSlot() const;
    void switchSlot();
    void copyToOtherSlot();

    void undo();
    void redo();
    [[nodiscard]] bool canUndo() const;
    [[nodiscard]] bool canRedo() const;
    /** The menu's names for what an undo and a redo would take back or do again. */
    [[nodiscard]] juce::String undoName() const;
    [[nodiscard]] juce::String redoName() const;

    [[nodiscard]] SettingsHistory::Settings currentSettings() const;

    PhaserEngine engine;
    Star& starA = engine.starA;
    Star& starB = engine.starB;

private:
    [[nodiscard]] EngineInput engineInput (bool isHostBypassed) const noexcept;
    void process (juce::AudioBuffer<float>& buffer, bool isHostBypassed);
    void publish (const BlockMeters& meters, bool aOn, bool bOn) noexcept;
    void applyProgramValue (const juce::String& parameterID, float plainValue);
    void applyNormalisedValue (const juce::String& parameterID, float normalisedValue);
    static void applyNormalisedValue (juce::AudioProcessorParameter& parameter, float normalisedValue);

    /** Records a gesture on a control, from its press to its release, as one step. */
    struct GestureRecorder : juce::AudioProcessorListener
    {
        VornelProcessor& owner;
        int held = 0;
        SettingsHistory::Settings before;

        explicit GestureRecorder (VornelProcessor& o)
            : owner (o)
        {
        }
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override;
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override;
    };

    /** The parameters, the program and the colour stage's mode: what a preset holds. */
    [[nodiscard]] juce::ValueTree soundTree();

    /** Puts settings in place, as the panel would, without recording them. */
    void putSettings (const SettingsHistory::Settings& settings);
    /** Puts in place what an undo or a redo of the history gives, if anything. */
    void putFromHistory (std::optional<SettingsHistory::Settings> (HistoryAndSlots::*step)());
    /** Runs a change as one step of the history, named for the menu. */
    template <typename Change>
    void asOneStep (const juce::String& name, Change&& change);

    //==============================================================================
    LiveParameters live { parameterState };
    AudioPath audioPath { engine };
    HistoryAndSlots history;
    CurrentPreset preset;
    GestureRecorder gestures { *this };
    std::atomic<int> currentProgram { 0 }; // a host may save the state on a thread of its own
    bool applyingStep = false;             // our own gestures while a step is put in place are not steps
    std::atomic<bool> cleanColour { false };
    std::atomic<bool> hostBypassed { false }; // as the last block had it, for a settled restart

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VornelProcessor)
};
