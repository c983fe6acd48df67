// What a host may hand the built plug-ins: damaged saved states, program indices outside the
// list, and audio at the edges of what hosts send. Each is driven through the framework's own
// hosting, so the plug-in clients are tested as shipped.

#include "HostedPlugins.h"
#include "NestedState.h"
#include "dsp/SameNumber.h"
#include "fuzz/HostedStateFuzzing.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>

using namespace hosted;

namespace
{
// The loaded modules go before the message manager does.
struct UnloadAtTheEnd final : testing::Environment
{
    void TearDown() override { unloadAll(); }
};
[[maybe_unused]] auto* const unloadAtTheEnd = testing::AddGlobalTestEnvironment (new UnloadAtTheEnd);

constexpr size_t trailerNameSize = 15; // "JUCEPrivateData"

/** The VST3 component state with the 8-byte length before the client's trailer name set. */
juce::MemoryBlock withTrailerLength (juce::MemoryBlock state, juce::uint64 length)
{
    std::memcpy (static_cast<char*> (state.getData()) + state.getSize() - trailerNameSize - 8, &length, 8);
    return state;
}

/** Our "VC2!" block at the front of a VST3 component state, and what the client put after it. */
std::pair<juce::MemoryBlock, juce::MemoryBlock> splitComponentState (const juce::MemoryBlock& state)
{
    juce::uint32 length = 0;
    std::memcpy (&length, static_cast<const char*> (state.getData()) + 4, 4);
    const auto blockSize = (size_t) length + 9;
    return { juce::MemoryBlock (state.getData(), blockSize),
             juce::MemoryBlock (static_cast<const char*> (state.getData()) + blockSize, state.getSize() - blockSize) };
}

/** A VST3 component state whose private part is `privateData`, with a length that fits it. */
juce::MemoryBlock withPrivateData (const juce::MemoryBlock& state, const juce::MemoryBlock& privateData)
{
    juce::MemoryOutputStream out;
    out << splitComponentState (state).first;
    out.writeInt64 (0);
    out << privateData;
    out.writeInt64 ((juce::int64) privateData.getSize());
    out << "JUCEPrivateData";
    return out.getMemoryBlock();
}

juce::MemoryBlock text (const char* s) { return { s, std::strlen (s) }; }

/** The LV2 state text with its length prefix replaced. */
juce::MemoryBlock withLengthPrefix (const juce::MemoryBlock& state, const char* prefix)
{
    const auto body = state.toString().fromFirstOccurrenceOf (".", true, false);
    return text ((juce::String (prefix) + body).toRawUTF8());
}

/** A plug-in at program 7 with one edit: a restore that took anything would show. */
std::unique_ptr<juce::AudioPluginInstance> editedInstance (Format format)
{
    auto instance = load (format);
    instance->setCurrentProgram (7);
    flush (*instance);
    instance->getParameters()[7]->setValueNotifyingHost (0.3f); // mix
    flush (*instance);
    return instance;
}

/** The plug-in's own part of a host state saved at another program. */
juce::MemoryBlock donorState (Format format)
{
    auto donor = load (format);
    donor->setCurrentProgram (3);
    flush (*donor);
    return pluginStateOf (*donor, format);
}

struct DamagedState
{
    const char* name;
    Format format;
    std::function<juce::MemoryBlock (const juce::MemoryBlock& donor)> damage;
    bool restoresOurBlock; // the client refuses only its own part, and hands ours on
};

const std::vector<DamagedState>& damagedStates()
{
    static const std::vector<DamagedState> cases {
        { "trailer length wraps the block", Format::vst3,
          [] (auto& s) { return withTrailerLength (s, ~(juce::uint64) 0); }, false },
        { "trailer length 2^31", Format::vst3, [] (auto& s) { return withTrailerLength (s, 0x80000000u); }, false },
        { "trailer length one past the block", Format::vst3,
          [] (auto& s) { return withTrailerLength (s, s.getSize() - trailerNameSize - 16 + 1); }, false },
        { "trailer alone, no room for its zero", Format::vst3,
          [] (auto&) {
              juce::MemoryBlock b (8, true);
              b.append ("JUCEPrivateData", trailerNameSize);
              return b;
          },
          false },
        { "block ends in a UTF-8 lead byte", Format::vst3,
          [] (auto& s) {
              auto b = s;
              b[b.getSize() - 1] = (char) 0xf0;
              return b;
          },
          true },
        { "private tree claims 2^31 properties", Format::vst3,
          [] (auto& s) {
              juce::MemoryOutputStream tree;
              tree.writeString ("JUCEPrivateData");
              tree.writeCompressedInt (0x7fffffff);
              return withPrivateData (s, tree.getMemoryBlock());
          },
          true },
        { "private tree claims 2^31 children", Format::vst3,
          [] (auto& s) {
              juce::MemoryOutputStream tree;
              tree.writeString ("JUCEPrivateData");
              tree.writeCompressedInt (0);
              tree.writeCompressedInt (0x7fffffff);
              return withPrivateData (s, tree.getMemoryBlock());
          },
          true },
        { "negative length prefix", Format::lv2, [] (auto& s) { return withLengthPrefix (s, "-1"); }, false },
        { "length prefix past 32 bits", Format::lv2, [] (auto& s) { return withLengthPrefix (s, "99999999999"); },
          false },
        { "length prefix of 2 GB", Format::lv2, [] (auto& s) { return withLengthPrefix (s, "2000000000"); }, false },
        { "length prefix longer than the text", Format::lv2, [] (auto& s) { return withLengthPrefix (s, "100000"); },
          false },
        { "no length prefix", Format::lv2, [] (auto&) { return text ("VkMyIQ"); }, false },
    };
    return cases;
}
} // namespace

