// Loads the built VST3 the way a host does and checks what the host sees.

#include "HostedPlugins.h"
#include "TestHelpers.h"
#include "processor/PresetFile.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <cstring>

using namespace testing_support;

namespace
{
class HostedPlugin : public testing::Test
{
protected:
    static juce::PluginDescription describe() { return hosted::describe (hosted::Format::vst3); }
    static std::unique_ptr<juce::AudioPluginInstance> load() { return hosted::load (hosted::Format::vst3); }

    /** The wrapper sends values back after a block; let that happen before asserting. */
    static void flush (juce::AudioPluginInstance& instance) { hosted::flush (instance); }

    static std::vector<float> ourValues (juce::AudioPluginInstance& instance)
    {
        std::vector<float> values;
        for (int i = 0; i < (int) Parameters::count; ++i)
            values.push_back (instance.getParameters()[i]->getValue());
        return values;
    }
};
} // namespace

TEST_F (HostedPlugin, PresentsItsIdentityAndBuses)
{
    const auto description = describe();
    EXPECT_EQ (description.name, "Orvalis");
    EXPECT_EQ (description.manufacturerName, "Hollowmere");
    EXPECT_EQ (description.version, "1.2.0");
    EXPECT_EQ (description.category, "Fx|Modulation");
    EXPECT_FALSE (description.isInstrument);

    // The buses come from an instance: a host that describes a bundle from its module information,
    // as JUCE 8's does, reads no channel counts there.
    const auto offered = hosted::loadAsOffered (hosted::Format::vst3);
    ASSERT_EQ (offered->getBusCount (true), 1);
    ASSERT_EQ (offered->getBusCount (false), 1);
    EXPECT_EQ (offered->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (offered->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (offered->getBusesLayout().getMainInputChannelSet(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (offered->getBusesLayout().getMainOutputChannelSet(), juce::AudioChannelSet::stereo());

    auto instance = load();
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_NEAR (instance->getTailLengthSeconds(), 0.1, 1e-9);
}

TEST_F (HostedPlugin, ListsTheParametersInOrderAndTheProgramsByName)
{
    auto instance = load();
    VornelProcessor reference;
    const auto& ours = reference.getParameters();
    const auto& hosted = instance->getParameters();

    // The VST3 wrapper adds its own program-change and bypass controls after ours; its bypass is
    // named apart from ours, so a host's list does not show "Bypass" twice.
    ASSERT_EQ (hosted.size(), ours.size() + 2);
    for (int i = 0; i < ours.size(); ++i)
    {
        EXPECT_EQ (hosted[i]->getName (100), ours[i]->getName (100)) << i;
        EXPECT_NEAR (hosted[i]->getDefaultValue(), ours[i]->getDefaultValue(), 1e-6f) << i;
    }
    for (int i = ours.size(); i < hosted.size(); ++i)
        EXPECT_TRUE (hosted[i]->getName (100) == "Program" || hosted[i]->getName (100) == "Host Bypass")
            << hosted[i]->getName (100);

    ASSERT_EQ (instance->getNumPrograms(), 30);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ (instance->getProgramName (i), reference.getProgramName (i)) << i;
}

TEST_F (HostedPlugin, AStateSavedByTheHostRestoresInANewInstance)
{
    auto instance = load();
    instance->setCurrentProgram (7);
    flush (*instance);
    instance->getParameters()[8]->setValueNotifyingHost (0.25f); // output
    instance->getParameters()[10]->setValueNotifyingHost (0.0f); // power off
    flush (*instance);

    juce::MemoryBlock state;
    instance->getStateInformation (state);

    auto restored = load();
    restored->setStateInformation (state.getData(), (int) state.getSize());
    flush (*restored);
    EXPECT_EQ (restored->getCurrentProgram(), 7);

    // What the plug-in itself held; JUCE's host only refreshes its cached values on a restore.
    VornelProcessor reference;
    reference.setCurrentProgram (7);
    reference.getParameters()[8]->setValueNotifyingHost (0.25f);
    reference.getParameters()[10]->setValueNotifyingHost (0.0f);
    std::vector<float> expected;
    for (auto* p : reference.getParameters())
        expected.push_back (p->getValue());
    const auto actual = ourValues (*restored);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 1e-6f) << i;
}

TEST_F (HostedPlugin, SoundsTheSameAsTheProcessorItWraps)
{
    auto instance = load();
    instance->setPlayConfigDetails (2, 2, 48000.0, 512);
    instance->prepareToPlay (48000.0, 512);
    auto direct = preparedProcessor (48000.0, 2, 2, 512);

    juce::MidiBuffer midi;
    for (int b = 0; b < 20; ++b)
    {
        auto viaHost = noise (2, 512, b);
        auto viaProcessor = viaHost;
        instance->processBlock (viaHost, midi);
        process (*direct, viaProcessor);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_NEAR (viaHost.getSample (c, i), viaProcessor.getSample (c, i), 1e-6f) << "block " << b;
    }
}

TEST_F (HostedPlugin, OpensItsPanelInAHostWindow)
{
    auto instance = load();
    ASSERT_TRUE (instance->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1100);
    EXPECT_EQ (editor->getHeight(), 784);

    // Shown in a window, as a host shows it, while the host changes the program.
    juce::Component window;
    window.setSize (editor->getWidth(), editor->getHeight());
    window.addAndMakeVisible (*editor);
    window.addToDesktop (0);
    window.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    instance->setCurrentProgram (5);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ (instance->getCurrentProgram(), 5);
    EXPECT_EQ (editor->getWidth(), 1100);

    window.removeFromDesktop();
    window.removeChildComponent (editor.get());
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

TEST_F (HostedPlugin, TheHostResizesThePanelAndTheSizeIsSaved)
{
    auto instance = load();
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    juce::Component window;
    window.setSize (1650, 1176);
    window.addAndMakeVisible (*editor);
    window.addToDesktop (0);
    window.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    // The host asks for a size off the panel's shape; the plug-in's constraint gives the nearest in shape.
    editor->setSize (1650, 1000);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), 1100.0 / 784.0, 0.01)
        << editor->getBounds().toString();

    editor->setSize (1650, 1176);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (editor->getWidth(), 1650);

    // The plug-in keeps a size once it has settled, on its own timer.
    const auto zoomSaved = [&] {
        const auto state = hosted::pluginStateOf (*instance, hosted::Format::vst3);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        return xml != nullptr ? xml->getDoubleAttribute ("zoom") : 0.0;
    };
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while (! isSameNumber (zoomSaved(), 1.5) && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_DOUBLE_EQ (zoomSaved(), 1.5);

    // The framework's host answers each window resize with a call it posts to itself; those must
    // run while its window still exists.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    window.removeFromDesktop();
    window.removeChildComponent (editor.get());
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

#ifdef ORVALIS_LV2_PATH
TEST (LV2Bundle, ManifestNamesThePluginByItsUri)
{
    // Debian's JUCE 7 writes the bare product name here unless the URI is defined explicitly,
    // and no LV2 host can load that.
    const juce::File bundle (ORVALIS_LV2_PATH);
    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();
    ASSERT_TRUE (manifest.isNotEmpty()) << bundle.getFullPathName();
    EXPECT_TRUE (manifest.contains ("<urn:hollowmere:orvalis>")) << manifest;
    EXPECT_FALSE (manifest.contains ("<Orvalis>")) << manifest;
}
#endif

namespace
{
/** What a VST3 host does with preset files: through the instance's VST3 side, it loads one's
    contents, or makes one of the instance's state.
*/
struct PresetVisitor final : juce::ExtensionsVisitor
{
    const juce::MemoryBlock* toLoad = nullptr;
    bool loaded = false;
    juce::MemoryBlock made;

    void visitVST3Client (const VST3Client& client) override
    {
        if (toLoad != nullptr)
            loaded = client.setPreset (*toLoad);
        else
            made = client.getPreset();
    }
};

bool loadPreset (juce::AudioPluginInstance& instance, const juce::MemoryBlock& preset)
{
    PresetVisitor visitor;
    visitor.toLoad = &preset;
    instance.getExtensions (visitor);
    return visitor.loaded;
}

juce::MemoryBlock presetOf (juce::AudioPluginInstance& instance)
{
    PresetVisitor visitor;
    instance.getExtensions (visitor);
    return visitor.made;
}
} // namespace

TEST_F (HostedPlugin, PresetFilesPassBetweenOursAndAVst3HostsBothWays)
{
    VornelProcessor source;
    source.setCurrentProgram (12);
    source.getParameters()[7]->setValueNotifyingHost (0.37f); // mix
    juce::MemoryBlock state;
    source.getStateInformation (state);

    auto instance = load();
    ASSERT_TRUE (loadPreset (*instance, orvalis::presets::write (state, "x")));
    flush (*instance);
    EXPECT_EQ (instance->getCurrentProgram(), 12);
    const auto values = ourValues (*instance);
    for (int i = 0; i < (int) Parameters::count; ++i)
        EXPECT_NEAR (values[(size_t) i], source.getParameters()[i]->getValue(), 1e-6f) << i;

    // A preset the host makes of the instance is one of ours, holding the same sound.
    juce::String why;
    const auto hosts = orvalis::presets::read (presetOf (*instance), why);
    ASSERT_TRUE (hosts.has_value()) << why;
    VornelProcessor fromHost;
    ASSERT_TRUE (fromHost.restoreState (hosts->state.getData(), (int) hosts->state.getSize()));
    EXPECT_EQ (fromHost.getCurrentProgram(), 12);
    for (int i = 0; i < (int) Parameters::count; ++i)
        EXPECT_NEAR (fromHost.getParameters()[i]->getValue(), source.getParameters()[i]->getValue(), 1e-6f) << i;

    // Another plug-in's preset: the host refuses it before the plug-in sees it.
    auto foreign = orvalis::presets::write (state, "x");
    std::memcpy (static_cast<char*> (foreign.getData()) + 8, "0123456789ABCDEF0123456789ABCDEF", 32);
    EXPECT_FALSE (loadPreset (*instance, foreign));
}
