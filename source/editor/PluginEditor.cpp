#include "PluginEditor.h"

#include <cmath>

//==============================================================================
VornelEditor::VornelEditor (VornelProcessor& p)
    : AudioProcessorEditor (p),
      processorRef (p)
{
    setLookAndFeel (&deckLookAndFeel);

    bindControls();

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

    setInitialSize();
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
void VornelEditor::timerCallback()
{
    followZoom();

    const auto lit = lampsLit();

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

    // Each block replaces the peaks the last one left, so a tick shows the latest block's. Taken,
    // read and cleared in one step: a tick with no block since the last (the host stopped
    // processing) shows silence, not the old level held, and no block's peak is cleared unread.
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
