/*
 * Lets a parameter be read and changed by keyboard, by menu and by a screen reader, all through
 * one path. Each of these works out an index into choices() and hands it to choose(), which writes
 * through the attachment; the attachment's callback then stores the new number in `value`,
 * repaints and notifies the accessibility handler. No index is kept: choiceIndex() derives it from
 * `value` each time, so changes made by the host show up the same way. choicesShowing is raised
 * before the menu opens and lowered in the menu's callback; the accessible state and the
 * destructor read it.
 */
#include "ParamControl.h"

//==============================================================================
namespace
{
/** A switch reads as a check box, a list as a combo box whose entries are the parameter's own
    texts; either answers a value typed as the host prints it.
*/
class ParamControlHandler final : public juce::AccessibilityHandler
{
public:
    // The role, the actions and the text interface go to the base class before `control` is
    // initialised, so they are built from `c`. `kind` is const, so a role picked once here cannot
    // go stale.
    explicit ParamControlHandler (ParamControl& c)
        : AccessibilityHandler (c,
                                c.kind == ParamControl::Kind::toggle ? juce::AccessibilityRole::toggleButton
                                                                     : juce::AccessibilityRole::comboBox,
                                actionsFor (c), Interfaces { std::make_unique<Value> (c) }),
          control (c)
    {
    }

    juce::AccessibleState getCurrentState() const override
    {
        // Starts from the base state, so what the framework reports about the component, such as
        // focus, is kept and only the switch or list flags are added.
        auto state = AccessibilityHandler::getCurrentState();
        if (control.kind == ParamControl::Kind::toggle)
            return control.choiceIndex() > 0 ? state.withCheckable().withChecked() : state.withCheckable();
        state = state.withExpandable();
        return control.isShowingChoices() ? state.withExpanded() : state.withCollapsed();
    }

    juce::String getHelp() const override { return control.getTooltip(); }

private:
    struct Value final : juce::AccessibilityTextValueInterface
    {
        explicit Value (ParamControl& c)
            : control (c)
        {
        }

        bool isReadOnly() const override { return false; }
        juce::String getCurrentValueAsString() const override { return control.valueText(); }

        // Compares the trimmed text, ignoring case, with each choice both with and without its
        // unit. For a choice printed as "50" with the unit "%", both "50 %" and "50" match. Text
        // that matches no choice changes nothing.
        void setValueAsString (const juce::String& text) override
        {
            const auto choices = control.choices();
            for (int i = 0; i < choices.size(); ++i)
                if (control.choiceText (i).equalsIgnoreCase (text.trim()) ||
                    control.param.getText (control.param.convertTo0to1 (choices[i]), 0).equalsIgnoreCase (text.trim()))
                    control.choose (i);
        }

        ParamControl& control;
    };

    // Static because it runs while the base class is still being constructed. The lambdas look up
    // the index when they are invoked, not when they are made, so a flip starts from the state
    // shown at that moment.
    static juce::AccessibilityActions actionsFor (ParamControl& c)
    {
        using Action = juce::AccessibilityActionType;
        if (c.kind == ParamControl::Kind::toggle)
        {
            const auto flip = [&c] { c.choose (c.choiceIndex() > 0 ? 0 : 1); };
            return juce::AccessibilityActions().addAction (Action::press, flip).addAction (Action::toggle, flip);
        }
        return juce::AccessibilityActions()
            .addAction (Action::press, [&c] { c.showChoices(); })
            .addAction (Action::showMenu, [&c] { c.showChoices(); });
    }

    ParamControl& control;
};
} // namespace

// The attachment's callback is the one place here that writes `value`, whether the change began in
// this control or in the host. setValue() therefore leaves `value` alone and lets the new number
// come back through it.
ParamControl::ParamControl (juce::RangedAudioParameter& parameter, Kind controlKind)
    : param (parameter),
      kind (controlKind),
      attachment (
          parameter,
          [this] (float newValue) {
              value = newValue;
              repaint();
              if (auto* handler = getAccessibilityHandler())
                  handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
          },
          nullptr)
{
    setWantsKeyboardFocus (true);
    // Runs the callback above once with the parameter's present value; otherwise `value` would
    // stay 0 until the parameter next changed.
    attachment.sendInitialUpdate();
}

