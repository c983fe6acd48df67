/*
 * One list of steps split by a cursor that undo moves back, redo moves forward and record sets to
 * the end.
 */
#include "SettingsHistory.h"

void SettingsHistory::record (const Settings& before, const Settings& after, const juce::String& name)
{
    if (before == after)
        return;

    // With five steps, two of them undone, next is 3 and the last two go.
    steps.erase (steps.begin() + (std::ptrdiff_t) next, steps.end());
    steps.push_back ({ before, after, name });
    if (steps.size() > mostSteps)
        steps.pop_front();
    // Taken after the trim, so 201 steps give 200.
    next = steps.size();
}

juce::String SettingsHistory::undoName() const { return canUndo() ? steps[next - 1].name : juce::String(); }

juce::String SettingsHistory::redoName() const { return canRedo() ? steps[next].name : juce::String(); }

std::optional<SettingsHistory::Settings> SettingsHistory::undo()
{
    if (! canUndo())
        return std::nullopt;
    return steps[--next].before;
}

std::optional<SettingsHistory::Settings> SettingsHistory::redo()
{
    if (! canRedo())
        return std::nullopt;
    return steps[next++].after;
}

void SettingsHistory::clear() noexcept
{
    steps.clear();
    // Left above 0, it would have undo index into an empty list.
    next = 0;
}
