#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

//==============================================================================
/** A control bound to one parameter: shows its value from construction on and writes every
    change as one complete host gesture.
*/
class ParamControl : public juce::Component
{
public:
    explicit ParamControl (juce::RangedAudioParameter& parameter);
    ~ParamControl() override;

    juce::RangedAudioParameter& param;
    /** The parameter's value in its own range: a choice index, or 0 and 1 for a switch. */
    float value = 0.0f;

protected:
    void setValue (float newValue);

private:
    juce::ParameterAttachment attachment;
};

//==============================================================================
/** A vertical slide switch with a coloured, ribbed thumb in a dark slot. */
class SlideSwitch : public ParamControl
{
public:
    SlideSwitch (juce::RangedAudioParameter& parameter, int positions, juce::Colour capColour);

    /** Centre of the thumb at stop `index`, in the parent's coordinates; stop 0 is the top. */
    [[nodiscard]] juce::Point<float> thumbCentre (int index) const;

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
    [[nodiscard]] int currentIndex() const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    const juce::Array<float> values;

private:
    void select (int index);

    juce::Point<int> dragStart;
    int dragStartIndex = 0;
};

//==============================================================================
/** The red power rocker; glows when on. */
class PowerRocker : public ParamControl
{
public:
    explicit PowerRocker (juce::RangedAudioParameter& parameter);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
};

//==============================================================================
/** A small push key with an arrow; a click completes only when released over the key. */
class StepButton : public juce::Component
{
public:
    explicit StepButton (bool pointsForward);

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
