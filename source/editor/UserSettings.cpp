#include "UserSettings.h"

#include "PanelZoom.h"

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

juce::PropertiesFile::Options options()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "Orvalis";
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.millisecondsBeforeSaving = -1; // saved at once: the next instance may open any moment
    return o;
}

/** A file the framework's parser could choke on counts as damaged, and is never parsed. The
    parser reads the file's bytes again itself, so those bytes are what is checked.
*/
bool isSafeToRead (const juce::File& file)
{
    if (! file.existsAsFile())
        return true;
    juce::MemoryBlock bytes;
    if (file.getSize() > 1024 * 1024 || ! file.loadFileAsData (bytes))
        return false;
    const auto text = XmlGuard::strictUtf8 (bytes.getData(), bytes.getSize());
    return text.has_value() && XmlGuard::isPlainAndBounded (*text);
}
} // namespace

juce::File& location()
{
    static juce::File file = defaultLocation();
    return file;
}

float zoom()
{
    if (! isSafeToRead (location()))
        return 1.0f;
    const juce::PropertiesFile settings (location(), options());
    return PanelZoom::validOr (settings.getDoubleValue ("zoom", 1.0), 1.0f);
}

void setZoom (float zoom)
{
    location().getParentDirectory().createDirectory();
    if (! isSafeToRead (location()))
        location().deleteFile(); // replaced, not read
    juce::PropertiesFile settings (location(), options());
    settings.setValue ("zoom", (double) zoom);
    (void) settings.saveIfNeeded();
}
} // namespace UserSettings
