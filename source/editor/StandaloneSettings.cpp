#include "StandaloneSettings.h"

#include "processor/XmlGuard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>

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
    return ! value.trimStart().startsWithChar ('<') || XmlGuard::isPlainAndBounded (value);
}

[[nodiscard]] bool isReadableWhole (const juce::MemoryBlock& bytes)
{
    const auto text = XmlGuard::strictUtf8 (bytes.getData(), bytes.getSize());
    if (! text.has_value() || ! XmlGuard::isPlainAndBounded (*text))
        return false;

    const auto xml = juce::parseXML (*text);
    if (xml == nullptr || ! xml->hasTagName ("PROPERTIES"))
        return false;

    for (const auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (! isSafeValue (value->getStringAttribute ("val")))
            return false;
    return true;
}
} // namespace

std::optional<juce::File> setAsideIfUnreadable (const juce::File& settings)
{
    if (! settings.existsAsFile())
        return std::nullopt;

    // Opening a pipe or a device would wait for a writer that never comes.
    std::error_code error;
    const bool isRegular =
        std::filesystem::is_regular_file (std::filesystem::u8path (settings.getFullPathName().toStdString()), error);

    juce::MemoryBlock bytes;
    if (isRegular && settings.getSize() <= largestSettingsFile)
    {
        // What cannot be opened, the framework cannot read either: it starts with its defaults.
        if (! settings.loadFileAsData (bytes))
            return std::nullopt;
        if (isReadableWhole (bytes))
            return std::nullopt;
    }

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
