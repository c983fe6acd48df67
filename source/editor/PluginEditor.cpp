#include "PluginEditor.h"

#include "UserSettings.h"

#include "dsp/Routing.h"
#include "dsp/TempoDivision.h"
#include "processor/ParameterIDs.h"
#include "processor/PrintableText.h"

#include <cmath>

namespace
{
// Both knob travels and the printed scales span this angle either side of twelve o'clock.
constexpr float knobHalfTravel = 2.45f;
constexpr double knobDragPixels = 240.0;

namespace ID = ParameterIDs;

constexpr float routingPosition (Routing routing) { return (float) choiceIndex (routing); }
} // namespace

//==============================================================================
VornelEditor::VornelEditor (VornelProcessor& p)
    : AudioProcessorEditor (p),
      processorRef (p)
{
    setLookAndFeel (&deckLookAndFeel);

    setupKnob (rateKnobA, VornelProcessor::phasorParameterID ('a', ID::Phasor::rate), "RATE");
    setupKnob (rateKnobB, VornelProcessor::phasorParameterID ('b', ID::Phasor::rate), "RATE");
    setupKnob (depthKnobA, VornelProcessor::phasorParameterID ('a', ID::Phasor::depth), "DEPTH");
    setupKnob (feedbackKnobA, VornelProcessor::phasorParameterID ('a', ID::Phasor::feedback), "FEEDBACK");
    setupKnob (depthKnobB, VornelProcessor::phasorParameterID ('b', ID::Phasor::depth), "DEPTH");
    setupKnob (feedbackKnobB, VornelProcessor::phasorParameterID ('b', ID::Phasor::feedback), "FEEDBACK");

    // Replaces the attachment's text so the bubble names the division that plays.
    rateKnobA.slider.textFromValueFunction = rateText ('a', rateKnobA);
    rateKnobB.slider.textFromValueFunction = rateText ('b', rateKnobB);
    // Synced, the keys step through the divisions the knob's travel is cut into.
    for (const auto& [letter, knob] : { std::pair { 'a', &rateKnobA }, std::pair { 'b', &rateKnobB } })
    {
        knob->slider.stepsOfTravel = [this, syncID = VornelProcessor::phasorParameterID (letter, ID::Phasor::sync)] {
            return rawValue (syncID) > 0.5f ? TempoDivision::count - 1 : 0;
        };
        // A screen reader may type a value in: synced, a note length; else hertz.
        knob->slider.valueFromTextFunction = [slider = &knob->slider] (const juce::String& text) {
            if (slider->stepsOfTravel() > 0)
                for (int i = 0; i < TempoDivision::count; ++i)
                    if (text.trim().equalsIgnoreCase (TempoDivision::names[(size_t) i]))
                        return slider->proportionOfLengthToValue ((double) i / (TempoDivision::count - 1));
            return text.getDoubleValue();
        };
    }

    syncSwitchA = std::make_unique<SlideSwitch> (
        parameterFor (VornelProcessor::phasorParameterID ('a', ID::Phasor::sync)), 2, Deck::capBlue);
    shapeSwitchA = std::make_unique<SlideSwitch> (
        parameterFor (VornelProcessor::phasorParameterID ('a', ID::Phasor::shape)), 2, Deck::capGrey);
    shapeSwitchB = std::make_unique<SlideSwitch> (
        parameterFor (VornelProcessor::phasorParameterID ('b', ID::Phasor::shape)), 2, Deck::capGrey);
    sweepSwitchA = std::make_unique<SlideSwitch> (parameterFor (ID::aSweep), 2, Deck::capBlue);
    syncRevSwitch = std::make_unique<SlideSwitch> (parameterFor (ID::syncRev), 2, Deck::capRed);
    // The panel offers Stereo, Series and Dual In; Parallel has no position.
    routingSelector = std::make_unique<Selector> (parameterFor (ID::routing),
                                                  juce::Array<float> { routingPosition (Routing::stereo),
                                                                       routingPosition (Routing::series),
                                                                       routingPosition (Routing::dualIn) });
    sweepSelectorB = std::make_unique<Selector> (parameterFor (ID::bSweep), juce::Array<float> { 0.0f, 1.0f, 2.0f });
    powerSwitch = std::make_unique<PowerRocker> (parameterFor (ID::power));

    for (juce::Component* control : std::initializer_list<juce::Component*> {
             syncSwitchA.get(), shapeSwitchA.get(), shapeSwitchB.get(), sweepSwitchA.get(), syncRevSwitch.get(),
             routingSelector.get(), sweepSelectorB.get(), powerSwitch.get(), &lampA, &lampB })
        panel.addAndMakeVisible (control);

    refreshPresets();
    programBox.onChange = [this] { choose (programBox.getSelectedId()); };
    programBox.spokenValue = [this] { return entryName (currentId()); };
    panel.addAndMakeVisible (programBox);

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
    setupKnob (inputKnob, ID::inVol, "INPUT");
    setupKnob (outputKnob, ID::outVol, "OUTPUT");
    knobs.pop_back();
    knobs.pop_back();

    for (auto* trim : { &inputKnob, &outputKnob })
    {
        trim->slider.setDoubleClickReturnValue (true, 0.0);
        trim->slider.setTextValueSuffix (" dB");
    }

    panel.addAndMakeVisible (levelMeter);

    panel.setBounds (0, 0, panelWidth, panelHeight);
    describeControls();
    showSlot(); // the copy key's name follows the slot in use
    placeControls();
    panel.addChildComponent (focusRing);
    panel.addChildComponent (dialog);
    dialog.setBounds (panel.getLocalBounds());
    addAndMakeVisible (panel);
    // A click leaves the keyboard with the editor, which Tab passes over: keys the panel does not
    // use (a host's Space for play) do not turn the control clicked, and undo still reaches it.
    setWantsKeyboardFocus (true);
    panel.addMouseListener (this, true); // a click anywhere hides the focus ring until a key moves it
    juce::Desktop::getInstance().addFocusChangeListener (this);

    // A state's zoom first, else the user's last choice; the stand-alone window must also fit the screen.
    restoresSeen = processorRef.stateRestores.load();
    auto zoom = PanelZoom::validOr (processorRef.panelZoom.load(), UserSettings::zoom());
    if (processorRef.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            zoom = PanelZoom::fitting (zoom, display->userArea, standaloneFrameHeight);
    rememberedZoom = zoom;

    setResizable (true, true);
    setResizeLimits (
        juce::roundToInt (panelWidth * PanelZoom::smallest), juce::roundToInt (panelHeight * PanelZoom::smallest),
        juce::roundToInt (panelWidth * PanelZoom::largest), juce::roundToInt (panelHeight * PanelZoom::largest));
    getConstrainer()->setFixedAspectRatio ((double) panelWidth / (double) panelHeight);
    // A corner only a mouse can drag; the keyboard sizes the panel from its menu.
    for (auto* child : getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr)
            child->setAccessible (false);
    setSize (juce::roundToInt (panelWidth * zoom), juce::roundToInt (panelHeight * zoom));
    lastResize = 0;

    // Until it is painted, assume a screen of one pixel per point.
    bakeBackground (PanelZoom::bakeScaleFor (zoom));
    startTimer (timerIntervalMs);
}

VornelEditor::~VornelEditor()
{
    // The framework leaves a menu open, and modal, when the panel it was opened on goes.
    if (panelMenuShowing)
        juce::PopupMenu::dismissAllActiveMenus();
    // Else each control, going, hands the keyboard to the next one still there.
    if (hasKeyboardFocus (true))
        giveAwayKeyboardFocus();
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    panel.removeMouseListener (this);
    for (auto* section : { &sectionA, &sectionB, &globalControls })
        for (auto* control : section->getChildren())
            control->removeKeyListener (&keyWatcher);
    stopTimer();
    setLookAndFeel (nullptr);
}

//==============================================================================
juce::RangedAudioParameter& VornelEditor::parameterFor (const juce::String& parameterID)
{
    auto* parameter = processorRef.parameterState.getParameter (parameterID);
    jassert (parameter != nullptr);
    return *parameter;
}

float VornelEditor::rawValue (const juce::String& parameterID) const
{
    const auto* value = processorRef.parameterState.getRawParameterValue (parameterID);
    return value != nullptr ? value->load() : 0.0f;
}

void VornelEditor::setupKnob (Knob& knob, const juce::String& parameterID, const juce::String& caption)
{
    knob.label = caption;

    auto& slider = knob.slider;
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRotaryParameters (juce::MathConstants<float>::twoPi - knobHalfTravel,
                                juce::MathConstants<float>::twoPi + knobHalfTravel, true);
    slider.setMouseDragSensitivity ((int) knobDragPixels);
    slider.setWantsKeyboardFocus (true);
    slider.setPopupDisplayEnabled (true, true, &panel, 2000);

    if (processorRef.parameterState.getParameter (parameterID) != nullptr)
        knob.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            processorRef.parameterState, parameterID, slider);

    panel.addAndMakeVisible (slider);
    knobs.push_back (&knob);
}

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
        section.setBounds (panel.getLocalBounds());
        section.setExplicitFocusOrder (order);
        int position = 0;
        for (const auto& described : controls)
        {
            section.addAndMakeVisible (described.control);
            described.control->setExplicitFocusOrder (++position);
            described.control->setMouseClickGrabsKeyboardFocus (false); // a click leaves it with the editor
            described.control->setTitle (described.title);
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

juce::String VornelEditor::entryName (int id) const
{
    if (id >= 1 && id < firstPresetId)
        return processorRef.getProgramName (id - 1);
    if (const auto index = (size_t) (id - firstPresetId); id >= firstPresetId && index < userPresets.size())
        return userPresets[index].name;
    return "No program";
}

std::function<juce::String (double)> VornelEditor::rateText (char letter, Knob& knob)
{
    const auto syncID = VornelProcessor::phasorParameterID (letter, ID::Phasor::sync);

    return [this, syncID, &knob] (double value) -> juce::String {
        if (rawValue (syncID) > 0.5f)
        {
            const auto proportion = (float) knob.slider.valueToProportionOfLength (value);
            return TempoDivision::names[(size_t) TempoDivision::indexOf (proportion)];
        }

        return juce::String (value, value < 1.0 ? 2 : 1) + " Hz";
    };
}

void VornelEditor::stepProgram (int delta)
{
    refreshPresetsIfChanged();
    const auto count = processorRef.getNumPrograms() + (int) userPresets.size();
    const auto id = currentId();
    const auto at = id > 0 ? id - 1 : processorRef.getCurrentProgram();
    // Modulo of a non-negative sum, so a restored index outside the list still lands inside it.
    choose ((count + at % count + delta) % count + 1);
}

//==============================================================================
void VornelEditor::refreshPresetsIfChanged()
{
    // A look at each folder's change time, not a listing: a folder of thousands lists in half a
    // second, which an arrow key must not wait for.
    const auto changed = std::any_of (presetFolders.begin(), presetFolders.end(), [] (const auto& folder) {
        return orvalis::presets::lastChange (folder.first) != folder.second;
    });
    if (changed || presetFolders.empty())
        refreshPresets();
}

void VornelEditor::refreshPresets()
{
    std::vector<juce::File> folders;
    userPresets = orvalis::presets::list (orvalis::presets::userFolder(), &folders);
    presetFolders.clear();
    presetFolders.emplace_back (orvalis::presets::userFolder(),
                                orvalis::presets::lastChange (orvalis::presets::userFolder()));
    for (const auto& folder : folders)
        presetFolders.emplace_back (folder, orvalis::presets::lastChange (folder));

    programBox.clear (juce::dontSendNotification);
    for (int i = 0; i < processorRef.getNumPrograms(); ++i)
        programBox.addItem (
            juce::String (i + 1).paddedLeft ('0', 2) + " " + processorRef.getProgramName (i).toUpperCase(), i + 1);
    if (! userPresets.empty())
        programBox.addSectionHeading ("User presets");
    // The folder's own presets, then a sub-menu for each sub-folder, as VST3 browsers show categories.
    juce::PopupMenu category;
    juce::String categoryName;
    const auto endCategory = [&] {
        if (categoryName.isNotEmpty())
            programBox.getRootMenu()->addSubMenu (orvalis::presets::inCapitals (categoryName), category);
        category = {};
    };
    for (size_t i = 0; i < userPresets.size(); ++i)
    {
        const auto& entry = userPresets[i];
        const auto id = firstPresetId + (int) i;
        const auto text = juce::String (id) + " " + orvalis::presets::inCapitals (entry.name);
        if (entry.category.isEmpty())
        {
            programBox.addItem (text, id);
            continue;
        }
        if (entry.category != categoryName)
        {
            endCategory();
            categoryName = entry.category;
        }
        category.addItem (id, text);
    }
    endCategory();
    showCurrent();
}

std::optional<orvalis::presets::Entry> VornelEditor::currentPreset() const
{
    const auto id = currentId();
    return id >= firstPresetId ? std::optional (userPresets[(size_t) (id - firstPresetId)]) : std::nullopt;
}

int VornelEditor::currentId() const
{
    // By its file: two presets may share a name. A state from a version that kept only the
    // name finds its preset by that.
    if (const auto file = processorRef.presetFile(); file != juce::File())
    {
        for (size_t i = 0; i < userPresets.size(); ++i)
            if (userPresets[i].file == file)
                return firstPresetId + (int) i;
    }
    else if (const auto name = processorRef.presetName().trim(); name.isNotEmpty())
    {
        for (size_t i = 0; i < userPresets.size(); ++i)
            if (orvalis::presets::isSameName (userPresets[i].name, name))
                return firstPresetId + (int) i;
    }
    const auto program = processorRef.getCurrentProgram();
    return program >= 0 && program < processorRef.getNumPrograms() ? program + 1 : 0;
}

void VornelEditor::showCurrent()
{
    // A state from a version that knew presets by name alone: from now on, by the file found.
    if (processorRef.presetFile() == juce::File())
        if (const auto found = currentPreset())
            processorRef.setPreset (found->file, found->name);

    if (programBox.getSelectedId() != currentId())
        programBox.setSelectedId (currentId(), juce::dontSendNotification);
    shownId = programBox.getSelectedId();
    programBox.repaint();
    showSlot();
}

void VornelEditor::showSlot()
{
    const bool onA = processorRef.activeSlot() == 0;
    slotA.setToggleState (onA, juce::dontSendNotification);
    slotB.setToggleState (! onA, juce::dontSendNotification);
    copySlot.setTooltip (onA ? "Copies slot A into slot B" : "Copies slot B into slot A");
    if (const juce::String title = onA ? "Copy A to B" : "Copy B to A"; copySlot.getTitle() != title)
    {
        copySlot.setTitle (title);
        if (auto* handler = copySlot.getAccessibilityHandler())
            handler->notifyAccessibilityEvent (juce::AccessibilityEvent::titleChanged);
    }
}

void VornelEditor::choose (int id)
{
    // A screen reader reads the focused readout's new entry itself; from anywhere else it is said.
    const auto say = [this, id] {
        if (! programBox.hasKeyboardFocus (true) && currentId() == id)
            announce (entryName (id));
    };

    if (id >= 1 && id < firstPresetId)
    {
        processorRef.selectProgram (id - 1);
        say();
    }
    else if (const auto index = (size_t) (id - firstPresetId); id >= firstPresetId && index < userPresets.size())
    {
        const auto preset = userPresets[index];
        juce::String why;
        if (! processorRef.loadPreset (preset.file, why))
        {
            dialog.tell (orvalis::printable ("\"" + preset.name + "\" cannot be loaded: " + why + "."));
            refreshPresets(); // it may have gone behind the panel's back
        }
        else
            say();
    }
    showCurrent();
}

std::optional<orvalis::presets::Entry> VornelEditor::replacedBy (const juce::File& folder, const juce::String& name,
                                                                 const juce::File& except) const
{
    auto others = userPresets;
    others.erase (std::remove_if (others.begin(), others.end(),
                                  [&except] (const orvalis::presets::Entry& e) { return e.file == except; }),
                  others.end());
    return orvalis::presets::replacedBy (others, folder, name);
}

void VornelEditor::askToSavePreset()
{
    const auto current = currentPreset();
    dialog.askName ("Save the sound as a preset, named:", current.has_value() ? current->name : juce::String(), "Save",
                    [safe = juce::Component::SafePointer (this)] (const juce::String& name) {
                        if (safe == nullptr)
                            return;
                        safe->refreshPresets();
                        // The loaded preset's own name replaces it wherever it lies; any other
                        // is saved in the folder itself.
                        auto replaced = safe->currentPreset();
                        if (! replaced.has_value() || ! orvalis::presets::isSameName (replaced->name, name))
                            replaced = safe->replacedBy (orvalis::presets::userFolder(), name, {});
                        if (replaced.has_value())
                            safe->dialog.confirm ("A preset \"" + replaced->name + "\" is there already. Replace it?",
                                                  "Replace", [safe, name, file = replaced->file] {
                                                      if (safe != nullptr)
                                                          safe->savePresetAs (name, file);
                                                  });
                        else
                            safe->savePresetAs (name, {});
                    });
}

void VornelEditor::savePresetAs (const juce::String& name, const juce::File& replacing)
{
    juce::String why;
    if (! processorRef.savePreset (name, why, replacing))
        dialog.tell ("\"" + name + "\" was not saved: " + why + ".");
    refreshPresets();
}

void VornelEditor::askToRenamePreset()
{
    const auto current = currentPreset();
    if (! current.has_value())
        return;
    dialog.askName (
        "Rename the preset \"" + current->name + "\" to:", current->name, "Rename",
        [safe = juce::Component::SafePointer (this), from = *current] (const juce::String& name) {
            if (safe == nullptr)
                return;
            safe->refreshPresets();
            const auto replaced = safe->replacedBy (from.file.getParentDirectory(), name, from.file);
            const auto rename = [safe, from, name, replacing = replaced.has_value() ? replaced->file : juce::File()] {
                if (safe == nullptr)
                    return;
                juce::File renamed;
                if (const auto why = orvalis::presets::rename (from.file, name, replacing, &renamed); why.isNotEmpty())
                    safe->dialog.tell ("\"" + from.name + "\" was not renamed: " + why + ".");
                if (renamed != juce::File() && safe->processorRef.presetFile() == from.file)
                    safe->processorRef.setPreset (renamed, orvalis::presets::nameOf (renamed, name));
                safe->refreshPresets();
            };
            if (replaced.has_value())
                safe->dialog.confirm ("A preset \"" + replaced->name + "\" is there already. Replace it?", "Replace",
                                      rename);
            else
                rename();
        });
}

void VornelEditor::askToDeletePreset()
{
    const auto current = currentPreset();
    if (! current.has_value())
        return;
    dialog.confirm ("Delete the preset \"" + current->name + "\"?", "Delete",
                    [safe = juce::Component::SafePointer (this), preset = *current] {
                        if (safe == nullptr)
                            return;
                        if (const auto why = orvalis::presets::remove (preset.file); why.isNotEmpty())
                            safe->dialog.tell ("\"" + preset.name + "\" was not deleted: " + why + ".");
                        else if (safe->processorRef.presetFile() == preset.file)
                            safe->processorRef.setPreset ({}, {});
                        safe->refreshPresets();
                    });
}

bool VornelEditor::keyPressed (const juce::KeyPress& key)
{
    focusByKeys = true; // Tab, on its way to move the focus
    const auto command = juce::ModifierKeys::commandModifier;
    const auto redoKeys = {
        juce::KeyPress ('z', command | juce::ModifierKeys::shiftModifier, 0),
        juce::KeyPress ('Z', command | juce::ModifierKeys::shiftModifier, 0)
#if JUCE_WINDOWS
            ,
        juce::KeyPress ('y', command, 0)
#endif
    };
    if (dialog.isVisible())
        return false; // the question first
    if (key == juce::KeyPress (juce::KeyPress::F10Key, juce::ModifierKeys::shiftModifier, 0))
    {
        // The panel's menu, for those who cannot right-click, at the focused control. Attached to
        // the panel, not to the control, which would be handed the menu's Left and Right.
        refreshPresetsIfChanged();
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        auto options = juce::PopupMenu::Options().withTargetComponent (&panel);
        if (focused != nullptr && panel.isParentOf (focused))
            options = options.withTargetScreenArea (focused->getScreenBounds());
        showPanelMenu (options);
    }
    else if (key == juce::KeyPress ('z', command, 0))
        stepThroughHistory (true);
    else if (std::find (redoKeys.begin(), redoKeys.end(), key) != redoKeys.end())
        stepThroughHistory (false);
    else
        return false;
    return true;
}

void VornelEditor::stepThroughHistory (bool back)
{
    if (back)
        processorRef.undo();
    else
        processorRef.redo();
    showCurrent();
}

std::unique_ptr<juce::AccessibilityHandler> VornelEditor::createAccessibilityHandler()
{
    return createIgnoredAccessibilityHandler (*this); // the host's window already names the plug-in
}

bool VornelEditor::KeyWatcher::keyPressed (const juce::KeyPress&, juce::Component*)
{
    editor.focusByKeys = true;
    editor.showFocus();
    return false;
}

void VornelEditor::mouseDown (const juce::MouseEvent& e)
{
    focusByKeys = false;
    if (e.eventComponent != &panel && ! dialog.isParentOf (e.eventComponent))
        grabKeyboardFocus();
    showFocus();
}

std::unique_ptr<juce::ComponentTraverser> VornelEditor::createKeyboardFocusTraverser()
{
    // The framework's order, less the editor itself: it holds the keyboard after a click, but
    // Tab goes from it to the first control and never stops on it.
    struct PassingOver final : juce::KeyboardFocusTraverser
    {
        explicit PassingOver (juce::Component& e)
            : editor (e)
        {
        }
        juce::Component* getNextComponent (juce::Component* current) override
        {
            auto* next = juce::KeyboardFocusTraverser::getNextComponent (current);
            return next == &editor ? juce::KeyboardFocusTraverser::getNextComponent (next) : next;
        }
        juce::Component* getPreviousComponent (juce::Component* current) override
        {
            auto* previous = juce::KeyboardFocusTraverser::getPreviousComponent (current);
            return previous == &editor ? juce::KeyboardFocusTraverser::getPreviousComponent (previous) : previous;
        }
        juce::Component* getDefaultComponent (juce::Component* parent) override
        {
            const auto all = getAllComponents (parent);
            return all.empty() ? nullptr : all.front();
        }
        std::vector<juce::Component*> getAllComponents (juce::Component* parent) override
        {
            auto all = juce::KeyboardFocusTraverser::getAllComponents (parent);
            all.erase (std::remove (all.begin(), all.end(), &editor), all.end());
            return all;
        }
        juce::Component& editor;
    };
    return std::make_unique<PassingOver> (*this);
}

void VornelEditor::globalFocusChanged (juce::Component* focused)
{
    // A window that keeps the keyboard for itself (the stand-alone app's) leaves Tab nowhere to
    // start from: the panel takes it.
    if (focused != nullptr && focused == getTopLevelComponent() && focused != this && isShowing())
    {
        if (dialog.isVisible())
            dialog.takeBackKeyboard();
        else if (lastFocused != nullptr && lastFocused->isShowing())
            lastFocused->grabKeyboardFocus();
        else
            grabKeyboardFocus();
    }
    else if (focused != nullptr && focused != this && isParentOf (focused))
        lastFocused = focused;
    showFocus();
}

void VornelEditor::showFocus()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const auto onPanel = panel.isParentOf (focused) && ! dialog.isParentOf (focused);
    focusRing.follow (focusByKeys && onPanel ? focused : nullptr, dynamic_cast<juce::Slider*> (focused) != nullptr);
    if (dialog.isVisible())
        dialog.toFront (false);
}

