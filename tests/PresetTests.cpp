// User presets as VST3 preset files: the file as written and read back, the names a file system
// takes, and a folder shared with hosts and other instances.

#include "NestedState.h"
#include "TestHelpers.h"

#include "processor/PresetFile.h"
#include "processor/UserPresets.h"

#include <atomic>
#include <cstring>
#include <thread>

#if ! JUCE_WINDOWS
 #include <csignal>
 #include <sys/resource.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

using namespace testing_support;
namespace presets = orvalis::presets;

namespace
{
juce::MemoryBlock stateOf (VornelProcessor& processor)
{
    // Goes through the call a host makes to save a session, so the presets hold the same block as
    // a host's project.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

/** A processor on a program with a few controls moved, so a preset differs from the defaults. */
std::unique_ptr<VornelProcessor> tweaked (int program, float mix)
{
    auto processor = std::make_unique<VornelProcessor>();
    // The program goes first, so that the two controls are set on top of its values.
    processor->setCurrentProgram (program);
    setPlain (*processor, "mix", mix);
    setPlain (*processor, "a_fb", 0.61f);
    return processor;
}

// Gives each test a preset folder of its own under a unique temporary name, with helpers that put
// the listed names, or the files really there, on one line to compare. Comparing the whole line
// also catches extra entries, such as a temporary file left by a save.
class PresetFolder : public testing::Test
{
protected:
    juce::TemporaryFile scratch;
    // Built from scratch, so it must be declared after it. Neither level exists at first, as
    // TemporaryFile only picks a name, so saving has to create both.
    juce::File folder = scratch.getFile().getChildFile ("Hollowmere").getChildFile ("Orvalis");

    /** The names the list gives, in its order, as one line. */
    [[nodiscard]] std::string namesListed() const
    {
        juce::StringArray names;
        for (const auto& entry : presets::list (folder))
            names.add (entry.name);
        return names.joinIntoString (" | ").toStdString();
    }

    /** Every file in the folder, hidden ones too, as one line. */
    [[nodiscard]] std::string filesPresent() const
    {
        juce::StringArray names;
        for (const auto& file :
             folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
            names.add (file.getFileName());
        // The order in which a file system returns its entries is not fixed, so they are sorted
        // before being compared.
        names.sort (false);
        return names.joinIntoString (" | ").toStdString();
    }
};

// Its callers all lie in the blocks left out on Windows, where it would otherwise raise a warning.
[[maybe_unused]] juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

// Takes the bytes by value and returns the changed copy, so one good file can serve for many
// damaged ones.
juce::MemoryBlock withInt64At (juce::MemoryBlock bytes, size_t offset, juce::int64 value)
{
    // Copied byte by byte because the offset need not be aligned for a 64-bit number.
    std::memcpy (static_cast<char*> (bytes.getData()) + offset, &value, sizeof value);
    return bytes;
}
} // namespace

TEST (PresetFile, HoldsTheStateAndTheNameAsTyped)
{
    auto original = tweaked (12, 0.37f);
    const auto state = stateOf (*original);
    // Characters that file names refuse and letters beyond ASCII, to show that the name inside the
    // file is stored as typed.
    const juce::String name = juce::CharPointer_UTF8 ("Dub / Tape: \xe5\xa4\x9c\xe3\x81\xae\xe6\xb3\xa2 \xce\xb1?");

    const auto file = presets::write (state, name);
    EXPECT_EQ (std::memcmp (file.getData(), "VST3", 4), 0);

    juce::String why;
    const auto contents = presets::read (file, why);
    ASSERT_TRUE (contents.has_value()) << why;
    // Byte for byte, so the preset adds nothing to the block and loses nothing of it.
    EXPECT_EQ (contents->state, state);
    EXPECT_EQ (contents->name, name);

    // A second, untouched processor, so the values can have come only from the file.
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
    // Six bytes without the terminating zero, matching the size written after them. The trailer
    // comes to 8 + 6 + 8 + 15 = 37 bytes, the last 15 being the name.
    component.write (privateData, 6);
    component.writeInt64 (6);
    component << "JUCEPrivateData";

    juce::String why;
    const auto contents = presets::read (presets::write (component.getMemoryBlock(), "x"), why);
    ASSERT_TRUE (contents.has_value()) << why;
    // The block must come back exactly. A single byte of the trailer left on its end would fail
    // here.
    EXPECT_EQ (contents->state, state);
}

TEST (PresetFile, DamagedOrForeignFilesAreRefusedWithTheReason)
{
    VornelProcessor processor;
    const auto good = presets::write (stateOf (processor), "Good");
    // The chunk list closes the file: an 8-byte head and two entries of 20 bytes, each a 4-byte
    // ID, an 8-byte offset and an 8-byte size. The first entry is the state and starts at listAt +
    // 8, so its offset is at listAt + 12 and its size at listAt + 20.
    const auto listAt = (size_t) good.getSize() - (8 + 2 * 20);

    auto foreign = good;
    // The plug-in's class ID is 32 characters from byte 8 on. The list's own offset follows at
    // byte 40, which two of the cases below overwrite.
    std::memcpy (static_cast<char*> (foreign.getData()) + 8, "0123456789ABCDEF0123456789ABCDEF", 32);
    auto noState = good;
    // Renames the state's entry in the list, leaving a well-formed file with no entry for the
    // component state.
    std::memcpy (static_cast<char*> (noState.getData()) + listAt + 8, "Cont", 4);

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        const char* mentions;
    };
    // Each case breaks one thing in a good file, so the reason given can be tied to it. The cut
    // header ends at byte 30, inside the class ID, and the cut list 12 bytes into its first entry.
    // With INT64_MAX as the size, adding it to the offset would overflow, so the bounds check must
    // do without that sum.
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
        // Declared inside the loop, so no case can pass on the reason left by the one before.
        juce::String why;
        EXPECT_FALSE (presets::read (c.bytes, why).has_value()) << c.what;
        EXPECT_TRUE (why.contains (c.mentions)) << c.what << ": " << why;
    }

