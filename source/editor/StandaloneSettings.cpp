/*
 * Checks the stand-alone program's settings file before it is read, saves it while the program
 * runs and when it quits, and turns termination signals into an ordinary quit. The screening has
 * to come before the framework loads the file, since it works by moving an unreadable one out of
 * the way. After that a single SettingsKeeper listens to the PropertiesFile and saves once changes
 * pause; the final save writes at once and destroys the keeper. The keeper holds only a reference,
 * so the PropertiesFile must outlive it.
 */
#include "StandaloneSettings.h"
#include "UserSettings.h"

#include "processor/SafeFiles.h"
#include "processor/XmlGuard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <csignal>
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace StandaloneSettings
{
namespace
{
// Ours holds a device set-up and a few kilobytes of state.
constexpr juce::int64 largestSettingsFile = 1024 * 1024;

/** The framework parses a value again when it starts with an element: on saving, and when the
    holder asks for it as XML.
*/
[[nodiscard]] bool isSafeValue (const juce::String& value)
{
    // Leading white space is skipped first, so an element after a few blanks is checked too. A
    // plain value such as "48000" passes without any check.
    return ! value.trimStart().startsWithChar ('<') || XmlGuard::isPlainAndBounded (value);
}

[[nodiscard]] bool isReadableWhole (const juce::MemoryBlock& bytes)
{
    // The checks run on the raw text before parseXML() sees it, so a file that fails them is never
    // parsed.
    const auto text = XmlGuard::strictUtf8 (bytes.getData(), bytes.getSize());
    if (! text.has_value() || ! XmlGuard::isPlainAndBounded (*text))
        return false;

    const auto xml = juce::parseXML (*text);
    if (xml == nullptr || ! xml->hasTagName ("PROPERTIES"))
        return false;

    // Parsing has undone the escaping of the attributes, so XML stored inside a value appears as
    // XML only now and needs its own check. One bad value rejects the whole file.
    for (const auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (! isSafeValue (value->getStringAttribute ("val")))
            return false;
    return true;
}
} // namespace

// Returns the new path only when a file was really moved. A missing file, one that cannot be
// opened, a readable one and a failed move all give nullopt, so the caller never reports a copy
// that does not exist.
std::optional<juce::File> setAsideIfUnreadable (const juce::File& settings)
{
    if (! settings.existsAsFile())
        return std::nullopt;

    // Opening a pipe or a device would wait for a writer that never comes: it is set aside unread.
    if (! SafeFiles::isSomethingElse (settings) && settings.getSize() <= largestSettingsFile)
    {
        const auto bytes = SafeFiles::readRegular (settings, largestSettingsFile);
        // What cannot be opened, the framework cannot read either: it starts with its defaults.
        if (! bytes.has_value() || isReadableWhole (*bytes))
            return std::nullopt;
    }

    // The suffix goes after the full name, so "a.settings" becomes "a.settings.unreadable". If
    // that is taken, a numbered name is used and the file kept earlier is not overwritten.
    const auto keptAs = settings.getSiblingFile (settings.getFileName() + ".unreadable").getNonexistentSibling();
    if (! settings.moveFileTo (keptAs))
        return std::nullopt;
    return keptAs;
}
} // namespace StandaloneSettings

void orvalisScreenStandaloneSettings (const juce::File& settings)
{
    const auto keptAs = StandaloneSettings::setAsideIfUnreadable (settings);
    if (! keptAs.has_value())
        return;

    // Posted to the message loop, so start-up does not wait for the box. The path is captured by
    // copy because this function has returned by then.
    juce::MessageManager::callAsync ([keptAs] {
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::WarningIcon)
                                          .withTitle ("Orvalis")
                                          .withMessage ("Orvalis could not read its settings file, so it started "
                                                        "with its default audio set-up. The file was kept as " +
                                                        keptAs->getFullPathName() + ".")
                                          .withButton ("OK"),
                                      nullptr);
    });
}

