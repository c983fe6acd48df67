#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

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

//==============================================================================
/** A vertical slide switch with a coloured, ribbed thumb in a dark slot. */
class SlideSwitch : public ParamControl
{
public:
    SlideSwitch (juce::RangedAudioParameter& parameter, int positions, juce::Colour capColour);

    /** Centre of the thumb at stop `index`, in the parent's coordinates; stop 0 is the top. */
    [[nodiscard]] juce::Point<float> thumbCentre (int index) const;

    [[nodiscard]] juce::Array<float> choices() const override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    const int positions;
    const juce::Colour capColour;

private:
    [[nodiscard]] int shownStop() const;
    [[nodiscard]] float stopOffset (int index) const;
    void jumpToNearestStop (const juce::MouseEvent&);
};

//==============================================================================
/** A rotary selector stepping through a list of parameter values: press a side to step,
    or drag (30 pixels right or up per step clockwise).
*/
class Selector : public ParamControl
{
public:
    Selector (juce::RangedAudioParameter& parameter, juce::Array<float> positionValues);

    /** The position whose value is nearest to the parameter's; the first on a tie. */
    [[nodiscard]] int currentIndex() const { return choiceIndex(); }

    [[nodiscard]] juce::Array<float> choices() const override { return values; }
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    const juce::Array<float> values;

private:
    juce::Point<int> dragStart;
    int dragStartIndex = 0;
};

//==============================================================================
/** The red power rocker; glows when on. */
class PowerRocker : public ParamControl
{
public:
    explicit PowerRocker (juce::RangedAudioParameter& parameter);

    [[nodiscard]] juce::Array<float> choices() const override { return { 0.0f, 1.0f }; }
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
};

//==============================================================================
/** A small push key with an arrow; a click completes only when released over the key. Space
    and Enter press it too.
*/
class StepButton : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit StepButton (bool pointsForward);

    bool keyPressed (const juce::KeyPress&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void()> onClick;

    [[nodiscard]] bool isPressed() const noexcept { return pressed; }

private:
    const bool forward;
    bool pressed = false;
};
