/*
 * Draws three mouse-driven controls bound to a parameter through ParamControl, and one arrow key
 * that only runs a callback. In the bound controls a press or drag is turned into a stop or list
 * index and handed to setValue() or choose(), while paint() works the position out again from the
 * current value, so the drawing follows the parameter and not the mouse. StepButton holds no
 * parameter: mouse, keyboard and accessibility presses all end in onClick. The paint methods layer
 * from back to front, with shadows and glows first and edges and highlights last, so the order of
 * the drawing calls matters.
 */
#include "PanelSwitches.h"

#include "DeckLookAndFeel.h"

using Deck::dir;

//==============================================================================
SlideSwitch::SlideSwitch (juce::RangedAudioParameter& parameter, int numPositions, juce::Colour cap)
    : ParamControl (parameter,
                    dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr ? Kind::toggle : Kind::list),
      positions (numPositions),
      capColour (cap)
{
}

// A stop's index is also its parameter value, so three positions give 0, 1 and 2. The rest of the
// class relies on this when it rounds value to get a stop.
juce::Array<float> SlideSwitch::choices() const
{
    juce::Array<float> stops;
    for (int i = 0; i < positions; ++i)
        stops.add ((float) i);
    return stops;
}

// Distance in pixels from the top stop's centre down to this one. The travel is the slot height
// less 1.1 t, where t is the slot width. At 50 by 104 pixels with three stops, t is 31 and the
// travel is 100 - 34.1 = 65.9, so the offsets are 0, 32.95 and 65.9.
float SlideSwitch::stopOffset (int index) const
{
    // With fewer than two stops there is no travel, and the division below would be by zero or a
    // negative count.
    if (positions < 2)
        return 0.0f;

    const auto t = 0.62f * (float) getWidth();
    return (float) index * (((float) getHeight() - 4.0f) - 1.1f * t) / (float) (positions - 1);
}

juce::Point<float> SlideSwitch::thumbCentre (int index) const
{
    // The 0.62, 2.0 and 0.55 factors must match those in paint() and stopOffset(), or presses
    // would be measured against a thumb drawn elsewhere.
    const auto t = 0.62f * (float) getWidth();
    return { (float) getX() + (float) getWidth() / 2.0f, (float) getY() + 2.0f + 0.55f * t + stopOffset (index) };
}

int SlideSwitch::shownStop() const
{
    if (positions < 2)
        return 0;

    // Rounding and limiting keep the thumb on a real stop even if the value lies between stops or
    // beyond the last one.
    return juce::jlimit (0, positions - 1, juce::roundToInt (value));
}

void SlideSwitch::jumpToNearestStop (const juce::MouseEvent& e)
{
    int nearest = 0;
    // Starting from the largest float lets the first stop win the first comparison.
    auto nearestDistance = std::numeric_limits<float>::max();

    for (int i = 0; i < positions; ++i)
    {
        // thumbCentre() is in the parent's coordinates but e.y is local, so getY() is taken off
        // again.
        const auto distance = std::abs (thumbCentre (i).y - (float) getY() - (float) e.y);

        // The strict comparison keeps the upper stop when the pointer is exactly halfway between
        // two.
        if (distance < nearestDistance)
        {
            nearest = i;
            nearestDistance = distance;
        }
    }

    // Drag events arrive for small movements too, so the parameter is set only when the stop
    // changes.
    if (nearest != juce::roundToInt (value))
        setValue ((float) nearest);
}

void SlideSwitch::mouseDown (const juce::MouseEvent& e)
{
    // Two stops toggle wherever the switch is pressed, the thumb being too small to aim at.
    if (positions == 2)
    {
        setValue (juce::roundToInt (value) != 0 ? 0.0f : 1.0f);
        return;
    }

    jumpToNearestStop (e);
}

void SlideSwitch::mouseDrag (const juce::MouseEvent& e)
{
    // A two-stop switch has already toggled on the press. Following the drag as well could undo
    // that toggle at once.
    if (positions > 2)
        jumpToNearestStop (e);
}

