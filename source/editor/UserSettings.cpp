#include "UserSettings.h"

#include "PanelZoom.h"

#include "processor/SafeFiles.h"
#include "processor/XmlGuard.h"

namespace UserSettings
{
juce::File defaultLocation()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#if JUCE_MAC
    return folder.getChildFile ("Application Support/Orvalis/Orvalis.settings");
#elif JUCE_WINDOWS
    // Orvalis\Orvalis.settings is the stand-alone app's own file here, which it rewrites whole on quit.
    return folder.getChildFile ("Orvalis/Panel.settings");
#else
    return folder.getChildFile ("Orvalis/Orvalis.settings");
#endif
}

namespace
{
// Ours holds a zoom; the stand-alone app's a device set-up and a few kilobytes of state.
constexpr juce::int64 largestSettingsFile = 1024 * 1024;

/** The values the file holds, as the framework's settings files keep them; nothing when it is
    missing, damaged, too big or not a file at all. Never handed to the framework's parser unchecked.
*/
std::optional<juce::StringPairArray> readValues (const juce::File& file)
{
    const auto bytes = SafeFiles::readRegular (file, largestSettingsFile);
    if (! bytes.has_value())
        return std::nullopt;
    const auto text = XmlGuard::strictUtf8 (bytes->getData(), bytes->getSize());
    if (! text.has_value() || ! XmlGuard::isPlainAndBounded (*text))
        return std::nullopt;
    const auto xml = juce::parseXML (*text);
    if (xml == nullptr || ! xml->hasTagName ("PROPERTIES"))
        return std::nullopt;

    juce::StringPairArray values;
    for (const auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (const auto name = value->getStringAttribute ("name"); name.isNotEmpty())
            values.set (name, value->getFirstChildElement() != nullptr
                                  ? value->getFirstChildElement()->toString (
                                        juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                  : value->getStringAttribute ("val"));
    return values;
}
} // namespace

juce::File& location()
{
    static juce::File file = defaultLocation();
    return file;
}

std::optional<juce::File> setAsideIfNotAFile (const juce::File& settings)
{
    // Opening a pipe or a device would wait for a writer that never comes.
    if (! SafeFiles::isSomethingElse (settings))
        return std::nullopt;
    const auto keptAs = settings.getSiblingFile (settings.getFileName() + ".unreadable").getNonexistentSibling();
    if (! settings.moveFileTo (keptAs))
        return std::nullopt;
    return keptAs;
}

float zoom()
{
    (void) setAsideIfNotAFile (location());
    const auto values = readValues (location());
    if (! values.has_value() || ! values->containsKey ("zoom"))
        return 1.0f;
    return PanelZoom::validOr ((*values)["zoom"].getDoubleValue(), 1.0f);
}

juce::String textOf (juce::PropertySet& settings)
{
    // As the framework's own settings files are written, so either reads the other's.
    juce::XmlElement doc ("PROPERTIES");
    const auto& values = settings.getAllProperties();
    for (int i = 0; i < values.size(); ++i)
    {
        auto* e = doc.createNewChildElement ("VALUE");
        e->setAttribute ("name", values.getAllKeys()[i]);
        const auto& value = values.getAllValues()[i];
        const auto looksLikeXml = value.trimStart().startsWithChar ('<') && XmlGuard::isPlainAndBounded (value);
        if (auto child = looksLikeXml ? juce::parseXML (value) : nullptr)
            e->addChildElement (child.release());
        else
            e->setAttribute ("val", value);
    }
    return doc.toString();
}

juce::String save (const juce::File& file, juce::PropertySet& settings)
{
    file.getParentDirectory().createDirectory();
    const auto text = textOf (settings);
    switch (SafeFiles::replaceWhole (file, text.toRawUTF8(), text.getNumBytesAsUTF8()))
    {
        case SafeFiles::Refusal::none: return {};
        case SafeFiles::Refusal::readOnly: return file.getFullPathName() + " is read-only";
        case SafeFiles::Refusal::linkLeadsNowhere: return file.getFullPathName() + " is a link that leads nowhere";
        case SafeFiles::Refusal::notAPlainFile: return file.getFullPathName() + " is not a plain file";
        case SafeFiles::Refusal::notWrittenWhole:
            return file.getFullPathName() + " could not be written whole (is the disk full?)";
        case SafeFiles::Refusal::cannotCreate:
        case SafeFiles::Refusal::cannotMove: break;
    }
    return file.getParentDirectory().getFullPathName() + " cannot be written";
}

void setZoom (float zoom)
{
    (void) setAsideIfNotAFile (location());
    juce::PropertySet settings;
    if (const auto values = readValues (location()))
        for (int i = 0; i < values->size(); ++i)
            settings.setValue (values->getAllKeys()[i], values->getAllValues()[i]);
    settings.setValue ("zoom", (double) zoom);
    (void) save (location(), settings); // a zoom not kept is no loss worth a word
}
} // namespace UserSettings
