/*
 * Loads the built plug-in through JUCE's VST3 and LV2 hosting, and takes a host's saved state
 * apart to read or replace the plug-in's part. One heap-held record keeps the format objects,
 * which formatFor() makes on first use, and the kept instances. A load goes from format to
 * description to instantiate(), which also sets the stereo layout and prepares the instance;
 * loadAsOffered() leaves those two steps out. The state functions ask the instance for its current
 * host state and find the plug-in's part in it: a quoted string in Turtle for LV2, Base64 text in
 * an XML element for VST3.
 */
#include "HostedPlugins.h"

#include <cmath>
#include <stdexcept>

namespace hosted
{
namespace
{
constexpr auto lv2Uri = "urn:hollowmere:orvalis";

// The LV2 client stores its state as one string property under this key.
constexpr auto lv2StateKey = "urn:hollowmere:orvalis:StateString>";

/** The formats own the loaded modules, so they go last. Held on the heap and let go only by
    unloadAll(): destroyed at exit, after the message manager, they would crash.
*/
struct Loaded
{
    std::unique_ptr<juce::VST3PluginFormat> vst3;
    std::unique_ptr<juce::LV2PluginFormat> lv2;
    std::unique_ptr<juce::AudioPluginInstance> keptVst3, keptLv2;
};

Loaded& loaded()
{
    static auto* everything = new Loaded;
    return *everything;
}

juce::AudioPluginFormat& formatFor (Format format)
{
    auto& formats = loaded();
    if (format == Format::vst3)
    {
        if (formats.vst3 == nullptr)
            formats.vst3 = std::make_unique<juce::VST3PluginFormat>();
        return *formats.vst3;
    }

    if (formats.lv2 == nullptr)
    {
#ifdef ORVALIS_LV2_PATH
        // The framework's LV2 host reads the standard folders first, and the first bundle with a
        // URI wins: an installed copy would silently stand in for the one under test.
        for (const auto* folder : { "~/.lv2", "/usr/lib/lv2", "/usr/local/lib/lv2" })
            if (juce::File (folder).getChildFile ("Orvalis.lv2").exists())
                throw std::runtime_error (std::string ("an installed Orvalis.lv2 in ") + folder +
                                          " would shadow the build");

        // The LV2 plug-in is looked up by URI alone, so its bundle has to be read in before any
        // lookup. The search path names the folder that holds the bundle, not the bundle itself.
        formats.lv2 = std::make_unique<juce::LV2PluginFormat>();
        formats.lv2->searchPathsForPlugins (
            juce::FileSearchPath (juce::File (ORVALIS_LV2_PATH).getParentDirectory().getFullPathName()), true);
#else
        throw std::runtime_error ("this build has no LV2 bundle");
#endif
    }
    return *formats.lv2;
}

juce::String identifierOf (Format format)
{
    // A test of an installed copy names it here; otherwise the one this build made.
    return format == Format::vst3 ? juce::SystemStats::getEnvironmentVariable ("ORVALIS_VST3_PATH", ORVALIS_VST3_PATH)
                                  : juce::String (lv2Uri);
}

/** The position of the LV2 state text inside the host's Turtle, between its quotes. */
juce::Range<int> lv2TextRange (const juce::String& turtle)
{
    // The key ends in '>', so a longer URI that merely begins the same way does not match.
    const auto key = turtle.indexOf (lv2StateKey);
    const auto open = key < 0 ? -1 : turtle.indexOfChar (key, '"');
    // The next quote is taken as the end, which relies on the stored text holding no quote of its
    // own, as Base64 text does not.
    const auto close = open < 0 ? -1 : turtle.indexOfChar (open + 1, '"');
    if (close < 0)
        throw std::runtime_error ("no state text in the LV2 host state: " + turtle.toStdString());
    // The end is exclusive: for "abc" with its opening quote at 10, the range is 11 to 14, and
    // both quotes stay outside it.
    return { open + 1, close };
}

/** The host's VST3 state as XML, and in it the component state's element. */
std::pair<std::unique_ptr<juce::XmlElement>, juce::XmlElement*> vst3HostXml (const juce::MemoryBlock& hostState)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
    if (component == nullptr)
        throw std::runtime_error ("no component state in the VST3 host state");
    // The element belongs to the XML tree. Moving the unique_ptr leaves the tree where it is, so
    // the pointer stays good for as long as the caller keeps the pair's first half.
    return { std::move (xml), component };
}

/** A Turtle string literal's body holding these bytes. */
juce::String turtleEscaped (const juce::MemoryBlock& bytes)
{
    // Built in a std::string: appending to a juce::String measures it each time, and the
    // fuzzers' states run to hundreds of kilobytes.
    std::string body;
    body.reserve (bytes.getSize());
    for (size_t i = 0; i < bytes.getSize(); ++i)
    {
        const auto c = (unsigned char) bytes[i];
        if (c == '"' || c == '\\')
            body += { '\\', (char) c };
        else if (c < 0x20 || c >= 0x7f)
            body += "\\u" + juce::String::toHexString ((int) c).paddedLeft ('0', 4).toStdString();
        else
            body += (char) c;
    }
    return juce::String (body);
}
} // namespace

