#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

//==============================================================================
/** A knob that the keyboard turns: the arrows by 1 % of its travel, the page keys by 10 %,
    Home and End to its ends; each key press is one gesture.
*/
class KnobSlider final : public juce::Slider
{
public:
    /** The steps of the travel the knob moves between, or 0 when it turns smoothly. */
    std::function<int()> stepsOfTravel;

    bool keyPressed (const juce::KeyPress&) override;
};

//==============================================================================
/** The program readout. A screen reader hears its title and the entry's name as written (the
    readout prints it in capitals); Space opens it, Home and End go to its ends.
*/
class ProgramBox final : public juce::ComboBox
{
public:
    ProgramBox();

    std::function<juce::String()> spokenValue;

    bool keyPressed (const juce::KeyPress&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
};

//==============================================================================
/** One of the compare slots' keys: a screen reader meets the pair as radio buttons, the one
    in use checked; choosing one is a click, never a bare change of its lamp.
*/
class PanelKey : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;

    /** Space or Enter press it; with a modifier held they stay the host's. */
    bool keyPressed (const juce::KeyPress&) override;
};

class SlotButton final : public PanelKey
{
public:
    using PanelKey::PanelKey;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
};

//==============================================================================
/** The outline around the control that has the keyboard, drawn in the panel so that it zooms
    with it.
*/
class FocusRing final : public juce::Component
{
public:
    FocusRing();

    /** Rings `target`, or hides when it is null; `round` rings a knob. */
    void follow (juce::Component* target, bool round);

    void paint (juce::Graphics&) override;

    static constexpr int margin = 5;

private:
    bool roundRing = false;
};

//==============================================================================
/** Tooltips where the panel has room for them: a knob shows its value there instead. */
class PanelTooltips final : public juce::TooltipWindow
{
public:
    using juce::TooltipWindow::TooltipWindow;

    juce::String getTipFor (juce::Component&) override;
};
