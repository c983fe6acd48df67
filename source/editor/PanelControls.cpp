/*
 * Gives the panel's controls their keyboard handling, their screen-reader descriptions and the
 * focus outline. A key goes to a control's keyPressed, which acts on it and returns true, or
 * returns false so that it travels on to the parent. The accessibility handlers hold a reference
 * to their control and ask it again on each query, so they keep no copy of its state that could
 * grow stale. The focus ring decides nothing itself: the editor's showFocus tells it through
 * follow what to surround.
 */
#include "PanelControls.h"

//==============================================================================
bool KnobSlider::keyPressed (const juce::KeyPress& key)
{
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    using K = juce::KeyPress;
    const auto code = key.getKeyCode();
    // An unset function counts as 0 steps, which is a smooth knob.
    const auto steps = stepsOfTravel != nullptr ? stepsOfTravel() : 0;
    // The keys work on the proportion of the travel, not on the value, so a skewed range still
    // turns evenly.
    const auto at = valueToProportionOfLength (getValue());

    double target = at;
    if (code == K::homeKey)
        target = 0.0;
    else if (code == K::endKey)
        target = 1.0;
    else
    {
        const auto up = code == K::upKey || code == K::rightKey;
        const auto down = code == K::downKey || code == K::leftKey;
        const auto pageUp = code == K::pageUpKey, pageDown = code == K::pageDownKey;
        if (! (up || down || pageUp || pageDown))
            return false;

        const auto direction = up || pageUp ? 1.0 : -1.0;
        // Rounding first puts a knob that lies between steps back on one: with 4 steps at 0.55, Up
        // gives (2 + 1) / 4 = 0.75. The page keys move a single step here too.
        if (steps > 0)
            target = (std::round (at * steps) + direction) / steps; // a stepped knob moves one step
        else
            target = at + direction * (pageUp || pageDown ? 0.1 : 0.01);
    }

    // At an end, or held there, a key moves nothing and tells the host nothing.
    auto value = proportionOfLengthToValue (juce::jlimit (0.0, 1.0, target));
    // Snaps to the slider's interval, counted from its minimum, so the comparison below sees the
    // value that would really be set: with minimum 0 and interval 0.5, 3.3 becomes 3.5.
    if (const auto interval = getInterval(); interval > 0.0)
        value = juce::jlimit (getMinimum(), getMaximum(),
                              getMinimum() + interval * std::round ((value - getMinimum()) / interval));
    if (juce::approximatelyEqual (value, getValue()))
        return true;
    // Sends the drag start here and the drag end on leaving the scope. The change must be
    // synchronous to fall between the two.
    const ScopedDragNotification gesture (*this);
    setValue (value, juce::sendNotificationSync);
    return true;
}

//==============================================================================
namespace
{
class ProgramBoxHandler final : public juce::AccessibilityHandler
{
public:
    explicit ProgramBoxHandler (ProgramBox& b)
        : AccessibilityHandler (b, juce::AccessibilityRole::comboBox,
                                juce::AccessibilityActions()
                                    .addAction (juce::AccessibilityActionType::press, [&b] { b.showPopup(); })
                                    .addAction (juce::AccessibilityActionType::showMenu, [&b] { b.showPopup(); }),
                                Interfaces { std::make_unique<Value> (b) }),
          box (b)
    {
    }

    juce::AccessibleState getCurrentState() const override
    {
        // The with... calls return changed copies, so the result has to be carried on; the
        // framework's own flags, such as focus, stay in it.
        const auto state = AccessibilityHandler::getCurrentState().withExpandable();
        return box.isPopupActive() ? state.withExpanded() : state.withCollapsed();
    }

    // The framework's own handler gives the box's text as its title, leaving no name for it.
    juce::String getTitle() const override { return box.getTitle(); }
    juce::String getHelp() const override { return box.getTooltip(); }

private:
    struct Value final : juce::AccessibilityTextValueInterface
    {
        explicit Value (ProgramBox& b)
            : box (b)
        {
        }
        bool isReadOnly() const override { return true; }
        juce::String getCurrentValueAsString() const override
        {
            // Without a spokenValue the text shown in the box is read out instead.
            return box.spokenValue != nullptr ? box.spokenValue() : box.getText();
        }
        // Does nothing because the value is read-only; entries are chosen through the list.
        void setValueAsString (const juce::String&) override {}

