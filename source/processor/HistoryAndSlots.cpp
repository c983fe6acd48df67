/*
 * Keeps the A/B slots and the undo steps behind one lock, and hands results back as copies, so no
 * caller holds a reference into state another thread may change. Undo and redo only return
 * settings; they change neither slot.
 */
#include "HistoryAndSlots.h"

int HistoryAndSlots::activeSlot() const
{
    const juce::ScopedLock held (lock);
    return slot;
}

std::optional<HistoryAndSlots::Settings> HistoryAndSlots::otherSlot() const
{
    const juce::ScopedLock held (lock);
    return other;
}

std::pair<int, std::optional<HistoryAndSlots::Settings>> HistoryAndSlots::slots() const
{
    const juce::ScopedLock held (lock);
    return { slot, other };
}

void HistoryAndSlots::setSlots (int active, std::optional<Settings> otherSettings)
{
    const juce::ScopedLock held (lock);
    slot = active;
    other = std::move (otherSettings);
}

void HistoryAndSlots::enterSlot (int newSlot, Settings leaving)
{
    const juce::ScopedLock held (lock);
    // Must come before the store below: entering slot 0 while in slot 0 would otherwise overwrite
    // the other slot's settings with the current ones.
    if (newSlot == slot)
        return;
    other = std::move (leaving);
    slot = newSlot;
}

void HistoryAndSlots::record (const Settings& before, const Settings& after, const juce::String& name)
{
    const juce::ScopedLock held (lock);
    steps.record (before, after, name);
}

std::optional<HistoryAndSlots::Settings> HistoryAndSlots::undo()
{
    const juce::ScopedLock held (lock);
    return steps.undo();
}

std::optional<HistoryAndSlots::Settings> HistoryAndSlots::redo()
{
    const juce::ScopedLock held (lock);
    return steps.redo();
}

bool HistoryAndSlots::canUndo() const
{
    // The answer can be out of date once the lock is released, so a caller still has to check what
    // undo returns.
    const juce::ScopedLock held (lock);
    return steps.canUndo();
}

bool HistoryAndSlots::canRedo() const
{
    const juce::ScopedLock held (lock);
    return steps.canRedo();
}

juce::String HistoryAndSlots::undoName() const
{
    const juce::ScopedLock held (lock);
    return steps.undoName();
}

juce::String HistoryAndSlots::redoName() const
{
    const juce::ScopedLock held (lock);
    return steps.redoName();
}

void HistoryAndSlots::clearSteps()
{
    const juce::ScopedLock held (lock);
    steps.clear();
}