TEST (HostBoundary, DamagedStatesLeaveThePluginAsItWasOrRestoreOnlyOurBlock)
{
    for (const auto& damaged : damagedStates())
    {
        if (! isBuilt (damaged.format))
            continue;
        SCOPED_TRACE (std::string (nameOf (damaged.format)) + ", " + damaged.name);

        const auto donor = donorState (damaged.format);
        auto instance = editedInstance (damaged.format);
        const auto before = pluginStateOf (*instance, damaged.format);

        const auto hostState = hostStateWith (*instance, damaged.format, damaged.damage (donor));
        instance->setStateInformation (hostState.getData(), (int) hostState.getSize());
        flush (*instance);

        EXPECT_EQ (checkWhatTheHostReads (*instance), "");
        if (damaged.restoresOurBlock)
            EXPECT_EQ (splitComponentState (pluginStateOf (*instance, damaged.format)).first,
                       splitComponentState (donor).first);
        else
            EXPECT_EQ (pluginStateOf (*instance, damaged.format), before);
    }
}

TEST (HostBoundary, AnUndamagedStateStillRestoresThroughEachClient)
{
    for (const auto format : { Format::vst3, Format::lv2 })
    {
        if (! isBuilt (format))
            continue;
        SCOPED_TRACE (nameOf (format));
        const auto donor = donorState (format);
        auto instance = editedInstance (format);
        const auto hostState = hostStateWith (*instance, format, donor);
        instance->setStateInformation (hostState.getData(), (int) hostState.getSize());
        flush (*instance);
        EXPECT_EQ (pluginStateOf (*instance, format), donor);
    }
}