void SlideSwitch::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto t = 0.62f * w;
    const auto sx = (w - t) / 2.0f;

    // Slot
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x59));
    // The light outline sits one pixel lower than the dark fill that then covers most of it,
    // leaving a bright lower lip.
    g.drawRoundedRectangle ({ sx, 3.0f, t, h - 4.0f }, 2.0f, 1.0f);
    g.setColour (juce::Colour (0xFF050608));
    g.fillRoundedRectangle ({ sx, 2.0f, t, h - 4.0f }, 2.0f);

    // Thumb
    const juce::Point<float> centre { sx + t / 2.0f, 2.0f + 0.55f * t + stopOffset (shownStop()) };
    // The thumb is 8 pixels wider than the slot, so it overhangs by 4 on both sides.
    const auto thumb = juce::Rectangle<float> (t + 8.0f, 1.15f * t).withCentre (centre);

    juce::Path thumbPath;
    thumbPath.addRoundedRectangle (thumb, 2.5f);
    softShadow (g, thumbPath, 1.5f, 2.5f, 5, 0.7f);

    g.setGradientFill ({ capColour.brighter (0.35f), thumb.getX(), thumb.getY(), capColour.darker (0.45f),
                         thumb.getRight(), thumb.getBottom(), false });
    g.fillPath (thumbPath);

    // Ribs are 3 pixels apart, a light line with a dark one directly below. The bounds keep them
    // clear of the thumb's rounded ends.
    for (auto y = thumb.getY() + 4.0f; y < thumb.getBottom() - 3.0f; y += 3.0f)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x59));
        g.drawHorizontalLine ((int) y, thumb.getX() + 3.0f, thumb.getRight() - 3.0f);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x40));
        g.drawHorizontalLine ((int) y + 1, thumb.getX() + 3.0f, thumb.getRight() - 3.0f);
    }

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x80));
    g.drawLine (thumb.getX() + 2.0f, thumb.getY() + 1.0f, thumb.getRight() - 2.0f, thumb.getY() + 1.0f, 1.0f);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xCC));
    g.strokePath (thumbPath, { 0.9f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt });
}

//==============================================================================
Selector::Selector (juce::RangedAudioParameter& parameter, juce::Array<float> positionValues)
    : ParamControl (parameter, Kind::list),
      values (std::move (positionValues))
{
}

void Selector::mouseDown (const juce::MouseEvent& e)
{
    dragStart = e.getPosition();
    dragStartIndex = currentIndex();

    // The grip zone reaches a fifth of the width either side of the middle. At 100 pixels wide, x
    // from 30 to 70 only starts a drag, 71 steps up and 29 steps down.
    const auto middle = getWidth() / 2;

    // The centre only grips the knob for a drag; the sides step.
    if (std::abs (e.x - middle) <= getWidth() / 5)
        return;

    choose (currentIndex() + (e.x > middle ? 1 : -1));
}

void Selector::mouseDrag (const juce::MouseEvent& e)
{
    // Movement is measured from the press, not from the last event, so small moves add up. Screen
    // y grows downwards, hence the subtraction. Moving 45 right and 20 up gives 65 / 30 = 2 steps;
    // integer division drops the remainder, so 29 pixels either way is still 0.
    const auto steps = ((e.x - dragStart.x) - (e.y - dragStart.y)) / 30;
    // The inner jmax keeps the upper limit at 0 for an empty list, where size() - 1 would fall
    // below the lower limit.
    const auto target = juce::jlimit (0, juce::jmax (values.size() - 1, 0), dragStartIndex + steps);

    if (target != currentIndex())
        choose (target);
}

