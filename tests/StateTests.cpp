/*
 * Drives plug-in state blocks through save and restore and checks what a VornelProcessor holds
 * afterwards. A block is a four-byte magic number, a four-byte text length, the XML as UTF-8 and a
 * closing zero byte; the helpers build such blocks, whole or damaged, and take their text out
 * again. The tests set a processor to known values, hand it a block, then compare its parameter
 * values, its program number and in places its whole state tree. Tables of hostile and borderline
 * texts go through one shared check, first on the test's own thread and then on a thread with a
 * small stack. Each table case gets a fresh processor, so no case depends on another.
 */
#include "NestedState.h"
#include "TestHelpers.h"

#include <functional>
#include <string>
#include <vector>

using namespace testing_support;

namespace
{
// Saves by the call a host makes, so tests get the header and closing zero along with the XML.
juce::MemoryBlock saved (VornelProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Skips the 8 header bytes and leaves off the closing zero, hence size minus 9: a block of 109
// bytes gives 100 bytes of text. The block must hold at least those 9 bytes, or the length goes
// negative.
juce::String textOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

/** A state block around any text, with the header a test wants. */
juce::MemoryBlock blockAround (const std::string& text, juce::uint32 magic = 0x21324356,
                               std::optional<juce::int32> length = {})
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    // Without a given length the true one is written. The optional keeps "not given" apart from 0,
    // so a test can ask for a zero length on purpose.
    out.writeInt (length.value_or ((juce::int32) text.size()));
    out.write (text.data(), text.size());
    // The closing zero is not part of the length: a text of 22 bytes makes a block of 8 + 22 + 1 =
    // 31.
    out.writeByte (0);
    return out.getMemoryBlock();
}

// The root attributes are joined straight to the tag name, so they must bring their own leading
// space.
std::string stateText (const std::string& body, const std::string& rootAttributes = " program=\"0\"")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Orvalis" + rootAttributes + ">" + body + "</Orvalis>";
}

void restore (VornelProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

/** Moves every parameter away from its default so a restore has something to show. */
void scramble (VornelProcessor& processor, juce::int64 seed)
{
    // A fixed seed gives the same values on every run, so a failure can be repeated. nextFloat
    // stays from 0 up to but not including 1, within the normalised range that
    // setValueNotifyingHost takes.
    juce::Random random (seed);
    for (auto* p : processor.getParameters())
        p->setValueNotifyingHost (random.nextFloat());
}
} // namespace

TEST (State, FreshStateIsTheWrappedSingleLineXml)
{
    VornelProcessor processor;
    const auto block = saved (processor);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // The stored length counts the text alone, without the 8 header bytes and the closing zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = textOf (block);
    // The expected text starts with aSweep and ends with syncRev, as sorting the ids by character
    // code would have it: 'S' (0x53) comes before '_' (0x5f), so aSweep precedes a_centre.
    EXPECT_TRUE (text.startsWith (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Orvalis program=\"0\"><PARAM id=\"aSweep\" value=\"0.0\"/><PARAM id=\"a_centre\" value=\"0.5\"/>"))
        << text;
    EXPECT_TRUE (text.endsWith ("<PARAM id=\"syncRev\" value=\"0.0\"/></Orvalis>")) << text;
    EXPECT_FALSE (text.containsChar ('\n'));
}

TEST (State, SaveThenRestoreGivesEveryValueAndTheProgramBack)
{
    VornelProcessor source;
    scramble (source, 99);
    source.setCurrentProgram (7);
    // These four are set after the program change, so whatever that change writes, they stand when
    // the state is saved.
    setPlain (source, "power", 0.0f);
    setPlain (source, "inVol", -12.3f);
    setPlain (source, "outVol", 4.4f);
    setPlain (source, "bypass", 1.0f);
    const auto before = allPlainValues (source);

    VornelProcessor restored;
    restore (restored, saved (source));
    EXPECT_EQ (restored.getCurrentProgram(), 7);
    // Compared exactly, since both sides are values read back from a processor. The check of inVol
    // below compares with a typed literal, which the parameter's range conversion may shift
    // slightly, so it has a tolerance.
    EXPECT_EQ (allPlainValues (restored), before);
    EXPECT_EQ (plain (restored, "power"), 0.0f);
    EXPECT_EQ (plain (restored, "bypass"), 1.0f);
    EXPECT_NEAR (plain (restored, "inVol"), -12.3f, 1e-5f);

    // Values that no program or grid produces survive exactly as well.
    VornelProcessor odd;
    scramble (odd, 1234);
    VornelProcessor oddRestored;
    restore (oddRestored, saved (odd));
    EXPECT_EQ (allPlainValues (oddRestored), allPlainValues (odd));
}