TEST (HostBoundary, TheProgramParameterStaysInRangeForAnyRestoredIndex)
{
    // The plug-in keeps an index outside its list, so stepping from it works; the host only
    // ever reads the program-change parameter as a value in [0, 1].
    const auto donor = donorState (Format::vst3);
    const auto [ourBlock, clientPart] = splitComponentState (donor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (ourBlock.getData(), (int) ourBlock.getSize());
    ASSERT_NE (xml, nullptr);

    const struct
    {
        int program;
        float hostValue;
    } cases[] { { -1, 0.0f }, { 0, 0.0f },   { 15, 15.0f / 29.0f }, { 29, 1.0f },
                { 30, 1.0f }, { 100, 1.0f }, { 65535, 1.0f },       { 2147483647, 1.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.program);
        auto edited = *xml;
        edited.setAttribute ("program", c.program);
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (edited, state);
        state.append (clientPart.getData(), clientPart.getSize());

        auto instance = load (Format::vst3);
        const auto hostState = hostStateWith (*instance, Format::vst3, state);
        instance->setStateInformation (hostState.getData(), (int) hostState.getSize());
        flush (*instance);

        EXPECT_EQ (checkWhatTheHostReads (*instance), "");
        auto* programParameter = instance->getParameters().getLast();
        ASSERT_EQ (programParameter->getName (64), "Program");
        EXPECT_NEAR (programParameter->getValue(), c.hostValue, 1e-6f);

        // The plug-in itself still holds the index it was given, and saves it again.
        const auto saved = splitComponentState (pluginStateOf (*instance, Format::vst3)).first;
        const auto savedXml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (savedXml, nullptr);
        EXPECT_EQ (savedXml->getIntAttribute ("program"), c.program);
    }
}

TEST (HostBoundary, DeeplyNestedStatesAreRefusedThroughEachClient)
{
    // The framework's parser recurses once per level: 40000 levels overflow a main thread's stack.
    const auto ourBlockOf = [] (juce::AudioPluginInstance& instance, Format format) {
        const auto part = pluginStateOf (instance, format);
        if (format == Format::vst3)
            return splitComponentState (part).first;
        juce::MemoryBlock block;
        block.fromBase64Encoding (part.toString());
        return block;
    };

    for (const auto format : { Format::vst3, Format::lv2 })
    {
        if (! isBuilt (format))
            continue;
        for (const int depth : { 32, 33, 40000 })
        {
            SCOPED_TRACE (std::string (nameOf (format)) + ", " + std::to_string (depth) + " levels");
            auto instance = editedInstance (format);
            const auto before = pluginStateOf (*instance, format);

            const auto block = nested::blockAround (nested::textNestedTo (depth));
            auto part = block;
            if (format == Format::vst3)
                part.append (splitComponentState (before).second.getData(),
                             splitComponentState (before).second.getSize());
            else
                part = text (block.toBase64Encoding().toRawUTF8());

            const auto hostState = hostStateWith (*instance, format, part);
            instance->setStateInformation (hostState.getData(), (int) hostState.getSize());
            flush (*instance);

            EXPECT_EQ (checkWhatTheHostReads (*instance), "");
            if (depth <= 32)
            {
                const auto ours = ourBlockOf (*instance, format);
                const auto xml = juce::AudioProcessor::getXmlFromBinary (ours.getData(), (int) ours.getSize());
                ASSERT_NE (xml, nullptr);
                EXPECT_EQ (xml->getIntAttribute ("program"), 5);
            }
            else
            {
                EXPECT_EQ (pluginStateOf (*instance, format), before);
            }
        }
    }
}

TEST (HostBoundary, FixedSeedPassOverDamagedHostStates)
{
    // The fuzzer's seeds and a fixed sequence of mutations of each, through both clients.
    const auto seeds = juce::File (ORVALIS_HOSTED_SEEDS).findChildFiles (juce::File::findFiles, false);
    ASSERT_GE (seeds.size(), 1);
    juce::Random random (1);
    int runs = 0;

    for (const auto& seed : seeds)
    {
        juce::MemoryBlock original;
        ASSERT_TRUE (seed.loadFileAsData (original));
        for (int i = 0; i < 150; ++i)
        {
            auto input = original;
            for (int m = random.nextInt (4); m >= 0; --m)
                mutate (input, random);
            const auto failure =
                restoreDamagedState (static_cast<const std::uint8_t*> (input.getData()), input.getSize());
            ASSERT_EQ (failure, "") << seed.getFileName() << ", mutation " << i << ": "
                                    << juce::String::toHexString (input.getData(),
                                                                  (int) std::min<size_t> (input.getSize(), 64), 0);
            ++runs;
        }
    }
    std::printf ("%d damaged host states restored\n", runs);
}

//==============================================================================
namespace
{
juce::AudioBuffer<float> sine (int numChannels, int numSamples, double sampleRate, int64_t& phase)
{
    juce::AudioBuffer<float> block (numChannels, numSamples);
    for (int i = 0; i < numSamples; ++i, ++phase)
        for (int c = 0; c < numChannels; ++c)
            block.setSample (
                c, i,
                0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * (double) phase / sampleRate));
    return block;
}

float rms (const juce::AudioBuffer<float>& block)
{
    double sum = 0;
    for (int c = 0; c < block.getNumChannels(); ++c)
        for (int i = 0; i < block.getNumSamples(); ++i)
            sum += (double) block.getSample (c, i) * block.getSample (c, i);
    return (float) std::sqrt (sum / std::max (1, block.getNumChannels() * block.getNumSamples()));
}

bool allFinite (const juce::AudioBuffer<float>& block)
{
    for (int c = 0; c < block.getNumChannels(); ++c)
        for (int i = 0; i < block.getNumSamples(); ++i)
            if (! std::isfinite (block.getSample (c, i)))
                return false;
    return true;
}

struct AudioEdge
{
    const char* name;
    double sampleRate;
    int numChannels;
    std::vector<int> blockSizes;
    float badSample; // written over the whole of block 3; 0 for none
};
} // namespace

