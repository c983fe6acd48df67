#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

//==============================================================================
/** A question asked on the panel itself, over the controls, as a host's window may hold no
    other: a preset's name, a yes or no, or a line of news. Enter answers, Escape goes back.
*/
class PresetDialog final : public juce::Component
{
public:
    PresetDialog();

    /** Asks for a name, starting from `suggested`; `onName` is given it, trimmed and not empty. */
    void askName (const juce::String& question, const juce::String& suggested, const juce::String& action,
                  std::function<void (const juce::String&)> onName);

    /** Asks yes or no; `onYes` runs on yes. */
    void confirm (const juce::String& question, const juce::String& action, std::function<void()> onYes);

    /** Shows one line until dismissed. */
    void tell (const juce::String& news);

    void dismiss();
    /** Gives the keyboard back to the question's field or its first key. */
    void takeBackKeyboard();

    [[nodiscard]] bool isAsking() const noexcept { return isVisible(); }
    [[nodiscard]] juce::String question() const { return message.getText(); }

    juce::TextEditor name;
    juce::TextButton primary, secondary { "Cancel" };

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    /** A screen reader meets it as a dialog named by its question. */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    juce::Label message;
    std::function<void()> onPrimary;
    juce::Component::SafePointer<juce::Component> focusBefore; // where the keyboard goes back to

    void showWith (const juce::String& text, const juce::String& action, bool withName, bool withCancel);
    void answer();
};
