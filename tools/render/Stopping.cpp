/*
 * Holds the process-wide stop flag and its reason, shared by whoever requests a stop and the work
 * that polls for it.
 */
#include "Stopping.h"

#include <atomic>

namespace orvalis::render
{
namespace
{
std::atomic<bool> stopping { false }; // set from a signal handler
std::atomic<int> stopReason { interrupted };
} // namespace

void requestStop (int why) noexcept
{
    // exchange() returns the previous value, so only the first request sets the reason.
    if (! stopping.exchange (true))
        stopReason = why;
}

bool stopRequested() noexcept { return stopping.load (std::memory_order_relaxed); }

Failure stopped (const juce::String& whatBecameOfIt)
{
    const auto why = stopReason.load();
    return { ((why == interrupted ? "interrupted; " : "standard output is closed; ") + whatBecameOfIt).toStdString(),
             why, true };
}
} // namespace orvalis::render
