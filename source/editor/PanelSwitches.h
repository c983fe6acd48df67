#pragma once

#include "ParamControl.h"

#include <functional>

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
