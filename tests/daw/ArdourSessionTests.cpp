// Orvalis in a real DAW. Ardour's headless shell (ardour7-lua, dummy audio backend) loads the
// built VST3 and LV2 from a temporary HOME, lists the factory programs as presets, loads a
// program on each track, makes edits on top, bounces and saves (editing afresh should the saved
// session not hold the edits), reopens and bounces again. After reopening, every plug-in must
// hold exactly the program's values with the edits on top, and Ardour must show them; the
// bounced audio must be finite, and each track's second bounce the same as its first. The session
// runs once for the whole table of cases.

#include "../AudioWriters.h"
#include "../ChildProcesses.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>
#include <map>

namespace
{
struct Edit
{
    const char* id;
    float normalised;
};

struct Case
{
    const char* format;
    const char* program;
    std::vector<Edit> edits;
};

const std::vector<Case> cases {
    { "VST3", "Eclipse", { { "mix", 0.5f }, { "a_rate", 0.25f } } },
    { "VST3", "Pulsar (Synced)", { { "output", 0.75f }, { "b_fb", 0.2f }, { "routing", 1.0f } } },
    { "VST3", "Stereo Shimmer", { { "colour", 0.8f }, { "stages", 1.0f }, { "power", 0.0f } } },
    { "LV2", "Eclipse", { { "mix", 0.5f }, { "a_rate", 0.25f } } },
    { "LV2", "Pulsar (Synced)", { { "output", 0.75f }, { "b_fb", 0.2f }, { "routing", 1.0f } } },
    { "LV2", "Stereo Shimmer", { { "colour", 0.8f }, { "stages", 1.0f }, { "power", 0.0f } } },
};

juce::RangedAudioParameter& parameterOf (VornelProcessor& processor, const char* id)
{
    auto* parameter = processor.parameterState.getParameter (id);
    if (parameter == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + id);
    return *parameter;
}

int indexOf (VornelProcessor& processor, const char* id)
{
    return processor.getParameters().indexOf (&parameterOf (processor, id));
}

/** The plain value an LV2 host sends: the plug-in's own units. */
float plainFor (VornelProcessor& processor, const Edit& edit)
{
    return parameterOf (processor, edit.id).convertFrom0to1 (edit.normalised);
}

/** What the plug-in should hold after reopening: the program, then the edits as the host sends them. */
std::unique_ptr<VornelProcessor> expectedFor (const Case& c)
{
    auto processor = std::make_unique<VornelProcessor>();
    for (int i = 0; i < processor->getNumPrograms(); ++i)
        if (processor->getProgramName (i) == c.program)
            processor->setCurrentProgram (i);

    for (const auto& edit : c.edits)
    {
        auto& parameter = parameterOf (*processor, edit.id);
        const auto value =
            juce::String (c.format) == "VST3" ? edit.normalised : parameter.convertTo0to1 (plainFor (*processor, edit));
        parameter.setValueNotifyingHost (value);
    }
    return processor;
}

/** The PARAM values and program of a state block, as text, exactly as saved. */
std::map<juce::String, juce::String> savedValues (const void* block, int size)
{
    std::map<juce::String, juce::String> values;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block, size);
    if (xml == nullptr)
        return values;
    values["program"] = xml->getStringAttribute ("program");
    for (const auto* element : xml->getChildWithTagNameIterator ("PARAM"))
        values[element->getStringAttribute ("id")] = element->getStringAttribute ("value");
    return values;
}

std::map<juce::String, juce::String> savedValues (VornelProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return savedValues (block.getData(), (int) block.getSize());
}

/** Our block inside whatever Ardour wrapped it in: it starts at the "VC2!" magic. */
std::map<juce::String, juce::String> savedValuesInside (const juce::MemoryBlock& wrapped)
{
    const auto* bytes = static_cast<const char*> (wrapped.getData());
    for (size_t i = 0; i + 8 < wrapped.getSize(); ++i)
        if (std::memcmp (bytes + i, "VC2!", 4) == 0)
            return savedValues (bytes + i, (int) (wrapped.getSize() - i));
    return {};
}

juce::String lua (const juce::String& s) { return "\"" + s.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\""; }

