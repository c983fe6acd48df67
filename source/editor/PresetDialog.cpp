/*
 * Shows one question at a time over its parent and runs the caller's function when it is answered.
 * askName(), confirm() and tell() each store the action in onPrimary and then call showWith(),
 * which notes who had the keyboard, shows the parts needed and lays them out. Enter and the
 * primary button lead to answer(), which runs onPrimary; Escape and Cancel lead to dismiss(),
 * which returns the keyboard, hides the box and clears onPrimary. Callers' functions run after
 * dismiss(), so they can open another question without it being closed again.
 */
#include "PresetDialog.h"

#include "DeckLookAndFeel.h"
#include "processor/UserPresets.h"

namespace
{
// Both paint() and resized() centre a box of this size, which keeps the frame drawn and the parts
// inside it aligned.
constexpr int boxWidth = 420, boxHeight = 150;
} // namespace

PresetDialog::PresetDialog()
{
    message.setJustificationType (juce::Justification::centredLeft);
    message.setColour (juce::Label::textColourId, juce::Colours::white);
    message.setFont (DeckFonts::get().label (14.0f));
    // The panel's typeface has capitals only: a name shows as typed, in the system's face at the
    // height JUCE 7 gave it.
#if JUCE_MAJOR_VERSION >= 8
    name.setFont (juce::Font (juce::FontOptions (17.0f).withMetricsKind (juce::TypefaceMetricsKind::legacy)));
#else
    name.setFont (juce::Font (17.0f));
#endif
    name.setInputRestrictions (orvalis::presets::longestName);
    name.onReturnKey = [this] { answer(); };
    name.onEscapeKey = [this] { dismiss(); };
    primary.onClick = [this] { answer(); };
    secondary.onClick = [this] { dismiss(); };
    // The parts start hidden; showWith() decides for each question which of them appear.
    for (juce::Component* part : std::initializer_list<juce::Component*> { &message, &name, &primary, &secondary })
        addChildComponent (part);
    name.setTitle ("Preset name");
    message.setAccessible (false); // the dialog's own name
    // While it asks, Tab goes round its own parts only.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setWantsKeyboardFocus (true);
    setVisible (false);
}

void PresetDialog::askName (const juce::String& question, const juce::String& suggested, const juce::String& action,
                            std::function<void (const juce::String&)> onName)
{
    name.setText (suggested, false);
    // The text is read before dismiss(). dismiss() clears onPrimary, the very function this lambda
    // is stored in, so using onName afterwards depends on answer() running a copy.
    onPrimary = [this, onName = std::move (onName)] {
        const auto typed = name.getText().trim();
        if (typed.isEmpty())
            return; // stays open: a preset needs a name
        dismiss();
        onName (typed);
    };
    showWith (question, action, true, true);
    // Selected so that typing replaces the suggestion. This and the focus call come after
    // showWith(), because a hidden field cannot take the keyboard.
    name.selectAll();
    name.grabKeyboardFocus();
}

void PresetDialog::confirm (const juce::String& question, const juce::String& action, std::function<void()> onYes)
{
    onPrimary = [this, onYes = std::move (onYes)] {
        dismiss();
        onYes();
    };
    showWith (question, action, false, true);
}

// There is nothing to decide, so Cancel stays hidden, and Enter, Escape and the OK button all just
// close the box.
void PresetDialog::tell (const juce::String& news)
{
    onPrimary = [this] { dismiss(); };
    showWith (news, "OK", false, false);
}

void PresetDialog::dismiss()
{
    // The keyboard goes back before the question goes, or it would pass through the panel's first control.
    if (hasKeyboardFocus (true))
    {
        // The earlier component may have been deleted, which makes the pointer null, or hidden
        // since the question opened. Either way the keyboard goes two levels up instead.
        if (focusBefore != nullptr && focusBefore->isShowing())
            focusBefore->grabKeyboardFocus();
        else if (auto* panel = getParentComponent(); panel != nullptr && panel->getParentComponent() != nullptr)
            panel->getParentComponent()->grabKeyboardFocus(); // the editor, which holds it between controls
    }
    setVisible (false);
    // Releases whatever the caller's function captured, and makes a later answer() do nothing.
    onPrimary = nullptr;
}