TEST (State, MalformedBlocksChangeNothing)
{
    const std::string good = stateText ("<PARAM id=\"mix\" value=\"0.25\"/>", " program=\"4\"");
    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
    };
    const Case cases[] {
        { "empty", juce::MemoryBlock() },
        { "header only", juce::MemoryBlock (8, true) },
        { "eight bytes of a real header",
          [] {
              auto b = blockAround ("");
              // An empty text gives 9 bytes, and cutting to 8 drops the closing zero: the magic is
              // right and the length is 0, but nothing follows.
              b.setSize (8);
              return b;
          }() },
        { "wrong magic", blockAround (good, 0x21324357) },
        { "zero length", blockAround (good, 0x21324356, 0) },
        { "negative length", blockAround (good, 0x21324356, -5) },
        { "not xml", blockAround ("this is not a state") },
        { "broken xml", blockAround ("<Orvalis program=\"4\"><PARAM id=\"mix\" value=\"0.25\"") },
        { "an attribute twice", blockAround (stateText ("<PARAM id=\"mix\" value=\"0.1\" value=\"0.9\"/>")) },
        { "foreign root",
          blockAround ("<SomeOtherEffect program=\"4\"><PARAM id=\"mix\" value=\"0.25\"/></SomeOtherEffect>") },
        { "cut inside the declaration", blockAround ("<?xml version=\"1") },
        // JUCE's parser loops for ever on a processing instruction inside an element before text.
        { "a processing instruction in the root",
          blockAround ("<?xml version=\"1.0\"?> <Orvalis program=\"4\"><?pi?>!</Orvalis>") },
        { "a second processing instruction", blockAround ("<?xml version=\"1.0\"?> <?x?> <Orvalis program=\"4\"/>") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VornelProcessor processor;
        // Values away from the defaults make a reset visible as well as a partial restore. Program
        // 12 and a mix of 0.75 also differ from the 4 and 0.25 that several cases carry.
        scramble (processor, 3);
        processor.setCurrentProgram (12);
        setPlain (processor, "mix", 0.75f);
        const auto values = allPlainValues (processor);
        // The tree is compared too, as it can hold attributes and children that belong to no
        // parameter and would not show in the values.
        const auto tree = processor.parameterState.state.toXmlString();

        processor.setStateInformation (c.block.getData(), (int) c.block.getSize());
        EXPECT_EQ (allPlainValues (processor), values);
        EXPECT_EQ (processor.getCurrentProgram(), 12);
        EXPECT_EQ (processor.parameterState.state.toXmlString(), tree);
    }
}

TEST (State, PartialAndUnusualContentsAreTakenAsFarAsTheyGo)
{
    VornelProcessor processor;
    setPlain (processor, "colour", 0.9f);
    // Moved off its default of 0.35 first, so the check below can tell "set to the default" from
    // "left alone".
    setPlain (processor, "a_rate", 7.0f);

    restore (processor, blockAround (stateText ("<PARAM id=\"a_rate\"/>"           // no value: the default
                                                "<PARAM id=\"a_fb\" value=\"5\"/>" // clamped to 0.95
                                                "<PARAM id=\"output\" value=\"-40\"/>"
                                                "<PARAM id=\"mix\" value=\"soft\"/>" // not a number: 0
                                                "<PARAM id=\"mystery\" value=\"1\"/>"
                                                "<Notes text=\"keep me\"/>",
                                                " program=\"99\" owner=\"someone\"")));
    EXPECT_NEAR (plain (processor, "a_rate"), 0.35f, 1e-6f);
    EXPECT_FLOAT_EQ (plain (processor, "a_fb"), 0.95f);
    // -40 is below the parameter's range and comes back as its lowest value, -18.
    EXPECT_FLOAT_EQ (plain (processor, "output"), -18.0f);
    EXPECT_EQ (plain (processor, "mix"), 0.0f);
    EXPECT_FLOAT_EQ (plain (processor, "colour"), 0.9f); // absent: left alone
    // A program number with no program behind it is kept as it stands; only its name comes back
    // empty.
    EXPECT_EQ (processor.getCurrentProgram(), 99);
    EXPECT_EQ (processor.getProgramName (99), "");

    // What names nothing of ours travels on to the next save.
    const auto text = textOf (saved (processor));
    EXPECT_TRUE (text.contains ("program=\"99\"")) << text;
    EXPECT_TRUE (text.contains ("owner=\"someone\"")) << text;
    EXPECT_TRUE (text.contains ("<PARAM id=\"mystery\" value=\"1\"/>")) << text;
    EXPECT_TRUE (text.contains ("<Notes text=\"keep me\"/>")) << text;
    // The restored text had no colour, yet the save writes it: a save covers parameters the last
    // restore did not mention.
    EXPECT_TRUE (text.contains ("<PARAM id=\"colour\"")) << text;
}

