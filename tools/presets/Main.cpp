// orvalis-presets: writes the factory programs as VST3 preset files into a folder, for the
// installers to put where hosts that browse files find them.

#include "processor/PluginProcessor.h"
#include "processor/PresetFile.h"
#include "processor/PrintableText.h"
#include "processor/UserPresets.h"

#include "StandardStreams.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace
{
constexpr const char* usage = "usage: orvalis-presets [--] FOLDER\n"
                              "\n"
                              "Writes the factory programs into FOLDER, made if need be, as VST3 preset files.\n"
                              "  --help, --version\n"
                              "  --   the argument after it is the folder, even one that starts with -\n";

void complain (const juce::String& line)
{
    std::fprintf (stderr, "orvalis-presets: %s\n", orvalis::printable (line).toRawUTF8());
}

volatile std::sig_atomic_t stopAsked = 0;

void askToStop (int) { stopAsked = 1; }

/** Stops the run on this signal, unless it was to be ignored, as nohup asks of a hang-up. */
void stopOn (int signal)
{
    if (const auto previous = std::signal (signal, askToStop); previous == SIG_IGN)
        std::signal (signal, SIG_IGN);
}

/** 0 once what was printed has reached standard output, else 4 with a line on why. */
int printed()
{
    if (std::fflush (stdout) == 0 && std::ferror (stdout) == 0)
        return 0;
    complain ("cannot write to standard output: " + juce::String (std::strerror (errno)));
    return 4;
}
} // namespace

int main (int argc, char** argv)
{
    orvalis::tools::occupyClosedStandardStreams();

    juce::StringArray folders;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i)
    {
        const auto arg = juce::String::fromUTF8 (argv[i]);
        if (optionsEnded || arg == "-" || ! arg.startsWith ("-"))
            folders.add (arg);
        else if (arg == "--")
            optionsEnded = true;
        else if (arg == "--help")
        {
            std::printf ("%s", usage);
            return printed();
        }
        else if (arg == "--version")
        {
            std::printf ("orvalis-presets %s\n", ORVALIS_VERSION);
            return printed();
        }
        else
        {
            complain ("unknown option " + arg + " (see --help)");
            return 2;
        }
    }
    if (folders.size() != 1)
    {
        complain ("give one FOLDER (see --help)");
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (folders[0]));
    if (! folder.createDirectory())
    {
        complain ("cannot make " + folder.getFullPathName());
        return 4;
    }

    // A signal lets the file being written finish, whole, and ends the run before the next: the
    // framework writes each through a temporary file that an ending process would leave behind.
    for (const int signal : { SIGINT, SIGTERM })
        stopOn (signal);
#if ! JUCE_WINDOWS
    for (const int signal : { SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE })
        stopOn (signal);
#endif

    // The processor's parameters post their changes through the message loop.
    const juce::ScopedJuceInitialiser_GUI juce;
    for (int i = 0; i < VornelProcessor::numPrograms; ++i)
    {
        if (stopAsked != 0)
        {
            complain ("interrupted; " + juce::String (i) + " of the " + juce::String (VornelProcessor::numPrograms) +
                      " presets written");
            return 130;
        }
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
            complain ("cannot write " + file.getFullPathName());
            return 4;
        }
    }
    return 0;
}
