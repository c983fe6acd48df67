// What hosts and saved sessions rely on, as text: every parameter as a host lists it, and every
// factory program as the parameters hold it once selected. Checked against
// tests/golden/host-contract.txt, which is changed only on purpose and reviewed as a diff:
//   ORVALIS_WRITE_HOST_CONTRACT=<path> orvalis_tests --gtest_filter='HostContract.*'

#include "TestHelpers.h"

#include <fstream>
#include <sstream>

using namespace testing_support;

namespace
{
// Nine significant digits tell any two different floats apart, so a small change in a value still
// changes the text: 0.1f comes out as 0.100000001, while 1.0 is just 1.
std::string number (double value)
{
    char text[32];
    std::snprintf (text, sizeof text, "%.9g", value);
    return text;
}

std::string quoted (const juce::String& text) { return "\"" + text.toStdString() + "\""; }

// The number printed is the place in the processor's list, counted from 1, so a parameter inserted
// or moved renumbers those after it and shows up as a difference.
void describeParameter (std::ostream& out, int index, juce::RangedAudioParameter& p)
{
    out << "parameter " << index + 1 << ' ' << p.getParameterID() << " name " << quoted (p.getName (100)) << " label "
        << quoted (p.getLabel()) << " version " << p.getVersionHint() << (p.isAutomatable() ? " automatable" : " fixed")
        << (p.isMetaParameter() ? " meta" : "") << '\n';

    // Choices and switches have their own line; whatever is neither is described by its range, so
    // a parameter that changes type changes the text too.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&p))
        out << "  choice " << quoted (choice->choices.joinIntoString ("|")) << '\n';
    else if (dynamic_cast<juce::AudioParameterBool*> (&p) != nullptr)
        out << "  switch\n";
    else
    {
        const auto& range = p.getNormalisableRange();
        out << "  range " << number (range.start) << " to " << number (range.end) << " step " << number (range.interval)
            << " skew " << number (range.skew) << (range.symmetricSkew ? " symmetric" : "") << '\n';
    }

    // The default is held normalised, from 0 to 1, and is converted to the parameter's own units
    // here.
    out << "  default " << number (p.convertFrom0to1 (p.getDefaultValue())) << '\n';
    out << "  texts";
    // The positions are normalised, so these texts pin down both the wording and the way the range
    // maps a host's slider to values.
    for (const float position : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
        out << ' ' << number (position) << '=' << quoted (p.getText (position, 100));
    out << '\n';
}

std::string contract()
{
    std::ostringstream out;
    VornelProcessor processor;
    out << "host bypass parameter: " << (processor.getBypassParameter() != nullptr ? "yes" : "none") << '\n';
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < parameters.size(); ++i)
        describeParameter (out, i, *dynamic_cast<juce::RangedAudioParameter*> (parameters[i]));

    // Each program on a fresh processor, so what it leaves alone shows as the default.
    for (int program = 0; program < processor.getNumPrograms(); ++program)
    {
        VornelProcessor selected;
        selected.setCurrentProgram (program);
        out << "program " << program + 1 << ' ' << quoted (selected.getProgramName (program)) << '\n';
        for (auto* p : selected.getParameters())
        {
            auto& ranged = *dynamic_cast<juce::RangedAudioParameter*> (p);
            // Each value is written three ways: in its own units, as the normalised number and as
            // the text shown for it.
            out << "  " << ranged.getParameterID() << ' '
                << number (plain (selected, ranged.getParameterID().toRawUTF8())) << " at "
                << number (ranged.getValue()) << ' ' << quoted (ranged.getCurrentValueAsText()) << '\n';
        }
    }
    return out.str();
}

// getline drops the line ends, so a last newline adds no empty line to the result.
std::vector<std::string> linesOf (std::istream& in)
{
    std::vector<std::string> lines;
    for (std::string line; std::getline (in, line);)
        lines.push_back (line);
    return lines;
}
} // namespace

TEST (HostContract, ParametersAndProgramsAreTheOnesOnRecord)
{
    const auto written = contract();
    // With the variable set the text is written out and the test skipped, so nothing is compared
    // in that run.
    if (const char* path = std::getenv ("ORVALIS_WRITE_HOST_CONTRACT"))
    {
        std::ofstream (path) << written;
        GTEST_SKIP() << "written to " << path;
    }

    std::ifstream file (ORVALIS_HOST_CONTRACT);
    ASSERT_TRUE (file.is_open()) << ORVALIS_HOST_CONTRACT;
    std::istringstream now (written);
    const auto recorded = linesOf (file);
    const auto current = linesOf (now);

    int shown = 0;
    // Lines are compared by position up to the longer of the two texts: with 3 on record and 4
    // now, the fourth is reported against "(nothing)". One inserted line shifts the rest, so
    // reporting stops after ten differences.
    for (std::size_t i = 0; i < std::max (recorded.size(), current.size()) && shown < 10; ++i)
    {
        const auto was = i < recorded.size() ? recorded[i] : "(nothing)";
        const auto is = i < current.size() ? current[i] : "(nothing)";
        if (was != is)
        {
            ADD_FAILURE() << "line " << i + 1 << "\n  on record: " << was << "\n  now:       " << is;
            ++shown;
        }
    }
}