const char* nameOf (Format format) noexcept { return format == Format::vst3 ? "VST3" : "LV2"; }

bool isBuilt (Format format) noexcept
{
#ifdef ORVALIS_LV2_PATH
    juce::ignoreUnused (format);
    return true;
#else
    return format == Format::vst3;
#endif
}

juce::PluginDescription describe (Format format)
{
    juce::OwnedArray<juce::PluginDescription> types;
    formatFor (format).findAllTypesForFile (types, identifierOf (format));
    // Anything but exactly one description counts as a failure, so several matches throw as well
    // as none.
    if (types.size() != 1)
        throw std::runtime_error (std::string ("the built ") + nameOf (format) + " was not found");
    // Returned as a copy, because the array deletes its descriptions when it goes out of scope.
    return *types[0];
}

namespace
{
std::unique_ptr<juce::AudioPluginInstance> instantiate (juce::AudioPluginFormat& format,
                                                        const juce::PluginDescription& description, double sampleRate,
                                                        int blockSize)
{
    juce::String error;
    auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
    if (instance == nullptr)
        throw std::runtime_error (error.toStdString());

    // The layout is set before preparing, so that the instance prepares for two channels each way.
    instance->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}
} // namespace

std::unique_ptr<juce::AudioPluginInstance> loadAsOffered (Format format)
{
    juce::String error;
    auto instance = formatFor (format).createInstanceFromDescription (describe (format), 48000.0, 512, error);
    if (instance == nullptr)
        throw std::runtime_error (error.toStdString());
    return instance;
}

std::unique_ptr<juce::AudioPluginInstance> load (Format format, double sampleRate, int blockSize)
{
    return instantiate (formatFor (format), describe (format), sampleRate, blockSize);
}

// Takes its path straight from the caller, so ORVALIS_VST3_PATH has no say here, but shares the
// one VST3 format object with load().
std::unique_ptr<juce::AudioPluginInstance> loadFrom (const juce::File& vst3Bundle, double sampleRate, int blockSize)
{
    auto& vst3 = formatFor (Format::vst3);
    juce::OwnedArray<juce::PluginDescription> types;
    vst3.findAllTypesForFile (types, vst3Bundle.getFullPathName());
    if (types.size() != 1)
        throw std::runtime_error ("no VST3 plug-in in " + vst3Bundle.getFullPathName().toStdString());
    return instantiate (vst3, *types[0], sampleRate, blockSize);
}

// For LV2 this gives the stored text as it stands, still in Base64; for VST3 the Base64 layer is
// already taken off.
juce::MemoryBlock pluginStateOf (juce::AudioPluginInstance& instance, Format format)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);

    if (format == Format::lv2)
    {
        const auto turtle = hostState.toString();
        const auto range = lv2TextRange (turtle);
        const auto text = turtle.substring (range.getStart(), range.getEnd());
        // The size leaves out the terminating zero, and the block copies the bytes, so the local
        // string may go.
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    const auto [xml, component] = vst3HostXml (hostState);
    juce::MemoryBlock state;
    state.fromBase64Encoding (component->getAllSubText());
    return state;
}

