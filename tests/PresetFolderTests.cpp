// User presets in a folder shared with hosts and other instances: listed by name, saved,
// renamed and removed, whatever else the folder holds.

#include "NestedState.h"
#include "PresetTestHelpers.h"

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
class PresetFolder : public testing::Test
{
protected:
    juce::TemporaryFile scratch;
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
        names.sort (false);
        return names.joinIntoString (" | ").toStdString();
    }
};

[[maybe_unused]] juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}
} // namespace

TEST_F (PresetFolder, SavedPresetsAreListedByNameAndFollowTheFolder)
{
    auto processor = tweaked (3, 0.2f);
    const auto state = stateOf (*processor);
    const auto utf8 = [] (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); };

    EXPECT_TRUE (presets::list (folder).empty()); // no folder yet
    for (const auto& name :
         { juce::String ("pad 10"), juce::String ("Pad 9"), juce::String ("A/B: wide"), utf8 ("\xc3\xa9t\xc3\xa9") })
        ASSERT_EQ (presets::save (folder, name, state), "") << name;

    // In numbers' order, without regard to case, an accented letter beside its own.
    EXPECT_EQ (namesListed(), "A/B: wide | \xc3\xa9t\xc3\xa9 | Pad 9 | pad 10");
    ASSERT_EQ (presets::find (presets::list (folder), "a/b: WIDE").size(), 1u);
    EXPECT_EQ (presets::find (presets::list (folder), "a/b: WIDE")[0].file.getFileName(), "A_B_ wide.vstpreset");

    // Changed behind the list's back: a file gone, one renamed by hand, one a host saved.
    folder.getChildFile ("Pad 9.vstpreset").deleteFile();
    folder.getChildFile ("pad 10.vstpreset").moveFileTo (folder.getChildFile ("By hand.vstpreset"));
    const auto unnamed = presets::write (state, {});
    folder.getChildFile ("From a host.vstpreset").replaceWithData (unnamed.getData(), unnamed.getSize());
    folder.getChildFile ("notes.txt").replaceWithText ("not a preset");
    EXPECT_EQ (namesListed(), "A/B: wide | By hand | \xc3\xa9t\xc3\xa9 | From a host");
    EXPECT_EQ (presets::list (folder).size(), 4u) << namesListed();

    // A file renamed by hand goes by its new name, as a VST3 host shows it.
    EXPECT_TRUE (presets::find (presets::list (folder), "pad 10").empty());
    ASSERT_EQ (presets::find (presets::list (folder), "by hand").size(), 1u);
}

TEST_F (PresetFolder, RenameAndDeleteKeepTheStateAndLeaveNoStrayFiles)
{
    auto processor = tweaked (20, 0.9f);
    const auto state = stateOf (*processor);
    ASSERT_EQ (presets::save (folder, "Old", state), "");

    const auto old = folder.getChildFile ("Old.vstpreset");
    ASSERT_EQ (presets::rename (old, "New: better"), "");
    EXPECT_EQ (filesPresent(), "New_ better.vstpreset");
    juce::String why;
    const auto loaded = presets::load (folder.getChildFile ("New_ better.vstpreset"), why);
    ASSERT_TRUE (loaded.has_value()) << why;
    EXPECT_EQ (loaded->state, state);
    EXPECT_EQ (loaded->name, "New: better");
    EXPECT_EQ (namesListed(), "New: better");

    // Only the case changed: the same file on a system that ignores case.
    ASSERT_EQ (presets::rename (folder.getChildFile ("New_ better.vstpreset"), "new: Better"), "");
    EXPECT_EQ (namesListed(), "new: Better");

    EXPECT_NE (presets::rename (old, "Again"), ""); // gone already
    EXPECT_NE (presets::rename (presets::list (folder)[0].file, "  "), "");
    ASSERT_EQ (presets::remove (presets::list (folder)[0].file), "");
    EXPECT_TRUE (filesPresent().empty());
    EXPECT_NE (presets::remove (old), "");
}

