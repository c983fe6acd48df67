#pragma once

#include "Failure.h"

#include <juce_core/juce_core.h>

namespace orvalis::render
{
/** The words the renderer was started with, after its own name. Windows hands main() its words in
    the ANSI code page, which cannot spell most of the world's file names (a Japanese name arrives
    as question marks), so there they come from the wide command line instead.
*/
juce::StringArray commandLineArguments (int argc, char* argv[]);

/** A file named on the command line, found as the system finds it: relative to the working
    folder, and on Windows a drive-relative name (C:take.wav) relative to that drive's current folder.
*/
juce::File fileNamed (const juce::String& name);

/** Throws the Failure for a request the renderer refuses. */
[[noreturn]] void fail (const juce::String& message, int exitCode = badRequest);

/** A number as an option's value: the whole word, finite. Throws Failure (badRequest) naming
    `what` the number was for.
*/
[[nodiscard]] double parseNumber (const juce::String& text, const char* what);

[[nodiscard]] bool isWholeNumber (double value);

/** Makes Ctrl-Break, a closed console, a log-off and a shut-down stop the render as Ctrl-C does,
    its temporary file removed and exit code 130. Windows only; elsewhere signals do this.
*/
void stopOnConsoleEvents();

/** While it lives, a Windows console shows the renderer's lines, which are UTF-8, as UTF-8, and
    afterwards has its own code page back. Elsewhere, or without a console, it does nothing.
*/
class ConsoleShowsUtf8
{
public:
    ConsoleShowsUtf8();
    ~ConsoleShowsUtf8();
    ConsoleShowsUtf8 (const ConsoleShowsUtf8&) = delete;
    ConsoleShowsUtf8& operator= (const ConsoleShowsUtf8&) = delete;

private:
#if JUCE_WINDOWS
    unsigned int previous = 0;
#endif
};
} // namespace orvalis::render