void Selector::paint (juce::Graphics& g)
{
    // The radius is this small because the pointer reaches well past the skirt. Taking dir() as a
    // unit vector, its curved tip peaks near 1.635 r, which in a 100-pixel square is about 49
    // pixels from the centre, just inside the edge.
    const auto r = 0.3f * (float) juce::jmin (getWidth(), getHeight());
    const juce::Point<float> c { (float) getWidth() * 0.5f, (float) getHeight() * 0.5f };

    // Index 1 is the zero angle, whatever the list's length. Index 0 is at -0.85 radians and index
    // 2 at 0.85, about 49 degrees per step.
    const auto angle = (float) (currentIndex() - 1) * 0.85f;
    const auto u = dir (angle);
    const juce::Point<float> v { std::cos (angle), std::sin (angle) };

    juce::Path pointer;
    pointer.startNewSubPath (c - v * (0.62f * r) - u * (0.2f * r));
    pointer.lineTo (c + u * (1.55f * r) - v * (0.22f * r));
    pointer.quadraticTo (c + u * (1.72f * r), c + u * (1.55f * r) + v * (0.22f * r));
    pointer.lineTo (c + v * (0.62f * r) - u * (0.2f * r));
    pointer.closeSubPath();

    const juce::Rectangle<float> skirt { c.x - r, c.y - r, 2.0f * r, 2.0f * r };
    juce::Path skirtPath;
    skirtPath.addEllipse (skirt);

    // Pointer and skirt share one shadow shape, so the pointer's shadow does not fall on the skirt
    // as a separate layer.
    juce::Path shadowShape (pointer);
    shadowShape.addPath (skirtPath);
    softShadow (g, shadowShape, 0.12f * r, 0.2f * r, 10, 0.85f);

    const juce::PathStrokeType edge { 0.9f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };

    // Skirt, with ridges that stay put
    g.setGradientFill ({ juce::Colour (0xFFFCFCFA), c.x - r, c.y - r, juce::Colour (0xFFA2A39F), c.x + 1.2f * r,
                         c.y + 1.2f * r, false });
    g.fillPath (skirtPath);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x1A));
    // The ridges are 15 degrees apart and do not use angle, which is why they stay still as the
    // pointer turns.
    for (int i = 0; i < 24; ++i)
    {
        const auto theta = juce::MathConstants<float>::twoPi * (float) i / 24.0f;
        g.drawLine ({ c + dir (theta) * (0.72f * r), c + dir (theta) * (0.98f * r) }, 1.0f);
    }

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x66));
    g.strokePath (skirtPath, edge);

    // Pointer, lit on its left flank
    g.setGradientFill ({ juce::Colours::white, c - v * r, juce::Colour (0xFFB4B5B1), c + v * r, false });
    g.fillPath (pointer);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    g.strokePath (pointer, edge);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xE6));
    // A light and a dark line either side of the pointer's axis suggest a crest. Their inner ends
    // start near the centre and are hidden by the cap, which must therefore be drawn later.
    g.drawLine ({ c - v * (0.06f * r), c + u * (1.5f * r) - v * (0.06f * r) }, 1.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x2E));
    g.drawLine ({ c + v * (0.1f * r), c + u * (1.5f * r) + v * (0.1f * r) }, 1.0f);

    // Centre cap
    const auto rc = 0.48f * r;
    g.setGradientFill ({ juce::Colour (0xFF2E2E2E), c.x - 0.5f * rc, c.y - 0.6f * rc, juce::Colour (0xFF040404),
                         c.x + rc, c.y + rc, true });
    g.fillEllipse (c.x - rc, c.y - rc, 2.0f * rc, 2.0f * rc);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x26));
    g.fillEllipse (c.x - 0.55f * rc, c.y - 0.7f * rc, 0.6f * rc, 0.35f * rc);
}

//==============================================================================
PowerRocker::PowerRocker (juce::RangedAudioParameter& parameter)
    : ParamControl (parameter, Kind::toggle)
{
}

// Uses the same 0.5 threshold as paint(), so a press leads away from the state being shown.
void PowerRocker::mouseDown (const juce::MouseEvent&) { setValue (value > 0.5f ? 0.0f : 1.0f); }

