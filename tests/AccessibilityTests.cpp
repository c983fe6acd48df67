// The panel as a screen reader meets it: the framework's accessibility handlers of the built
// panel, walked as a platform's bridge walks them.

#include "PanelInAWindow.h"
#include "TestHelpers.h"

#include "dsp/TempoDivision.h"

using namespace panel_window;
using testing_support::parameter;
using testing_support::plain;
using testing_support::setPlain;

namespace
{
/** What the host shows for a parameter's current value: its text and unit. */
juce::String hostText (juce::RangedAudioParameter& p)
{
    const auto text = p.getCurrentValueAsText();
    return p.getLabel().isEmpty() ? text : text + " " + p.getLabel();
}
} // namespace

//==============================================================================
TEST_F (PanelInAWindow, AScreenReaderFindsEveryControlByNameRoleAndGroupAndNothingElse)
{
    const auto found = tree();
    ASSERT_FALSE (found.empty()) << "no accessibility tree under the window";

    // Groups first-level, in order, then nothing but the listed controls, in reading order.
    std::vector<juce::String> groups, titles;
    for (const auto& f : found)
    {
        const auto& component = f.handler->getComponent();
        EXPECT_FALSE (f.handler->getTitle().isEmpty())
            << "an element without a name: role " << (int) f.handler->getRole() << ", " << typeid (component).name();
        if (f.handler->getRole() == Role::group)
            groups.push_back (f.handler->getTitle());
        else
            titles.push_back (f.handler->getTitle());
    }
    EXPECT_EQ (groups, (std::vector<juce::String> { "Phasor A", "Phasor B", "Global" }));

    std::vector<juce::String> expectedTitles;
    for (const auto& e : panelControls)
        expectedTitles.push_back (e.title);
    EXPECT_EQ (titles, expectedTitles) << "decoration, lamps or a control missing or extra";

    std::map<juce::String, Found> byTitle;
    for (const auto& f : found)
        byTitle.emplace (f.handler->getTitle(), f);
    for (const auto& e : panelControls)
    {
        SCOPED_TRACE (e.title);
        ASSERT_EQ (byTitle.count (e.title), 1u);
        const auto& f = byTitle.at (e.title);
        EXPECT_EQ (f.handler->getRole(), e.role);
        EXPECT_EQ (f.group, e.group);
        EXPECT_FALSE (f.handler->getHelp().isEmpty()) << "no help text";
        EXPECT_FALSE (f.handler->isIgnored());
        if (e.role != Role::button && e.role != Role::radioButton)
        {
            EXPECT_NE (f.handler->getValueInterface(), nullptr) << "no value to read";
        }

        // What each kind offers: a list opens, a switch toggles, a key presses.
        const auto& actions = f.handler->getActions();
        if (e.role == Role::comboBox)
        {
            EXPECT_TRUE (actions.contains (juce::AccessibilityActionType::showMenu));
        }
        if (e.role == Role::toggleButton)
        {
            EXPECT_TRUE (actions.contains (juce::AccessibilityActionType::toggle));
        }
        if (e.role == Role::button || e.role == Role::radioButton)
        {
            EXPECT_TRUE (actions.contains (juce::AccessibilityActionType::press));
        }
    }

    // The lamps and the printed artwork are not in the tree at all.
    EXPECT_EQ (editor->lampA.getAccessibilityHandler(), nullptr);
    EXPECT_EQ (editor->lampB.getAccessibilityHandler(), nullptr);
    EXPECT_TRUE (editor->panel.getAccessibilityHandler()->isIgnored());
}

TEST_F (PanelInAWindow, EachValueReadsAsTheHostPrintsTheParameter)
{
    // Several values of every control, each set as a host would set it.
    for (const auto& e : panelControls)
    {
        const juce::String id (e.parameterID);
        if (id.isEmpty())
            continue;
        auto& p = parameter (processor, e.parameterID);
        const auto syncID = (id.substring (0, 2) + "sync").toStdString();
        for (const auto normalised : { 0.0f, 0.3f, 0.5f, 0.77f, 1.0f })
        {
            p.setValueNotifyingHost (normalised);
            pump (5);
            const auto spoken = control (e.title).getValueInterface()->getCurrentValueAsString();
            SCOPED_TRACE (juce::String (e.title) + " at " + juce::String (normalised));

            if (id.endsWith ("_rate"))
            {
                // The bubble's rounding of the host's hertz, or the division that plays when synced.
                const auto hz = p.convertFrom0to1 (p.getValue());
                EXPECT_TRUE (spoken.endsWith (" Hz"));
                EXPECT_NEAR (spoken.getDoubleValue(), hz, hz < 1.0f ? 0.0051 : 0.051);
                setPlain (processor, syncID.c_str(), 1.0f);
                pump (5);
                EXPECT_EQ (control (e.title).getValueInterface()->getCurrentValueAsString(),
                           juce::String (TempoDivision::names[(size_t) TempoDivision::indexOf (p.getValue())]));
                setPlain (processor, syncID.c_str(), 0.0f);
            }
            else
            {
                EXPECT_EQ (spoken, hostText (p));
            }
        }
    }

    // The readout names the program as written; the meter reads its held peaks.
    processor.setCurrentProgram (1);
    editor->timerCallback();
    EXPECT_EQ (control ("Program").getValueInterface()->getCurrentValueAsString(), processor.getProgramName (1));
    EXPECT_EQ (control ("Level meter").getValueInterface()->getCurrentValueAsString(), "Input silent, output silent");
    processor.inputPeak = 0.5f;
    processor.outputPeakL = 1.0f;
    editor->timerCallback();
    EXPECT_EQ (control ("Level meter").getValueInterface()->getCurrentValueAsString(), "Input -6 dB, output 0 dB");
    EXPECT_TRUE (control ("Level meter").getValueInterface()->isReadOnly());
}

