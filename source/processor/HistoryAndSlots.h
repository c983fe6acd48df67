#pragma once

#include "SettingsHistory.h"

#include <optional>
#include <utility>

//==============================================================================
/** The musician's steps and the A/B slots: the slot in use (its settings live on the
    parameters) and the other one's settings once there are any. A host may save or restore
    on a thread of its own while the panel steps, so each call takes the lock.
*/
class HistoryAndSlots
{
public:
    using Settings = SettingsHistory::Settings;

    [[nodiscard]] int activeSlot() const;
    [[nodiscard]] std::optional<Settings> otherSlot() const;
    /** Both, read at once: a host's save must not see one switch's halves. */
    [[nodiscard]] std::pair<int, std::optional<Settings>> slots() const;

    /** Both slots at once, as a restore or a preset load leaves them. */
    void setSlots (int active, std::optional<Settings> other);

    /** Makes `slot` the one in use, keeping `leaving` as the other, if it is not already. */
    void enterSlot (int slot, Settings leaving);

    void record (const Settings& before, const Settings& after, const juce::String& name);
    [[nodiscard]] std::optional<Settings> undo();
    [[nodiscard]] std::optional<Settings> redo();
    [[nodiscard]] bool canUndo() const;
    [[nodiscard]] bool canRedo() const;
    [[nodiscard]] juce::String undoName() const;
    [[nodiscard]] juce::String redoName() const;
    void clearSteps();

private:
    juce::CriticalSection lock;
    int slot = 0;
    std::optional<Settings> other;
    SettingsHistory steps;
};

//==============================================================================
/** The user preset the settings were last loaded from or saved as, known by its file (two
    may share a name), and the name it goes by; empty after a factory program.
*/
class CurrentPreset
{
public:
    [[nodiscard]] juce::String name() const
    {
        const juce::ScopedLock held (lock);
        return presetName;
    }

    [[nodiscard]] juce::File file() const
    {
        const juce::ScopedLock held (lock);
        return presetFile;
    }

    void set (const juce::File& newFile, const juce::String& newName)
    {
        const juce::ScopedLock held (lock);
        presetFile = newFile;
        presetName = newName;
    }

private:
    juce::CriticalSection lock;
    juce::String presetName;
    juce::File presetFile;
};