namespace
{
struct SettingsKeeper final : juce::ChangeListener, juce::Timer
{
    explicit SettingsKeeper (juce::PropertiesFile& s)
        : settings (s)
    {
        settings.addChangeListener (this);
    }
    ~SettingsKeeper() override { settings.removeChangeListener (this); }

    // Each change restarts the countdown, so a burst ends in one save: changes at 0 and 2 seconds
    // lead to a save at 5 seconds.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { startTimer (3000); }
    void timerCallback() override
    {
        // JUCE timers repeat, so it is stopped here to give one save per burst.
        stopTimer();
        saveNow (false);
    }

    void saveNow (bool quitting)
    {
        if (! settings.needsToBeSaved())
            return;
        // An empty string means success; otherwise it holds the reason, which goes into the
        // messages below.
        const auto why = UserSettings::save (settings.getFile(), settings);
        if (why.isEmpty())
        {
            // The file was written by UserSettings, not by the PropertiesFile itself, so the flag
            // is cleared by hand. After a failure it stays set, and the next change or the quit
            // tries again.
            settings.setNeedsToBeSaved (false);
            return;
        }
        std::fprintf (stderr, "Orvalis: the settings could not be saved: %s\n", why.toRawUTF8());
        // Every failure goes to stderr, but a box appears at most once per keeper, and not while
        // quitting, when nobody would be left to answer it.
        if (quitting || warned)
            return;
        warned = true;
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::WarningIcon)
                                          .withTitle ("Orvalis")
                                          .withMessage ("Orvalis could not save its settings, so the audio set-up "
                                                        "and the sound will start as before next time: " +
                                                        why + ".")
                                          .withButton ("OK"),
                                      nullptr);
    }

    juce::PropertiesFile& settings;
    bool warned = false;
};

std::unique_ptr<SettingsKeeper>& keeper()
{
    static std::unique_ptr<SettingsKeeper> kept;
    return kept;
}
} // namespace

void orvalisKeepStandaloneSettings (juce::PropertiesFile& settings)
{
    keeper() = std::make_unique<SettingsKeeper> (settings);
}

void orvalisSaveStandaloneSettings (juce::PropertiesFile& settings)
{
    // Covers a quit where no keeper was set up, so the settings are still saved.
    if (keeper() == nullptr)
        keeper() = std::make_unique<SettingsKeeper> (settings);
    keeper()->saveNow (true);
    // Destroyed here and not with the other statics at exit, so that its listener is removed while
    // the settings still exist.
    keeper().reset();
}

#if JUCE_LINUX || JUCE_BSD
namespace
{
// -1 means there is no pipe yet; orvalisQuitOnSignals() tests this, so a second call does nothing.
int quitPipe[2] { -1, -1 };

// Runs in the middle of whatever the signal interrupted, so it keeps to write(), which is allowed
// there, and puts errno back for the interrupted code. If the pipe is full the byte is dropped,
// which is harmless: those already waiting wake the reader.
void onQuitSignal (int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write (quitPipe[1], &byte, 1);
    errno = saved;
}
} // namespace

void orvalisQuitOnSignals()
{
    // The handler only writes to a pipe; the message thread reads it and quits as a close does.
    if (quitPipe[0] >= 0 || ::pipe2 (quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    juce::LinuxEventLoop::registerFdCallback (quitPipe[0], [] (int fd) {
        char bytes[64];
        // Empties the pipe, so several signals arriving together lead to one quit request and the
        // callback is not woken again for old bytes.
        while (::read (fd, bytes, sizeof bytes) > 0)
        {
        }
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    });

    struct sigaction action
    {
    };
    action.sa_handler = onQuitSignal;
    sigemptyset (&action.sa_mask);
    // System calls interrupted by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    // Installed last, once the pipe and its reader are in place, so the handler never writes to a
    // descriptor of -1.
    for (const int signal : { SIGINT, SIGTERM, SIGHUP })
        sigaction (signal, &action, nullptr);
}
#else
// Does nothing on other platforms, so callers need no platform test of their own.
void orvalisQuitOnSignals() {}
#endif