ParamControl::~ParamControl()
{
    // The framework leaves a menu open, and modal, when the component it was opened for goes.
    if (choicesShowing)
        juce::PopupMenu::dismissAllActiveMenus();
}

void ParamControl::setValue (float newValue) { attachment.setValueAsCompleteGesture (newValue); }

// Scans for the smallest distance, and the strict comparison lets the earlier entry win a tie.
// With choices 0, 1, 2 and a value of 1.5, entry 1 replaces entry 0, then entry 2 is equally far
// and does not replace it, so the result is 1. An empty list also gives 0.
int ParamControl::choiceIndex() const
{
    const auto offered = choices();
    int nearest = 0;
    for (int i = 1; i < offered.size(); ++i)
        if (std::abs (offered[i] - value) < std::abs (offered[nearest] - value))
            nearest = i;
    return nearest;
}

void ParamControl::choose (int index)
{
    const auto offered = choices();
    // With no choices the upper limit below would be -1, under the lower one, so this has to come
    // before the clamp.
    if (offered.isEmpty())
        return;
    index = juce::jlimit (0, offered.size() - 1, index);
    // Compares with the value itself, not the nearest index: at 1.4 the nearest of 1 and 2 is 1,
    // yet choosing 1 still writes, because the value is 0.4 away. The tolerance keeps float
    // rounding from causing an empty gesture.
    if (std::abs (offered[index] - value) > 1.0e-6f)
        setValue (offered[index]);
}

// The parameter's text function takes a normalised value, hence the conversion from the plain
// range. A parameter without a unit gets no trailing space.
juce::String ParamControl::textFor (float plainValue) const
{
    const auto text = param.getText (param.convertTo0to1 (plainValue), 0);
    const auto unit = param.getLabel();
    return unit.isEmpty() ? text : text + " " + unit;
}

juce::String ParamControl::choiceText (int index) const { return textFor (choices()[index]); }
juce::String ParamControl::valueText() const { return textFor (value); }

void ParamControl::showChoices()
{
    juce::PopupMenu menu;
    const auto offered = choices();
    // Item IDs start at 1 because the menu reports 0 when it is closed without a pick. The third
    // choice has ID 3 and comes back as choose (2).
    for (int i = 0; i < offered.size(); ++i)
        menu.addItem (i + 1, choiceText (i), true, i == choiceIndex());

    // Attached to the section, not the control, which the menu would hand its Left and Right.
    choicesShowing = true;
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (getParentComponent())
                            .withTargetScreenArea (getScreenBounds())
                            .withInitiallySelectedItem (choiceIndex() + 1),
                        [safe = juce::Component::SafePointer<ParamControl> (this)] (int chosen) {
                            if (safe == nullptr)
                                return;
                            safe->choicesShowing = false;
                            if (chosen > 0)
                                safe->choose (chosen - 1);
                        });
}

bool ParamControl::keyPressed (const juce::KeyPress& key)
{
    // Combinations with a modifier are left unused, so they travel on to the parents, where
    // shortcuts such as undo are handled.
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    using K = juce::KeyPress;
    const auto code = key.getKeyCode();
    const auto at = choiceIndex();
    // This is -1 when there are no choices, which does no harm because choose() returns before
    // using the index.
    const auto last = choices().size() - 1;
    // A switch goes up to on, as a knob goes up; a list steps down the way its entries read.
    const bool toggle = kind == Kind::toggle;
    const auto forward = toggle ? (code == K::upKey || code == K::rightKey || code == K::pageUpKey)
                                : (code == K::downKey || code == K::rightKey || code == K::pageDownKey);
    const auto back = toggle ? (code == K::downKey || code == K::leftKey || code == K::pageDownKey)
                             : (code == K::upKey || code == K::leftKey || code == K::pageUpKey);

    if (code == K::spaceKey || code == K::returnKey)
    {
        if (toggle)
            choose (at > 0 ? 0 : 1);
        else
            showChoices();
    }
    else if (forward)
        choose (at + 1);
    else if (back)
        choose (at - 1);
    else if (code == K::homeKey)
        choose (0);
    else if (code == K::endKey)
        choose (last);
    else
        return false;
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> ParamControl::createAccessibilityHandler()
{
    return std::make_unique<ParamControlHandler> (*this);
}
