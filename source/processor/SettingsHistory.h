#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

//==============================================================================
/** Undo and redo for the musician's own steps: a gesture on a control, a program change, a
    preset load, an A/B switch. Each step keeps the whole settings before and after it, so an
    undo puts back exactly what was, whatever the step touched. Lives on the message thread;
    the audio thread never sees it.
*/
class SettingsHistory
{
public:
    /** Everything a step can change: each parameter's normalised value, in the processor's
        order, the program, the user preset the settings came from, the A/B slot in use and the
        clean colour switch, which is part of the sound though no parameter.
    */
    struct Settings
    {
        std::vector<float> values;
        int program = 0;
        int slot = 0;
        juce::String preset;
        juce::File presetFile;
        bool cleanColour = false;

        [[nodiscard]] bool operator== (const Settings& other) const noexcept
        {
            return values == other.values && program == other.program && slot == other.slot && preset == other.preset &&
                   presetFile == other.presetFile && cleanColour == other.cleanColour;
        }
        [[nodiscard]] bool operator!= (const Settings& other) const noexcept { return ! operator== (other); }
    };

    /** Far more than a musician steps back through; some tens of kilobytes in all. */
    static constexpr std::size_t mostSteps = 200;

    /** A step from `before` to `after`, named for the menu. A step that changed nothing is not
        kept; a new step drops what could be redone.
    */
    void record (const Settings& before, const Settings& after, const juce::String& name);

    [[nodiscard]] bool canUndo() const noexcept { return next > 0; }
    [[nodiscard]] bool canRedo() const noexcept { return next < steps.size(); }

    /** The names of the steps an undo and a redo would take, empty when there are none. */
    [[nodiscard]] juce::String undoName() const;
    [[nodiscard]] juce::String redoName() const;

    /** Steps back: the settings to put in place, or nothing when there is no step to undo. */
    [[nodiscard]] std::optional<Settings> undo();

    /** Steps forward again: the settings to put in place, or nothing. */
    [[nodiscard]] std::optional<Settings> redo();

    void clear() noexcept;

private:
    struct Step
    {
        Settings before, after;
        juce::String name;
    };

    std::deque<Step> steps;
    std::size_t next = 0; // steps before this one are done; from it on they can be redone
};
