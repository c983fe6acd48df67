#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>

namespace panel_testing
{
/** What a component paints, at one image pixel per logical pixel, on a transparent ground. */
inline juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

/** The pixel that contains point `p`. */
inline juce::Colour pixel (const juce::Image& image, juce::Point<float> p)
{
    return image.getPixelAt ((int) std::floor (p.x), (int) std::floor (p.y));
}

/** True under Wine, whose stub of DXGI's wait for the vertical blank never lets the framework's
    Windows peer send the repaints a component asks for: only the system's own paints arrive.
*/
inline bool repaintsNeverArrive()
{
#if JUCE_WINDOWS
    juce::DynamicLibrary ntdll ("ntdll.dll");
    return ntdll.getFunction ("wine_get_version") != nullptr;
#else
    return false;
#endif
}

inline juce::Point<float> dir (float angle) { return { std::sin (angle), -std::cos (angle) }; }

inline float brightness (juce::Colour c) { return c.getBrightness(); }

inline bool sameImages (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

//==============================================================================
/** Delivers mouse events through a real window, as the operating system would: hit-testing,
    mouse capture during a drag and enter and exit all happen as they do for a user.
*/
class MouseDriver
{
public:
    explicit MouseDriver (juce::Component& content, juce::Rectangle<int> area = { 0, 0, 1100, 784 })
    {
        window.setBounds (area);
        if (content.getBounds().isEmpty())
            content.setBounds (area.withZeroOrigin());
        window.addAndMakeVisible (content);
        window.addToDesktop (0);
        window.setVisible (true);
        peer = window.getPeer();
    }

    ~MouseDriver()
    {
        move ({ -100, -100 });
        window.removeFromDesktop();
    }

    [[nodiscard]] bool hasWindow() const { return peer != nullptr; }

    void move (juce::Point<int> p) { send (p, juce::ModifierKeys()); }
    void press (juce::Point<int> p)
    {
        move (p);
        send (p, juce::ModifierKeys::leftButtonModifier);
    }
    void drag (juce::Point<int> p) { send (p, juce::ModifierKeys::leftButtonModifier); }
    void release (juce::Point<int> p) { send (p, juce::ModifierKeys()); }

    void rightClick (juce::Point<int> p)
    {
        move (p);
        send (p, juce::ModifierKeys::rightButtonModifier);
        send (p, juce::ModifierKeys());
        time += 1000;
    }

    void click (juce::Point<int> p)
    {
        press (p);
        release (p);
        // Keeps the next press from counting as a double-click.
        time += 1000;
    }

private:
    void send (juce::Point<int> p, juce::ModifierKeys modifiers)
    {
        if (peer == nullptr)
            return;

        time += 20;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p.toFloat(), modifiers,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                time);
    }

    juce::Component window;
    juce::ComponentPeer* peer = nullptr;
    juce::int64 time = juce::Time::currentTimeMillis();
};
} // namespace panel_testing