        ProgramBox& box;
    };

    ProgramBox& box;
};
} // namespace

ProgramBox::ProgramBox()
    : juce::ComboBox (juce::String())
{
}

bool ProgramBox::keyPressed (const juce::KeyPress& key)
{
    using K = juce::KeyPress;
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    if (key == K::spaceKey)
    {
        showPopup();
        return true;
    }

    if (key == K::homeKey || key == K::endKey)
    {
        // Looks for the first enabled item from the chosen end: with 5 items, End tries index 4,
        // then 3, and so on.
        for (int i = 0; i < getNumItems(); ++i)
        {
            const auto index = key == K::homeKey ? i : getNumItems() - 1 - i;
            if (isItemEnabled (getItemId (index)))
            {
                setSelectedItemIndex (index);
                return true;
            }
        }
        // The key is used up even when no item can be chosen.
        return true;
    }

    return juce::ComboBox::keyPressed (key);
}

std::unique_ptr<juce::AccessibilityHandler> ProgramBox::createAccessibilityHandler()
{
    return std::make_unique<ProgramBoxHandler> (*this);
}

//==============================================================================
bool PanelKey::keyPressed (const juce::KeyPress& key)
{
    // The comparison covers modifiers as well as the key code, so Shift+Space does not match. A
    // disabled key lets both pass on.
    if ((key != juce::KeyPress::spaceKey && key != juce::KeyPress::returnKey) || ! isEnabled())
        return false;
    triggerClick();
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> SlotButton::createAccessibilityHandler()
{
    struct Handler final : juce::AccessibilityHandler
    {
        explicit Handler (SlotButton& b)
            : AccessibilityHandler (b, juce::AccessibilityRole::radioButton,
                                    juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press,
                                                                            [&b] { b.triggerClick(); })),
              button (b)
        {
        }
        juce::AccessibleState getCurrentState() const override
        {
            // The checked state is the button's toggle state, which the editor's showSlot sets for
            // both slots together.
            const auto state = AccessibilityHandler::getCurrentState().withCheckable();
            return button.getToggleState() ? state.withChecked() : state;
        }
        juce::String getHelp() const override { return button.getTooltip(); }
        SlotButton& button;
    };
    return std::make_unique<Handler> (*this);
}

//==============================================================================
FocusRing::FocusRing()
{
    // The ring lies over the control it surrounds, so clicks have to pass through it.
    setInterceptsMouseClicks (false, false);
    setAccessible (false);
    setVisible (false);
}

// The target may be nested at any depth; its area is converted to the coordinates of the ring's
// parent, without which the ring cannot be placed and hides.
void FocusRing::follow (juce::Component* target, bool round)
{
    if (target == nullptr || getParentComponent() == nullptr)
    {
        setVisible (false);
        return;
    }

    roundRing = round;
    const auto area = getParentComponent()->getLocalArea (target, target->getLocalBounds());
    // A round ring takes the shorter side as its diameter: a 110 by 90 target gives a centred 90
    // by 90 square, then 100 by 100 with the margin of 5 on each side.
    setBounds (round ? area.withSizeKeepingCentre (juce::jmin (area.getWidth(), area.getHeight()),
                                                   juce::jmin (area.getWidth(), area.getHeight()))
                           .expanded (margin)
                     : area.expanded (margin));
    setVisible (true);
    toFront (false);
    // Needed when only the shape has changed and the bounds are the same as before.
    repaint();
}

void FocusRing::paint (juce::Graphics& g)
{
    // Amber on a dark edge, so it reads on the blue, on the aluminium and on the black strip.
    const auto area = getLocalBounds().toFloat().reduced (1.5f);
    juce::Path ring;
    if (roundRing)
        ring.addEllipse (area);
    else
        ring.addRoundedRectangle (area, 5.0f);

    // The wider dark line goes first; the amber one covers its middle and leaves 0.75 showing on
    // either side.
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.strokePath (ring, juce::PathStrokeType (3.5f));
    g.setColour (juce::Colour (0xFFFFC02E));
    g.strokePath (ring, juce::PathStrokeType (2.0f));
}

//==============================================================================
juce::String PanelTooltips::getTipFor (juce::Component& component)
{
    // An empty tip keeps the tooltip window from showing.
    if (dynamic_cast<juce::Slider*> (&component) != nullptr)
        return {};
    return juce::TooltipWindow::getTipFor (component);
}