void PresetDialog::takeBackKeyboard()
{
    // The field is shown only for questions that want a name, so its visibility tells which kind
    // is open.
    if (name.isVisible())
        name.grabKeyboardFocus();
    else
        primary.grabKeyboardFocus();
}

std::unique_ptr<juce::AccessibilityHandler> PresetDialog::createAccessibilityHandler()
{
    struct Handler final : juce::AccessibilityHandler
    {
        explicit Handler (PresetDialog& d)
            : AccessibilityHandler (d, juce::AccessibilityRole::dialogWindow),
              dialog (d)
        {
        }
        // Read from the message on each request, so one handler serves every question asked in
        // turn.
        juce::String getTitle() const override { return dialog.question(); }
        PresetDialog& dialog;
    };
    return std::make_unique<Handler> (*this);
}

void PresetDialog::showWith (const juce::String& text, const juce::String& action, bool withName, bool withCancel)
{
    // Noted before toFront() below moves the keyboard here. If one of the dialog's own parts has
    // it, because a new question replaces an open one, the place remembered earlier is kept.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent(); focused != nullptr && ! isParentOf (focused))
        focusBefore = focused;
    message.setText (text, juce::dontSendNotification);
    primary.setButtonText (action);
    message.setVisible (true);
    primary.setVisible (true);
    name.setVisible (withName);
    secondary.setVisible (withCancel);
    setVisible (true);
    toFront (true);
    // Called directly because the dialog's bounds usually stay the same between questions, while
    // the layout depends on which parts are visible.
    resized();
    if (! withName)
        primary.grabKeyboardFocus(); // Enter answers, Tab goes to Cancel
}

void PresetDialog::answer()
{
    if (onPrimary != nullptr)
    {
        const auto run = onPrimary; // the answer may ask again, which replaces onPrimary
        run();
    }
}

// Gets the keys that the focused part leaves unused; the name field reports Enter and Escape
// through its own callbacks. Other keys return false and go on to the parents.
bool PresetDialog::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey)
        answer();
    else if (key == juce::KeyPress::escapeKey)
        dismiss();
    else
        return false;
    return true;
}

void PresetDialog::paint (juce::Graphics& g)
{
    // The panel dimmed behind a box in the readout's colours.
    g.fillAll (juce::Colours::black.withAlpha (0.55f));
    const auto box = getLocalBounds().withSizeKeepingCentre (boxWidth, boxHeight).toFloat();
    g.setColour (juce::Colour (0xFF10183A));
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (Deck::blue);
    // The half-pixel inset keeps the one-pixel outline wholly inside the filled box.
    g.drawRoundedRectangle (box.reduced (0.5f), 6.0f, 1.0f);
}

void PresetDialog::resized()
{
    // The 420 by 150 box less 16 on each side leaves 388 by 118. With a name, 36 goes to the
    // message and 32 to the field, leaving 50 for the 32-high button row. Without one the message
    // takes 72 and leaves 46.
    auto box = getLocalBounds().withSizeKeepingCentre (boxWidth, boxHeight).reduced (16);
    message.setBounds (box.removeFromTop (name.isVisible() ? 36 : 72));
    if (name.isVisible())
        name.setBounds (box.removeFromTop (32).reduced (0, 2));
    auto buttons = box.removeFromBottom (32);
    // Laid out from the right: primary, a gap of 10, then Cancel to its left.
    primary.setBounds (buttons.removeFromRight (110));
    buttons.removeFromRight (10);
    if (secondary.isVisible())
        secondary.setBounds (buttons.removeFromRight (110));
}