//==============================================================================
void VornelEditor::placeControls()
{
    const auto place = [] (juce::Component& control, int centreX, int centreY, int width, int height) {
        control.setBounds (centreX - width / 2, centreY - height / 2, width, height);
    };

    place (rateKnobA.slider, 150, 222, 104, 104);
    place (*syncSwitchA, 420, 222, 28, 66);
    place (*shapeSwitchA, 560, 222, 28, 66);
    place (*shapeSwitchB, 762, 222, 28, 66);
    place (rateKnobB.slider, 960, 222, 104, 104);
    place (depthKnobA.slider, 140, 390, 96, 96);
    place (feedbackKnobA.slider, 140, 522, 96, 96);
    place (*sweepSwitchA, 376, 498, 28, 66);
    place (lampA, 380, 318, 22, 22);
    place (*syncRevSwitch, 762, 380, 28, 56);
    place (*routingSelector, 592, 532, 74, 74);
    place (*sweepSelectorB, 762, 544, 74, 74);
    place (depthKnobB.slider, 962, 390, 96, 96);
    place (feedbackKnobB.slider, 962, 522, 96, 96);
    place (lampB, 640, 318, 22, 22);
    place (*powerSwitch, 980, 58, 132, 100);
    place (inputKnob.slider, 112, 688, 74, 74);
    place (levelMeter, 316, 688, 290, 58);
    place (outputKnob.slider, 520, 688, 74, 74);
    place (programBox, 760, 688, 230, 36);
    place (prevButton, 622, 688, 38, 36);
    place (slotA, 626, 58, 40, 30);
    place (slotB, 670, 58, 40, 30);
    place (copySlot, 742, 58, 88, 30);
    place (nextButton, 898, 688, 38, 36);
}

void VornelEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black); // only where a host gives a size off the panel's shape
}

void VornelEditor::resized()
{
    lastResize = juce::Time::getMillisecondCounter();

    // One picture: the panel keeps its coordinates, so hit areas and drags scale with it.
    const auto scale = std::min ((float) getWidth() / (float) panelWidth, (float) getHeight() / (float) panelHeight);
    panel.setTransform (juce::AffineTransform::scale (scale));
}

void VornelEditor::paintPanel (juce::Graphics& g)
{
    // The context knows every scale between the panel and the pixels: the zoom, the host's and the screen's.
    const auto physical = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! PanelZoom::bakeFits (bakeScale, physical))
    {
        // Mid-drag, the nearest bake stretched will do; the timer asks again once the size settles.
        if (resizing())
            rebakeWhenSettled = true;
        else
            bakeBackground (PanelZoom::bakeScaleFor (physical));
    }

    if (background.isValid())
        g.drawImage (background, panel.getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, false);
}

void VornelEditor::Panel::mouseDown (const juce::MouseEvent& e)
{
    editor.grabKeyboardFocus(); // for undo and redo
    if (e.mods.isPopupMenu())
    {
        editor.refreshPresetsIfChanged();
        editor.showPanelMenu (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
    }
}

void VornelEditor::showPanelMenu (const juce::PopupMenu::Options& options)
{
    panelMenuShowing = true;
    panelMenu().showMenuAsync (options, [safe = juce::Component::SafePointer (this)] (int) {
        if (safe != nullptr)
            safe->panelMenuShowing = false;
    });
}

juce::PopupMenu VornelEditor::panelMenu()
{
    juce::PopupMenu menu;
    const auto later = [safe = juce::Component::SafePointer (this)] (auto step) {
        return [safe, step] {
            if (safe != nullptr)
                step (*safe);
        };
    };

    const auto undoName = processorRef.undoName(), redoName = processorRef.redoName();
    juce::PopupMenu::Item undo (undoName.isEmpty() ? "Undo" : "Undo " + undoName);
    undo.setEnabled (processorRef.canUndo()).setAction (later ([] (VornelEditor& e) { e.stepThroughHistory (true); }));
    undo.shortcutKeyDescription = "Ctrl+Z";
    menu.addItem (undo);
    juce::PopupMenu::Item redo (redoName.isEmpty() ? "Redo" : "Redo " + redoName);
    redo.setEnabled (processorRef.canRedo()).setAction (later ([] (VornelEditor& e) { e.stepThroughHistory (false); }));
    redo.shortcutKeyDescription = "Ctrl+Shift+Z";
    menu.addItem (redo);

    menu.addSeparator();
    const bool onA = processorRef.activeSlot() == 0;
    menu.addItem (onA ? "Compare: switch to B" : "Compare: switch to A", later ([] (VornelEditor& e) {
                      e.processorRef.switchSlot();
                      e.showCurrent();
                  }));
    menu.addItem (onA ? "Compare: copy A to B" : "Compare: copy B to A",
                  later ([] (VornelEditor& e) { e.processorRef.copyToOtherSlot(); }));

    menu.addSeparator();
    const bool onPreset = currentPreset().has_value();
    menu.addItem ("Save preset...", later ([] (VornelEditor& e) { e.askToSavePreset(); }));
    menu.addItem ("Rename...", onPreset, false, later ([] (VornelEditor& e) { e.askToRenamePreset(); }));
    menu.addItem ("Delete", onPreset, false, later ([] (VornelEditor& e) { e.askToDeletePreset(); }));
    menu.addItem ("Open presets folder", [] {
        const auto folder = orvalis::presets::userFolder();
        if (folder.createDirectory())
            folder.startAsProcess();
    });

    menu.addSeparator();
    menu.addSectionHeader ("Panel size");
    for (const auto zoom : PanelZoom::listed)
        menu.addItem (juce::String (juce::roundToInt (zoom * 100.0f)) + " %", true,
                      std::abs (getZoom() - zoom) < 0.005f, [safe = juce::Component::SafePointer (this), zoom] {
                          if (safe != nullptr)
                              safe->setZoom (zoom);
                      });

    menu.addSeparator();
    menu.addItem ("Clean colour (oversampled, adds latency)", true, processorRef.isCleanColour(),
                  [safe = juce::Component::SafePointer (this)] {
                      if (safe != nullptr)
                          safe->processorRef.selectCleanColour (! safe->processorRef.isCleanColour());
                  });
    return menu;
}

bool VornelEditor::resizing() const
{
    return juce::Desktop::getInstance().getNumDraggingMouseSources() > 0 ||
           juce::Time::getMillisecondCounter() - lastResize < resizeSettleMs;
}

void VornelEditor::setZoom (float zoom)
{
    zoom = juce::jlimit (PanelZoom::smallest, PanelZoom::largest, zoom);
    setSize (juce::roundToInt (panelWidth * zoom), juce::roundToInt (panelHeight * zoom));
    lastResize = 0; // one step, not a drag: bake for it at once
    rememberZoom();
}

void VornelEditor::rememberZoom()
{
    rememberedZoom = getZoom();
    processorRef.panelZoom = rememberedZoom;
    UserSettings::setZoom (rememberedZoom);
}

void VornelEditor::timerCallback()
{
    if (juce::Desktop::getInstance().getNumDraggingMouseSources() == 0)
    {
        if (rebakeWhenSettled && ! resizing())
        {
            rebakeWhenSettled = false;
            panel.repaint();
        }

        // A size the user dragged to is kept once it settles; a state restored since is taken.
        if (! resizing() && std::abs (getZoom() - rememberedZoom) > 0.001f)
            rememberZoom();
        else if (const auto restores = processorRef.stateRestores.load(); restores != restoresSeen)
        {
            restoresSeen = restores;
            if (const auto restored = PanelZoom::validOr (processorRef.panelZoom.load(), 0.0f); restored > 0.0f)
            {
                rememberedZoom = restored;
                setSize (juce::roundToInt (panelWidth * restored), juce::roundToInt (panelHeight * restored));
                lastResize = 0;
            }
        }
    }

    const auto lit = rawValue (ID::power) > 0.5f && rawValue (ID::bypass) < 0.5f;

    for (auto [lamp, drive] : { std::pair { &lampA, &processorRef.ledA }, std::pair { &lampB, &processorRef.ledB } })
    {
        // A lit lamp never goes fully dark, so a phasor at rest still shows it is on.
        const auto level = lit ? drive->load() * 0.85f + 0.15f : 0.0f;

        if (std::abs (level - lamp->level) > 0.01f)
        {
            lamp->level = level;
            lamp->repaint();
        }
    }

    // Taken, not read: each block's peak is shown once and a tick without audio shows silence.
    const auto inPeak = processorRef.inputPeak.exchange (0.0f);
    const auto outPeakL = processorRef.outputPeakL.exchange (0.0f);
    const auto outPeakR = processorRef.outputPeakR.exchange (0.0f);
    levelMeter.setLevels (inPeak, juce::jmax (outPeakR, outPeakL));

    // A preset saved, renamed or deleted behind the panel's back (by a host or another
    // instance) shows in the list within a second.
    if (--ticksToPresetCheck <= 0)
    {
        ticksToPresetCheck = 1000 / timerIntervalMs;
        refreshPresetsIfChanged();
    }

    // An entry picked in the readout waits for the box's change message: until then the box shows
    // the pick, which the sound has not followed yet, and putting the sound back would lose it.
    const auto picked = programBox.getSelectedId() != shownId;
    if ((! picked && shownId != currentId()) || slotA.getToggleState() != (processorRef.activeSlot() == 0))
        showCurrent();
}
