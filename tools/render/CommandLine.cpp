/*
 * Turns what the system gives the process into what the renderer works with: arguments as Unicode
 * words, names as files, option values as checked numbers, console events as a request to stop. A
 * word from commandLineArguments stays plain text until fileNamed or parseNumber reads it, and a
 * bad number leaves through fail as a Failure with its exit code. Windows needs its own calls for
 * arguments, drive-relative names and the console; elsewhere those parts are portable or do
 * nothing.
 */
#include "CommandLine.h"

// windows.h first, in a block of its own: shellapi.h builds on it.
#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #ifndef WIN32_LEAN_AND_MEAN
  #define WIN32_LEAN_AND_MEAN
 #endif
 #include <windows.h>

 #include <shellapi.h>
#endif

#include "Stopping.h"

#include "dsp/SameNumber.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace orvalis::render
{
void fail (const juce::String& message, int exitCode) { throw Failure { message.toStdString(), exitCode }; }

double parseNumber (const juce::String& text, const char* what)
{
    // Kept in a variable because `end` points into its bytes.
    const auto trimmed = text.trim();
    char* end = nullptr;
    const double value = std::strtod (trimmed.toRawUTF8(), &end);
    // strtod stops at the first character it cannot use, so "12x" leaves `end` on the x. "1e999"
    // overflows to infinity and "nan" parses, hence the test for finite.
    if (trimmed.isEmpty() || end == nullptr || *end != '\0' || ! std::isfinite (value))
        fail (juce::String ("not a number for ") + what + ": '" + text + "'");
    return value;
}

bool isWholeNumber (double value) { return isSameNumber (value, std::floor (value)); }

juce::File fileNamed (const juce::String& name)
{
#if JUCE_WINDOWS
    // The framework takes "C:take.wav" for a full path, which names no folder.
    const auto separator = [] (juce::juce_wchar c) { return c == '\\' || c == '/'; };
    // For a bare "C:", name[2] is the terminating null, so it comes in here too.
    if (name.length() >= 2 && juce::CharacterFunctions::isLetter (name[0]) && name[1] == ':' && ! separator (name[2]))
    {
        const auto wide = name.toWideCharPointer();
        // Called without a buffer, it returns the size needed, null included; the extra one keeps
        // the buffer from being empty when the call fails and returns 0.
        std::vector<wchar_t> full (GetFullPathNameW (wide, 0, nullptr, nullptr) + 1);
        const auto length = GetFullPathNameW (wide, (DWORD) full.size(), full.data(), nullptr);
        // A length that does not fit means the path grew between the two calls; the name then
        // takes the general way below.
        if (length > 0 && length < full.size())
            return juce::File (juce::String (full.data()));
    }
#endif
    return juce::File::getCurrentWorkingDirectory().getChildFile (name);
}

#if JUCE_WINDOWS
namespace
{
// Windows runs this on a thread of its own, beside the render. TRUE keeps the default handler from
// ending the process at once.
BOOL WINAPI onConsoleEvent (DWORD event)
{
    switch (event)
    {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT: requestStop(); return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            requestStop();
            // Windows ends the process as soon as this returns, before the render has removed its
            // temporary file; the render ends the process itself once it has (a closing console
            // gives it five seconds).
            Sleep (INFINITE);
            return TRUE;
        default: return FALSE;
    }
}
} // namespace

void stopOnConsoleEvents() { SetConsoleCtrlHandler (onConsoleEvent, TRUE); }
#else
void stopOnConsoleEvents() {}
#endif

juce::StringArray commandLineArguments (int argc, char* argv[])
{
    juce::StringArray words;
#if JUCE_WINDOWS
    int count = 0;
    if (auto** wide = CommandLineToArgvW (GetCommandLineW(), &count); wide != nullptr)
    {
        for (int i = 1; i < count; ++i)
            words.add (juce::String (wide[i]));
        LocalFree (wide);
        return words;
    }
#endif
    for (int i = 1; i < argc; ++i)
        words.add (juce::String::fromUTF8 (argv[i]));
    return words;
}

#if JUCE_WINDOWS
ConsoleShowsUtf8::ConsoleShowsUtf8()
    : previous (GetConsoleOutputCP())
{
    // 0 means there is no console. The destructor repeats this test, so it sets back only what was
    // changed here.
    if (previous != 0 && previous != CP_UTF8)
        SetConsoleOutputCP (CP_UTF8);
}

ConsoleShowsUtf8::~ConsoleShowsUtf8()
{
    if (previous != 0 && previous != CP_UTF8)
        SetConsoleOutputCP (previous);
}
#else
ConsoleShowsUtf8::ConsoleShowsUtf8() = default;
ConsoleShowsUtf8::~ConsoleShowsUtf8() = default;
#endif
} // namespace orvalis::render
