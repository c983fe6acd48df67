#pragma once

// The one stop a run may be asked for, by a signal or by a closed standard output, which every
// render, decoder and batch under way looks at between its steps.

#include "Failure.h"

#include <juce_core/juce_core.h>

namespace orvalis::render
{
/** Makes every render under way stop at its next block, leaving nothing behind; safe to call
    from a signal handler. `why` is interrupted for a signal, unwritable for a closed standard
    output, whose results can no longer reach their reader.
*/
void requestStop (int why = interrupted) noexcept;

/** True once requestStop() was called. */
[[nodiscard]] bool stopRequested() noexcept;

/** What a render stopped by requestStop() throws: its exit code, and its message, which starts
    with the reason ("interrupted" or "standard output is closed").
*/
[[nodiscard]] Failure stopped (const juce::String& whatBecameOfIt = "nothing was written");
} // namespace orvalis::render