    // A damaged name is a lost nicety, not a lost preset.
    juce::String why;
    // This is the offset in the second entry, which leads to the name: 8 for the head, 20 for the
    // first entry, 4 for the ID.
    const auto withBadInfo = presets::read (withInt64At (good, listAt + 8 + 20 + 4, 1 << 30), why);
    ASSERT_TRUE (withBadInfo.has_value()) << why;
    EXPECT_TRUE (withBadInfo->name.isEmpty());
}

// Checks the file name made from a typed name. Different names may end up with the same one, as
// "a/b" and "a:b" both give "a_b", which is why the name as typed is also kept inside the file.
TEST (PresetFile, FileNamesEverySystemTakesFromAnyName)
{
    struct Case
    {
        juce::String typed, file;
    };
    const auto utf8 = [] (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); };
    // Windows reserves device names even with an extension, so "con.txt" gets its underscore
    // before the dot, while "COM0" and "CONSOLE" are no devices and stay. It also drops a dot or a
    // space at the end of a name, so the last such character becomes an underscore.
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
        { "COM0", "COM0" },
        { "CONSOLE", "CONSOLE" },
        { "", "_" },
        { utf8 ("\xe5\xa4\x9c\xe3\x81\xae\xe6\xb3\xa2"), utf8 ("\xe5\xa4\x9c\xe3\x81\xae\xe6\xb3\xa2") },
        { juce::String::repeatedString ("e", 300), juce::String::repeatedString ("e", 100) },
        // Three bytes a character: cut within the bytes a file name may take, on a character's edge.
        { juce::String::repeatedString (utf8 ("\xe6\xb3\xa2"), 300),
          juce::String::repeatedString (utf8 ("\xe6\xb3\xa2"), 66) },
        { juce::String::repeatedString ("a", 99) + " .", juce::String::repeatedString ("a", 99) + "_" },
    };
    // The limits apply to the name without its extension: 100 characters, or for three-byte
    // characters 66, which is 198 bytes where one more would make 201. In the last case the cut at
    // 100 characters leaves a space at the end, which then becomes an underscore, so the end must
    // be looked at after the cut.
    for (const auto& c : cases)
        EXPECT_EQ (presets::fileNameFor (c.typed), c.file + ".vstpreset") << c.typed;
}

