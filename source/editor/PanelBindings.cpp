// Every control created and bound to what it drives, by parameter ID, and described for
// screen readers: the one file that names the parameters.

#include "PluginEditor.h"

#include "dsp/Routing.h"
#include "dsp/TempoDivision.h"
#include "processor/ParameterTable.h"

namespace
{
// Both knob travels and the printed scales span this angle either side of twelve o'clock.
constexpr float knobHalfTravel = 2.45f;
// Pixels of mouse drag that take a knob through its whole travel.
constexpr double knobDragPixels = 240.0;

constexpr float routingPosition (Routing routing) { return (float) choiceIndex (routing); }
} // namespace

//==============================================================================
void VornelEditor::bindControls()
{
    // setupKnob makes the attachment, which installs text functions of its own on the slider. The
    // replacements further down therefore have to come after these calls.
    setupKnob (rateKnobA, "a_rate", "RATE");
    setupKnob (rateKnobB, "b_rate", "RATE");
    setupKnob (depthKnobA, "a_depth", "DEPTH");
    setupKnob (feedbackKnobA, "a_fb", "FEEDBACK");
    setupKnob (depthKnobB, "b_depth", "DEPTH");
    setupKnob (feedbackKnobB, "b_fb", "FEEDBACK");

    // Replaces the attachment's text so the bubble names the division that plays.
    rateKnobA.slider.textFromValueFunction = rateText ('a', rateKnobA);
    rateKnobB.slider.textFromValueFunction = rateText ('b', rateKnobB);
    // Synced, the keys step through the divisions the knob's travel is cut into.
    for (const auto& [letter, knob] : { std::pair { 'a', &rateKnobA }, std::pair { 'b', &rateKnobB } })
    {
        // With count divisions there are count - 1 steps between them; 0 means the travel is not
        // stepped. The sync parameter is read at each call, so the keys follow the switch without
        // being told. The ID is captured by value because the loop's variables are gone when this
        // runs.
        knob->slider.stepsOfTravel = [this, syncID = Parameters::phasorID (letter, "sync")] {
            return rawValue (syncID) > 0.5f ? TempoDivision::count - 1 : 0;
        };
        // A screen reader may type a value in: synced, a note length; else hertz.
        knob->slider.valueFromTextFunction = [slider = &knob->slider] (const juce::String& text) {
            // The inverse of rateText: name i sits at i / (count - 1) of the travel, so with five
            // names the third would sit at 0.5. Text that names no division falls through and is
            // read as a number.
            if (slider->stepsOfTravel() > 0)
                for (int i = 0; i < TempoDivision::count; ++i)
                    if (text.trim().equalsIgnoreCase (TempoDivision::names[(size_t) i]))
                        return slider->proportionOfLengthToValue ((double) i / (TempoDivision::count - 1));
            return text.getDoubleValue();
        };
    }

    syncSwitchA = std::make_unique<SlideSwitch> (parameterFor ("a_sync"), 2, Deck::capBlue);
    shapeSwitchA = std::make_unique<SlideSwitch> (parameterFor ("a_shape"), 2, Deck::capGrey);
    shapeSwitchB = std::make_unique<SlideSwitch> (parameterFor ("b_shape"), 2, Deck::capGrey);
    sweepSwitchA = std::make_unique<SlideSwitch> (parameterFor ("aSweep"), 2, Deck::capBlue);
    syncRevSwitch = std::make_unique<SlideSwitch> (parameterFor ("syncRev"), 2, Deck::capRed);
    // The panel offers Stereo, Series and Dual In; Parallel has no position.
    routingSelector =
        std::make_unique<Selector> (parameterFor ("routing"), juce::Array<float> { routingPosition (Routing::stereo),
                                                                                   routingPosition (Routing::series),
                                                                                   routingPosition (Routing::dualIn) });
    // The values are choice indices, in the order of the legends GEN 1, GEN 2 and PED that
    // paintUpperLegends prints.
    sweepSelectorB = std::make_unique<Selector> (parameterFor ("bSweep"), juce::Array<float> { 0.0f, 1.0f, 2.0f });
    powerSwitch = std::make_unique<PowerRocker> (parameterFor ("power"));

    // The panel is only the first parent of the switches and selectors: describeControls moves
    // them into its sections. The two lamps are in none of its lists and stay here.
    for (juce::Component* control : std::initializer_list<juce::Component*> {
             syncSwitchA.get(), shapeSwitchA.get(), shapeSwitchB.get(), sweepSwitchA.get(), syncRevSwitch.get(),
             routingSelector.get(), sweepSelectorB.get(), powerSwitch.get(), &lampA, &lampB })
        panel.addAndMakeVisible (control);

    refreshPresets();
    programBox.onChange = [this] { choose (programBox.getSelectedId()); };
    programBox.spokenValue = [this] { return entryName (currentId()); };
    panel.addAndMakeVisible (programBox);

    // A braced list in a range-for needs one element type, hence the casts of the two slot keys to
    // their common base.
    for (juce::TextButton* button : { static_cast<PanelKey*> (&slotA), static_cast<PanelKey*> (&slotB), &copySlot })
    {
        // The readout's colours: dark, lit red, the slot in use in the panel's blue.
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF10183A));
        button->setColour (juce::TextButton::buttonOnColourId, Deck::blue);
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (0xFFFF4A36));
        button->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        panel.addAndMakeVisible (*button);
    }
    slotA.onClick = [this] {
        // switchSlot takes no target and moves to the other slot, so without this test a click on
        // the slot already in use would leave it. The display is refreshed in either case.
        if (processorRef.activeSlot() != 0)
            processorRef.switchSlot();
        showCurrent();
    };
    slotB.onClick = [this] {
        if (processorRef.activeSlot() != 1)
            processorRef.switchSlot();
        showCurrent();
    };
    copySlot.onClick = [this] { processorRef.copyToOtherSlot(); };
    showSlot();

    prevButton.onClick = [this] { stepProgram (-1); };
    nextButton.onClick = [this] { stepProgram (+1); };
    panel.addAndMakeVisible (prevButton);
    panel.addAndMakeVisible (nextButton);

    // The trims print tick scales of their own, so they leave the numbered list.
    setupKnob (inputKnob, "inVol", "INPUT");
    setupKnob (outputKnob, "outVol", "OUTPUT");
    // Removes the two trims just added by setupKnob. This works by position: another setupKnob
    // call placed between those and these lines would drop the wrong knobs. What stays is the six
    // knobs that paintUpperLegends gives a numbered scale.
    knobs.pop_back();
    knobs.pop_back();

    for (auto* trim : { &inputKnob, &outputKnob })
    {
        // Set after setupKnob because the attachment sets a double-click value too, the
        // parameter's default. Here a double click goes to 0 dB whatever that default is.
        trim->slider.setDoubleClickReturnValue (true, 0.0);
        trim->slider.setTextValueSuffix (" dB");
    }

    panel.addAndMakeVisible (levelMeter);
}