class ArdourSession : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        root = std::make_unique<juce::TemporaryFile>();
        const auto dir = root->getFile();
        ASSERT_TRUE (dir.createDirectory());
        home = dir.getChildFile ("home");
        sessionDir = dir.getChildFile ("session");

        // Only the bundles under test: a temporary HOME keeps the user's folders out of it.
        ASSERT_TRUE (juce::File (ORVALIS_VST3_PATH).copyDirectoryTo (home.getChildFile (".vst3/Orvalis.vst3")));
        ASSERT_TRUE (juce::File (ORVALIS_LV2_PATH).copyDirectoryTo (home.getChildFile (".lv2/Orvalis.lv2")));

        writeCases (dir.getChildFile ("cases.lua"));

        // The Lua shell does not scan VST3 bundles, so Ardour's scanner fills its cache; with a new
        // HOME the shell's first start still misses the bundle, so the session is made again.
        for (int attempt = 0; attempt < 3 && ! created.contains ("ORVALIS created"); ++attempt)
        {
            const auto scanned = run ({ "/usr/lib/ardour7/ardour-vst3-scanner", "-f",
                                        home.getChildFile (".vst3/Orvalis.vst3").getFullPathName() },
                                      {});
            ASSERT_TRUE (scanned.contains ("Found Plugin: Orvalis")) << scanned;
            sessionDir.deleteRecursively();
            created = run ({ "ardour7-lua", ORVALIS_DAW_SCRIPT }, { "ORVALIS_PHASE=create" });
        }
        ASSERT_TRUE (created.contains ("ORVALIS created")) << created;

        fillInputRegions();
        const auto unedited = dir.getChildFile ("unedited");
        ASSERT_TRUE (sessionDir.copyDirectoryTo (unedited));

        // Now and then an edit made through Ardour's shell does not reach the plug-in for good: once
        // in CI the reopened session lacked the last edit, though Ardour's control had shown it
        // held before saving. The round trip is under test, not the shell, so the edits are made
        // afresh until the saved session holds them; what the reopened session holds is strict.
        juce::String edited, lost;
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            if (attempt > 0)
            {
                std::cout << "The saved session lost edits (" << lost << "); editing again.\n";
                ASSERT_TRUE (sessionDir.deleteRecursively() && unedited.copyDirectoryTo (sessionDir));
            }
            edited = run ({ "ardour7-lua", ORVALIS_DAW_SCRIPT }, { "ORVALIS_PHASE=edit" });
            ASSERT_TRUE (edited.contains ("ORVALIS edited")) << edited;
            ASSERT_TRUE (edited.contains ("\nexit code 0\n")) << edited;

            const auto saved = juce::parseXML (sessionDir.getChildFile ("orvalis.ardour"));
            ASSERT_NE (saved, nullptr);
            lost = editsLostIn (*saved);
            if (lost.isEmpty())
                break;
        }
        ASSERT_TRUE (lost.isEmpty()) << "the saved session never held the edits: " << lost;

        const auto reopened = run ({ "ardour7-lua", ORVALIS_DAW_SCRIPT }, { "ORVALIS_PHASE=reopen" });
        ASSERT_TRUE (reopened.contains ("ORVALIS reopened")) << reopened;
        ASSERT_TRUE (reopened.contains ("\nexit code 0\n")) << reopened;
        played = edited + reopened;

        const auto snapshot = juce::parseXML (sessionDir.getChildFile ("reopened.ardour"));
        ASSERT_NE (snapshot, nullptr);
        session = *snapshot;
    }

    /** Each value a session misses of its cases' program with the edits on top, as
        "TRACK id=saved (wanted)"; empty when every one holds. Ardour restores a VST3 from its own
        controls and ports as well as from the plug-in's state, so those are read too.
    */
    static juce::String editsLostIn (const juce::XmlElement& saved)
    {
        juce::StringArray lost;
        for (size_t i = 0; i < cases.size(); ++i)
        {
            const auto expected = expectedFor (cases[i]);
            const auto actual = savedIn (saved, (int) i);
            for (const auto& [id, value] : savedValues (*expected))
                if (const auto found = actual.find (id); found == actual.end() || found->second != value)
                    lost.add (trackName ((int) i) + " " + id + "=" +
                              (found == actual.end() ? juce::String ("none") : found->second) + " (" + value + ")");

            if (juce::String (cases[i].format) != "VST3")
                continue;
            const auto& parameters = expected->getParameters();
            for (const auto& [what, values] : vst3ValuesIn (saved, (int) i))
                for (int p = 0; p < parameters.size(); ++p)
                    if (p >= (int) values.size() || std::abs (values[(size_t) p] - parameters[p]->getValue()) > 1.0e-6f)
                        lost.add (
                            trackName ((int) i) + " " + what + " " + parameters[p]->getName (100) + "=" +
                            (p < (int) values.size() ? juce::String (values[(size_t) p]) : juce::String ("none")) +
                            " (" + juce::String (parameters[p]->getValue()) + ")");
        }
        return lost.joinIntoString (", ");
    }

    /** The normalised values Ardour saved for a VST3 track, by parameter index: its controls', and
        its ports', which it writes in that order.
    */
    static std::map<juce::String, std::vector<float>> vst3ValuesIn (const juce::XmlElement& saved, int index)
    {
        std::map<juce::String, std::vector<float>> values { { "control", {} }, { "port", {} } };
        if (auto* route = routeOf (saved, index))
            for (auto* processor : route->getChildWithTagNameIterator ("Processor"))
                if (processor->getStringAttribute ("type") == "vst3")
                {
                    auto& controls = values["control"];
                    for (auto* control : processor->getChildWithTagNameIterator ("Controllable"))
                        if (const auto p = control->getIntAttribute ("parameter", -1); p >= 0)
                        {
                            controls.resize (std::max (controls.size(), (size_t) p + 1), -1.0f);
                            controls[(size_t) p] = (float) control->getDoubleAttribute ("value");
                        }
                    if (auto* plugin = processor->getChildByName ("vst3"))
                        for (auto* port : plugin->getChildWithTagNameIterator ("Port"))
                            values["port"].push_back ((float) port->getDoubleAttribute ("value"));
                }
        return values;
    }

    static void TearDownTestSuite() { root.reset(); }

    static void writeCases (const juce::File& file)
    {
        VornelProcessor reference;
        juce::StringArray programs;
        for (int i = 0; i < reference.getNumPrograms(); ++i)
            programs.add (lua (reference.getProgramName (i)));

        juce::String text = "local all = { " + programs.joinIntoString (", ") + " }\nreturn {\n";
        for (const auto& c : cases)
        {
            text << "  { format = " << lua (c.format) << ", program = " << lua (c.program)
                 << ", allPrograms = all, edits = {";
            for (const auto& edit : c.edits)
                text << " { id = " << lua (edit.id) << ", index = " << indexOf (reference, edit.id)
                     << ", normalised = " << juce::String (edit.normalised, 9)
                     << ", plain = " << juce::String (plainFor (reference, edit), 9) << " },";
            text << " } },\n";
        }
        text << "}\n";
        ASSERT_TRUE (file.replaceWithText (text));
        casesFile = file;
    }

    /** Runs a command with the test's HOME; returns what it printed. */
    static juce::String run (const juce::StringArray& command, const juce::StringArray& environment)
    {
        juce::StringArray args { "/usr/bin/env", "HOME=" + home.getFullPathName(), "LD_LIBRARY_PATH=/usr/lib/ardour7",
                                 "ORVALIS_SESSION_DIR=" + sessionDir.getFullPathName(),
                                 "ORVALIS_CASES=" + casesFile.getFullPathName() };
        args.addArray (environment);
        args.addArray (command);
        const auto ran = child_process::run (args, 60000);
        if (! ran.finished)
            return ran.output + "\n(still running after 60 s)";
        // A crash on the way out must show too, so the exit code joins what the test reads.
        return ran.output + "\nexit code " + juce::String (ran.exitCode) + "\n";
    }

    /** The placeholder regions' files get a signal, written while no session is open. */
    static void fillInputRegions()
    {
        const auto files =
            sessionDir.getChildFile ("interchange").findChildFiles (juce::File::findFiles, true, "*.wav");
        ASSERT_FALSE (files.isEmpty());
        for (const auto& file : files)
        {
            juce::AudioBuffer<float> signal (1, 96000);
            for (int i = 0; i < signal.getNumSamples(); ++i)
                signal.setSample (0, i, 0.25f * (float) (std::sin (0.0288 * i) + std::sin (0.0432 * i)));

            ASSERT_TRUE (file.deleteFile());
            juce::WavAudioFormat wav;
            const auto writer = writerFor (wav, std::make_unique<juce::FileOutputStream> (file), 48000.0, 1, 32);
            ASSERT_NE (writer, nullptr);
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples()));
        }
        sessionDir.getChildFile ("peaks").deleteRecursively();
    }

    static juce::String trackName (int index)
    {
        return juce::String (cases[(size_t) index].format) + "-" + juce::String (index + 1);
    }

    /** The route element of a case's track in a saved session. */
    static const juce::XmlElement* routeOf (const juce::XmlElement& saved, int index)
    {
        if (auto* routes = saved.getChildByName ("Routes"))
            for (auto* route : routes->getChildWithTagNameIterator ("Route"))
                if (route->getStringAttribute ("name") == trackName (index))
                    return route;
        return nullptr;
    }

    /** The plug-in's own state as Ardour saved it after reopening. */
    static std::map<juce::String, juce::String> savedByArdour (int index) { return savedIn (session, index); }

    /** The plug-in's own state on a case's track as Ardour saved it in a session. */
    static std::map<juce::String, juce::String> savedIn (const juce::XmlElement& saved, int index)
    {
        auto* route = routeOf (saved, index);
        if (route == nullptr)
            return {};
        for (auto* processor : route->getChildWithTagNameIterator ("Processor"))
        {
            if (processor->getStringAttribute ("type") == "vst3")
            {
                // Standard base64 of a VST3 preset container that holds the component state.
                auto* plugin = processor->getChildByName ("vst3");
                auto* chunk = plugin != nullptr ? plugin->getChildByName ("chunk") : nullptr;
                juce::MemoryOutputStream decoded;
                if (chunk == nullptr || ! juce::Base64::convertFromBase64 (decoded, chunk->getAllSubText().trim()))
                    return {};
                return savedValuesInside (decoded.getMemoryBlock());
            }
            if (processor->getStringAttribute ("type") == "lv2")
            {
                auto* lv2 = processor->getChildByName ("lv2");
                const auto stateFile = sessionDir.getChildFile ("plugins")
                                           .getChildFile (processor->getStringAttribute ("id"))
                                           .getChildFile (lv2->getStringAttribute ("state-dir"))
                                           .getChildFile ("state.ttl");
                const auto turtle = stateFile.loadFileAsString();
                const auto key = turtle.indexOf (":StateString>");
                const auto open = turtle.indexOfChar (key, '"');
                const auto close = turtle.indexOfChar (open + 1, '"');
                juce::MemoryBlock block;
                if (key < 0 || close < 0 || ! block.fromBase64Encoding (turtle.substring (open + 1, close)))
                    return {};
                return savedValues (block.getData(), (int) block.getSize());
            }
        }
        return {};
    }

    /** What Ardour showed for a VST3 track after reopening: label to normalised value. */
    static std::map<juce::String, float> shownByArdour (int index)
    {
        std::map<juce::String, float> shown;
        const auto prefix = "ORVALIS shown " + trackName (index) + " ";
        for (const auto& line : juce::StringArray::fromLines (played))
            if (line.startsWith (prefix))
                for (const auto& pair :
                     juce::StringArray::fromTokens (line.fromFirstOccurrenceOf (prefix, false, false), "|", ""))
                    shown[pair.upToLastOccurrenceOf ("=", false, false)] =
                        pair.fromLastOccurrenceOf ("=", false, false).getFloatValue();
        return shown;
    }

    static inline std::unique_ptr<juce::TemporaryFile> root;
    static inline juce::File home, sessionDir, casesFile;
    static inline juce::String created, played;
    static inline juce::XmlElement session { "none" };
};
} // namespace