TEST (HostBoundary, AudioAtTheEdgesStaysFiniteAndRecoversWithinABlock)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    const std::vector<int> steady (10, 512);
    const std::vector<AudioEdge> cases {
        { "NaN input", 48000, 2, steady, nan },
        { "+Inf input", 48000, 2, steady, inf },
        { "-Inf input", 48000, 2, steady, -inf },
        { "subnormal input", 48000, 2, steady, 1.0e-40f },
        { "+1e30 input", 48000, 2, steady, 1.0e30f },
        { "-1e30 input", 48000, 2, steady, -1.0e30f },
        { "NaN input, mono", 48000, 1, steady, nan },
        { "8 kHz", 8000, 2, steady, 0 },
        { "22.05 kHz", 22050, 2, steady, 0 },
        { "44.1 kHz", 44100, 2, steady, 0 },
        { "192 kHz", 192000, 2, steady, 0 },
        { "384 kHz", 384000, 2, steady, 0 },
        { "384 kHz, NaN input", 384000, 2, steady, nan },
        { "blocks of 1 to 8192, and none", 48000, 2, { 1, 7, 8192, 0, 33, 4096, 2, 512, 0, 1000, 8192, 3 }, 0 },
        { "varying blocks, Inf input", 48000, 2, { 1, 8192, 3, 1, 0, 640, 2048, 64, 8192 }, inf },
        { "mono", 44100, 1, steady, 0 },
    };

    for (const auto& edge : cases)
    {
        SCOPED_TRACE (edge.name);
        const int maxBlock = *std::max_element (edge.blockSizes.begin(), edge.blockSizes.end());
        auto instance = load (Format::vst3, edge.sampleRate, maxBlock);
        auto reference = load (Format::vst3, edge.sampleRate, maxBlock);

        if (edge.numChannels == 1)
        {
            for (auto* plugin : { instance.get(), reference.get() })
            {
                plugin->releaseResources();
                const auto mono = juce::AudioChannelSet::mono();
                ASSERT_TRUE (plugin->setBusesLayout ({ { mono }, { mono } }));
                plugin->prepareToPlay (edge.sampleRate, maxBlock);
            }
        }

        juce::MidiBuffer midi;
        int64_t phase = 0;
        for (size_t b = 0; b < edge.blockSizes.size(); ++b)
        {
            SCOPED_TRACE ("block " + std::to_string (b));
            auto input = sine (edge.numChannels, edge.blockSizes[b], edge.sampleRate, phase);
            auto clean = input;
            const bool isBad = b == 3 && ! isSameNumber (edge.badSample, 0.0f);
            if (isBad)
                for (int c = 0; c < edge.numChannels; ++c)
                    juce::FloatVectorOperations::fill (input.getWritePointer (c), edge.badSample,
                                                       input.getNumSamples());

            instance->processBlock (input, midi);
            reference->processBlock (clean, midi);
            ASSERT_TRUE (allFinite (input));

            // Once a block has passed after the bad input, the effect sounds as if it had never
            // been there: as an instance that was given the clean signal all along.
            if (! isSameNumber (edge.badSample, 0.0f) && b >= 5 && input.getNumSamples() >= 256)
            {
                const auto level = rms (input), expected = rms (clean);
                EXPECT_NEAR (level, expected, 0.12f * expected + 1.0e-3f);
            }
        }
    }
}

