// orvalis-icon: the app's icon, cut from the panel's own artwork: the first rate knob on its
// blue ground, with its printed scale. The same pixels every time, at any size.

#include "editor/PluginEditor.h"

#include <cstdio>

int main (int argc, char* argv[])
{
    if (argc != 3 || juce::String (argv[1]).getIntValue() < 16)
    {
        std::fprintf (stderr, "usage: orvalis-icon SIZE OUT.png\n");
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const int size = juce::String (argv[1]).getIntValue();
    const juce::File target = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);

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

    juce::FileOutputStream out (target);
    if (out.failedToOpen() || ! out.setPosition (0) || ! out.truncate().wasOk() ||
        ! juce::PNGImageFormat().writeImageToStream (icon, out))
    {
        std::fprintf (stderr, "orvalis-icon: cannot write %s\n", target.getFullPathName().toRawUTF8());
        return 4;
    }
    return 0;
}
