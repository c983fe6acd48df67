// The user presets --program finds after the factory programs, by number and by name.

#include "RendererFixture.h"

#include "processor/UserPresets.h"

using namespace testing_support;

TEST_F (Renderer, FindsUserPresetsByNumberAndNameAfterTheFactoryPrograms)
{
    namespace presets = orvalis::presets;
    const auto userFolder = presets::userFolder();
    // This comes before the cleanup guard is built: a failed ASSERT returns from the test at once,
    // so no guard ever exists for a folder outside the home directory.
    ASSERT_TRUE (userFolder.isAChildOf (juce::File::getSpecialLocation (juce::File::userHomeDirectory)));
    const RemovedAtTheEnd cleanup { userFolder };

    VornelProcessor processor;
    // Indices here count from 0 while the tool's numbers count from 1, so this is the program that
    // --program 13 picks below. The changed mix is what sets the saved preset apart from it.
    processor.setCurrentProgram (12);
    setPlain (processor, "mix", 0.37f);
    juce::MemoryBlock night;
    processor.getStateInformation (night);
    ASSERT_EQ (presets::save (userFolder, "Night Swirl", night), "");
    processor.setCurrentProgram (3);
    juce::MemoryBlock wide;
    processor.getStateInformation (wide);
    ASSERT_EQ (presets::save (userFolder, "A/B: wide", wide), "");
    // Starts like a preset and then ends, so it still takes a number in the listing and fails only
    // when it is asked for.
    userFolder.getChildFile ("Broken.vstpreset").replaceWithText ("VST3 and then nothing");

    const auto listing = toolLines (run ({ "--list-programs" }).output);
    // 30 factory programs and 3 user files. Entry 30 of the list carries number 31, and the user
    // presets come in name order, not in the order they were saved.
    ASSERT_EQ (listing.size(), 33) << listing.joinIntoString ("\n");
    // A file name cannot hold the slash, so the listing has to give back the name as it was saved.
    EXPECT_EQ (listing[30], "31  A/B: wide  (user preset)");
    EXPECT_EQ (listing[31], "32  Broken  (user preset)");
    EXPECT_EQ (listing[32], "33  Night Swirl  (user preset)");

    // By name in any case, by number, or by path: the same sound.
    const auto input = writeWav ("in.wav", noise (2, 4800), 48000.0);
    const auto nightFile = userFolder.getChildFile ("Night Swirl.vstpreset").getFullPathName();
    // The render by path is the reference that both ways of choosing are compared with, byte for
    // byte.
    ASSERT_EQ (run ({ "--quiet", "--state", nightFile, input, path ("by-path.wav") }).exitCode, 0);
    for (const auto* chosen : { "night swirl", "33" })
    {
        SCOPED_TRACE (chosen);
        const auto result = run ({ "--quiet", "--program", chosen, input, path ("chosen.wav") });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (juce::File (path ("chosen.wav")).hasIdenticalContentTo (juce::File (path ("by-path.wav"))));
    }
    ASSERT_EQ (run ({ "--quiet", "--program", "13", input, path ("factory.wav") }).exitCode, 0);
    // Without this, the comparisons above would also pass if the tool ignored the preset and
    // played the factory program it was made from.
    EXPECT_FALSE (juce::File (path ("factory.wav")).hasIdenticalContentTo (juce::File (path ("by-path.wav"))));

    // The output path has to stay the last argument of each case, since the loop below looks there
    // for a file that must not exist.
    struct Refused
    {
        juce::StringArray arguments;
        int exitCode;
        const char* mentions;
    };
    // A preset that is found but cannot be read exits with 3, a request that cannot be met with 2.
    // 34 is one past the last number listed, and giving both options is refused even though they
    // name the same preset.
    const std::vector<Refused> refused {
        { { "--program", "Broken", input, path ("broken.wav") }, 3, "cut short" },
        { { "--program", "34", input, path ("past.wav") }, 2, "on from 31" },
        { { "--program", "Nobody's", input, path ("nobody.wav") }, 2, "unknown program" },
        { { "--program", "Night Swirl", "--state", nightFile, input, path ("both.wav") }, 2, "give one" },
    };
    for (const auto& r : refused)
    {
        const auto result = run (r.arguments);
        const auto lines = toolLines (result.output);
        EXPECT_EQ (result.exitCode, r.exitCode) << r.arguments.joinIntoString (" ");
        ASSERT_EQ (lines.size(), 1) << result.output;
        EXPECT_TRUE (lines[0].contains (r.mentions)) << lines[0];
        EXPECT_FALSE (juce::File (r.arguments[r.arguments.size() - 1]).exists());
    }
}