// For controls that cannot exist without their parameter. The ID must be one that the parameter
// state holds; the assertion checks this in debug builds only.
juce::RangedAudioParameter& VornelEditor::parameterFor (const juce::String& parameterID)
{
    auto* parameter = processorRef.parameterState.getParameter (parameterID);
    jassert (parameter != nullptr);
    return *parameter;
}

float VornelEditor::rawValue (const juce::String& parameterID) const
{
    const auto* value = processorRef.parameterState.getRawParameterValue (parameterID);
    // The value is in the parameter's own units, not normalised, and is read atomically. An
    // unknown ID gives 0, so a switch that is not there counts as off.
    return value != nullptr ? value->load() : 0.0f;
}

// Sets up one knob and adds it to the end of the knobs list, whose order bindControls relies on.
// The knob must stay where it is in memory, because the list keeps its address.
void VornelEditor::setupKnob (Knob& knob, const juce::String& parameterID, const juce::String& caption)
{
    knob.label = caption;

    auto& slider = knob.slider;
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Centred on a full turn rather than on 0, which is the same direction but keeps both angles
    // positive, as JUCE requires. The travel runs from about 3.83 to 8.73 radians, some 281
    // degrees in all, and the last argument stops a drag at the ends.
    slider.setRotaryParameters (juce::MathConstants<float>::twoPi - knobHalfTravel,
                                juce::MathConstants<float>::twoPi + knobHalfTravel, true);
    slider.setMouseDragSensitivity ((int) knobDragPixels);
    slider.setWantsKeyboardFocus (true);
    // The bubble shows while dragging and while hovering, for up to 2000 ms after the mouse stops.
    // As a child of the panel it is scaled along with it.
    slider.setPopupDisplayEnabled (true, true, &panel, 2000);

    // Without the parameter the knob is still shown and laid out, but drives nothing.
    if (processorRef.parameterState.getParameter (parameterID) != nullptr)
        knob.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            processorRef.parameterState, parameterID, slider);

    panel.addAndMakeVisible (slider);
    knobs.push_back (&knob);
}

