/*
 * Compares preset names by Unicode tables, so that case and the way an accent is encoded do not
 * make two names differ. A name becomes code points, is decomposed, folded to one case and
 * decomposed again. Sameness is equality of that form, while ordering compares coarser forms first
 * and finer ones only on a tie. Spelling is compared without folding, and capitals are made letter
 * by letter without decomposing.
 */
#include "PresetNames.h"

#include "NameCaseTables.h"
#include "NameCombiningClasses.h"
#include "NameDecompositions.h"

#include <algorithm>
#include <string>

namespace orvalis::presets
{
namespace
{
// The table must be sorted by first. The result is end when c comes before every row, and the row
// found may stop short of c, so callers also check its last.
template <typename Table>
const auto* rowAt (const Table& table, char32_t c)
{
    // The last row starting at or before c.
    const auto* end = std::end (table);
    const auto* row = std::upper_bound (std::begin (table), end, (std::uint32_t) c,
                                        [] (std::uint32_t value, const auto& r) { return value < r.first; });
    return row == std::begin (table) ? end : row - 1;
}

template <std::size_t size>
char32_t mapped (const tables::Run (&table)[size], char32_t c)
{
    const auto* run = rowAt (table, c);
    // A run may cover only every stride-th character. With first 0x100, stride 2 and delta 1,
    // 0x102 becomes 0x103, but 0x101 is off the stride and stays as it is.
    if (run == std::end (table) || c > run->last || (c - run->first) % run->stride != 0)
        return c;
    // The sum is signed and 64-bit because a delta may be negative.
    return (char32_t) ((std::int64_t) c + run->delta);
}

// Class 0 means a character that is not reordered, and is also the answer for one the table lacks.
std::uint32_t combiningClass (char32_t c)
{
    const auto* row = rowAt (tables::combiningClasses, c);
    return row != std::end (tables::combiningClasses) && c <= row->last ? row->value : 0;
}

void appendDecomposed (std::u32string& out, char32_t c)
{
    // Hangul syllables by the rule Unicode gives for them.
    constexpr char32_t syllables = 0xAC00, leads = 0x1100, vowels = 0x1161, trails = 0x11A7;
    constexpr char32_t vowelCount = 21, trailCount = 28, syllableCount = 11172;
    if (c >= syllables && c < syllables + syllableCount)
    {
        // U+D55C has index 10588: 10588 / 588 = 18 gives lead 0x1112, the remainder 4 / 28 = 0
        // gives vowel 0x1161, and 10588 % 28 = 4 gives trail 0x11AB. A remainder of 0 means there
        // is no trail.
        const auto index = c - syllables;
        out += leads + index / (vowelCount * trailCount);
        out += vowels + (index % (vowelCount * trailCount)) / trailCount;
        if (index % trailCount != 0)
            out += trails + index % trailCount;
        return;
    }

    const auto* end = std::end (tables::canonicalDecomposition);
    // This search needs the table sorted by from.
    const auto* row = std::lower_bound (std::begin (tables::canonicalDecomposition), end, (std::uint32_t) c,
                                        [] (const auto& r, std::uint32_t value) { return r.from < value; });
    if (row == end || row->from != c)
    {
        out += c;
        return;
    }
    // Either part may come apart again, hence the recursion: U+1EA5 gives U+00E2 and U+0301, and
    // U+00E2 then gives a and U+0302. A second of 0 marks a row with one character only.
    appendDecomposed (out, row->first);
    if (row->second != 0)
        appendDecomposed (out, row->second);
}

/** Canonical decomposition: each character taken apart, then the marks on each base put in the
    order of their classes.
*/
std::u32string decomposed (const std::u32string& text)
{
    std::u32string out;
    out.reserve (text.size());
    for (const auto c : text)
        appendDecomposed (out, c);

    for (std::size_t i = 0; i < out.size();)
    {
        if (combiningClass (out[i]) == 0)
        {
            ++i;
            continue;
        }
        auto end = i;
        while (end < out.size() && combiningClass (out[end]) != 0)
            ++end;
        // Marks of different classes get one fixed order, so an acute (230) typed before a dot
        // below (220) ends up after it. The sort must be stable: the order of marks of the same
        // class carries meaning.
        std::stable_sort (out.begin() + (std::ptrdiff_t) i, out.begin() + (std::ptrdiff_t) end,
                          [] (char32_t a, char32_t b) { return combiningClass (a) < combiningClass (b); });
        i = end;
    }
    return out;
}

std::u32string codePoints (const juce::String& text)
{
    std::u32string out;
    for (const auto c : text)
        out += (char32_t) c;
    return out;
}

std::u32string folded (const juce::String& name)
{
    auto text = decomposed (codePoints (name.trim()));
    // Folding is one character to one, so the text keeps its length and no letter turns into two.
    for (auto& c : text)
        c = mapped (tables::simpleFolding, c);
    return decomposed (text); // a folded letter may itself decompose
}

// Works only on decomposed text; an accented letter still in one piece would keep its accent.
std::u32string withoutMarks (std::u32string text)
{
    text.erase (std::remove_if (text.begin(), text.end(), [] (char32_t c) { return combiningClass (c) != 0; }),
                text.end());
    return text;
}

bool isDigit (char32_t c) { return c >= '0' && c <= '9'; }

/** Character by character, a run of digits by its value. */
int compareNaturally (const std::u32string& a, const std::u32string& b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size())
    {
        if (isDigit (a[i]) && isDigit (b[j]))
        {
            auto endA = i, endB = j;
            // Leading zeros are skipped, so 007 and 7 tie here and are left to a later comparison.
            while (endA < a.size() && a[endA] == '0')
                ++endA;
            while (endB < b.size() && b[endB] == '0')
                ++endB;
            const auto startA = endA, startB = endB;
            while (endA < a.size() && isDigit (a[endA]))
                ++endA;
            while (endB < b.size() && isDigit (b[endB]))
                ++endB;
            // Without leading zeros, more digits means a larger number, so Pad 2 comes before Pad
            // 10. Nothing is converted to an integer, so no run of digits is too long.
            if (endA - startA != endB - startB)
                return endA - startA < endB - startB ? -1 : 1;
            if (const auto byDigits = a.compare (startA, endA - startA, b, startB, endB - startB); byDigits != 0)
                return byDigits < 0 ? -1 : 1;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    // When one name is the beginning of the other, the shorter comes first.
    return i < a.size() ? 1 : (j < b.size() ? -1 : 0);
}

juce::String fromCodePoints (const std::u32string& text)
{
    // The cast below reads the same memory as another character type, which needs both to be of
    // one size.
    static_assert (sizeof (juce::CharPointer_UTF32::CharType) == sizeof (char32_t));
    return juce::String (
        juce::CharPointer_UTF32 (reinterpret_cast<const juce::CharPointer_UTF32::CharType*> (text.c_str())));
}
} // namespace

juce::String foldedName (const juce::String& name) { return fromCodePoints (folded (name)); }

bool isSameName (const juce::String& a, const juce::String& b) { return folded (a) == folded (b); }

bool isSameSpelling (const juce::String& a, const juce::String& b)
{
    // Unlike isSameName, this neither trims nor folds: spaces at the ends and case count.
    return a == b || decomposed (codePoints (a)) == decomposed (codePoints (b));
}

int compareNames (const juce::String& a, const juce::String& b)
{
    const auto foldedA = folded (a), foldedB = folded (b);
    // Accents count only between names with the same letters, and case only when the accents agree
    // too. Echo and écho tie here, then Echo comes first because c is below the combining accent.
    if (const auto byLetters = compareNaturally (withoutMarks (foldedA), withoutMarks (foldedB)); byLetters != 0)
        return byLetters;
    if (const auto byAccents = compareNaturally (foldedA, foldedB); byAccents != 0)
        return byAccents;
    if (const auto byCase = compareNaturally (decomposed (codePoints (a)), decomposed (codePoints (b))); byCase != 0)
        return byCase;
    // Reached by names such as Pad 7 and Pad 07. Comparing the strings themselves leaves 0 for
    // identical names alone, so a sorted list has one definite order.
    return a.compare (b);
}

juce::String inCapitals (const juce::String& name)
{
    std::u32string text = codePoints (name);
    for (auto& c : text)
        c = mapped (tables::simpleUpperCase, c);
    return fromCodePoints (text);
}
} // namespace orvalis::presets
