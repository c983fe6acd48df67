// The renderer's one use of the panel, in a library of its own so its audio path links none.

#include "Render.h"

#include "editor/PluginEditor.h"

namespace orvalis::render
{
juce::Image panelSnapshot (const Settings& settings, float scale)
{
    VornelProcessor processor;
    applySettings (processor, settings);
    auto editor = std::make_unique<VornelEditor> (processor);
    // At its design size whatever zoom the user or the state chose: the scale is the picture's.
    editor->setSize (VornelEditor::panelWidth, VornelEditor::panelHeight);
    return editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
}
} // namespace orvalis::render
