#pragma once

#include "DeckLookAndFeel.h"
#include "Indicators.h"
#include "PanelControls.h"
#include "PanelSwitches.h"
#include "PanelZoom.h"
#include "PresetDialog.h"

#include "processor/PluginProcessor.h"
#include "processor/UserPresets.h"

#include <memory>
#include <vector>

//==============================================================================
/** The hardware panel: every control placed and bound, the printed artwork baked for the
    pixels it is shown at, and a 33 ms timer that feeds the lamps, the meter and the program
    box. The panel is laid out at 1100 × 784 and zoomed as one picture.

    Its functions live by job: PanelBindings.cpp (the controls and their parameters),
    PanelLayout.cpp (places, drawing, zoom), PanelMenu.cpp (the menu and the presets),
    PanelFocus.cpp (keys and focus), PanelArtwork.cpp (the printed artwork) and PluginEditor.cpp
    (its coming and going, and the timer).
*/
class VornelEditor : public juce::AudioProcessorEditor, public juce::Timer, private juce::FocusChangeListener
{
public:
    static constexpr int panelWidth = 1100;
    static constexpr int panelHeight = 784;
    static constexpr int timerIntervalMs = 33;
    /** The stand-alone window's title bar, its notice bar and the window manager's border. */
    static constexpr int standaloneFrameHeight = 80;
    /** A resize this recent may be one step of a drag the framework cannot see (a host's frame). */
    static constexpr juce::uint32 resizeSettleMs = 250;

    explicit VornelEditor (VornelProcessor&);
    ~VornelEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    /** Undo and redo while the panel has the keyboard, and Shift+F10 for the panel's menu. */
    bool keyPressed (const juce::KeyPress&) override;
    void mouseDown (const juce::MouseEvent&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** Everything on the panel, at panel coordinates; the editor scales it to its own size. */
    struct Panel final : juce::Component
    {
        explicit Panel (VornelEditor& e)
            : editor (e)
        {
        }
        void paint (juce::Graphics& g) override { editor.paintPanel (g); }
        void mouseDown (const juce::MouseEvent& e) override;
        /** The printed artwork says nothing; its sections speak for the controls. */
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
        {
            return createIgnoredAccessibilityHandler (*this);
        }

        VornelEditor& editor;
    };

    /** One group of controls as the keyboard and screen readers meet it: its controls keep the
        panel's coordinates, and clicks between them reach the panel.
    */
    struct Section final : juce::Component
    {
        explicit Section (const juce::String& title)
        {
            setTitle (title);
            setFocusContainerType (FocusContainerType::focusContainer);
            setInterceptsMouseClicks (false, true);
        }
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
        {
            return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::group);
        }
    };

    /** The panel's size over its design size. */
    [[nodiscard]] float getZoom() const noexcept
    {
        return std::min ((float) getWidth() / (float) panelWidth, (float) getHeight() / (float) panelHeight);
    }

    /** Resizes to a zoom, as the menu does; the user's choice is remembered once it settles. */
    void setZoom (float zoom);

    /** What the panel's background offers on a right-click: undo and redo, A/B, the user
        presets, the listed sizes, and the clean colour stage.
    */
    [[nodiscard]] juce::PopupMenu panelMenu();
    void showPanelMenu (const juce::PopupMenu::Options&);

    /** The readout's entries: the factory programs (IDs 1 to 30), then the user presets. */
    static constexpr int firstPresetId = VornelProcessor::numPrograms + 1;
    /** Reads the presets folder again, and the readout's list with it. */
    void refreshPresets();
    void refreshPresetsIfChanged();
    /** Loads the readout's entry as one step; a preset that cannot be loaded says why. */
    void choose (int id);
    /** The readout's entry for the current sound, 0 when it is none of them. */
    [[nodiscard]] int currentId() const;

    void askToSavePreset();
    void askToRenamePreset();
    void askToDeletePreset();

    std::vector<orvalis::presets::Entry> userPresets;
    PresetDialog dialog;

    /** A rotary control and the caption the artwork prints beside it. */
    struct Knob
    {
        KnobSlider slider;
        juce::String label;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };

    void setupKnob (Knob& knob, const juce::String& parameterID, const juce::String& caption);
    void placeControls();

    /** Renders the printed artwork at `scale` image pixels per panel unit (the current scale
        when left out).
    */
    void bakeBackground (float scale);
    void bakeBackground() { bakeBackground (bakeScale); }
    /** The artwork at `scale`: the last bake when it was made at that scale, else a new one. */
    void showArtwork (float scale);
    void useBackground (const juce::Image& image, float scale);
    void paintPanel (juce::Graphics& g);
    void paintUpperLegends (juce::Graphics& g);
    void paintLowerControls (juce::Graphics& g);

