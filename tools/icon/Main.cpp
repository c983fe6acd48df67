// orvalis-icon: the app's icon, cut from the panel's own artwork: the first rate knob on its
// blue ground, with its printed scale. The same pixels every time, at any size.

#include "editor/PluginEditor.h"
#include "processor/PrintableText.h"

#include <csignal>
#include <cstdio>

namespace
{
volatile std::sig_atomic_t stopAsked = 0;

void askToStop (int) { stopAsked = 1; }

int stopped()
{
    std::fprintf (stderr, "orvalis-icon: interrupted; nothing was written\n");
    return 130;
}
} // namespace

int main (int argc, char* argv[])
{
    constexpr const char* usage = "usage: orvalis-icon [--] SIZE OUT.png\n"
                                  "\n"
                                  "Draws the app's icon, SIZE pixels square (16 or more), into OUT.png.\n"
                                  "  --help, --version\n";
    juce::StringArray words;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i)
    {
        const auto arg = juce::String::fromUTF8 (argv[i]);
        if (optionsEnded || arg == "-" || ! arg.startsWith ("-"))
            words.add (arg);
        else if (arg == "--")
            optionsEnded = true;
        else if (arg == "--help" || arg == "--version")
        {
            if (arg == "--help")
                std::printf ("%s", usage);
            else
                std::printf ("orvalis-icon %s\n", ORVALIS_VERSION);
            return std::fflush (stdout) == 0 ? 0 : 4;
        }
        else
        {
            std::fprintf (stderr, "orvalis-icon: unknown option %s (see --help)\n",
                          orvalis::printable (arg).toRawUTF8());
            return 2;
        }
    }
    const auto size = words.size() == 2 && words[0].containsOnly ("0123456789") && words[0].length() <= 4
                          ? words[0].getIntValue()
                          : 0;
    if (size < 16)
    {
        std::fprintf (stderr, "orvalis-icon: give a SIZE of 16 or more and an OUT.png (see --help)\n");
        return 2;
    }

    for (const int signal : { SIGINT, SIGTERM })
        if (std::signal (signal, askToStop) == SIG_IGN)
            std::signal (signal, SIG_IGN);
#ifdef SIGHUP
    for (const int signal : { SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE })
        if (std::signal (signal, askToStop) == SIG_IGN)
            std::signal (signal, SIG_IGN);
#endif

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File target = juce::File::getCurrentWorkingDirectory().getChildFile (words[1]);

    VornelProcessor processor;
    auto editor = std::make_unique<VornelEditor> (processor);
    editor->setSize (VornelEditor::panelWidth, VornelEditor::panelHeight);

    // A square around the knob and its numbers, on a ground with rounded corners.
    const juce::Rectangle<int> knobArea (80, 160, 140, 140);
    const auto artwork = editor->createComponentSnapshot (knobArea, true, (float) size / (float) knobArea.getWidth());

    juce::Image icon (juce::Image::ARGB, size, size, true);
    {
        juce::Graphics g (icon);
        juce::Path rounded;
        rounded.addRoundedRectangle (icon.getBounds().toFloat(), (float) size * 0.18f);
        g.reduceClipRegion (rounded);
        g.drawImageAt (artwork, 0, 0);
    }

    // Written whole beside the target, then moved into place, so that a failure or a signal
    // leaves the icon there was; a signal waits for the move.
    juce::MemoryOutputStream png;
    if (stopAsked != 0)
        return stopped();
    if (! juce::PNGImageFormat().writeImageToStream (icon, png) ||
        ! target.replaceWithData (png.getData(), png.getDataSize()))
    {
        std::fprintf (stderr, "orvalis-icon: cannot write %s\n",
                      orvalis::printable (target.getFullPathName()).toRawUTF8());
        return 4;
    }
    return 0;
}
