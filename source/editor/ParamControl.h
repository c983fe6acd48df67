#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

//==============================================================================
/** A control bound to one parameter: shows its value from construction on and writes every
    change as one complete host gesture. The keyboard and screen readers meet it as a switch
    that is on or off, or as a list of named choices.
*/
class ParamControl : public juce::Component, public juce::SettableTooltipClient
{
public:
    enum class Kind
    {
        toggle,
        list
    };

    ParamControl (juce::RangedAudioParameter& parameter, Kind kind);
    ~ParamControl() override;

    /** The parameter values the control offers, in the order it steps through them. */
    [[nodiscard]] virtual juce::Array<float> choices() const = 0;
    /** The entry of choices() nearest the value shown; the first on a tie. */
    [[nodiscard]] int choiceIndex() const;
    /** Sets entry `index` of choices(), clamped, as one gesture; nothing when it is shown already. */
    void choose (int index);
    /** The parameter's text for an entry, with its unit, as a host prints it. */
    [[nodiscard]] juce::String choiceText (int index) const;
    [[nodiscard]] juce::String valueText() const;
    /** Opens a menu of the choices at the control. */
    void showChoices();
    [[nodiscard]] bool isShowingChoices() const noexcept { return choicesShowing; }

    bool keyPressed (const juce::KeyPress&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    juce::RangedAudioParameter& param;
    const Kind kind;
    /** The parameter's value in its own range: a choice index, or 0 and 1 for a switch. */
    float value = 0.0f;

protected:
    void setValue (float newValue);

private:
    [[nodiscard]] juce::String textFor (float plainValue) const;

    juce::ParameterAttachment attachment;
    bool choicesShowing = false;
};
