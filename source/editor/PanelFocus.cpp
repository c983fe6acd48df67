// The keys the panel answers and where the keyboard's focus goes.

#include "PluginEditor.h"

bool VornelEditor::keyPressed (const juce::KeyPress& key)
{
    focusByKeys = true; // Tab, on its way to move the focus
    const auto command = juce::ModifierKeys::commandModifier;
    const auto redoKeys = {
        juce::KeyPress ('z', command | juce::ModifierKeys::shiftModifier, 0),
        juce::KeyPress ('Z', command | juce::ModifierKeys::shiftModifier, 0)
#if JUCE_WINDOWS
            ,
        juce::KeyPress ('y', command, 0)
#endif
    };
    if (dialog.isVisible())
        return false; // the question first
    if (key == juce::KeyPress (juce::KeyPress::F10Key, juce::ModifierKeys::shiftModifier, 0))
    {
        // The panel's menu, for those who cannot right-click, at the focused control. Attached to
        // the panel, not to the control, which would be handed the menu's Left and Right.
        refreshPresetsIfChanged();
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        auto options = juce::PopupMenu::Options().withTargetComponent (&panel);
        if (focused != nullptr && panel.isParentOf (focused))
            options = options.withTargetScreenArea (focused->getScreenBounds());
        showPanelMenu (options);
    }
    else if (key == juce::KeyPress ('z', command, 0))
        stepThroughHistory (true);
    else if (std::find (redoKeys.begin(), redoKeys.end(), key) != redoKeys.end())
        stepThroughHistory (false);
    else
        return false;
    return true;
}

void VornelEditor::stepThroughHistory (bool back)
{
    if (back)
        processorRef.undo();
    else
        processorRef.redo();
    showCurrent();
}

bool VornelEditor::KeyWatcher::keyPressed (const juce::KeyPress&, juce::Component*)
{
    editor.focusByKeys = true;
    editor.showFocus();
    return false;
}

void VornelEditor::mouseDown (const juce::MouseEvent& e)
{
    focusByKeys = false;
    if (e.eventComponent != &panel && ! dialog.isParentOf (e.eventComponent))
        grabKeyboardFocus();
    showFocus();
}

std::unique_ptr<juce::ComponentTraverser> VornelEditor::createKeyboardFocusTraverser()
{
    // The framework's order, less the editor itself: it holds the keyboard after a click, but
    // Tab goes from it to the first control and never stops on it.
    struct PassingOver final : juce::KeyboardFocusTraverser
    {
        explicit PassingOver (juce::Component& e)
            : editor (e)
        {
        }
        juce::Component* getNextComponent (juce::Component* current) override
        {
            auto* next = juce::KeyboardFocusTraverser::getNextComponent (current);
            return next == &editor ? juce::KeyboardFocusTraverser::getNextComponent (next) : next;
        }
        juce::Component* getPreviousComponent (juce::Component* current) override
        {
            auto* previous = juce::KeyboardFocusTraverser::getPreviousComponent (current);
            return previous == &editor ? juce::KeyboardFocusTraverser::getPreviousComponent (previous) : previous;
        }
        juce::Component* getDefaultComponent (juce::Component* parent) override
        {
            const auto all = getAllComponents (parent);
            return all.empty() ? nullptr : all.front();
        }
        std::vector<juce::Component*> getAllComponents (juce::Component* parent) override
        {
            auto all = juce::KeyboardFocusTraverser::getAllComponents (parent);
            all.erase (std::remove (all.begin(), all.end(), &editor), all.end());
            return all;
        }
        juce::Component& editor;
    };
    return std::make_unique<PassingOver> (*this);
}

void VornelEditor::globalFocusChanged (juce::Component* focused)
{
    // A window that keeps the keyboard for itself (the stand-alone app's) leaves Tab nowhere to
    // start from: the panel takes it.
    if (focused != nullptr && focused == getTopLevelComponent() && focused != this && isShowing())
    {
        if (dialog.isVisible())
            dialog.takeBackKeyboard();
        else if (lastFocused != nullptr && lastFocused->isShowing())
            lastFocused->grabKeyboardFocus();
        else
            grabKeyboardFocus();
    }
    else if (focused != nullptr && focused != this && isParentOf (focused))
        lastFocused = focused;
    showFocus();
}

void VornelEditor::showFocus()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const auto onPanel = panel.isParentOf (focused) && ! dialog.isParentOf (focused);
    focusRing.follow (focusByKeys && onPanel ? focused : nullptr, dynamic_cast<juce::Slider*> (focused) != nullptr);
    if (dialog.isVisible())
        dialog.toFront (false);
}
