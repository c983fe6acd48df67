// User presets as VST3 preset files: the file as written and read back, and the names a file
// system takes.

#include "PresetTestHelpers.h"

#include "processor/PresetFile.h"
#include "processor/UserPresets.h"

#include <cstring>

using namespace testing_support;
namespace presets = orvalis::presets;

namespace
{
// Takes the block by value, so the caller's bytes stay intact and one good file can serve for many
// damaged copies. The value goes in with the machine's own byte order, and the offset must leave
// eight bytes before the block's end.
juce::MemoryBlock withInt64At (juce::MemoryBlock bytes, size_t offset, juce::int64 value)
{
    std::memcpy (static_cast<char*> (bytes.getData()) + offset, &value, sizeof value);
    return bytes;
}
} // namespace

TEST (PresetFile, HoldsTheStateAndTheNameAsTyped)
{
    auto original = tweaked (12, 0.37f);
    const auto state = stateOf (*original);
    // The slash, colon and question mark could not all stand in a file name, and the rest takes
    // several bytes a character, so only a name stored inside the file comes back equal.
    const juce::String name = juce::CharPointer_UTF8 ("Dub / Tape: \xe5\xa4\x9c\xe3\x81\xae\xe6\xb3\xa2 \xce\xb1?");

    const auto file = presets::write (state, name);
    EXPECT_EQ (std::memcmp (file.getData(), "VST3", 4), 0);

    juce::String why;
    const auto contents = presets::read (file, why);
    ASSERT_TRUE (contents.has_value()) << why;
    EXPECT_EQ (contents->state, state);
    EXPECT_EQ (contents->name, name);

    // A fresh processor, so that matching values can only have come from the state read back.
    VornelProcessor restored;
    ASSERT_TRUE (restored.restoreState (contents->state.getData(), (int) contents->state.getSize()));
    EXPECT_EQ (allPlainValues (restored), allPlainValues (*original));
}

TEST (PresetFile, AHostsComponentStateLosesTheClientsTrailer)
{
    // As the framework's VST3 client saves it: the block, a zero, private data, its size, a name.
    VornelProcessor processor;
    const auto state = stateOf (processor);
    juce::MemoryOutputStream component;
    component << state;
    component.writeInt64 (0);
    const char privateData[] = "bypass";
    // Six bytes leave out the string's terminating zero, to agree with the size written next.
    component.write (privateData, 6);
    component.writeInt64 (6);
    component << "JUCEPrivateData";

    juce::String why;
    // The trailer is 8 + 6 + 8 + 15 = 37 bytes, and none may be left after the round trip. The
    // test does not care whether the write or the read drops it.
    const auto contents = presets::read (presets::write (component.getMemoryBlock(), "x"), why);
    ASSERT_TRUE (contents.has_value()) << why;
    EXPECT_EQ (contents->state, state);
}

