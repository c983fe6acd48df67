// The panel as a screen reader and the keyboard meet it: the framework's accessibility handlers
// of the built panel, walked as a platform's bridge walks them, and keys sent through the window.

#include "TestHelpers.h"

#include "dsp/TempoDivision.h"
#include "editor/PluginEditor.h"

#include <map>

using testing_support::parameter;
using testing_support::plain;
using testing_support::setPlain;

namespace
{
using Role = juce::AccessibilityRole;

/** Every control a screen reader finds, in reading order: its group, name, role and parameter. */
struct Expected
{
    const char* group;
    const char* title;
    Role role;
    const char* parameterID; // empty where the control drives no parameter
};

// clang-format off
const Expected panelControls[] = {
    { "Phasor A", "Phasor A rate",       Role::slider,       "a_rate"  },
    { "Phasor A", "Phasor A tempo sync", Role::toggleButton, "a_sync"  },
    { "Phasor A", "Phasor A shape",      Role::comboBox,     "a_shape" },
    { "Phasor A", "Phasor A sweep",      Role::comboBox,     "aSweep"  },
    { "Phasor A", "Phasor A depth",      Role::slider,       "a_depth" },
    { "Phasor A", "Phasor A feedback",   Role::slider,       "a_fb"    },
    { "Phasor B", "Phasor B rate",       Role::slider,       "b_rate"  },
    { "Phasor B", "Phasor B shape",      Role::comboBox,     "b_shape" },
    { "Phasor B", "Phasor B sweep sync", Role::comboBox,     "syncRev" },
    { "Phasor B", "Phasor B sweep",      Role::comboBox,     "bSweep"  },
    { "Phasor B", "Phasor B depth",      Role::slider,       "b_depth" },
    { "Phasor B", "Phasor B feedback",   Role::slider,       "b_fb"    },
    { "Global",   "Routing",             Role::comboBox,     "routing" },
    { "Global",   "Input volume",        Role::slider,       "inVol"   },
    { "Global",   "Level meter",         Role::staticText,   ""        },
    { "Global",   "Output volume",       Role::slider,       "outVol"  },
    { "Global",   "Previous program",    Role::button,       ""        },
    { "Global",   "Program",             Role::comboBox,     ""        },
    { "Global",   "Next program",        Role::button,       ""        },
    { "Global",   "Compare slot A",      Role::radioButton,  ""        },
    { "Global",   "Compare slot B",      Role::radioButton,  ""        },
    { "Global",   "Copy A to B",         Role::button,       ""        },
    { "Global",   "Power",               Role::toggleButton, "power"   },
};
// clang-format on

struct Found
{
    juce::AccessibilityHandler* handler;
    juce::String group;
};

void pump (int ms = 30) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

/** The panel in a window of its own, as a host shows it. */
struct PanelInAWindow : ::testing::Test
{
    VornelProcessor processor;
    std::unique_ptr<VornelEditor> editor = std::make_unique<VornelEditor> (processor);
    juce::Component window;

    PanelInAWindow()
    {
        window.setBounds (0, 0, editor->getWidth(), editor->getHeight());
        window.addAndMakeVisible (*editor);
        window.addToDesktop (0);
        window.setVisible (true);
        pump (100);
    }

    ~PanelInAWindow() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        window.removeFromDesktop();
        window.removeChildComponent (editor.get());
        editor.reset();
        pump (30);
    }

    /** Every element under the window, as a bridge lists them: depth first, with its group. */
    std::vector<Found> tree()
    {
        std::vector<Found> found;
        std::function<void (juce::AccessibilityHandler&, const juce::String&)> walk =
            [&] (juce::AccessibilityHandler& handler, const juce::String& group) {
                for (auto* child : handler.getChildren())
                {
                    found.push_back ({ child, group });
                    walk (*child, child->getRole() == Role::group ? child->getTitle() : group);
                }
            };
        if (auto* root = window.getAccessibilityHandler())
            walk (*root, {});
        return found;
    }

    /** The controls by title, groups left out. */
    std::map<juce::String, juce::AccessibilityHandler*> controls()
    {
        std::map<juce::String, juce::AccessibilityHandler*> byTitle;
        for (const auto& f : tree())
            if (f.handler->getRole() != Role::group)
                byTitle[f.handler->getTitle()] = f.handler;
        return byTitle;
    }

    juce::AccessibilityHandler& control (const juce::String& title)
    {
        auto all = controls();
        if (all.count (title) == 0)
            throw std::runtime_error (("no control titled " + title).toStdString());
        return *all[title];
    }

    [[nodiscard]] bool takeFocus (juce::Component& c)
    {
        c.grabKeyboardFocus();
        return c.hasKeyboardFocus (false);
    }

    /** A click through the window's peer, as the operating system delivers it. */
    void click (juce::Point<int> p)
    {
        auto* peer = window.getPeer();
        if (peer == nullptr)
            return;
        const auto at = p.toFloat();
        clickTime += 1000;
        for (const auto mods : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 juce::ModifierKeys() })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    clickTime += 20);
        pump (10);
    }
    juce::int64 clickTime = juce::Time::currentTimeMillis();

    /** A key through the window's peer, as the operating system delivers it. */
    void press (const juce::KeyPress& key)
    {
        if (auto* peer = window.getPeer())
            peer->handleKeyPress (key);
        pump (10);
    }

    /** Pumps the message loop until `done`, for two seconds at most: a box's change comes later. */
    static bool eventually (const std::function<bool()>& done)
    {
        for (int i = 0; i < 100 && ! done(); ++i)
            pump (20);
        return done();
    }

    [[nodiscard]] juce::String focusedTitle() const
    {
        const auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused != nullptr ? focused->getTitle() : juce::String ("(nothing)");
    }
};

/** What the host shows for a parameter's current value: its text and unit. */
juce::String hostText (juce::RangedAudioParameter& p)
{
    const auto text = p.getCurrentValueAsText();
    return p.getLabel().isEmpty() ? text : text + " " + p.getLabel();
}

struct Gestures : juce::AudioProcessorParameter::Listener
{
    int begun = 0, ended = 0, changes = 0;
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begun : ended); }
};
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
