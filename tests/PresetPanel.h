#pragma once

// A panel over a user preset folder of the tests' own, emptied before and after each test: the
// fixture the preset panel tests share.

#include "TestHelpers.h"

#include "editor/PluginEditor.h"
#include "processor/UserPresets.h"

namespace preset_panel
{
struct PresetPanel : ::testing::Test
{
    const juce::File folder = orvalis::presets::userFolder();
    VornelProcessor processor;
    std::unique_ptr<VornelEditor> editor;

    PresetPanel()
    {
        // The tests' own home: never the user's presets.
        EXPECT_TRUE (folder.isAChildOf (juce::File::getSpecialLocation (juce::File::userHomeDirectory)));
        folder.deleteRecursively();
    }
    ~PresetPanel() override
    {
        editor.reset();
        folder.deleteRecursively();
    }

    void saveAs (const juce::String& name, int program, float mix)
    {
        VornelProcessor source;
        source.setCurrentProgram (program);
        testing_support::setPlain (source, "mix", mix);
        juce::String why;
        ASSERT_TRUE (source.savePreset (name, why)) << why;
    }

    void open() { editor = std::make_unique<VornelEditor> (processor); }

    [[nodiscard]] juce::StringArray menuItems()
    {
        juce::StringArray items;
        const auto menu = editor->panelMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().itemID != 0)
                items.add (it.getItem().text + (it.getItem().isEnabled ? "" : " (off)"));
        return items;
    }

    /** The dialog's first button, as a click on it would. */
    void answer() { editor->dialog.primary.onClick(); }
};
} // namespace preset_panel