TEST_F (PanelInAWindow, AValueSetThroughTheTreeIsOneHostGesture)
{
    const struct
    {
        const char* title;
        const char* parameterID;
        std::function<void (juce::AccessibilityHandler&)> act;
        float expected; // plain value afterwards
    } cases[] = {
        { "Phasor A depth", "a_depth", [] (auto& h) { h.getValueInterface()->setValue (0.4); }, 0.4f },
        { "Input volume", "inVol", [] (auto& h) { h.getValueInterface()->setValue (-6.5); }, -6.5f },
        { "Phasor B rate", "b_rate", [] (auto& h) { h.getValueInterface()->setValueAsString ("3.0 Hz"); }, 3.0f },
        { "Phasor A shape", "a_shape", [] (auto& h) { h.getValueInterface()->setValueAsString ("Square"); }, 1.0f },
        { "Routing", "routing", [] (auto& h) { h.getValueInterface()->setValueAsString ("dual in"); }, 3.0f },
        { "Phasor B sweep", "bSweep", [] (auto& h) { h.getValueInterface()->setValueAsString ("Pedal"); }, 2.0f },
        { "Phasor A tempo sync", "a_sync",
          [] (auto& h) { h.getActions().invoke (juce::AccessibilityActionType::toggle); }, 1.0f },
        { "Power", "power", [] (auto& h) { h.getActions().invoke (juce::AccessibilityActionType::press); }, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        Gestures gestures;
        auto& p = parameter (processor, c.parameterID);
        p.addListener (&gestures);
        c.act (control (c.title));
        p.removeListener (&gestures);
        EXPECT_NEAR (plain (processor, c.parameterID), c.expected, 1.0e-4f);
        EXPECT_EQ (gestures.begun, 1);
        EXPECT_EQ (gestures.ended, 1);
        EXPECT_GE (gestures.changes, 1);
    }

    // Synced, a rate takes a note length.
    setPlain (processor, "a_sync", 1.0f);
    control ("Phasor A rate").getValueInterface()->setValueAsString ("1/8");
    EXPECT_EQ (TempoDivision::indexOf (parameter (processor, "a_rate").getValue()), 5);
    EXPECT_EQ (control ("Phasor A rate").getValueInterface()->getCurrentValueAsString(), "1/8");

    // The routing selector offers what its positions offer: no Parallel, a name it does not know
    // changes nothing.
    control ("Routing").getValueInterface()->setValueAsString ("Parallel");
    control ("Routing").getValueInterface()->setValueAsString ("Sideways");
    EXPECT_EQ (plain (processor, "routing"), 3.0f);

    // A switch's check mark follows its parameter; a list opens as a menu, and says so.
    EXPECT_TRUE (control ("Phasor A tempo sync").getCurrentState().isChecked());
    EXPECT_FALSE (control ("Power").getCurrentState().isChecked());
    auto& routing = control ("Routing");
    EXPECT_TRUE (routing.getCurrentState().isCollapsed());
    routing.grabFocus(); // where the screen reader's cursor is; a menu stays open only in the active window
    routing.getActions().invoke (juce::AccessibilityActionType::showMenu);
    EXPECT_TRUE (eventually ([&] { return routing.getCurrentState().isExpanded(); }));
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "no menu open";
    pump (50);

    // The keys and the slots press as clicks do.
    control ("Next program").getActions().invoke (juce::AccessibilityActionType::press);
    EXPECT_EQ (processor.getCurrentProgram(), 1);
    control ("Compare slot B").getActions().invoke (juce::AccessibilityActionType::press);
    EXPECT_TRUE (eventually ([&] { return processor.activeSlot() == 1; }));
    EXPECT_TRUE (control ("Compare slot B").getCurrentState().isChecked());
    EXPECT_FALSE (control ("Compare slot A").getCurrentState().isChecked());
    EXPECT_EQ (controls().count ("Copy B to A"), 1u) << "the copy key names its direction";
}
