#pragma once

#include "DeckLookAndFeel.h"
#include "Indicators.h"
#include "PanelSwitches.h"

#include "processor/PluginProcessor.h"

#include <memory>
#include <vector>

//==============================================================================
/** The hardware panel: every control placed and bound, the printed artwork baked once at
    twice the size, and a 33 ms timer that feeds the lamps, the meter and the program box.
*/
class VornelEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    static constexpr int panelWidth = 1100;
    static constexpr int panelHeight = 784;
    static constexpr int timerIntervalMs = 33;

    explicit VornelEditor (VornelProcessor&);
    ~VornelEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    /** A rotary control and the caption the artwork prints beside it. */
    struct Knob
    {
        juce::Slider slider;
        juce::String label;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };

    void setupKnob (Knob& knob, const juce::String& parameterID, const juce::String& caption);
    void bakeBackground();
    void paintUpperLegends (juce::Graphics& g);
    void paintLowerControls (juce::Graphics& g);

    //==============================================================================
    VornelProcessor& processorRef;
    DeckLookAndFeel deckLookAndFeel;

    Knob rateKnobA, rateKnobB, depthKnobA, feedbackKnobA, depthKnobB, feedbackKnobB, inputKnob, outputKnob;
    LevelMeter levelMeter;

    std::unique_ptr<SlideSwitch> syncSwitchA, shapeSwitchA, shapeSwitchB, sweepSwitchA, syncRevSwitch;
    std::unique_ptr<Selector> routingSelector, sweepSelectorB;
    std::unique_ptr<PowerRocker> powerSwitch;

    Led lampA, lampB;
    juce::ComboBox programBox;
    StepButton prevButton { false };
    StepButton nextButton { true };

    /** The knobs whose numbered scale the artwork prints. */
    std::vector<Knob*> knobs;
    juce::Image background;

private:
    /** The rate knob's text: the tempo division that plays when synced, else Hz. */
    std::function<juce::String (double)> rateText (char letter, Knob& knob);
    void stepProgram (int delta);
    juce::RangedAudioParameter& parameterFor (const juce::String& parameterID);
    [[nodiscard]] float rawValue (const juce::String& parameterID) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VornelEditor)
};