TEST_F (PresetFolder, ABadPresetFileSaysWhyAndChangesNothing)
{
    ASSERT_TRUE (folder.createDirectory());
    VornelProcessor processor;
    const auto ours = stateOf (processor);
    const auto write = [this] (const char* name, const juce::MemoryBlock& bytes) {
        const auto file = folder.getChildFile (name);
        // The framework deletes a file it is asked to fill with nothing.
        EXPECT_TRUE (bytes.isEmpty() ? file.create().wasOk() : file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    };

    auto foreign = presets::write (ours, "theirs");
    std::memcpy (static_cast<char*> (foreign.getData()) + 8, "0123456789ABCDEF0123456789ABCDEF", 32);
    const auto nested = nested::blockAround (nested::textNestedTo (100000));

    struct Case
    {
        juce::File file;
        const char* mentions;
        bool refusedAsAState = false; // a preset file whose block the processor refuses
    };
    std::vector<Case> cases {
        { write ("empty.vstpreset", {}), "empty" },
        { write ("foreign.vstpreset", foreign), "another plug-in" },
        { write ("cut.vstpreset", juce::MemoryBlock (presets::write (ours, "cut").getData(), 45)), "cut short" },
        { write ("nested.vstpreset", presets::write (nested, "deep")), "", true },
        { folder.getChildFile ("missing.vstpreset"), "no such file" },
        { folder, "folder" },
    };
#if ! JUCE_WINDOWS
    const auto pipe = folder.getChildFile ("pipe.vstpreset");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    cases.push_back ({ pipe, "not a plain file" });
#endif

    setPlain (processor, "mix", 0.44f);
    const auto before = allPlainValues (processor);
    for (const auto& c : cases)
    {
        juce::String why;
        const auto state = presets::load (c.file, why);
        if (c.refusedAsAState)
        {
            ASSERT_TRUE (state.has_value()) << c.file.getFileName();
            EXPECT_FALSE (processor.restoreState (state->state.getData(), (int) state->state.getSize()));
        }
        else
        {
            EXPECT_FALSE (state.has_value()) << c.file.getFileName();
            EXPECT_TRUE (why.contains (c.mentions)) << (c.file.getFileName() + ": " + why).toStdString();
        }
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
    EXPECT_EQ (folder.loadFileAsString(), "in the way");
    ASSERT_TRUE (folder.deleteFile());

    EXPECT_EQ (presets::save (folder, "   ", state), "a preset needs a name");
    EXPECT_FALSE (folder.getChildFile ("_.vstpreset").exists());

#if ! JUCE_WINDOWS
    if (geteuid() == 0)
        GTEST_SKIP() << "the owner of every file can write a read-only folder";
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_EQ (presets::save (folder, "Kept", state), "");
    const auto kept = bytesOf (folder.getChildFile ("Kept.vstpreset"));
    ASSERT_EQ (chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);
    auto louder = tweaked (1, 1.0f);
    EXPECT_TRUE (presets::save (folder, "Kept", stateOf (*louder)).contains ("cannot be written"));
    EXPECT_TRUE (presets::save (folder, "Other", state).contains ("cannot be written"));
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
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 300;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);
    auto loud = tweaked (29, 1.0f);
    const auto overKept = presets::save (folder, "Kept", stateOf (*loud));
    const auto fresh = presets::save (folder, "Fresh", stateOf (*loud));
    setrlimit (RLIMIT_FSIZE, &before);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_TRUE (overKept.contains ("disk full")) << overKept;
    EXPECT_TRUE (fresh.contains ("disk full")) << fresh;
    EXPECT_EQ (filesPresent(), "Kept.vstpreset");
    EXPECT_EQ (bytesOf (folder.getChildFile ("Kept.vstpreset")), kept);
}
#endif

TEST_F (PresetFolder, TwoInstancesSavingOneNameAtOnceLeaveOneWholeFile)
{
    auto quiet = tweaked (0, 0.1f);
    auto loud = tweaked (29, 1.0f);
    const juce::MemoryBlock states[] { stateOf (*quiet), stateOf (*loud) };
    ASSERT_EQ (presets::save (folder, "Shared", states[0]), "");

    std::atomic<bool> writing { true };
    std::atomic<int> failures { 0 }, partial { 0 }, reads { 0 };
    std::thread savers[2];
    for (int s = 0; s < 2; ++s)
        savers[s] = std::thread ([&, s] {
            for (int i = 0; i < 150; ++i)
                if (presets::save (folder, "Shared", states[s]).isNotEmpty())
                    ++failures;
        });
    std::thread reader ([&] {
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
    writing = false;
    reader.join();

#if ! JUCE_WINDOWS
    // Windows may refuse a replace while another process has the file open; it says so and
    // leaves the file whole.
    EXPECT_EQ (failures.load(), 0);
#endif
    EXPECT_EQ (partial.load(), 0) << "of " << reads.load() << " reads";
    EXPECT_GT (reads.load(), 0);
    EXPECT_EQ (filesPresent(), "Shared.vstpreset");
}

TEST (UserPresets, LiveInTheFoldersVst3HostsBrowse)
{
#if JUCE_WINDOWS
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    EXPECT_EQ (presets::userFolder(), documents.getChildFile ("VST3 Presets\\Hollowmere\\Orvalis"));
#else
    EXPECT_EQ (presets::userFolder(),
               juce::File (juce::String (std::getenv ("HOME")) + "/.vst3/presets/Hollowmere/Orvalis"));
    EXPECT_EQ (presets::factoryFolder(), juce::File ("/usr/share/vst3/presets/Hollowmere/Orvalis"));
#endif
}

namespace
{
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

/** A preset file written by hand, as a file manager or another program leaves one. */
juce::File writePreset (const juce::File& file, const juce::String& nameInside)
{
    VornelProcessor processor;
    const auto bytes = presets::write (stateOf (processor), nameInside);
    EXPECT_TRUE (file.getParentDirectory().createDirectory());
    EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    return file;
}
} // namespace

TEST_F (PresetFolder, APresetIsItsFileAndGoesByTheFilesName)
{
    // The stored name shows only where the file's name is the safe form of it.
    const auto longName = juce::String::repeatedString ("Long ", 30); // cut in the file's name
    writePreset (folder.getChildFile (utf8 ("Sp\xc3\xa4te Welle.vstpreset")), "Underwater");
    writePreset (folder.getChildFile ("a_b.vstpreset"), "a:b");
    writePreset (folder.getChildFile ("a_b (copy).vstpreset"), "a:b");
    writePreset (folder.getChildFile (presets::fileNameFor (longName)), longName);
    writePreset (folder.getChildFile ("Warm.vstpreset"), "Warm");
#if JUCE_WINDOWS
    const std::string warmListed = " | Warm"; // a case-blind system cannot hold a second
#else
    writePreset (folder.getChildFile ("warm.vstpreset"), "Warm"); // a second file, on a system that tells case
    const std::string warmListed = " | Warm | warm";
#endif
    writePreset (folder.getChildFile ("x_y.vstpreset"), "Another entirely");

    EXPECT_EQ (namesListed(), "a:b | a_b (copy) | " + longName.trim().toStdString() +
                                  utf8 (" | Sp\xc3\xa4te Welle").toStdString() + warmListed + " | x_y");
    const auto entries = presets::list (folder);
    EXPECT_TRUE (presets::find (entries, "Underwater").empty());
    ASSERT_EQ (presets::find (entries, utf8 ("SP\xc3\x84TE WELLE")).size(), 1u);
    EXPECT_EQ (presets::find (entries, utf8 ("SP\xc3\x84TE WELLE"))[0].file.getFileName(),
               utf8 ("Sp\xc3\xa4te Welle.vstpreset"));
    // One name, two files: both are found, each by its own file.
    const auto warm = presets::find (entries, "WARM");
#if ! JUCE_WINDOWS
    ASSERT_EQ (warm.size(), 2u);
    EXPECT_NE (warm[0].file, warm[1].file);
#else
    ASSERT_EQ (warm.size(), 1u);
#endif

    // What a save would replace: the file of that name, or one a case-blind system takes as it.
    struct Case
    {
        juce::String saved, replaces;
    };
    for (const auto& c : std::vector<Case> { { "a*b", "a:b" },
                                             { "A:B", "a:b" },
                                             { "wARM", "Warm" },
                                             { longName.trim() + " and more", longName.trim() },
                                             { utf8 ("spa\xcc\x88te welle"), utf8 ("Sp\xc3\xa4te Welle") },
                                             { "Fresh", "" } })
    {
        const auto replaced = presets::replacedBy (entries, folder, c.saved);
        EXPECT_EQ (replaced.has_value() ? replaced->name : juce::String(), c.replaces) << c.saved;
    }

    // The processor knows a loaded preset by its file, under the name the list gives it.
    VornelProcessor processor;
    juce::String why;
    ASSERT_TRUE (processor.loadPreset (warm.back().file, why)) << why;
    EXPECT_EQ (processor.presetFile(), warm.back().file);
    EXPECT_EQ (processor.presetName(), warm.back().name);
    ASSERT_TRUE (processor.loadPreset (folder.getChildFile (utf8 ("Sp\xc3\xa4te Welle.vstpreset")), why)) << why;
    EXPECT_EQ (processor.presetName(), utf8 ("Sp\xc3\xa4te Welle"));
}

TEST_F (PresetFolder, SubFoldersAreCategoriesListedAfterTheFoldersOwn)
{
    writePreset (folder.getChildFile ("Top.vstpreset"), "Top");
    writePreset (folder.getChildFile ("Leads/InLeads.vstpreset"), "InLeads");
    writePreset (folder.getChildFile ("Leads/Soft/Deeper.vstpreset"), "Deeper");
    writePreset (folder.getChildFile ("Bass/Low.VSTPRESET"), "Low");
    writePreset (folder.getChildFile (".hidden/Unseen.vstpreset"), "Unseen");
    std::vector<juce::File> folders;
#if ! JUCE_WINDOWS
    // A link back up must not list the folder again, nor loop.
    ASSERT_EQ (symlink ("..", folder.getChildFile ("Leads/Up").getFullPathName().toRawUTF8()), 0);
#endif

    juce::StringArray paths;
    for (const auto& entry : presets::list (folder, &folders))
        paths.add (entry.path());
    EXPECT_EQ (paths.joinIntoString (" | "), "Top | Bass/Low | Leads/InLeads | Leads/Soft/Deeper");
    EXPECT_EQ (folders.size(), 4u) << "the folder and its three sub-folders, each once";

    const auto entries = presets::list (folder);
    ASSERT_EQ (presets::find (entries, "leads/inleads").size(), 1u);
    ASSERT_EQ (presets::find (entries, "InLeads").size(), 1u);
    EXPECT_EQ (presets::find (entries, "InLeads")[0].category, "Leads");
}

#if ! JUCE_WINDOWS
TEST_F (PresetFolder, ALinkedPresetIsWrittenThroughAndAReadOnlyOneLeftAlone)
{
    auto loud = tweaked (29, 1.0f);
    const auto elsewhere = scratch.getFile().getChildFile ("Shared sounds");
    const auto real = writePreset (elsewhere.getChildFile ("Real.vstpreset"), "Linked");
    ASSERT_EQ (chmod (real.getFullPathName().toRawUTF8(), 0640), 0);
    ASSERT_TRUE (folder.createDirectory());
    const auto link = folder.getChildFile ("Linked.vstpreset");
    ASSERT_EQ (symlink (real.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    ASSERT_EQ (presets::save (folder, "Linked", stateOf (*loud), link), "");
    EXPECT_TRUE (link.isSymbolicLink());
    juce::String why;
    const auto throughLink = presets::load (real, why);
    ASSERT_TRUE (throughLink.has_value()) << why;
    EXPECT_EQ (throughLink->state, stateOf (*loud));
    struct stat status
    {
    };
    ASSERT_EQ (stat (real.getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_EQ (status.st_mode & 0777, 0640u);
    EXPECT_EQ (filesPresent(), "Linked.vstpreset");
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // A rename moves the link, and what it points at takes the new name inside.
    juce::File renamed;
    ASSERT_EQ (presets::rename (link, "Linked: renamed", {}, &renamed), "");
    EXPECT_EQ (renamed.getFileName(), "Linked_ renamed.vstpreset");
    EXPECT_TRUE (renamed.isSymbolicLink());
    EXPECT_EQ (presets::load (real, why)->name, "Linked: renamed");

    // A preset made read-only stays as it is, whoever saves (the owner of every file too).
    const auto kept = writePreset (folder.getChildFile ("Kept.vstpreset"), "Kept");
    ASSERT_EQ (chmod (kept.getFullPathName().toRawUTF8(), 0444), 0);
    const auto before = bytesOf (kept);
    EXPECT_EQ (presets::save (folder, "Kept", stateOf (*loud)), "the preset is read-only");
    EXPECT_EQ (presets::save (folder, "kept", stateOf (*loud), kept), "the preset is read-only");
    EXPECT_EQ (presets::rename (kept, "Other"), "the preset is read-only");
    EXPECT_EQ (bytesOf (kept), before);
    ASSERT_EQ (stat (kept.getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_EQ (status.st_mode & 0777, 0444u);

    // Something that is not a plain file under a preset's name is neither read nor written.
    ASSERT_EQ (symlink ("/dev/zero", folder.getChildFile ("Zero.vstpreset").getFullPathName().toRawUTF8()), 0);
    EXPECT_TRUE (presets::save (folder, "Zero", stateOf (*loud)).contains ("not a plain file"));
    EXPECT_FALSE (presets::load (folder.getChildFile ("Zero.vstpreset"), why).has_value());
    EXPECT_TRUE (why.contains ("not a plain file")) << why;
}
#endif

TEST_F (PresetFolder, ANameIsBoundedWhenSavedAndWhateverAFileHolds)
{
    VornelProcessor processor;
    const auto huge = juce::String::repeatedString ("x", 100000);
    juce::File saved;
    ASSERT_EQ (presets::save (folder, huge, stateOf (processor), {}, &saved), "");
    juce::String why;
    EXPECT_EQ (presets::load (saved, why)->name.length(), presets::longestName);

    // A file another program wrote, holding the whole name under its safe file name.
    writePreset (folder.getChildFile (presets::fileNameFor (huge)), huge);
    writePreset (folder.getChildFile ("y_.vstpreset"), "y?" + juce::String::repeatedString ("y", 100000));
    for (const auto& entry : presets::list (folder))
        EXPECT_LE (entry.name.length(), presets::longestName) << entry.file.getFileName();
    ASSERT_TRUE (processor.loadPreset (folder.getChildFile (presets::fileNameFor (huge)), why)) << why;
    EXPECT_EQ (processor.presetName().length(), presets::longestName);
}