TEST_F (ArdourSession, ListsEveryFactoryProgramAsAPreset)
{
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto track = trackName ((int) i);
        EXPECT_TRUE (played.contains ("ORVALIS presets " + track + " 30")) << track << "\n" << played;
    }
}

TEST_F (ArdourSession, AReopenedSessionHoldsTheProgramWithTheEditsOnTop)
{
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE (std::string (cases[i].format) + ", " + cases[i].program);
        auto expected = expectedFor (cases[i]);
        const auto wanted = savedValues (*expected);
        const auto actual = savedByArdour ((int) i);
        ASSERT_EQ (wanted.size(), Parameters::count + 1); // the program and every parameter
        ASSERT_FALSE (actual.empty());
        for (const auto& [id, value] : wanted)
        {
            const auto found = actual.find (id);
            ASSERT_NE (found, actual.end()) << id;
            EXPECT_EQ (found->second, value) << id;
        }
    }
}

TEST_F (ArdourSession, ShowsTheReopenedValuesOnItsVst3Controls)
{
    for (size_t i = 0; i < cases.size(); ++i)
    {
        if (juce::String (cases[i].format) != "VST3")
            continue;
        SCOPED_TRACE (cases[i].program);
        auto expected = expectedFor (cases[i]);
        const auto shown = shownByArdour ((int) i);
        ASSERT_FALSE (shown.empty()) << played;

        for (auto* parameter : expected->getParameters())
        {
            const auto label = parameter->getName (100);
            const auto found = shown.find (label);
            ASSERT_NE (found, shown.end()) << label;
            EXPECT_NEAR (found->second, parameter->getValue(), 1.0e-6f) << label;
        }
        // The client's own bypass is named apart from ours.
        EXPECT_NE (shown.find ("Host Bypass"), shown.end());
    }
}

