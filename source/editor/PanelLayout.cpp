// Where each control sits on the panel, the panel drawn at its zoom, and the zoom itself.

#include "PluginEditor.h"

#include "UserSettings.h"

#include <cmath>

void VornelEditor::placeControls()
{
    const auto place = [] (juce::Component& control, int centreX, int centreY, int width, int height) {
        control.setBounds (centreX - width / 2, centreY - height / 2, width, height);
    };

    place (rateKnobA.slider, 150, 222, 104, 104);
    place (*syncSwitchA, 420, 222, 28, 66);
    place (*shapeSwitchA, 560, 222, 28, 66);
    place (*shapeSwitchB, 762, 222, 28, 66);
    place (rateKnobB.slider, 960, 222, 104, 104);
    place (depthKnobA.slider, 140, 390, 96, 96);
    place (feedbackKnobA.slider, 140, 522, 96, 96);
    place (*sweepSwitchA, 376, 498, 28, 66);
    place (lampA, 380, 318, 22, 22);
    place (*syncRevSwitch, 762, 380, 28, 56);
    place (*routingSelector, 592, 532, 74, 74);
    place (*sweepSelectorB, 762, 544, 74, 74);
    place (depthKnobB.slider, 962, 390, 96, 96);
    place (feedbackKnobB.slider, 962, 522, 96, 96);
    place (lampB, 640, 318, 22, 22);
    place (*powerSwitch, 980, 58, 132, 100);
    place (inputKnob.slider, 112, 688, 74, 74);
    place (levelMeter, 316, 688, 290, 58);
    place (outputKnob.slider, 520, 688, 74, 74);
    place (programBox, 760, 688, 230, 36);
    place (prevButton, 622, 688, 38, 36);
    place (slotA, 626, 58, 40, 30);
    place (slotB, 670, 58, 40, 30);
    place (copySlot, 742, 58, 88, 30);
    place (nextButton, 898, 688, 38, 36);
}

void VornelEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black); // only where a host gives a size off the panel's shape
}

void VornelEditor::resized()
{
    lastResize = juce::Time::getMillisecondCounter();

    // One picture: the panel keeps its coordinates, so hit areas and drags scale with it.
    const auto scale = std::min ((float) getWidth() / (float) panelWidth, (float) getHeight() / (float) panelHeight);
    panel.setTransform (juce::AffineTransform::scale (scale));
}

void VornelEditor::paintPanel (juce::Graphics& g)
{
    // The context knows every scale between the panel and the pixels: the zoom, the host's and the screen's.
    const auto physical = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! PanelZoom::bakeFits (bakeScale, physical))
    {
        // Mid-drag, the nearest bake stretched will do; the timer asks again once the size settles.
        if (resizing())
            rebakeWhenSettled = true;
        else
            showArtwork (PanelZoom::bakeScaleFor (physical));
    }

    if (background.isValid())
        g.drawImage (background, panel.getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, false);
}

void VornelEditor::setInitialSize()
{
    // A state's zoom first, else the user's last choice; the stand-alone window must also fit the screen.
    restoresSeen = processorRef.stateRestores.load();
    auto zoom = PanelZoom::validOr (processorRef.panelZoom.load(), UserSettings::zoom());
    if (processorRef.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            zoom = PanelZoom::fitting (zoom, display->userArea, standaloneFrameHeight);
    rememberedZoom = zoom;

    setResizable (true, true);
    setResizeLimits (
        juce::roundToInt (panelWidth * PanelZoom::smallest), juce::roundToInt (panelHeight * PanelZoom::smallest),
        juce::roundToInt (panelWidth * PanelZoom::largest), juce::roundToInt (panelHeight * PanelZoom::largest));
    getConstrainer()->setFixedAspectRatio ((double) panelWidth / (double) panelHeight);
    // A corner only a mouse can drag; the keyboard sizes the panel from its menu.
    for (auto* child : getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr)
            child->setAccessible (false);
    setSize (juce::roundToInt (panelWidth * zoom), juce::roundToInt (panelHeight * zoom));
    lastResize = 0;

    // Until it is painted, assume a screen of one pixel per point.
    showArtwork (PanelZoom::bakeScaleFor (zoom));
}

bool VornelEditor::resizing() const
{
    return juce::Desktop::getInstance().getNumDraggingMouseSources() > 0 ||
           juce::Time::getMillisecondCounter() - lastResize < resizeSettleMs;
}

void VornelEditor::setZoom (float zoom)
{
    zoom = juce::jlimit (PanelZoom::smallest, PanelZoom::largest, zoom);
    setSize (juce::roundToInt (panelWidth * zoom), juce::roundToInt (panelHeight * zoom));
    lastResize = 0; // one step, not a drag: bake for it at once
    rememberZoom();
}

void VornelEditor::rememberZoom()
{
    rememberedZoom = getZoom();
    processorRef.panelZoom = rememberedZoom;
    UserSettings::setZoom (rememberedZoom);
}

void VornelEditor::followZoom()
{
    if (juce::Desktop::getInstance().getNumDraggingMouseSources() == 0)
    {
        if (rebakeWhenSettled && ! resizing())
        {
            rebakeWhenSettled = false;
            panel.repaint();
        }

        // A size the user dragged to is kept once it settles; a state restored since is taken.
        if (! resizing() && std::abs (getZoom() - rememberedZoom) > 0.001f)
            rememberZoom();
        else if (const auto restores = processorRef.stateRestores.load(); restores != restoresSeen)
        {
            restoresSeen = restores;
            if (const auto restored = PanelZoom::validOr (processorRef.panelZoom.load(), 0.0f); restored > 0.0f)
            {
                rememberedZoom = restored;
                setSize (juce::roundToInt (panelWidth * restored), juce::roundToInt (panelHeight * restored));
                lastResize = 0;
            }
        }
    }
}
