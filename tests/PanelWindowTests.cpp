// What the window shows around the keyboard's focus: the ring drawn at every zoom, tooltips,
// a question that holds the keyboard, a panel closed while a menu is open, and a window that
// still paints after it has idled.

#include "PanelInAWindow.h"
#include "TestHelpers.h"

using namespace panel_window;
using testing_support::parameter;

//==============================================================================
TEST_F (PanelInAWindow, TheFocusIsDrawnAtEveryZoomAndAClickHidesIt)
{
    for (const auto zoom : { PanelZoom::smallest, 1.0f, PanelZoom::largest })
    {
        SCOPED_TRACE (zoom);
        editor->setZoom (zoom);
        window.setSize (editor->getWidth(), editor->getHeight());
        pump (50);
        ASSERT_TRUE (takeFocus (editor->rateKnobA.slider));
        press (juce::KeyPress (juce::KeyPress::rightKey));
        ASSERT_TRUE (eventually ([&] { return editor->focusRing.isVisible(); }));
        EXPECT_TRUE (editor->focusRing.getBounds().contains (editor->rateKnobA.slider.getBounds()));

        // The ring's amber, which the panel has nowhere else, just outside the knob's left edge.
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        const auto knob = editor->rateKnobA.slider.getBounds().toFloat();
        int amber = 0;
        for (float x = knob.getX() - 6.0f; x < knob.getX() + 2.0f; x += 0.25f)
        {
            const auto c = image.getPixelAt ((int) (x * zoom), (int) (knob.getCentreY() * zoom));
            if (c.getRed() > 200 && c.getGreen() > 140 && c.getBlue() < 110)
                ++amber;
        }
        EXPECT_GT (amber, 0) << "no ring drawn";

        // A click leaves the keyboard with the editor, without a ring; Tab brings it back.
        const auto sync = editor->syncSwitchA->getBounds().getCentre().toFloat() * zoom;
        click (sync.toInt());
        EXPECT_TRUE (eventually ([&] { return editor->hasKeyboardFocus (false); }));
        EXPECT_FALSE (editor->focusRing.isVisible());
        press (juce::KeyPress (juce::KeyPress::tabKey));
        press (juce::KeyPress (juce::KeyPress::tabKey));
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), editor->syncSwitchA.get());
        EXPECT_TRUE (eventually ([&] {
            return editor->focusRing.isVisible() &&
                   editor->focusRing.getBounds().contains (editor->syncSwitchA->getBounds());
        }));
    }
}

TEST_F (PanelInAWindow, TooltipsShowWhereThePanelHasRoomAndTheKnobsShowTheirValue)
{
    ASSERT_TRUE (takeFocus (editor->rateKnobA.slider)); // tooltips show only in the active app
    EXPECT_EQ (editor->tooltips.getTipFor (*editor->syncSwitchA), editor->syncSwitchA->getTooltip());
    EXPECT_FALSE (editor->syncSwitchA->getTooltip().isEmpty());
    EXPECT_FALSE (editor->programBox.getTooltip().isEmpty());
    EXPECT_EQ (editor->tooltips.getTipFor (editor->programBox), editor->programBox.getTooltip());
    EXPECT_TRUE (editor->tooltips.getTipFor (editor->depthKnobA.slider).isEmpty());
    EXPECT_FALSE (editor->depthKnobA.slider.getTooltip().isEmpty()) << "a screen reader still reads it";
}

TEST_F (PanelInAWindow, AQuestionOnThePanelIsADialogThatKeepsTheKeyboardTillAnswered)
{
    ASSERT_TRUE (takeFocus (editor->slotA));
    editor->askToSavePreset();
    pump (30);
    EXPECT_TRUE (editor->dialog.name.hasKeyboardFocus (false));

    juce::AccessibilityHandler* dialog = nullptr;
    for (const auto& f : tree())
        if (f.handler->getRole() == Role::dialogWindow)
            dialog = f.handler;
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTitle(), editor->dialog.question());
    std::vector<juce::String> parts;
    for (auto* child : dialog->getChildren())
        parts.push_back (child->getTitle());
    EXPECT_EQ (parts, (std::vector<juce::String> { "Preset name", "Cancel", "Save" }));

    // Tab goes round the question's own parts, never out to the controls behind it.
    for (int i = 0; i < 6; ++i)
    {
        press (juce::KeyPress (juce::KeyPress::tabKey));
        EXPECT_TRUE (editor->dialog.isParentOf (juce::Component::getCurrentlyFocusedComponent())) << focusedTitle();
    }

    // Escape goes back, to the control that had the keyboard.
    ASSERT_TRUE (takeFocus (editor->dialog.name));
    press (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (editor->dialog.isVisible());
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), &editor->slotA);

    // Shift+F10 opens the panel's menu (undo, compare, presets, size) where a right-click would.
    press (juce::KeyPress (juce::KeyPress::F10Key, juce::ModifierKeys::shiftModifier, 0));
    pump (50);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "no menu open";
}

TEST_F (PanelInAWindow, AHostClosingThePanelMidMenuAndOpeningItAgainLeavesNothingBehind)
{
    // A list's menu or the panel's open, the keyboard on a control: the host closes the panel, as
    // on a window closed or a plug-in deactivated, then opens a new one in the same window.
    for (const auto& menuKey : { juce::KeyPress (juce::KeyPress::spaceKey),
                                 juce::KeyPress (juce::KeyPress::F10Key, juce::ModifierKeys::shiftModifier, 0) })
    {
        ASSERT_TRUE (takeFocus (*editor->routingSelector));
        press (menuKey);
        EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 1);
        window.removeChildComponent (editor.get());
        editor.reset();
        pump (100);
        // An open menu is modal: once its panel is gone it must be gone too.
        EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0) << "a menu outlived its panel";
        EXPECT_FALSE (window.isParentOf (juce::Component::getCurrentlyFocusedComponent()));
        editor = std::make_unique<VornelEditor> (processor);
        window.addAndMakeVisible (*editor);
        pump (100);
    }
    editor->grabKeyboardFocus();
    press (juce::KeyPress (juce::KeyPress::tabKey));
    EXPECT_EQ (focusedTitle(), "Phasor A rate");
    press (juce::KeyPress (juce::KeyPress::endKey));
    EXPECT_FLOAT_EQ (parameter (processor, "a_rate").getValue(), 1.0f);
}

TEST (IdleWindow, PaintsWhatIsAskedForAfterItsVBlankTimerHasSlept)
{
    // The window's vblank timer sleeps once nothing has been painted for 3 s: a repaint must
    // wake it, on a window left alone and on one whose paints were all done.
#if JUCE_WINDOWS
    GTEST_SKIP() << "the X11 window's timer; under Wine a window paints only when the system asks";
#endif
    struct Counted final : juce::Component
    {
        int paints = 0;
        void paint (juce::Graphics& g) override
        {
            ++paints;
            g.fillAll (juce::Colours::black);
        }
    } window;
    window.setOpaque (true);
    window.setBounds (0, 0, 200, 100);
    window.addToDesktop (0);
    window.setVisible (true);
    const auto paintedWithin = [&window] (int ms) {
        const auto before = window.paints;
        for (auto waited = 0; waited < ms && window.paints == before; waited += 20)
            pump (20);
        return window.paints > before;
    };
    ASSERT_TRUE (paintedWithin (2000)) << "never shown";

    for (const auto idle : { 3500, 4000 })
    {
        pump (idle);
        window.repaint (10, 10, 20, 20);
        EXPECT_TRUE (paintedWithin (500)) << "a repaint after " << idle << " ms idle was never painted";
    }
}