TEST (State, ABlockCutOffInsideACharacterIsRefusedWithoutReadingPastIt)
{
    // No terminating zero, and the last byte opens a four-byte character: decoding must not
    // look past the block (the sanitizer build checks this).
    auto block = blockAround ("<Orvalis program=\"4\"/>\xf0");
    // Removes the closing zero only. The block goes from 32 bytes to 31, and its length field
    // still says 23, which counts the opening byte of the unfinished character.
    block.setSize (block.getSize() - 1);
    VornelProcessor processor;
    processor.setCurrentProgram (2);
    restore (processor, block);
    EXPECT_EQ (processor.getCurrentProgram(), 2);
}

TEST (State, AnEmptyRootKeepsTheValuesAndResetsTheProgram)
{
    VornelProcessor processor;
    processor.setCurrentProgram (9);
    // Taken under program 9. The number must fall to 0 while these stay, so restoring a program
    // number does not load that program's settings.
    const auto values = allPlainValues (processor);
    restore (processor, blockAround ("<Orvalis/>"));
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (allPlainValues (processor), values);
}

TEST (State, RootTagIsMatchedWithoutRegardToCase)
{
    VornelProcessor processor;
    restore (processor, blockAround ("<ORVALIS program=\"2\"><PARAM id=\"mix\" value=\"0.5\"/></ORVALIS>"));
    // A fresh processor stands at program 0, so the 2 shows that the block was taken and not
    // ignored.
    EXPECT_EQ (processor.getCurrentProgram(), 2);
    EXPECT_FLOAT_EQ (plain (processor, "mix"), 0.5f);
}

TEST (State, ALengthPastTheBlockReadsToItsEnd)
{
    VornelProcessor processor;
    // The length field claims 100000 bytes, far more than the text has. This is accepted and cut
    // to what is there, unlike the zero and negative lengths among the malformed blocks.
    restore (processor,
             blockAround (stateText ("<PARAM id=\"opto\" value=\"0.125\"/>", " program=\"6\""), 0x21324356, 100000));
    EXPECT_EQ (processor.getCurrentProgram(), 6);
    EXPECT_FLOAT_EQ (plain (processor, "opto"), 0.125f);
}

TEST (State, RestoreAnnouncesEveryRestoredValueToTheHost)
{
    VornelProcessor processor;
    struct Counter final : juce::AudioProcessorListener
    {
        int changes = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } counter;

    // The block comes from the same processor, so restoring it changes no value. The announcements
    // must come all the same, and the listener is added only after the save so that it counts the
    // restore alone.
    const auto block = saved (processor);
    processor.addListener (&counter);
    restore (processor, block);
    // The counter is destroyed before the processor, which would otherwise be left holding a
    // pointer to it.
    processor.removeListener (&counter);
    // A lower bound, as a parameter may be announced more than once.
    EXPECT_GE (counter.changes, (int) Parameters::count);
}