TEST (PresetFile, DamagedOrForeignFilesAreRefusedWithTheReason)
{
    VornelProcessor processor;
    const auto good = presets::write (stateOf (processor), "Good");
    // The chunk list ends the file: 8 bytes of list header, then two entries of 20, each a 4-byte
    // id, an 8-byte offset and an 8-byte size. The offsets below count on exactly two entries, the
    // state's first.
    const auto listAt = (size_t) good.getSize() - (8 + 2 * 20);

    auto foreign = good;
    // The class field is 32 characters from byte 8, and the list's offset follows it at byte 40.
    std::memcpy (static_cast<char*> (foreign.getData()) + 8, "0123456789ABCDEF0123456789ABCDEF", 32);
    auto noState = good;
    std::memcpy (static_cast<char*> (noState.getData()) + listAt + 8, "Cont", 4);

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        const char* mentions;
    };
    // Each damaged copy must get past the checks before the one it is meant for: 30 bytes keep the
    // "VST3" mark but not the whole 48-byte header, and listAt + 20 keeps the list's header but
    // only 12 bytes of the first entry. INT64_MAX as a size would overflow if added to the chunk's
    // offset, so the bounds must hold without that sum.
    const std::vector<Case> cases {
        { "empty", {}, "not a VST3 preset" },
        { "text", juce::MemoryBlock ("hello there", 11), "not a VST3 preset" },
        { "header cut", juce::MemoryBlock (good.getData(), 30), "cut short" },
        { "another plug-in's", foreign, "another plug-in" },
        { "list past the end", withInt64At (good, 40, 1 << 30), "chunk list" },
        { "list before the start", withInt64At (good, 40, -8), "chunk list" },
        { "list cut", juce::MemoryBlock (good.getData(), listAt + 20), "chunk list" },
        { "state past the end", withInt64At (good, listAt + 8 + 4, 1 << 30), "outside the file" },
        { "state of a huge size", withInt64At (good, listAt + 8 + 12, INT64_MAX), "outside the file" },
        { "no state", noState, "no component state" },
    };
    for (const auto& c : cases)
    {
        juce::String why;
        EXPECT_FALSE (presets::read (c.bytes, why).has_value()) << c.what;
        EXPECT_TRUE (why.contains (c.mentions)) << c.what << ": " << why;
    }

    // A damaged name is a lost nicety, not a lost preset.
    juce::String why;
    // Skips the list's header, the first entry and the second's id, to reach the offset of the
    // chunk that holds the name.
    const auto withBadInfo = presets::read (withInt64At (good, listAt + 8 + 20 + 4, 1 << 30), why);
    ASSERT_TRUE (withBadInfo.has_value()) << why;
    EXPECT_TRUE (withBadInfo->name.isEmpty());
}

TEST (PresetFile, FileNamesEverySystemTakesFromAnyName)
{
    struct Case
    {
        juce::String typed, file;
    };
    const auto utf8 = [] (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); };
    // A reserved device name gets its underscore before the first dot, since Windows reserves
    // "con.txt" as well as "CON". Length is bounded twice: 100 characters, and fewer where they
    // are wide, as 66 of three bytes make 198. In the last case the cut to 100 leaves a space at
    // the end, so the rule on endings must hold after the cut.
    const std::vector<Case> cases {
        { "Warm Swirl", "Warm Swirl" },
        { "Wet/Dry: 50%?", "Wet_Dry_ 50%_" },
        { "a\\b*c\"d<e>f|g", "a_b_c_d_e_f_g" },
        { "tab\there", "tab_here" },
        { "  padded  ", "padded" },
        { "Ends in dots...", "Ends in dots.._" },
        { ".hidden", "_hidden" },
        { "..", "__" },
        { "CON", "CON_" },
        { "con.txt", "con_.txt" },
        { "Lpt9", "Lpt9_" },
        { "COM0", "COM0_" },
        { "lpt0.txt", "lpt0_.txt" },
        { utf8 ("COM\xc2\xb9"), utf8 ("COM\xc2\xb9_") },
        { utf8 ("LPT\xc2\xb3"), utf8 ("LPT\xc2\xb3_") },
        { utf8 ("COM\xe2\x81\xb4"), utf8 ("COM\xe2\x81\xb4") }, // superscript four: an ordinary name
        { "COM10", "COM10" },
        { "CONSOLE", "CONSOLE" },
        { "", "_" },
        { utf8 ("\xe5\xa4\x9c\xe3\x81\xae\xe6\xb3\xa2"), utf8 ("\xe5\xa4\x9c\xe3\x81\xae\xe6\xb3\xa2") },
        { juce::String::repeatedString ("e", 300), juce::String::repeatedString ("e", 100) },
        // Three bytes a character: cut within the bytes a file name may take, on a character's edge.
        { juce::String::repeatedString (utf8 ("\xe6\xb3\xa2"), 300),
          juce::String::repeatedString (utf8 ("\xe6\xb3\xa2"), 66) },
        { juce::String::repeatedString ("a", 99) + " .", juce::String::repeatedString ("a", 99) + "_" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (presets::fileNameFor (c.typed), c.file + ".vstpreset") << c.typed;
}
