// The panel as the keyboard meets it: keys sent through the window, the order Tab takes and
// what each key changes.

#include "PanelInAWindow.h"
#include "TestHelpers.h"

#include "dsp/TempoDivision.h"

using namespace panel_window;
using testing_support::parameter;
using testing_support::plain;
using testing_support::setPlain;

//==============================================================================
TEST_F (PanelInAWindow, TabVisitsEveryControlInReadingOrderAndShiftTabGoesBack)
{
    std::vector<juce::String> expected;
    for (const auto& e : panelControls)
        if (e.role != Role::staticText)
            expected.push_back (e.title);

    // Given the keyboard, the panel holds it, and Tab starts at its first control.
    editor->grabKeyboardFocus();
    ASSERT_TRUE (editor->hasKeyboardFocus (false)) << "the window could not take the keyboard";
    std::vector<juce::String> visited;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        press (juce::KeyPress (juce::KeyPress::tabKey));
        visited.push_back (focusedTitle());
    }
    EXPECT_EQ (visited, expected);

    // Round again from the last control, passing over the editor, and back.
    press (juce::KeyPress (juce::KeyPress::tabKey));
    EXPECT_EQ (focusedTitle(), expected.front());
    press (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ (focusedTitle(), expected.back());
    press (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ (focusedTitle(), expected[expected.size() - 2]);

    // A click leaves the keyboard with the editor, whose keys no control takes; Tab starts again.
    click ({ 140, 390 }); // the A depth knob
    EXPECT_TRUE (editor->hasKeyboardFocus (false)) << focusedTitle();
    press (juce::KeyPress (juce::KeyPress::homeKey));
    EXPECT_NEAR (plain (processor, "a_depth"), 0.75f, 1.0e-6f) << "a key after a click turned the knob";
    press (juce::KeyPress (juce::KeyPress::tabKey));
    EXPECT_EQ (focusedTitle(), expected.front());

    // A window that takes the keyboard for itself (as the stand-alone app's does when its title
    // is clicked) hands it back to the control that had it.
    press (juce::KeyPress (juce::KeyPress::tabKey));
    window.setWantsKeyboardFocus (true);
    window.grabKeyboardFocus();
    EXPECT_TRUE (eventually ([&] { return focusedTitle() == expected[1]; })) << focusedTitle();
}

TEST_F (PanelInAWindow, KeysChangeTheFocusedControlInSensibleSteps)
{
    using K = juce::KeyPress;
    const struct
    {
        const char* title;
        const char* parameterID;
        int key;
        float expected; // plain value afterwards
    } steps[] = {
        // a continuous knob: 1 % of its travel on the arrows, 10 % on the pages, its ends
        { "Phasor A depth", "a_depth", K::rightKey, 0.76f },
        { "Phasor A depth", "a_depth", K::upKey, 0.77f },
        { "Phasor A depth", "a_depth", K::pageDownKey, 0.67f },
        { "Phasor A depth", "a_depth", K::leftKey, 0.66f },
        { "Phasor A depth", "a_depth", K::endKey, 1.0f },
        { "Phasor A depth", "a_depth", K::homeKey, 0.0f },
        { "Phasor A depth", "a_depth", K::downKey, 0.0f },
        // a trim in its own steps of 0.1 dB: half a decibel
        { "Input volume", "inVol", K::upKey, 0.5f },
        { "Input volume", "inVol", K::pageUpKey, 5.3f },
        // switches go up to on, lists down the way they read
        { "Phasor A tempo sync", "a_sync", K::spaceKey, 1.0f },
        { "Phasor A tempo sync", "a_sync", K::downKey, 0.0f },
        { "Phasor A tempo sync", "a_sync", K::upKey, 1.0f },
        { "Phasor A shape", "a_shape", K::downKey, 1.0f },
        { "Phasor A shape", "a_shape", K::downKey, 1.0f },
        { "Phasor A shape", "a_shape", K::upKey, 0.0f },
        { "Phasor B sweep", "bSweep", K::endKey, 2.0f },
        { "Phasor B sweep", "bSweep", K::homeKey, 0.0f },
        { "Phasor B sweep", "bSweep", K::rightKey, 1.0f },
        // the panel's routing positions, in their order: Stereo, Series, Dual In
        { "Routing", "routing", K::homeKey, 2.0f },
        { "Routing", "routing", K::downKey, 0.0f },
        { "Routing", "routing", K::pageDownKey, 3.0f },
        { "Power", "power", K::returnKey, 0.0f },
        { "Power", "power", K::rightKey, 1.0f },
    };

    std::map<juce::String, juce::Component*> byTitle;
    for (auto* section : { &editor->sectionA, &editor->sectionB, &editor->globalControls })
        for (auto* c : section->getChildren())
            byTitle[c->getTitle()] = c;

    for (const auto& s : steps)
    {
        SCOPED_TRACE (juce::String (s.title) + ", key " + juce::String (s.key));
        ASSERT_TRUE (takeFocus (*byTitle.at (s.title)));
        Gestures gestures;
        auto& p = parameter (processor, s.parameterID);
        const auto before = plain (processor, s.parameterID);
        p.addListener (&gestures);
        press (K (s.key));
        p.removeListener (&gestures);
        EXPECT_NEAR (plain (processor, s.parameterID), s.expected, 1.0e-4f);
        // One gesture for a key that moves the control; none, and nothing to the host, for one that cannot.
        const auto moved = std::abs (before - s.expected) > 1.0e-4f ? 1 : 0;
        EXPECT_EQ (gestures.begun, moved);
        EXPECT_EQ (gestures.ended, moved);
    }

    // Synced, a rate knob steps through the divisions: one key, the next one.
    setPlain (processor, "a_sync", 1.0f);
    ASSERT_TRUE (takeFocus (*byTitle.at ("Phasor A rate")));
    press (K (K::homeKey));
    std::vector<juce::String> divisions;
    for (int i = 0; i < TempoDivision::count; ++i)
    {
        divisions.push_back (control ("Phasor A rate").getValueInterface()->getCurrentValueAsString());
        press (K (K::rightKey));
    }
    EXPECT_EQ (divisions, (std::vector<juce::String> (TempoDivision::names.begin(), TempoDivision::names.end())));

    // A list opens on Space as on Enter; the readout steps, and goes to its ends.
    ASSERT_TRUE (takeFocus (*byTitle.at ("Phasor B sweep")));
    press (K (K::spaceKey));
    pump (50);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "no menu open";
    pump (50);

    // The readout's ends are its first program and its last entry (a user preset, where there are any).
    auto& box = editor->programBox;
    ASSERT_TRUE (takeFocus (box));
    press (K (K::downKey));
    EXPECT_TRUE (eventually ([&] { return processor.getCurrentProgram() == 1; }));
    const auto lastId = box.getItemId (box.getNumItems() - 1), beforeLastId = box.getItemId (box.getNumItems() - 2);
    press (K (K::endKey));
    EXPECT_TRUE (eventually ([&] { return editor->currentId() == lastId; })) << editor->currentId();
    press (K (K::homeKey));
    EXPECT_TRUE (eventually ([&] { return editor->currentId() == 1; })) << editor->currentId();
    press (K (K::endKey));
    EXPECT_TRUE (eventually ([&] { return editor->currentId() == lastId; }));
    ASSERT_TRUE (takeFocus (editor->prevButton));
    press (K (K::spaceKey));
    EXPECT_EQ (editor->currentId(), beforeLastId);
}

TEST_F (PanelInAWindow, AProgramChangeFromTheReadoutOrItsKeysIsSaid)
{
    std::vector<juce::String> said;
    editor->announce = [&] (const juce::String& text) { said.push_back (text); };

    ASSERT_TRUE (takeFocus (editor->nextButton));
    press (juce::KeyPress (juce::KeyPress::spaceKey));
    press (juce::KeyPress (juce::KeyPress::returnKey));
    control ("Previous program").getActions().invoke (juce::AccessibilityActionType::press);
    EXPECT_EQ (said, (std::vector<juce::String> { processor.getProgramName (1), processor.getProgramName (2),
                                                  processor.getProgramName (1) }));

    // The focused readout is read by the screen reader itself, so it is not said twice.
    said.clear();
    ASSERT_TRUE (takeFocus (editor->programBox));
    press (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_TRUE (eventually ([&] { return processor.getCurrentProgram() == 2; }));
    EXPECT_TRUE (said.empty());
    EXPECT_EQ (control ("Program").getValueInterface()->getCurrentValueAsString(), processor.getProgramName (2));
}
