#include "UserSettings.h"

#include "PanelZoom.h"

namespace UserSettings
{
namespace
{
juce::File defaultLocation()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#if JUCE_MAC
    return folder.getChildFile ("Application Support/Orvalis/Orvalis.settings");
#else
    return folder.getChildFile ("Orvalis/Orvalis.settings");
#endif
}

juce::PropertiesFile::Options options()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "Orvalis";
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.millisecondsBeforeSaving = -1; // saved at once: the next instance may open any moment
    return o;
}
} // namespace

juce::File& location()
{
    static juce::File file = defaultLocation();
    return file;
}

float zoom()
{
    const juce::PropertiesFile settings (location(), options());
    return PanelZoom::validOr (settings.getDoubleValue ("zoom", 1.0), 1.0f);
}

void setZoom (float zoom)
{
    location().getParentDirectory().createDirectory();
    juce::PropertiesFile settings (location(), options());
    settings.setValue ("zoom", (double) zoom);
    (void) settings.saveIfNeeded();
}
} // namespace UserSettings
