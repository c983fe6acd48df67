#pragma once

// The panel in a window of its own, as a host shows it, with what a screen reader and the
// keyboard find on it: the fixture the accessibility, keyboard and window tests share.

#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

namespace panel_window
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
inline const Expected panelControls[] = {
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

inline void pump (int ms = 30) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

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

struct Gestures : juce::AudioProcessorParameter::Listener
{
    int begun = 0, ended = 0, changes = 0;
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begun : ended); }
};
} // namespace panel_window
