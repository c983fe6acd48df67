// The saved states a host may hand the built plug-ins: damaged or deeply nested ones, program
// indices outside the list, both compare slots through a save and reopen, and the values an LV2
// host reads back. Each is driven through the framework's own hosting, so the plug-in clients are
// tested as shipped.

#include "HostedPlugins.h"
#include "NestedState.h"
#include "fuzz/HostedStateFuzzing.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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
// The variable exists so that the registration runs before main; nothing reads it. GoogleTest
// takes ownership of the environment and deletes it, so it must not be deleted here.
[[maybe_unused]] auto* const unloadAtTheEnd = testing::AddGlobalTestEnvironment (new UnloadAtTheEnd);

constexpr size_t trailerNameSize = 15; // "JUCEPrivateData"

/** The VST3 component state with the 8-byte length before the client's trailer name set. */
juce::MemoryBlock withTrailerLength (juce::MemoryBlock state, juce::uint64 length)
{
    // The length sits just before the name at the very end: in a state of 200 bytes it fills bytes
    // 177 to 184. The state comes by value, so the caller's copy stays whole, and it must be at
    // least 23 bytes long.
    std::memcpy (static_cast<char*> (state.getData()) + state.getSize() - trailerNameSize - 8, &length, 8);
    return state;
}

/** Our "VC2!" block at the front of a VST3 component state, and what the client put after it. */
std::pair<juce::MemoryBlock, juce::MemoryBlock> splitComponentState (const juce::MemoryBlock& state)
{
    // The block is a 4-byte mark, a 4-byte length, the text and a closing zero, which makes the
    // length plus 9: a text of 100 bytes gives a block of 109. What follows belongs to the client.
    juce::uint32 length = 0;
    std::memcpy (&length, static_cast<const char*> (state.getData()) + 4, 4);
    const auto blockSize = (size_t) length + 9;
    return { juce::MemoryBlock (state.getData(), blockSize),
             juce::MemoryBlock (static_cast<const char*> (state.getData()) + blockSize, state.getSize() - blockSize) };
}

/** A VST3 component state whose private part is `privateData`, with a length that fits it. */
juce::MemoryBlock withPrivateData (const juce::MemoryBlock& state, const juce::MemoryBlock& privateData)
{
    // The order is what the client reads from the end backwards: our block, eight zero bytes, the
    // private data, its length, the name. With empty private data, 31 bytes follow our block.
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
    // The dot stays with the body, so only the number before it changes: "-1" gives "-1." and then
    // the old data.
    const auto body = state.toString().fromFirstOccurrenceOf (".", true, false);
    return text ((juce::String (prefix) + body).toRawUTF8());
}

/** A plug-in at program 7 with one edit: a restore that took anything would show. */
std::unique_ptr<juce::AudioPluginInstance> editedInstance (Format format)
{
    auto instance = load (format);
    // The program goes first and is flushed before the edit, or it could overwrite the mix. The
    // mix is found by its position, so this line depends on the order of the parameters.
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
    // Another program than the 7 of editedInstance, so a restore that took the donor's values can
    // be told from one that took nothing.
    donor->setCurrentProgram (3);
    flush (*donor);
    return pluginStateOf (*donor, format);
}

// One way of damaging a state: `damage` gets the donor's intact part and returns the broken one,
// and the format says which client it is meant for.
struct DamagedState
{
    const char* name;
    Format format;
    std::function<juce::MemoryBlock (const juce::MemoryBlock& donor)> damage;
    bool restoresOurBlock; // the client refuses only its own part, and hands ours on
};

