// Keys typed into a host's window, through the X server as a keyboard's are (XTEST, by
// xdotool), reach the panel of the plug-in the host shows.

#include "ChildProcesses.h"
#include "HostedPlugins.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

TEST (HostedPlugin, KeysTypedIntoTheHostsWindowReachThePanel)
{
    const auto xdotool = [] (const juce::StringArray& arguments) {
        juce::StringArray command { "xdotool" };
        command.addArray (arguments);
        try
        {
            return child_process::run (command, 10000).exitCode == 0;
        }
        catch (const std::runtime_error&)
        {
            return false;
        }
    };
    ASSERT_TRUE (xdotool ({ "version" })) << "xdotool is missing (scripts/setup.sh --tests installs it)";

    auto instance = hosted::load (hosted::Format::vst3);
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    juce::Component window;
    window.setSize (editor->getWidth(), editor->getHeight());
    window.addAndMakeVisible (*editor);
    window.addToDesktop (0);
    window.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);

    // The host's window gets the keyboard, as a click on it or the window manager gives it; the
    // host passes it on to the plug-in's view; Tab goes to the panel's first control.
    const auto id = juce::String ((juce::pointer_sized_uint) window.getPeer()->getNativeHandle());
    ASSERT_TRUE (xdotool ({ "windowfocus", "--sync", id }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    editor->grabKeyboardFocus();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    auto* rate = instance->getParameters()[14];
    auto* sync = instance->getParameters()[15];
    ASSERT_EQ (rate->getName (32), "A Rate");
    ASSERT_EQ (sync->getName (32), "A Sync");
    ASSERT_TRUE (xdotool ({ "key", "--delay", "100", "Tab", "End", "Tab", "space" }));
    const auto deadline = juce::Time::getMillisecondCounter() + 3000;
    while ((rate->getValue() < 0.999f || sync->getValue() < 0.5f) && juce::Time::getMillisecondCounter() < deadline)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        hosted::flush (*instance);
    }
    EXPECT_FLOAT_EQ (rate->getValue(), 1.0f) << "End did not reach the first control";
    EXPECT_FLOAT_EQ (sync->getValue(), 1.0f) << "Tab and Space did not reach the next one";

    // The framework's embedding view reaches for its window when it loses the keyboard.
    juce::Component::unfocusAllComponents();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    window.removeFromDesktop();
    window.removeChildComponent (editor.get());
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}
