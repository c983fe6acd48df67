// orvalis-presets: writes the factory programs as VST3 preset files into a folder, for the
// installers to put where hosts that browse files find them.

#include "processor/PluginProcessor.h"
#include "processor/PresetFile.h"
#include "processor/UserPresets.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: orvalis-presets FOLDER\n");
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));
    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "orvalis-presets: cannot make %s\n", folder.getFullPathName().toRawUTF8());
        return 4;
    }

    for (int i = 0; i < VornelProcessor::numPrograms; ++i)
    {
        // Each from a fresh processor, so a file holds its program and nothing of the one before.
        VornelProcessor processor;
        processor.setCurrentProgram (i);
        juce::MemoryBlock state;
        processor.getStateInformation (state);

        const auto name = processor.getProgramName (i);
        const auto file = folder.getChildFile (orvalis::presets::fileNameFor (name));
        const auto bytes = orvalis::presets::write (state, name);
        if (! file.replaceWithData (bytes.getData(), bytes.getSize()))
        {
            std::fprintf (stderr, "orvalis-presets: cannot write %s\n", file.getFullPathName().toRawUTF8());
            return 4;
        }
    }
    return 0;
}