// Runs after bindControls, as the lists below take the pointers of controls created there.
void VornelEditor::describeControls()
{
    // Each section in the order the keyboard and a screen reader go through it: A, then B, then
    // what serves both. Every control's name, and its help, which is also its tooltip.
    struct Described
    {
        juce::Component* control;
        const char* title;
        const char* help;
    };
    const auto group = [this] (Section& section, int order, std::initializer_list<Described> controls) {
        panel.addAndMakeVisible (section);
        // A section covers the whole panel from its origin, so a control keeps the same
        // coordinates when it moves from the panel into a section.
        section.setBounds (panel.getLocalBounds());
        section.setExplicitFocusOrder (order);
        int position = 0;
        for (const auto& described : controls)
        {
            // Adding a component to a new parent takes it away from the old one, so this moves the
            // control out of the panel.
            section.addAndMakeVisible (described.control);
            // Counts from 1, because JUCE takes 0 to mean that no order was set.
            described.control->setExplicitFocusOrder (++position);
            described.control->setMouseClickGrabsKeyboardFocus (false); // a click leaves it with the editor
            described.control->setTitle (described.title);
            // Controls that can carry a tooltip get the help that way. The level meter is a plain
            // component and takes the other branch.
            if (auto* tooltip = dynamic_cast<juce::SettableTooltipClient*> (described.control))
                tooltip->setTooltip (described.help);
            else
                described.control->setHelpText (described.help);
        }
    };

    // clang-format off
    group (sectionA, 1, {
        { &rateKnobA.slider,     "Phasor A rate",       "Speed of sweep generator 1: in hertz, or a note length when synced" },
        { syncSwitchA.get(),     "Phasor A tempo sync", "Locks sweep generator 1 to the host's tempo" },
        { shapeSwitchA.get(),    "Phasor A shape",      "The wave of sweep generator 1: sine or square" },
        { sweepSwitchA.get(),    "Phasor A sweep",      "What moves phasor A: sweep generator 1, or the pedal position" },
        { &depthKnobA.slider,    "Phasor A depth",      "How wide phasor A sweeps" },
        { &feedbackKnobA.slider, "Phasor A feedback",   "How much of phasor A returns to its input: deeper, sharper notches" },
    });
    group (sectionB, 2, {
        { &rateKnobB.slider,     "Phasor B rate",       "Speed of sweep generator 2: in hertz, or a note length when synced" },
        { shapeSwitchB.get(),    "Phasor B shape",      "The wave of sweep generator 2: sine or square" },
        { syncRevSwitch.get(),   "Phasor B sweep sync", "Following generator 1, phasor B sweeps in step with A, or half a cycle apart" },
        { sweepSelectorB.get(),  "Phasor B sweep",      "What moves phasor B: generator 1, generator 2, or the pedal position" },
        { &depthKnobB.slider,    "Phasor B depth",      "How wide phasor B sweeps" },
        { &feedbackKnobB.slider, "Phasor B feedback",   "How much of phasor B returns to its input: deeper, sharper notches" },
    });
    // A control left out of all three lists would stay a direct child of the panel, with no title,
    // help or focus order from here. The loop after this group would not give it the key listener
    // either, since it walks the sections' children.
    group (globalControls, 3, {
        { routingSelector.get(), "Routing",             "How the phasors are wired: stereo, in series, or each on its own input" },
        { &inputKnob.slider,     "Input volume",        "Level into the phasers, in decibels" },
        { &levelMeter,           "Level meter",         "Peak levels of the input and of the louder output channel" },
        { &outputKnob.slider,    "Output volume",       "Level out of the effect, in decibels" },
        { &prevButton,           "Previous program",    "Loads the program or preset before this one" },
        { &programBox,           "Program",             "The factory program or user preset playing" },
        { &nextButton,           "Next program",        "Loads the program or preset after this one" },
        { &slotA,                "Compare slot A",      "Switches to the settings kept in slot A" },
        { &slotB,                "Compare slot B",      "Switches to the settings kept in slot B" },
        { &copySlot,             "Copy A to B",         "Copies the settings in use into the other slot" },
        { powerSwitch.get(),     "Power",               "Switches the effect on, or off to let the input through" },
    });
    // clang-format on

    for (auto* section : { &sectionA, &sectionB, &globalControls })
        for (auto* control : section->getChildren())
            control->addKeyListener (&keyWatcher);
}

std::unique_ptr<juce::AccessibilityHandler> VornelEditor::createAccessibilityHandler()
{
    return createIgnoredAccessibilityHandler (*this); // the host's window already names the plug-in
}

// The returned function keeps a reference to the knob, so the knob must outlive it; bindControls
// stores it in that knob's own slider. Sync is looked up at each call, so the text changes with
// the switch.
std::function<juce::String (double)> VornelEditor::rateText (char letter, Knob& knob)
{
    const auto syncID = Parameters::phasorID (letter, "sync");

    return [this, syncID, &knob] (double value) -> juce::String {
        if (rawValue (syncID) > 0.5f)
        {
            // The division is chosen by the knob's position along its travel, not by its value in
            // hertz. The value therefore goes back through the slider's own range first.
            const auto proportion = (float) knob.slider.valueToProportionOfLength (value);
            return TempoDivision::names[(size_t) TempoDivision::indexOf (proportion)];
        }

        // Two decimals below 1 Hz, where small steps matter, and one from there up: 0.25 reads
        // "0.25 Hz" and 2.5 reads "2.5 Hz".
        return juce::String (value, value < 1.0 ? 2 : 1) + " Hz";
    };
}

// Both parameters are floats used as switches, so 0.5 parts off from on. Should either ID be
// unknown, rawValue's 0 means no power, or no bypass.
bool VornelEditor::lampsLit() const { return rawValue ("power") > 0.5f && rawValue ("bypass") < 0.5f; }