TEST_F (Renderer, FindsUserPresetsInSubFoldersByUnicodeNamesAndRefusesOneNameForTwo)
{
    namespace presets = orvalis::presets;
    const auto userFolder = presets::userFolder();
    ASSERT_TRUE (userFolder.isAChildOf (juce::File::getSpecialLocation (juce::File::userHomeDirectory)));
    const RemovedAtTheEnd cleanup { userFolder };
    // juce::String takes a plain char pointer as ASCII, so names beyond it have to be marked as
    // UTF-8.
    const auto utf8 = [] (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); };
    // Writes the file itself instead of calling presets::save, so that the file name, the folder
    // and the name stored inside can be chosen separately. A failed ASSERT in here leaves only the
    // lambda, and the test goes on.
    const auto save = [] (const juce::File& file, const juce::String& name, float mix) {
        VornelProcessor processor;
        setPlain (processor, "mix", mix);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        const auto bytes = presets::write (state, name);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    };
    save (userFolder.getChildFile (utf8 ("\xc3\xa9t\xc3\xa9.vstpreset")), utf8 ("\xc3\xa9t\xc3\xa9"), 0.1f);
    // The stored name differs from the file name on purpose: the listing below must show the
    // file's.
    save (userFolder.getChildFile (utf8 ("\xd0\xbd\xd0\xbe\xd1\x87\xd1\x8c.vstpreset")), "Underwater", 0.2f);
    save (userFolder.getChildFile ("Warm.vstpreset"), "Warm", 0.3f);
    // Needs a file system that tells case apart. Elsewhere this would overwrite the file before
    // it, and the listing would come to 34 lines, not 35.
    save (userFolder.getChildFile ("warm.vstpreset"), "warm", 0.4f);
    save (userFolder.getChildFile ("Leads/InLeads.vstpreset"), "InLeads", 0.5f);

    const auto listing = toolLines (run ({ "--list-programs" }).output);
    ASSERT_EQ (listing.size(), 35) << listing.joinIntoString ("\n");
    // Compares the whole tail from number 31 on, so order counts too. The first name begins with
    // byte c3, above the W of Warm, yet comes before it, so this is not plain byte order; the
    // sub-folder's preset comes last.
    EXPECT_EQ (listing.joinIntoString ("\n").fromFirstOccurrenceOf ("\n31 ", true, false),
               utf8 ("\n31  \xc3\xa9t\xc3\xa9  (user preset)\n32  Warm  (user preset)\n33  warm  (user preset)\n"
                     "34  \xd0\xbd\xd0\xbe\xd1\x87\xd1\x8c  (user preset)\n35  Leads/InLeads  (user preset)"));

    const auto input = writeWav ("in.wav", noise (2, 4800), 48000.0);
    struct Chosen
    {
        juce::String name, number;
    };
    // The first two differ from their file names in bytes beyond ASCII, so ignoring case for ASCII
    // letters alone would miss them. The last two reach one preset, with its folder and without.
    for (const auto& c : std::vector<Chosen> { { utf8 ("\xc3\x89T\xc3\x89"), "31" },
                                               { utf8 ("\xd0\x9d\xd0\x9e\xd0\xa7\xd0\xac"), "34" },
                                               { "leads/inleads", "35" },
                                               { "InLeads", "35" } })
    {
        SCOPED_TRACE (c.name);
        const auto byName = run ({ "--quiet", "--program", c.name, input, path ("by-name.wav") });
        ASSERT_EQ (byName.exitCode, 0) << byName.output;
        ASSERT_EQ (run ({ "--quiet", "--program", c.number, input, path ("by-number.wav") }).exitCode, 0);
        EXPECT_TRUE (juce::File (path ("by-name.wav")).hasIdenticalContentTo (juce::File (path ("by-number.wav"))));
    }

    // One name, two files: refused, naming both.
    const auto both = run ({ "--program", "WARM", input, path ("both.wav") });
    EXPECT_EQ (both.exitCode, 2);
    const auto lines = toolLines (both.output);
    ASSERT_EQ (lines.size(), 1) << both.output;
    // contains() minds case, so the two file names are separate checks, and the bracket after each
    // number ties it to an entry in the message.
    EXPECT_TRUE (lines[0].contains ("32 (") && lines[0].contains ("33 (") && lines[0].contains ("warm.vstpreset") &&
                 lines[0].contains ("Warm.vstpreset"))
        << lines[0];
    EXPECT_FALSE (juce::File (path ("both.wav")).exists());
}
