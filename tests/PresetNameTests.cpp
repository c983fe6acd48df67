// Preset names as the list compares, orders and shows them, whatever the host's locale.

#include "TestHelpers.h"

#include "processor/UserPresets.h"

#include <algorithm>
#include <clocale>

namespace presets = orvalis::presets;

namespace
{
// A juce::String made from a plain const char* expects ASCII, so literals with escaped UTF-8 bytes
// are decoded here first.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }
} // namespace

TEST (PresetNames, FoldAndOrderByUnicodeWhateverTheLocale)
{
    // The same word in two spellings: one code point for each accented letter, and a plain e
    // followed by a combining acute. They differ in bytes and in length.
    const auto e = utf8 ("\xc3\xa9t\xc3\xa9"), decomposedE = utf8 ("e\xcc\x81te\xcc\x81");
    // Kept in a lambda so that the whole set runs again under each locale tried below.
    const auto check = [&] {
        struct Pair
        {
            juce::String a, b;
            bool same;
        };
        const std::vector<Pair> pairs {
            { e, utf8 ("\xc3\x89T\xc3\x89"), true }, // ÉTÉ
            { e, decomposedE, true },                // the accents apart
            { utf8 ("\xd0\xbd\xd0\xbe\xd1\x87\xd1\x8c"), utf8 ("\xd0\x9d\xd0\x9e\xd0\xa7\xd0\xac"), true }, // ночь
            { utf8 ("\xcf\x83\xce\xbf\xcf\x82"), utf8 ("\xce\xa3\xce\x9f\xce\xa3"), true },                 // σος
            { utf8 ("\xe2\x84\xa6"), utf8 ("\xcf\x89"), true },                 // the ohm sign is omega
            { utf8 ("o\xcc\x9b\xcc\x81"), utf8 ("o\xcc\x81\xcc\x9b"), true },   // marks in either order
            { utf8 ("\xea\xb0\x80"), utf8 ("\xe1\x84\x80\xe1\x85\xa1"), true }, // a Hangul syllable and its parts
            { " Warm ", "warm", true },
            { e, "ete", false },
            { utf8 ("Stra\xc3\x9f"
                    "e"),
              "STRASSE", false }, // as a case-blind file system sees it
            { "Warm", "Warm 2", false },
        };
        for (const auto& p : pairs)
        {
            EXPECT_EQ (presets::isSameName (p.a, p.b), p.same) << p.a << " / " << p.b;
            // Folding has to agree with isSameName in both directions, so that two equal folded
            // names mean one preset and two different ones mean two.
            EXPECT_EQ (presets::foldedName (p.a) == presets::foldedName (p.b), p.same) << p.a << " / " << p.b;
        }

        juce::StringArray names { "Zebra",    utf8 ("sp\xc3\xa4te Welle"),
                                  "Pad 10",   e,
                                  "pad 9",    "Spat",
                                  "Spaz",     "ete",
                                  "Ete",      utf8 ("\xd0\xbd\xd0\xbe\xd1\x87\xd1\x8c"),
                                  "10 Rooms", "9 Rooms" };
        // std::sort is not stable, so the fixed place of "Ete" before "ete" needs compareNames to
        // break the tie instead of returning 0 for names that differ in case alone.
        std::sort (names.begin(), names.end(),
                   [] (const juce::String& a, const juce::String& b) { return presets::compareNames (a, b) < 0; });
        EXPECT_EQ (
            names.joinIntoString (" | "),
            utf8 ("9 Rooms | 10 Rooms | Ete | ete | \xc3\xa9t\xc3\xa9 | pad 9 | Pad 10 | Spat | sp\xc3\xa4te Welle | "
                  "Spaz | Zebra | \xd0\xbd\xd0\xbe\xd1\x87\xd1\x8c"));

        EXPECT_EQ (presets::inCapitals (utf8 ("\xc3\xa9t\xc3\xa9 sp\xc3\xa4te \xd0\xbd\xd0\xbe\xd1\x87\xd1\x8c")),
                   utf8 ("\xc3\x89T\xc3\x89 SP\xc3\x84TE \xd0\x9d\xd0\x9e\xd0\xa7\xd0\xac"));
        // The literal is split because a hex escape takes all the hex digits after it: "\x9fe"
        // would be read as one number.
        EXPECT_EQ (presets::inCapitals (utf8 ("stra\xc3\x9f"
                                              "e")),
                   utf8 ("STRA\xc3\x9f"
                         "E")); // one for one
    };

    // A host may set any locale; the names do not follow it.
    const std::string before = std::setlocale (LC_ALL, nullptr);
    for (const auto* locale : { "C", "C.UTF-8", "tr_TR.UTF-8" })
    {
        SCOPED_TRACE (locale);
        // A null result means the host lacks this locale and the old one is still set, so that
        // round is skipped.
        if (std::setlocale (LC_ALL, locale) != nullptr)
            check();
    }
    // The locale belongs to the whole process, so later tests would inherit it. The name was
    // copied into a string because a later setlocale call may overwrite the buffer it returned.
    std::setlocale (LC_ALL, before.c_str());
}