void PowerRocker::paint (juce::Graphics& g)
{
    const auto on = value > 0.5f;
    // A 22-pixel margin on every side leaves room for the glow, and the paddle sits 6 pixels
    // inside the bezel. A 100 by 80 component gives a 56 by 36 bezel and a 44 by 24 paddle. The
    // jmax calls stop sizes going negative in a tiny component.
    const auto bw = (float) juce::jmax (getWidth() - 44, 0);
    const auto bh = (float) juce::jmax (getHeight() - 44, 0);
    const auto pw = juce::jmax (bw - 12.0f, 0.0f);
    const auto ph = juce::jmax (bh - 12.0f, 0.0f);
    const juce::Rectangle<float> paddle { 28.0f, 28.0f, pw, ph };

    if (on)
    {
        // The radial gradient ends in the same red at zero alpha, so it fades without changing
        // hue. It reaches zero at the component's right edge: with bw at 56 the centre is x = 50
        // and the end x = 100.
        g.setGradientFill ({ juce::Colour (0x80FF2A14), 22.0f + bw / 2.0f, 22.0f + bh / 2.0f, juce::Colour (0x00FF2A14),
                             44.0f + bw, 22.0f + bh / 2.0f, true });
        g.fillEllipse (-2.0f, 2.0f, bw + 48.0f, bh + 40.0f);
    }

    // Bezel
    juce::Path bezel;
    bezel.addRoundedRectangle (22.0f, 22.0f, bw, bh, 4.0f);
    softShadow (g, bezel, 2.0f, 3.0f, 6, 0.55f);

    g.setGradientFill (
        { juce::Colour (0xFF3C3C3C), 22.0f, 22.0f, juce::Colour (0xFF050505), 22.0f, 22.0f + bh, false });
    g.fillPath (bezel);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x2E));
    g.drawLine (25.0f, 23.2f, bw + 19.0f, 23.2f, 1.0f);

    // Paddle
    if (on)
    {
        juce::ColourGradient face { juce::Colour (0xFFFFB08A),
                                    28.0f + pw / 2.0f,
                                    28.0f + ph / 2.0f,
                                    juce::Colour (0xFFD0180C),
                                    28.0f + pw,
                                    28.0f + ph,
                                    true };
        face.addColour (0.35, juce::Colour (0xFFFF4A28));
        g.setGradientFill (face);
    }
    else
    {
        g.setGradientFill (
            { juce::Colour (0xFF8A1A12), 28.0f, 28.0f, juce::Colour (0xFF3A0604), 28.0f + pw, 28.0f + ph, false });
    }
    g.fillRoundedRectangle (paddle, 2.5f);

    const auto ribRight = 28.0f + pw - 3.0f;
    // A paddle 6 pixels wide or less has no room for ribs, and the lines would run backwards.
    if (ribRight > 31.0f)
    {
        g.setColour (on ? juce::Colour (0x2EFFD0B0) : juce::Colours::black.withAlpha ((juce::uint8) 0x33));
        for (auto y = 31.0f; y < 28.0f + ph - 2.0f; y += 3.0f)
            g.drawHorizontalLine ((int) y, 31.0f, ribRight);
    }

    // The pressed-in side of the paddle
    const auto split = 28.0f + (on ? 0.4f : 0.6f) * pw;
    // The shading covers 40 % of the paddle, on the left when on and on the right when off. For a
    // 44-pixel paddle that is x from 28 to 45.6, or from 54.4 to 72.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) (on ? 0x47 : 0x66)));
    if (on)
        g.fillRect (juce::Rectangle<float> { 28.0f, 28.0f, split - 28.0f, ph });
    else
        g.fillRect (juce::Rectangle<float> { split, 28.0f, 28.0f + pw - split, ph });

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (on ? 0x8C : 0x40)));
    g.drawLine (split, 29.0f, split, 27.0f + ph, 1.0f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x59));
    g.drawLine (30.0f, 29.5f, 26.0f + pw, 29.5f, 1.0f);

    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (paddle, 2.5f, 1.0f);
}

//==============================================================================
StepButton::StepButton (bool pointsForward)
    : forward (pointsForward)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Without keyboard focus, keyPressed() would not receive Space or Enter.
    setWantsKeyboardFocus (true);
}

