#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SlideSwitch;

/** The printed elements of the panel, each drawn from its area or from the control it
    decorates. Angles are clockwise from twelve o'clock. Texture helpers draw from the
    generator in a fixed order, so a bake is the same every time.
*/
namespace Artwork
{
/** A legend in the bold face, never shortened with an ellipsis. */
void text (juce::Graphics&, const juce::String&, juce::Rectangle<float> area, float height, juce::Justification,
           juce::Colour);

void brushedMetal (juce::Graphics&, juce::Random&, juce::Rectangle<float> area, juce::Colour base);
void screw (juce::Graphics&, juce::Point<float> centre, float radius);
void sectionFrame (juce::Graphics&, juce::Rectangle<float> area, const juce::String& heading, bool rightAligned);
void recess (juce::Graphics&, juce::Rectangle<float> area);
void specks (juce::Graphics&, juce::Random&, juce::Rectangle<float> area, int count);

/** 0 to 10 around a knob, and its caption below. */
void numberScale (juce::Graphics&, juce::Rectangle<int> knobBounds, const juce::String& caption);
/** Eleven ticks around a trim knob, its caption above at a fixed height, and - and +. */
void trimScale (juce::Graphics&, juce::Rectangle<int> knobBounds, const juce::String& caption);
void endLegends (juce::Graphics&, const SlideSwitch&, const juce::String& top, const juce::String& bottom, float width);
/** A sine period beside the top stop and a square period beside the bottom one. */
void shapeGlyphs (juce::Graphics&, const SlideSwitch&);
void selectorLegends (juce::Graphics&, juce::Rectangle<int> bounds, const juce::StringArray& labels,
                      const juce::StringArray& titles, float titleY);
} // namespace Artwork