TEST (State, TextThatIsNotUtf8IsRefusedAndNothingChanges)
{
    // Overlong forms, surrogates, stray continuation bytes and code points past U+10FFFF.
    const char* broken[] { "\xc0\x80",         "\xc1\x81", "\xe0\x80\x80", "\xed\xa0\x80",
                           "\xf4\x90\x80\x80", "\x80",     "\xe7\x41" };
    for (const char* bytes : broken)
    {
        VornelProcessor processor;
        processor.setCurrentProgram (3);
        const auto tree = processor.parameterState.state.toXmlString();
        // The bytes sit inside a quoted value of otherwise well-formed XML, so their encoding is
        // the only ground for refusal.
        restore (processor, blockAround ("<Orvalis program=\"5\"><PARAM id=\"a_rate\" value=\"" + std::string (bytes) +
                                         "\"/></Orvalis>"));
        EXPECT_EQ (processor.getCurrentProgram(), 3);
        EXPECT_EQ (processor.parameterState.state.toXmlString(), tree);
    }

    // Well-formed characters of every length are fine.
    VornelProcessor processor;
    restore (processor, blockAround ("<Orvalis program=\"5\" note=\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb8\"/>"));
    EXPECT_EQ (processor.getCurrentProgram(), 5);
    // A root attribute that is no parameter becomes a property of the state tree, which lets the
    // test read the characters back.
    EXPECT_EQ (processor.parameterState.state.getProperty ("note").toString(),
               juce::String (juce::CharPointer_UTF8 ("\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb8")));
}