const std::vector<DamagedState>& damagedStates()
{
    // The case one past the block uses the smallest length that no longer fits. In a state of 200
    // bytes, the name, the length and the eight zero bytes leave at most 169 for private data, so
    // it claims 170.
    static const std::vector<DamagedState> cases {
        { "trailer length wraps the block", Format::vst3,
          [] (auto& s) { return withTrailerLength (s, ~(juce::uint64) 0); }, false },
        { "trailer length 2^31", Format::vst3, [] (auto& s) { return withTrailerLength (s, 0x80000000u); }, false },
        { "trailer length one past the block", Format::vst3,
          [] (auto& s) { return withTrailerLength (s, s.getSize() - trailerNameSize - 16 + 1); }, false },
        { "trailer alone, no room for its zero", Format::vst3,
          [] (auto&) {
              // Eight zero bytes stand for the length, and the name follows. The length is a valid
              // 0, but nothing is left in front of it for the eight zero bytes that should come
              // before private data.
              juce::MemoryBlock b (8, true);
              b.append ("JUCEPrivateData", trailerNameSize);
              return b;
          },
          false },
        { "block ends in a UTF-8 lead byte", Format::vst3,
          [] (auto& s) {
              auto b = s;
              // This overwrites the last letter of the trailer's name, so the client no longer
              // finds its own part, while our block in front is whole. The byte announces a
              // four-byte character, and a reader that believed it would run three bytes past the
              // end.
              b[b.getSize() - 1] = (char) 0xf0;
              return b;
          },
          true },
        { "private tree claims 2^31 properties", Format::vst3,
          [] (auto& s) {
              juce::MemoryOutputStream tree;
              tree.writeString ("JUCEPrivateData");
              // The stream ends right after the count. A reader that reserved room for 2147483647
              // properties, or looped that often, would run out of memory or time.
              tree.writeCompressedInt (0x7fffffff);
              return withPrivateData (s, tree.getMemoryBlock());
          },
          true },
        { "private tree claims 2^31 children", Format::vst3,
          [] (auto& s) {
              juce::MemoryOutputStream tree;
              tree.writeString ("JUCEPrivateData");
              // No properties, so that the reader gets as far as the count of children.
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
        // Where our block is handed on, only that block is compared with the donor's, since the
        // client's own part was damaged. Elsewhere the whole state must be the one from before,
        // edit included.
        if (damaged.restoresOurBlock)
            EXPECT_EQ (splitComponentState (pluginStateOf (*instance, damaged.format)).first,
                       splitComponentState (donor).first);
        else
            EXPECT_EQ (pluginStateOf (*instance, damaged.format), before);
    }
}

// The counterpart to the damaged states: a client that refused everything would pass most of
// those, but not this. Here the whole part has to come back as the donor saved it, the client's
// trailer included.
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

    // With 30 programs the host's value is the index held to 0 to 29 and divided by 29: 15 gives
    // 15 / 29, -1 gives 0, and 30 or more gives 1.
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
        // The client's part goes back behind the edited block unchanged, so the program index is
        // all that differs from a sound state.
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
        // 32 levels are the most that are accepted and 33 the first to be refused; 40000 shows
        // that the refusal comes before the parser recurses.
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
                // The instance was at program 7, so a 5 can only have come from the nested state.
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
    // Without a seed the loop would run no times and the test would pass on nothing.
    ASSERT_GE (seeds.size(), 1);
    // One generator serves all seeds in turn, so a file added or taken away changes the mutations
    // of those after it.
    juce::Random random (1);
    int runs = 0;

    for (const auto& seed : seeds)
    {
        juce::MemoryBlock original;
        ASSERT_TRUE (seed.loadFileAsData (original));
        for (int i = 0; i < 150; ++i)
        {
            auto input = original;
            // From one to four mutations, as the count runs from at most 3 down to 0 inclusive.
            // Each starts from a fresh copy of the seed, so damage does not pile up between runs.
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
/** An LV2 host scales each value linearly between the bundle's minimum and maximum. */
void expectTheHostShowsWhatThePluginHolds (juce::AudioPluginInstance& instance, const char* when)
{
    flush (instance);
    const auto held = pluginValuesOf (instance, Format::lv2);
    // A failed ASSERT leaves only this helper, not the test that called it, which goes on to its
    // next step.
    ASSERT_EQ (held.size(), Parameters::count) << when;

    std::map<juce::String, float> shown;
    for (auto* parameter : instance.getParameters())
        shown[parameter->getName (100)] = parameter->getValue();

    // The host knows its parameters by name and the held values are kept by ID. This processor has
    // both for each parameter, and so joins the two, as well as giving the range.
    VornelProcessor reference;
    for (auto* parameter : reference.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        const auto& range = ranged->getNormalisableRange();
        const auto found = shown.find (ranged->getName (100));
        ASSERT_NE (found, shown.end()) << ranged->getName (100);
        // Straight between the ends, without the range's skew, because that is how the host reads
        // the bundle: for a range of -24 to 24, 0.75 is 12. The leeway below is a share of the
        // range's width, so wide and narrow parameters are judged alike.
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
    // Made directly and saved with B in use: A holds program 11 and B program 22, so a lost,
    // swapped or doubled slot would show.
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
        // The first restore alone would not show what the client writes. Saving from the instance
        // and opening that in another sends both slots through the client's own writing and
        // reading.
        instance->getStateInformation (saved);
        auto reopened = load (format);
        reopened->setStateInformation (saved.getData(), (int) saved.getSize());
        flush (*reopened);

        juce::MemoryBlock block;
        if (format == Format::vst3)
            block = splitComponentState (pluginStateOf (*reopened, format)).first;
        else
            ASSERT_TRUE (block.fromBase64Encoding (pluginStateOf (*reopened, format).toString()));

        // A host sees only the slot in use, so the block is taken out of the client's wrapping and
        // read by a processor, which can switch to the other.
        VornelProcessor restored;
        ASSERT_TRUE (restored.restoreState (block.getData(), (int) block.getSize()));
        EXPECT_EQ (restored.activeSlot(), 1);
        EXPECT_EQ (restored.currentSettings().values, b);
        restored.switchSlot();
        EXPECT_EQ (restored.currentSettings().values, a);
    }
}