//==============================================================================
namespace
{
/** An LV2 host scales each value linearly between the bundle's minimum and maximum. */
void expectTheHostShowsWhatThePluginHolds (juce::AudioPluginInstance& instance, const char* when)
{
    flush (instance);
    const auto held = pluginValuesOf (instance, Format::lv2);
    ASSERT_EQ (held.size(), 29u) << when;

    std::map<juce::String, float> shown;
    for (auto* parameter : instance.getParameters())
        shown[parameter->getName (100)] = parameter->getValue();

    VornelProcessor reference;
    for (auto* parameter : reference.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        const auto& range = ranged->getNormalisableRange();
        const auto found = shown.find (ranged->getName (100));
        ASSERT_NE (found, shown.end()) << ranged->getName (100);
        const auto hostPlain = range.start + found->second * (range.end - range.start);
        EXPECT_NEAR (hostPlain, held.at (ranged->getParameterID()), 1.0e-5 * (range.end - range.start))
            << when << ": " << ranged->getParameterID();
    }
}
} // namespace

TEST (HostBoundary, AnLv2HostReadsThePluginsRealValuesFromItsPatchMessages)
{
    // The LV2 client reports values as patch:Set messages on its output, which a host reads back
    // into the values it shows.
    if (! isBuilt (Format::lv2))
        GTEST_SKIP() << "no LV2 bundle in this build";

    auto instance = load (Format::lv2);
    expectTheHostShowsWhatThePluginHolds (*instance, "after loading");

    const auto hostState = hostStateWith (*instance, Format::lv2, donorState (Format::lv2));
    instance->setStateInformation (hostState.getData(), (int) hostState.getSize());
    expectTheHostShowsWhatThePluginHolds (*instance, "after a state restore");

    instance->setCurrentProgram (7);
    expectTheHostShowsWhatThePluginHolds (*instance, "after a program");
}

TEST (HostBoundary, BothCompareSlotsSurviveAHostsSaveAndReopenInEachFormat)
{
    VornelProcessor made;
    made.selectProgram (11);
    const auto a = made.currentSettings().values;
    made.switchSlot();
    made.selectProgram (22);
    const auto b = made.currentSettings().values;
    juce::MemoryBlock ours;
    made.getStateInformation (ours);

    for (const auto format : { Format::vst3, Format::lv2 })
    {
        if (! isBuilt (format))
            continue;
        SCOPED_TRACE (nameOf (format));
        // What the client keeps of our block: VST3 appends its trailer, LV2 keeps it as text.
        juce::MemoryBlock pluginState;
        if (format == Format::vst3)
            pluginState = withPrivateData (ours, {});
        else
            pluginState = text (ours.toBase64Encoding().toRawUTF8());

        auto instance = load (format);
        const auto hostState = hostStateWith (*instance, format, pluginState);
        instance->setStateInformation (hostState.getData(), (int) hostState.getSize());
        flush (*instance);

        // The session saved again and reopened in a new instance.
        juce::MemoryBlock saved;
        instance->getStateInformation (saved);
        auto reopened = load (format);
        reopened->setStateInformation (saved.getData(), (int) saved.getSize());
        flush (*reopened);

        juce::MemoryBlock block;
        if (format == Format::vst3)
            block = splitComponentState (pluginStateOf (*reopened, format)).first;
        else
            ASSERT_TRUE (block.fromBase64Encoding (pluginStateOf (*reopened, format).toString()));

        VornelProcessor restored;
        ASSERT_TRUE (restored.restoreState (block.getData(), (int) block.getSize()));
        EXPECT_EQ (restored.activeSlot(), 1);
        EXPECT_EQ (restored.currentSettings().values, b);
        restored.switchSlot();
        EXPECT_EQ (restored.currentSettings().values, a);
    }
}