TEST_F (PresetFolder, SavedPresetsAreListedByNameAndFollowTheFolder)
{
    auto processor = tweaked (3, 0.2f);
    const auto state = stateOf (*processor);
    const auto utf8 = [] (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); };

    // A missing folder is an empty list, not an error, as it is before the first save.
    EXPECT_TRUE (presets::list (folder).empty()); // no folder yet
    for (const auto& name :
         { juce::String ("pad 10"), juce::String ("Pad 9"), juce::String ("A/B: wide"), utf8 ("\xc3\xa9t\xc3\xa9") })
        ASSERT_EQ (presets::save (folder, name, state), "") << name;

    // In numbers' order and without regard to case.
    EXPECT_EQ (namesListed().find ("A/B: wide | Pad 9 | pad 10"), namesListed().find ("A/B"));
    EXPECT_NE (namesListed().find ("\xc3\xa9t\xc3\xa9"), std::string::npos);
    // Looked up by the name kept inside and without regard to case. The file name, with its
    // underscores, would not match.
    ASSERT_TRUE (presets::find (presets::list (folder), "a/b: WIDE").has_value());
    EXPECT_EQ (presets::find (presets::list (folder), "a/b: WIDE")->file.getFileName(), "A_B_ wide.vstpreset");

    // Changed behind the list's back: a file gone, one renamed by hand, one a host saved.
    folder.getChildFile ("Pad 9.vstpreset").deleteFile();
    // Moved by hand, the file still says "pad 10" inside.
    folder.getChildFile ("pad 10.vstpreset").moveFileTo (folder.getChildFile ("By hand.vstpreset"));
    // With no name inside, the list falls back on the file's own name.
    const auto unnamed = presets::write (state, {});
    folder.getChildFile ("From a host.vstpreset").replaceWithData (unnamed.getData(), unnamed.getSize());
    folder.getChildFile ("notes.txt").replaceWithText ("not a preset");
    EXPECT_NE (namesListed().find ("A/B: wide | From a host | pad 10"), std::string::npos) << namesListed();
    // Four were saved, one was deleted and one came from a host. The text file does not count, as
    // it is not a .vstpreset.
    EXPECT_EQ (presets::list (folder).size(), 4u) << namesListed();

    // The name kept inside wins over the file's, as it holds what the file name could not.
    const auto renamedBack = presets::find (presets::list (folder), "pad 10");
    ASSERT_TRUE (renamedBack.has_value());
    EXPECT_EQ (renamedBack->file.getFileName(), "By hand.vstpreset");
}

TEST_F (PresetFolder, RenameAndDeleteKeepTheStateAndLeaveNoStrayFiles)
{
    auto processor = tweaked (20, 0.9f);
    const auto state = stateOf (*processor);
    ASSERT_EQ (presets::save (folder, "Old", state), "");

    // The old path is kept for the end of the test, where renaming or removing a file that is gone
    // must fail.
    const auto old = folder.getChildFile ("Old.vstpreset");
    // An empty string means success, here as for save and remove; otherwise the string is the
    // reason.
    ASSERT_EQ (presets::rename (old, "New: better"), "");
    // The only file left, so the old one is gone and no temporary file stayed behind.
    EXPECT_EQ (filesPresent(), "New_ better.vstpreset");
    juce::String why;
    const auto loaded = presets::load (folder.getChildFile ("New_ better.vstpreset"), why);
    ASSERT_TRUE (loaded.has_value()) << why;
    EXPECT_EQ (loaded->state, state);
    // The name inside was rewritten too. Moving the file alone would have left "Old" in the list.
    EXPECT_EQ (loaded->name, "New: better");
    EXPECT_EQ (namesListed(), "New: better");

    // Only the case changed: the same file on a system that ignores case.
    ASSERT_EQ (presets::rename (folder.getChildFile ("New_ better.vstpreset"), "new: Better"), "");
    // On a system that ignores case, the old and new paths are one file, so deleting the old one
    // after writing the new would lose the preset.
    EXPECT_EQ (namesListed(), "new: Better");

    EXPECT_NE (presets::rename (old, "Again"), ""); // gone already
    EXPECT_NE (presets::rename (presets::list (folder)[0].file, "  "), "");
    // The path is asked of the list again, because the rename may have changed the case of the
    // file name.
    ASSERT_EQ (presets::remove (presets::list (folder)[0].file), "");
    EXPECT_TRUE (filesPresent().empty());
    EXPECT_NE (presets::remove (old), "");
}