namespace
{
/** Each bounce's audio, by "WHEN TRACK" ("edited VST3-1"), a channel per file in Ardour's order. */
std::map<juce::String, std::vector<juce::AudioBuffer<float>>> bouncesIn (const juce::String& played)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::map<juce::String, std::vector<juce::AudioBuffer<float>>> bounces;
    for (const auto& line : juce::StringArray::fromLines (played))
    {
        if (! line.startsWith ("ORVALIS bounced "))
            continue;
        const auto fields = juce::StringArray::fromTokens (line, " ", "");
        const juce::File file (line.fromFirstOccurrenceOf (fields[3] + " ", false, false));
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        juce::AudioBuffer<float> audio;
        if (reader != nullptr)
        {
            audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        }
        bounces[fields[2] + " " + fields[3]].push_back (std::move (audio));
    }
    return bounces;
}
} // namespace

TEST_F (ArdourSession, BouncesFiniteAudioBeforeSavingAndAfterReopening)
{
    const auto bounces = bouncesIn (played);
    ASSERT_EQ (bounces.size(), cases.size() * 2) << played;
    for (const auto& [name, channels] : bounces)
    {
        SCOPED_TRACE (name);
        ASSERT_EQ (channels.size(), 2u);
        for (const auto& audio : channels)
        {
            ASSERT_EQ (audio.getNumSamples(), 96000);
            double energy = 0.0;
            for (int c = 0; c < audio.getNumChannels(); ++c)
                for (int s = 0; s < audio.getNumSamples(); ++s)
                {
                    const auto v = audio.getSample (c, s);
                    ASSERT_TRUE (std::isfinite (v)) << "sample " << s;
                    energy += (double) v * v;
                }
            EXPECT_GT (energy, 1.0);
        }
    }
}

TEST_F (ArdourSession, TheReopenedBounceIsTheBounceBeforeSaving)
{
    // Ardour starts each plug-in afresh for a bounce, so the saved settings alone decide it, in
    // either format.
    const auto bounces = bouncesIn (played);
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto track = trackName ((int) i);
        SCOPED_TRACE (track + ", " + cases[i].program);
        const auto edited = bounces.find ("edited " + track), reopened = bounces.find ("reopened " + track);
        ASSERT_TRUE (edited != bounces.end() && reopened != bounces.end()) << played;
        ASSERT_EQ (edited->second.size(), reopened->second.size());
        for (size_t c = 0; c < edited->second.size(); ++c)
        {
            const auto& before = edited->second[c];
            const auto& after = reopened->second[c];
            ASSERT_EQ (before.getNumSamples(), after.getNumSamples());
            float worst = 0.0f;
            for (int s = 0; s < before.getNumSamples(); ++s)
                worst = std::max (worst, std::abs (before.getSample (0, s) - after.getSample (0, s)));
            EXPECT_EQ (worst, 0.0f) << "channel " << c;
        }
    }
}