bool StepButton::keyPressed (const juce::KeyPress& key)
{
    // Returning false leaves the key unconsumed, so other components can still handle it. That
    // includes Space and Enter while no callback is set.
    if ((key != juce::KeyPress::spaceKey && key != juce::KeyPress::returnKey) || onClick == nullptr)
        return false;
    onClick();
    return true;
}

// Gives assistive technology a button whose press action runs the same callback as a click.
// onClick is looked up at the time of the press, so one assigned after the handler was created
// still works.
std::unique_ptr<juce::AccessibilityHandler> StepButton::createAccessibilityHandler()
{
    struct Handler final : juce::AccessibilityHandler
    {
        explicit Handler (StepButton& b)
            : AccessibilityHandler (b, juce::AccessibilityRole::button,
                                    juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press,
                                                                            [&b] {
                                                                                if (b.onClick != nullptr)
                                                                                    b.onClick();
                                                                            })),
              button (b)
        {
        }
        juce::String getHelp() const override { return button.getTooltip(); }
        StepButton& button;
    };
    return std::make_unique<Handler> (*this);
}

// The arrow is brighter under the mouse, so entering and leaving both need a redraw.
void StepButton::mouseEnter (const juce::MouseEvent&) { repaint(); }
void StepButton::mouseExit (const juce::MouseEvent&) { repaint(); }

void StepButton::mouseDown (const juce::MouseEvent&)
{
    pressed = true;
    repaint();
}

// JUCE sends the release to the component that took the press, wherever the pointer is by then, so
// the position has to be tested here. The pressed state is cleared first, so isPressed() is
// already false inside onClick.
void StepButton::mouseUp (const juce::MouseEvent& e)
{
    pressed = false;
    repaint();

    // Releasing away from the key cancels the click.
    if (contains (e.getPosition().toFloat()) && onClick != nullptr)
        onClick();
}

void StepButton::paint (juce::Graphics& g)
{
    const auto bw = (float) juce::jmax (getWidth() - 4, 0);
    const auto bh = (float) juce::jmax (getHeight() - 4, 0);

    juce::Path bezel;
    bezel.addRoundedRectangle (2.0f, 2.0f, bw, bh, 4.0f);
    softShadow (g, bezel, 1.0f, 2.0f, 4, 0.5f);

    g.setGradientFill ({ juce::Colour (0xFFF2F1EC), 2.0f, 2.0f, juce::Colour (0xFF8A8984), 2.0f, 2.0f + bh, false });
    g.fillPath (bezel);

    // The key sinks one pixel while pressed.
    const auto kw = juce::jmax (bw - 6.0f, 0.0f);
    const auto kh = juce::jmax (bh - 6.0f, 0.0f);
    // Face and arrow are both placed from ky, so they sink together.
    const auto ky = pressed ? 6.0f : 5.0f;
    g.setGradientFill ({ juce::Colour (pressed ? 0xFF151515 : 0xFF3A3A3A), 5.0f, ky, juce::Colour (0xFF050505), 5.0f,
                         ky + kh, false });
    g.fillRoundedRectangle (5.0f, ky, kw, kh, 3.0f);

    const juce::Point<float> c { 5.0f + kw / 2.0f, ky + kh / 2.0f };
    const auto s = 0.26f * kh;
    // The sign mirrors the arrow about the key's centre. With a 24-pixel key height s is 6.24, so
    // the tip lies 6.24 pixels to the right of centre, or to the left when not forward, and the
    // base about 5 pixels to the other side.
    const auto sigma = forward ? 1.0f : -1.0f;

    juce::Path arrow;
    arrow.addTriangle (c.x + sigma * s, c.y, c.x - 0.8f * sigma * s, c.y - s, c.x - 0.8f * sigma * s, c.y + s);
    g.setColour (Deck::legend.withAlpha (isMouseOver() ? 1.0f : 0.85f));
    g.fillPath (arrow);
}
