// The LV2 client as a host meets it: an instance started afresh with deactivate() and
// activate(), and the drop-down entries the bundle's description offers.

#include "HostedPlugins.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <map>
#include <regex>

using namespace hosted;

#ifdef ORVALIS_LV2_PATH
namespace
{
const juce::File bundle (ORVALIS_LV2_PATH);

/** Port indices by symbol, from the bundle's description. */
std::map<std::string, uint32_t> portIndices()
{
    const auto turtle = bundle.getChildFile ("dsp.ttl").loadFileAsString().toStdString();
    std::map<std::string, uint32_t> ports;
    const std::regex port (R"#(lv2:index (\d+) ;\s*lv2:symbol "([^"]+)")#");
    const std::regex portSymbolFirst (R"#(lv2:symbol "([^"]+)" ;[^\]]*?lv2:index (\d+))#");
    for (std::sregex_iterator it (turtle.begin(), turtle.end(), port), end; it != end; ++it)
        ports[(*it)[2]] = (uint32_t) std::stoul ((*it)[1]);
    for (std::sregex_iterator it (turtle.begin(), turtle.end(), portSymbolFirst), end; it != end; ++it)
        ports.emplace ((*it)[1], (uint32_t) std::stoul ((*it)[2]));
    return ports;
}

/** The plug-in driven through LV2's C interface alone, as a minimal host does: no framework
    between the test and the client, so activate() and deactivate() are called as a host calls them.
*/
class RawLv2Host
{
public:
    static constexpr uint32_t blockSize = 512;

    RawLv2Host (double sampleRate, int program)
    {
        library = dlopen (bundle.getChildFile ("libOrvalis.so").getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            throw std::runtime_error (dlerror());
        const auto entry = reinterpret_cast<LV2_Descriptor_Function> (dlsym (library, "lv2_descriptor"));
        descriptor = entry != nullptr ? entry (0) : nullptr;
        if (descriptor == nullptr)
            throw std::runtime_error ("no LV2 descriptor");

        options[0] = { LV2_OPTIONS_INSTANCE, 0,        map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
                       map (LV2_ATOM__Int),  &maxBlock };
        options[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
        const LV2_Feature* features[] { &mapFeature, &boundedFeature, &optionsFeature, nullptr };
        handle = descriptor->instantiate (descriptor, sampleRate, bundle.getFullPathName().toRawUTF8(), features);
        if (handle == nullptr)
            throw std::runtime_error ("the plug-in refused to instantiate");

        const auto ports = portIndices();
        for (size_t c = 0; c < 2; ++c)
        {
            descriptor->connect_port (handle, ports.at ("audio_in_" + std::to_string (c + 1)), input[c].data());
            descriptor->connect_port (handle, ports.at ("audio_out_" + std::to_string (c + 1)), output[c].data());
        }
        descriptor->connect_port (handle, ports.at ("in"), events.data());
        descriptor->connect_port (handle, ports.at ("out"), replies.data());
        descriptor->connect_port (handle, ports.at ("latency"), &latency);
        descriptor->connect_port (handle, ports.at ("freeWheeling"), &freeWheeling);
        descriptor->connect_port (handle, ports.at ("enabled"), &enabled);

        // A host restores the saved program before it activates the instance.
        chosenProgram = program;
        const auto* state = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
        if (state == nullptr || state->restore (handle, retrieve, this, 0, features) != LV2_STATE_SUCCESS)
            throw std::runtime_error ("the program was not restored");
    }

    ~RawLv2Host()
    {
        if (handle != nullptr)
            descriptor->cleanup (handle);
        // The module stays loaded: the framework inside it keeps statics until the process ends.
    }

    void activate() { descriptor->activate (handle); }
    void deactivate() { descriptor->deactivate (handle); }

    /** Runs the stereo signal through in whole blocks; returns what came out. */
    juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& signal)
    {
        juce::AudioBuffer<float> result (2, signal.getNumSamples());
        for (int start = 0; start + (int) blockSize <= signal.getNumSamples(); start += (int) blockSize)
        {
            for (int c = 0; c < 2; ++c)
                std::copy_n (signal.getReadPointer (c, start), blockSize, input[(size_t) c].begin());

            auto* in = reinterpret_cast<LV2_Atom_Sequence*> (events.data());
            in->atom = { sizeof (LV2_Atom_Sequence_Body), map (LV2_ATOM__Sequence) };
            in->body = { 0, 0 };
            auto* out = reinterpret_cast<LV2_Atom_Sequence*> (replies.data());
            out->atom = { (uint32_t) (replies.size() * sizeof (replies[0]) - sizeof (LV2_Atom)),
                          map (LV2_ATOM__Chunk) };

            descriptor->run (handle, blockSize);
            for (int c = 0; c < 2; ++c)
                result.copyFrom (c, start, output[(size_t) c].data(), (int) blockSize);
        }
        return result;
    }

private:
    LV2_URID map (const char* uri)
    {
        const auto found = std::find (uris.begin(), uris.end(), uri);
        if (found != uris.end())
            return (LV2_URID) (found - uris.begin()) + 1;
        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }

    static const void* retrieve (LV2_State_Handle self, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        auto& host = *static_cast<RawLv2Host*> (self);
        if (key != host.map ("urn:hollowmere:orvalis:Program"))
            return nullptr;
        *size = sizeof (host.chosenProgram);
        *type = host.map (LV2_ATOM__Int);
        *flags = LV2_STATE_IS_POD;
        return &host.chosenProgram;
    }

    void* library = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;

    std::vector<std::string> uris;
    LV2_URID_Map mapInterface { this, [] (LV2_URID_Map_Handle self, const char* uri) {
                                   return static_cast<RawLv2Host*> (self)->map (uri);
                               } };
    LV2_Feature mapFeature { LV2_URID__map, &mapInterface };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    int32_t maxBlock = (int32_t) blockSize;
    LV2_Options_Option options[2] {};
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options };

    std::array<std::array<float, blockSize>, 2> input {}, output {};
    std::vector<uint64_t> events = std::vector<uint64_t> (16), replies = std::vector<uint64_t> (8192);
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
    int32_t chosenProgram = 0;
};

juce::AudioBuffer<float> noise (int numSamples, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> signal (2, numSamples);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
            signal.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);
    return signal;
}
} // namespace

TEST (Lv2Client, AnInstanceStartedAfreshSoundsAsANewOne)
{
    // LV2 lets a host restart an instance with deactivate() then activate(); the sound must
    // then owe nothing to what it heard before, as with a new instance.
    const auto earlier = noise (48000, 1), signal = noise (24576, 2);
    for (const int program : { 0, 5 }) // free-running, and tempo-synced at the host's 120 BPM
    {
        SCOPED_TRACE ("program " + std::to_string (program));
        RawLv2Host fresh (48000.0, program);
        fresh.activate();
        const auto expected = fresh.run (signal);

        RawLv2Host restarted (48000.0, program);
        restarted.activate();
        (void) restarted.run (earlier);
        restarted.deactivate();
        restarted.activate();
        const auto actual = restarted.run (signal);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < signal.getNumSamples(); ++i)
                ASSERT_EQ (actual.getSample (c, i), expected.getSample (c, i)) << "channel " << c << ", sample " << i;
    }
}

TEST (Lv2Client, EveryDropDownEntryChoosesWhatItNames)
{
    // A host builds a drop-down from a parameter's scale points and sends the chosen point's
    // value; the plug-in must land on the entry of that label.
    const auto turtle = bundle.getChildFile ("dsp.ttl").loadFileAsString();
    const std::regex bound (R"(lv2:(minimum|maximum) (-?[\d.e+-]+))");
    const std::regex point (R"#(rdfs:label "([^"]*)" ;\s*rdf:value (-?[\d.e+-]+))#");
    const std::sregex_iterator end;

    VornelProcessor reference;
    auto instance = load (Format::lv2);
    int pointsSent = 0;

    // Each parameter is a paragraph of its own: "plug:ID", "a lv2:Parameter ;", its properties.
    for (const auto& paragraph : juce::StringArray::fromTokens (turtle.replace ("\n\n", "\x01"), "\x01", ""))
    {
        if (! paragraph.contains ("a lv2:Parameter"))
            continue;
        const auto id = paragraph.fromFirstOccurrenceOf ("plug:", false, false)
                            .upToFirstOccurrenceOf ("\n", false, false)
                            .trim()
                            .toStdString();
        const auto body = paragraph.toStdString();
        std::map<std::string, double> bounds;
        for (std::sregex_iterator b (body.begin(), body.end(), bound); b != end; ++b)
            bounds[(*b)[1]] = std::stod ((*b)[2]);

        for (std::sregex_iterator p (body.begin(), body.end(), point); p != end; ++p)
        {
            const auto label = (*p)[1].str();
            const auto value = std::stod ((*p)[2]);
            SCOPED_TRACE (id + " \"" + label + "\"");
            ASSERT_EQ (bounds.size(), 2u);
            EXPECT_GE (value, bounds["minimum"]);
            EXPECT_LE (value, bounds["maximum"]);

            // The framework's host sends a plain value, scaled between the description's bounds.
            // It names its own parameter for the "enabled" port "Bypass" too, so that one is passed.
            auto* hostParameter = [&]() -> juce::AudioProcessorParameter* {
                const auto name = reference.parameterState.getParameter (id)->getName (100);
                for (auto* candidate : instance->getParameters())
                    if (candidate != instance->getBypassParameter() && candidate->getName (100) == name)
                        return candidate;
                return nullptr;
            }();
            ASSERT_NE (hostParameter, nullptr);
            hostParameter->setValueNotifyingHost (
                (float) ((value - bounds["minimum"]) / (bounds["maximum"] - bounds["minimum"])));
            flush (*instance);

            const auto held = pluginValuesOf (*instance, Format::lv2);
            ASSERT_EQ (held.count (id), 1u);
            auto* ours = reference.parameterState.getParameter (id);
            EXPECT_EQ (ours->getText (ours->convertTo0to1 ((float) held.at (id)), 100), juce::String (label));
            ++pointsSent;
        }
    }
    // An entry for each step of every choice and switch.
    int steps = 0;
    for (auto* ours : reference.getParameters())
        if (ours->isDiscrete())
            steps += ours->getNumSteps();
    EXPECT_EQ (pointsSent, steps);
}
#endif