TEST_F (PresetFolder, ABadPresetFileSaysWhyAndChangesNothing)
{
    ASSERT_TRUE (folder.createDirectory());
    VornelProcessor processor;
    const auto ours = stateOf (processor);
    // Puts raw bytes into the folder without going through save, which would not write a damaged
    // file.
    const auto write = [this] (const char* name, const juce::MemoryBlock& bytes) {
        const auto file = folder.getChildFile (name);
        // The framework deletes a file it is asked to fill with nothing.
        EXPECT_TRUE (bytes.isEmpty() ? file.create().wasOk() : file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    };

    auto foreign = presets::write (ours, "theirs");
    std::memcpy (static_cast<char*> (foreign.getData()) + 8, "0123456789ABCDEF0123456789ABCDEF", 32);
    // The preset file around this block is well formed. It is the text inside, nested 100000 deep,
    // that the processor has to refuse, and without running out of stack.
    const auto nested = nested::blockAround (nested::textNestedTo (100000));

    struct Case
    {
        juce::File file;
        const char* mentions;
        bool refusedAsAState = false; // a preset file whose block the processor refuses
    };
    // Besides damaged content, the cases cover a path with nothing there and one that is a folder.
    // The cut at 45 bytes falls inside the list's offset, which takes bytes 40 to 47.
    std::vector<Case> cases {
        { write ("empty.vstpreset", {}), "empty" },
        { write ("foreign.vstpreset", foreign), "another plug-in" },
        { write ("cut.vstpreset", juce::MemoryBlock (presets::write (ours, "cut").getData(), 45)), "cut short" },
        { write ("nested.vstpreset", presets::write (nested, "deep")), "", true },
        { folder.getChildFile ("missing.vstpreset"), "no such file" },
        { folder, "folder" },
    };
#if ! JUCE_WINDOWS
    // Opening a pipe to read waits until someone opens it to write, so the load must check what
    // kind of file it is before opening it, or this test would hang.
    const auto pipe = folder.getChildFile ("pipe.vstpreset");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    // With the pipe there are seven cases. Two are not preset files in the folder, so the list at
    // the end has five.
    cases.push_back ({ pipe, "not a plain file" });
#endif

    // Moved off its default, so that a refused load that reset the processor would be noticed.
    setPlain (processor, "mix", 0.44f);
    const auto before = allPlainValues (processor);
    for (const auto& c : cases)
    {
        juce::String why;
        const auto state = presets::load (c.file, why);
        if (c.refusedAsAState)
        {
            // Loading checks the preset file and not the meaning of its block, so this case gets
            // through here and is refused by restoreState.
            ASSERT_TRUE (state.has_value()) << c.file.getFileName();
            EXPECT_FALSE (processor.restoreState (state->state.getData(), (int) state->state.getSize()));
        }
        else
        {
            EXPECT_FALSE (state.has_value()) << c.file.getFileName();
            EXPECT_TRUE (why.contains (c.mentions)) << (c.file.getFileName() + ": " + why).toStdString();
        }
        // Checked after each case, so a change is reported with the file that caused it.
        EXPECT_EQ (allPlainValues (processor), before) << c.file.getFileName();
    }

    // Each still listed, so the musician sees it and hears why it does not load.
    EXPECT_EQ (presets::list (folder).size(), cases.size() - 2) << "all but the missing file and the folder";
}

TEST_F (PresetFolder, AFolderThatCannotBeWrittenIsSaidAndLeavesNoFile)
{
    VornelProcessor processor;
    const auto state = stateOf (processor);

    // A file where the folder should be.
    ASSERT_TRUE (folder.getParentDirectory().createDirectory());
    folder.replaceWithText ("in the way");
    EXPECT_TRUE (presets::save (folder, "Anything", state).contains ("folder"))
        << presets::save (folder, "Anything", state);
    // The file in the way belongs to someone else and must be neither replaced nor removed.
    EXPECT_EQ (folder.loadFileAsString(), "in the way");
    ASSERT_TRUE (folder.deleteFile());

    EXPECT_EQ (presets::save (folder, "   ", state), "a preset needs a name");
    // A blank name would turn into the file name "_", so the save has to refuse it before that
    // step.
    EXPECT_FALSE (folder.getChildFile ("_.vstpreset").exists());

#if ! JUCE_WINDOWS
    // Permission bits do not hold root back, so the saves below would succeed.
    if (geteuid() == 0)
        GTEST_SKIP() << "the owner of every file can write a read-only folder";
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_EQ (presets::save (folder, "Kept", state), "");
    const auto kept = bytesOf (folder.getChildFile ("Kept.vstpreset"));
    // Reading and entering stay allowed, but no file can be created, renamed or deleted in the
    // folder.
    ASSERT_EQ (chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);
    // A different sound from the one kept, so that an overwrite would show in the bytes.
    auto louder = tweaked (1, 1.0f);
    EXPECT_TRUE (presets::save (folder, "Kept", stateOf (*louder)).contains ("cannot be written"));
    EXPECT_TRUE (presets::save (folder, "Other", state).contains ("cannot be written"));
    // Writing is allowed again before the checks, so that the folder can be cleaned up even if one
    // fails.
    chmod (folder.getFullPathName().toRawUTF8(), 0755);
    EXPECT_EQ (filesPresent(), "Kept.vstpreset");
    EXPECT_EQ (bytesOf (folder.getChildFile ("Kept.vstpreset")), kept);
#endif
}

#if ! JUCE_WINDOWS
TEST_F (PresetFolder, AFullDiskLeavesTheEarlierPresetWhole)
{
    ASSERT_TRUE (folder.createDirectory());
    auto quiet = tweaked (0, 0.1f);
    const auto state = stateOf (*quiet);
    ASSERT_EQ (presets::save (folder, "Kept", state), "");
    const auto kept = bytesOf (folder.getChildFile ("Kept.vstpreset"));

    // A file-size limit below the preset's size fails its write part way, as a full disk does:
    // first short, then refused.
    rlimit before {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &before), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error the save can report.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Lowers the soft limit alone. The hard one stays, as without privileges it could not be
    // raised again.
    small.rlim_cur = 300;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);
    auto loud = tweaked (29, 1.0f);
    // The results are only stored here and checked once the limit is lifted, because it holds for
    // the whole process, including a test log written to a file.
    const auto overKept = presets::save (folder, "Kept", stateOf (*loud));
    // A name with no earlier file, where a failed save must leave nothing at all.
    const auto fresh = presets::save (folder, "Fresh", stateOf (*loud));
    setrlimit (RLIMIT_FSIZE, &before);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_TRUE (overKept.contains ("disk full")) << overKept;
    EXPECT_TRUE (fresh.contains ("disk full")) << fresh;
    // Neither "Fresh" nor a half-written temporary file is there.
    EXPECT_EQ (filesPresent(), "Kept.vstpreset");
    EXPECT_EQ (bytesOf (folder.getChildFile ("Kept.vstpreset")), kept);
}
#endif