std::map<juce::String, double> pluginValuesOf (juce::AudioPluginInstance& instance, Format format)
{
    const auto part = pluginStateOf (instance, format);
    juce::MemoryBlock block;
    if (format == Format::lv2)
        block.fromBase64Encoding (part.toString());
    else
        block = part; // the client's trailer follows our block, whose header says where it ends

    // State that does not parse as XML gives an empty map. If an ID occurs twice, the later
    // element wins, and an element without a value reads as 0.
    std::map<juce::String, double> values;
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()))
        for (const auto* element : xml->getChildWithTagNameIterator ("PARAM"))
            values[element->getStringAttribute ("id")] = element->getDoubleAttribute ("value");
    return values;
}

// Builds a new block and leaves the instance as it was; the caller hands the result to a restore.
juce::MemoryBlock hostStateWith (juce::AudioPluginInstance& instance, Format format,
                                 const juce::MemoryBlock& pluginState)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);

    if (format == Format::lv2)
    {
        const auto turtle = hostState.toString();
        const auto range = lv2TextRange (turtle);
        // Only the text between the quotes changes. Bytes such as a"b go in as a\"b, while Base64
        // text passes through the escaping unaltered.
        const auto replaced =
            turtle.substring (0, range.getStart()) + turtleEscaped (pluginState) + turtle.substring (range.getEnd());
        return { replaced.toRawUTF8(), replaced.getNumBytesAsUTF8() };
    }

    const auto [xml, component] = vst3HostXml (hostState);
    // addTextElement() appends, so without this the old state would stay in front of the new one
    // and be read together with it.
    component->deleteAllTextElements();
    component->addTextElement (pluginState.toBase64Encoding());
    juce::MemoryBlock wrapped;
    // Writes the same binary framing that getXmlFromBinary() looks for, so the host can read the
    // block back.
    juce::AudioProcessor::copyXmlToBinary (*xml, wrapped);
    return wrapped;
}

// Needs an instance prepared for two channels and at least 256 samples. It processes real audio,
// so the instance's sound history moves on.
std::string checkWhatTheHostReads (juce::AudioPluginInstance& instance)
{
    const auto& parameters = instance.getParameters();
    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto value = parameters[i]->getValue();
        // Written as a negated range so that NaN is caught too: both comparisons are false for it,
        // whereas testing for below 0 or above 1 would let it pass.
        if (! (value >= 0.0f && value <= 1.0f))
            return "parameter " + parameters[i]->getName (64).toStdString() + " reads " + std::to_string (value);
    }

    juce::AudioBuffer<float> block (2, 256);
    // The fixed seed gives the same noise on each call, so a failure can be repeated. The samples
    // lie from -0.25 up to 0.25.
    juce::Random random (7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);
    juce::MidiBuffer midi;
    instance.processBlock (block, midi);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < block.getNumSamples(); ++i)
            if (! std::isfinite (block.getSample (c, i)))
                return "a block of audio came back with " + std::to_string (block.getSample (c, i));
    return {};
}

juce::AudioPluginInstance& keptInstance (Format format)
{
    // A reference to the owning pointer, so the new instance is stored in the shared record. If
    // load() throws, the slot stays null and the next call tries again.
    auto& slot = format == Format::vst3 ? loaded().keptVst3 : loaded().keptLv2;
    if (slot == nullptr)
        slot = load (format);
    return *slot;
}

// Releases only the kept instances and the formats. Instances from the load functions belong to
// their callers and must be gone before this, and references from keptInstance() are dangling
// afterwards. A second call does no harm, since the pointers are then null.
void unloadAll()
{
    auto& everything = loaded();
    everything.keptVst3.reset();
    everything.keptLv2.reset();
    everything.vst3.reset();
    everything.lv2.reset();
}

void flush (juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> block (2, 16);
    block.clear();
    juce::MidiBuffer midi;
    instance.processBlock (block, midi);
    // Values sent back from the block arrive as messages, so the loop runs for 50 ms to deliver
    // them. This must be called on the message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}
} // namespace hosted