    //==============================================================================
    VornelProcessor& processorRef;
    DeckLookAndFeel deckLookAndFeel;
    Panel panel { *this };
    Section sectionA { "Phasor A" }, sectionB { "Phasor B" }, globalControls { "Global" };

    Knob rateKnobA, rateKnobB, depthKnobA, feedbackKnobA, depthKnobB, feedbackKnobB, inputKnob, outputKnob;
    LevelMeter levelMeter;

    std::unique_ptr<SlideSwitch> syncSwitchA, shapeSwitchA, shapeSwitchB, sweepSwitchA, syncRevSwitch;
    std::unique_ptr<Selector> routingSelector, sweepSelectorB;
    std::unique_ptr<PowerRocker> powerSwitch;

    Led lampA, lampB;
    ProgramBox programBox;
    /** The A/B compare: the slot in use lit, a click on the other switches; copy puts the one
        in use into the other.
    */
    SlotButton slotA { "A" }, slotB { "B" };
    PanelKey copySlot { "COPY" };
    StepButton prevButton { false };
    StepButton nextButton { true };

    /** The knobs whose numbered scale the artwork prints. */
    std::vector<Knob*> knobs;
    juce::Image background;
    float bakeScale = 2.0f;

    FocusRing focusRing;
    PanelTooltips tooltips { this, 700 };
    /** Says a program change to a screen reader. */
    std::function<void (const juce::String&)> announce = [] (const juce::String& text) {
        juce::AccessibilityHandler::postAnnouncement (text, juce::AccessibilityHandler::AnnouncementPriority::medium);
    };
    /** The name of the entry `id` of the readout, as written. */
    [[nodiscard]] juce::String entryName (int id) const;

private:
    /** Creates every control and binds it to what it drives, each parameter by its ID. */
    void bindControls();
    void describeControls();
    /** Power on and not bypassed: the lamps follow the sweeps. */
    [[nodiscard]] bool lampsLit() const;
    void globalFocusChanged (juce::Component* focused) override;
    void showFocus();

    /** Whether the focus came by the keyboard or a screen reader, not by a click. */
    bool focusByKeys = false;
    /** The control that last had the keyboard, for when the window takes it back. */
    juce::Component::SafePointer<juce::Component> lastFocused;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    struct KeyWatcher final : juce::KeyListener
    {
        explicit KeyWatcher (VornelEditor& e)
            : editor (e)
        {
        }
        bool keyPressed (const juce::KeyPress&, juce::Component*) override;
        VornelEditor& editor;
    } keyWatcher { *this };

    /** The zoom a state or the user chose, the limits of a resize, and the first bake. */
    void setInitialSize();
    /** Stores a zoom the user has settled on, for this instance's state and new instances. */
    void rememberZoom();
    /** Each tick: a bake once a resize settles, a dragged size kept, a restored state's zoom taken. */
    void followZoom();

    [[nodiscard]] bool resizing() const;

    float rememberedZoom = 1.0f; // the zoom last stored or restored
    int restoresSeen = 0;        // the processor's count of restored states when this zoom was taken
    juce::uint32 lastResize = 0; // when resized() last ran for a size not set by setZoom
    bool rebakeWhenSettled = false;
    /** Each folder the list was read from, with its time then: a change in any shows. */
    std::vector<std::pair<juce::File, juce::int64>> presetFolders;
    int shownId = 0; // the readout's entry as the panel last set it
    bool panelMenuShowing = false;
    int ticksToPresetCheck = 0;

    [[nodiscard]] std::optional<orvalis::presets::Entry> currentPreset() const;
    void savePresetAs (const juce::String& name, const juce::File& replacing);
    /** What a save or rename to `name` would replace, other than `except`. */
    [[nodiscard]] std::optional<orvalis::presets::Entry> replacedBy (const juce::File& folder, const juce::String& name,
                                                                     const juce::File& except) const;
    void showCurrent();
    void showSlot();
    /** An undo (back) or a redo, and the panel showing where it leads. */
    void stepThroughHistory (bool back);

    /** The rate knob's text: the tempo division that plays when synced, else Hz. */
    std::function<juce::String (double)> rateText (char letter, Knob& knob);
    void stepProgram (int delta);
    juce::RangedAudioParameter& parameterFor (const juce::String& parameterID);
    [[nodiscard]] float rawValue (const juce::String& parameterID) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VornelEditor)
};