namespace
{
struct StateRestore
{
    const char* name;
    std::string text;
    // True means the text must leave program 5 and a mix of 0.25 behind, so each such text has to
    // carry both; false means nothing may change.
    bool restores;
};

/** Texts the parser must never see, each with what a plain count of '<' would miss or misjudge,
    and plain ones around them that it must still take.
*/
std::vector<StateRestore> nestingCases()
{
    const auto withBody = [] (const std::string& body) {
        return R"(<?xml version="1.0"?> <Orvalis program="5"><PARAM id="mix" value="0.25"/>)" + body + "</Orvalis>";
    };
    // 32 levels is the deepest nesting taken and 33 the first refused. The quoted closing marks
    // near the end must not count as tags, or the depth would come out too low.
    return {
        { "31 levels", nested::textNestedTo (31), true },
        { "32 levels", nested::textNestedTo (32), true },
        { "33 levels", nested::textNestedTo (33), false },
        { "40000 levels", nested::textNestedTo (40000), false },
        { "4000 unclosed tags (12 KB)", nested::unclosedTags (4000), false },
        { "a self-referring entity",
          R"(<?xml version="1.0"?><!DOCTYPE Orvalis [<!ENTITY e "&e;">]><Orvalis program="5">&e;</Orvalis>)", false },
        { "an unknown entity the parser would read as elements", withBody ("&" + nested::unclosedTags (4000) + ";"),
          false },
        { "closing marks hidden from the tags by an entity",
          withBody (juce::String::repeatedString (R"(<a x="&q"/>/>/>;">)", 4000).toStdString()), false },
        { "a comment", withBody ("<!-- a note -->"), false },
        { "an instruction whose end hides 4000 tags",
          "<?><a b=\"?>" + juce::String::repeatedString ("<x>", 4000).toStdString() + "\"/>", false },
        { "an instruction that text follows", withBody ("<a><?x?>t</a>"), false },
        { "closing marks inside attribute values",
          withBody (R"(<a x="/></a></a>" y='</a>'><b z="&amp;&lt;&#60;&#x3c;"/></a>)"), true },
        { "5000 empty siblings", withBody (juce::String::repeatedString ("<a/>", 5000).toStdString()), true },
    };
}

/** `count` distinct attributes, each with a leading space. */
std::string attributes (int count)
{
    // Numbering keeps the names distinct, so the count alone decides and not the rule against
    // repeated names: a count of 2 gives z0 and z1.
    std::string result;
    for (int i = 0; i < count; ++i)
        result += " z" + std::to_string (i) + "=\"1\"";
    return result;
}

/** Each bound just inside and just outside, and far outside: sizes at which the parser or the
    value tree used to take seconds to minutes, as some of their steps grow with the square of
    a count.
*/
std::vector<StateRestore> boundCases()
{
    const auto times = [] (const char* text, int count) {
        return juce::String::repeatedString (text, count).toStdString();
    };
    // The root already has its program attribute and a PARAM child, and the counts below allow for
    // both: 63 extra attributes make 64, and 8190 siblings plus root and PARAM make 8192 elements.
    // Passing a second program attribute makes the repeated name.
    const auto withBody = [] (const std::string& body, const std::string& rootAttributes = {}) {
        return R"(<Orvalis program="5")" + rootAttributes + R"(><PARAM id="mix" value="0.25"/>)" + body + "</Orvalis>";
    };
    // Each entity is five bytes long, so 1600000 of them make the 8 MB case.
    const auto notes = [&times] (int entities) { return "<Notes t=\"" + times ("&amp;", entities) + "\"/>"; };
    return {
        { "64 attributes on the root", withBody ({}, attributes (63)), true },
        { "65 attributes on the root", withBody ({}, attributes (64)), false },
        { "64 attributes on an element inside", withBody ("<a" + attributes (64) + "/>"), true },
        { "65 attributes on an element inside", withBody ("<a" + attributes (65) + "/>"), false },
        { "200000 attributes (2.8 MB)", withBody ({}, attributes (200000)), false },
        { "8192 elements", withBody (times ("<a/>", 8190)), true },
        { "8193 elements", withBody (times ("<a/>", 8191)), false },
        { "a million elements", withBody (times ("<a/>", 1000000)), false },
        { "4096 entities", withBody (notes (4096)), true },
        { "4097 entities", withBody (notes (4097)), false },
        { "4096 entities in text", withBody ("<a>" + times ("x&lt;", 4096) + "</a>"), true },
        { "4097 entities in text", withBody ("<a>" + times ("x&lt;", 4097) + "</a>"), false },
        { "8 MB of entities in one value", withBody (notes (1600000)), false },
        { "an attribute named twice", withBody ("<a x=\"1\" y=\"2\" x=\"3\"/>"), false },
        { "the root's attribute named twice", withBody ({}, " program=\"7\""), false },
        { "names that differ in case only", withBody ("<a x=\"1\" X=\"2\"/>"), true },
    };
}

void expectRestoreAsTheCaseSays (const StateRestore& c)
{
    SCOPED_TRACE (c.name);
    VornelProcessor processor;
    // Program 2 differs from the 5 in the texts, so a restore that happened and one that was
    // refused cannot look alike.
    processor.setCurrentProgram (2);
    const auto before = allPlainValues (processor);
    restore (processor, nested::blockAround (c.text));
    if (c.restores)
    {
        EXPECT_EQ (processor.getCurrentProgram(), 5);
        EXPECT_FLOAT_EQ (plain (processor, "mix"), 0.25f);
    }
    else
    {
        EXPECT_EQ (processor.getCurrentProgram(), 2);
        EXPECT_EQ (allPlainValues (processor), before);
    }
}
} // namespace

TEST (State, DeepNestingIsRefusedBeforeTheParserSeesIt)
{
    // JUCE's parser reads child elements by recursion, so a deep text that got through to it could
    // exhaust the stack and end the whole run, not just fail a check.
    for (const auto& c : nestingCases())
        expectRestoreAsTheCaseSays (c);
}

TEST (State, StatesBeyondTheGuardsBoundsAreRefusedAndThoseWithinRestore)
{
    // No time is measured here: a text that slipped past its bound but was refused later would
    // show only as a slow run.
    for (const auto& c : boundCases())
        expectRestoreAsTheCaseSays (c);
}

TEST (State, RefusedStatesLeaveAPluginThreadsSmallStackIntact)
{
    // A host's plug-in threads may have far less stack than a main thread.
    struct SmallStack final : juce::Thread
    {
        // The stack size is in bytes, so this is 512 KB. The job is stored before the thread
        // starts, and run only calls it.
        explicit SmallStack (std::function<void()> work)
            : juce::Thread ("small stack", 512 * 1024),
              job (std::move (work))
        {
        }
        void run() override { job(); }
        std::function<void()> job;
    };

    SmallStack thread ([] {
        for (const auto& c : nestingCases())
            expectRestoreAsTheCaseSays (c);
        for (const auto& c : boundCases())
            expectRestoreAsTheCaseSays (c);
    });
    ASSERT_TRUE (thread.startThread());
    // The one wait of 60 seconds covers both tables together, so it also fails when a case takes
    // far too long. A stack overflow would end the process before this line reports anything.
    EXPECT_TRUE (thread.waitForThreadToExit (60000));
}