TEST_F (PresetFolder, TwoInstancesSavingOneNameAtOnceLeaveOneWholeFile)
{
    auto quiet = tweaked (0, 0.1f);
    auto loud = tweaked (29, 1.0f);
    const juce::MemoryBlock states[] { stateOf (*quiet), stateOf (*loud) };
    // Saved once before the threads start, so that the reader finds a file from its first try and
    // a missing one counts as a failure.
    ASSERT_EQ (presets::save (folder, "Shared", states[0]), "");

    std::atomic<bool> writing { true };
    // Counted in atomics and checked after the joins, so the threads share no plain data that
    // changes.
    std::atomic<int> failures { 0 }, partial { 0 }, reads { 0 };
    std::thread savers[2];
    for (int s = 0; s < 2; ++s)
        savers[s] = std::thread ([&, s] {
            // Each thread saves its own sound 150 times under the one name, 300 replacements in
            // all. With just two possible contents, a mixture of both can be recognised.
            for (int i = 0; i < 150; ++i)
                if (presets::save (folder, "Shared", states[s]).isNotEmpty())
                    ++failures;
        });
    std::thread reader ([&] {
        // Reads for as long as either thread still saves. A load must give one of the two states
        // whole, which needs the file to be replaced in one step and not rewritten in place.
        while (writing)
        {
            juce::String why;
            const auto state = presets::load (folder.getChildFile ("Shared.vstpreset"), why);
            ++reads;
#if JUCE_WINDOWS
            // Windows may keep a reader out while the file is replaced; what it reads is whole.
            if (state.has_value() && state->state != states[0] && state->state != states[1])
#else
            if (! state.has_value() || (state->state != states[0] && state->state != states[1]))
#endif
                ++partial;
        }
    });
    for (auto& saver : savers)
        saver.join();
    // Cleared only after both savers are done, so the reader watches to the last save. All threads
    // are joined before the checks.
    writing = false;
    reader.join();

#if ! JUCE_WINDOWS
    // Windows may refuse a replace while another process has the file open; it says so and
    // leaves the file whole.
    EXPECT_EQ (failures.load(), 0);
#endif
    EXPECT_EQ (partial.load(), 0) << "of " << reads.load() << " reads";
    // With no reads at all, a count of 0 partial ones would prove nothing.
    EXPECT_GT (reads.load(), 0);
    // Two savers using the same temporary file could spoil each other's work or leave it behind;
    // one file must remain.
    EXPECT_EQ (filesPresent(), "Shared.vstpreset");
}

TEST (UserPresets, LiveInTheFoldersVst3HostsBrowse)
{
#if JUCE_WINDOWS
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // The path is spelt out in full, because hosts look for presets by maker and plug-in name in
    // this place. A change to either would hide the presets already saved.
    EXPECT_EQ (presets::userFolder(), documents.getChildFile ("VST3 Presets\\Hollowmere\\Orvalis"));
#else
    // Built from HOME itself, so the test follows whatever home it is run with.
    EXPECT_EQ (presets::userFolder(),
               juce::File (juce::String (std::getenv ("HOME")) + "/.vst3/presets/Hollowmere/Orvalis"));
    EXPECT_EQ (presets::factoryFolder(), juce::File ("/usr/share/vst3/presets/Hollowmere/Orvalis"));
#endif
}
