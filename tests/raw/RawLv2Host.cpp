/*
 * Runs a built LV2 plug-in on stereo blocks, with parameter changes and transport sent as atom
 * events. The constructor loads the library, reads port numbers and parameter ranges from the
 * bundle's dsp.ttl, and hands the plug-in addresses inside Parts and the channel arrays, which
 * must stay put until the destructor. For a block, prepareBlock writes the events and the length,
 * then runPrepared makes the one call that uses them. The URIs that prepareBlock looks up are
 * mapped during construction, so the lookups add no entries.
 */
#include "RawHosts.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace raw
{
namespace
{
std::string readFile (const std::string& path)
{
    std::ifstream file (path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

struct Parameter
{
    std::string uri;
    double minimum, maximum;
};
} // namespace

struct Lv2Host::Parts
{
    void* library = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
    std::vector<Parameter> parameters;
    std::vector<LV2_URID> parameterUrids;

    std::vector<std::string> uris;
    // A URID is the URI's place in the list plus one, because LV2 reserves 0: the first URI mapped
    // gets 1, the fifth 5. Entries are only appended, so a number handed out keeps its meaning. A
    // known URI costs a linear search and no allocation.
    LV2_URID map (const char* uri)
    {
        const auto found = std::find (uris.begin(), uris.end(), uri);
        if (found != uris.end())
            return (LV2_URID) (found - uris.begin()) + 1;
        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }
    // The interface carries this object's address and the features point at neighbouring members,
    // so Parts must not be copied or moved; the host keeps it behind a unique_ptr.
    LV2_URID_Map mapInterface { this, [] (LV2_URID_Map_Handle self, const char* uri) {
                                   return static_cast<Parts*> (self)->map (uri);
                               } };
    LV2_Feature mapFeature { LV2_URID__map, &mapInterface };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    int32_t maxBlock = 0;
    LV2_Options_Option options[2] {};
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options };

    LV2_Atom_Forge forge {};
    // Atoms need 64-bit alignment, which uint64_t elements give: 16384 bytes for events in, 65536
    // for replies.
    std::vector<uint64_t> events = std::vector<uint64_t> (2048), replies = std::vector<uint64_t> (8192);
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
    double sampleRate = 48000.0, beat = 0.0;
    int64_t frame = 0;
    uint32_t numSamples = 0;
};

Lv2Host::Lv2Host (const std::string& bundlePath, double sampleRate, int maxBlock)
    : parts (std::make_unique<Parts>())
{
    auto& p = *parts;
    p.sampleRate = sampleRate;
    p.maxBlock = maxBlock;
    p.library = dlopen ((bundlePath + "/libOrvalis.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (p.library == nullptr)
        throw std::runtime_error (dlerror());
    const auto entry = reinterpret_cast<LV2_Descriptor_Function> (dlsym (p.library, "lv2_descriptor"));
    p.descriptor = entry != nullptr ? entry (0) : nullptr;
    if (p.descriptor == nullptr)
        throw std::runtime_error ("no LV2 descriptor");

    // The ports and the parameters, from the bundle's description as a host reads them.
    const auto turtle = readFile (bundlePath + "/dsp.ttl");
    std::map<std::string, uint32_t> ports;
    const std::regex port (R"#(lv2:index (\d+) ;\s*lv2:symbol "([^"]+)")#");
    // Catches ports that state the symbol before the index. The search stops at a closing bracket,
    // so a symbol cannot pair with the next port's index, and emplace below keeps what the first
    // pattern found.
    const std::regex portSymbolFirst (R"#(lv2:symbol "([^"]+)" ;[^\]]*?lv2:index (\d+))#");
    for (std::sregex_iterator it (turtle.begin(), turtle.end(), port), end; it != end; ++it)
        ports[(*it)[2]] = (uint32_t) std::stoul ((*it)[1]);
    for (std::sregex_iterator it (turtle.begin(), turtle.end(), portSymbolFirst), end; it != end; ++it)
        ports.emplace ((*it)[1], (uint32_t) std::stoul ((*it)[2]));
    const std::regex parameter (
        R"#(plug:(\w+)\s+a lv2:Parameter ;[\s\S]*?lv2:minimum ([-0-9.e]+) ;\s*lv2:maximum ([-0-9.e]+))#");
    const std::regex prefix (R"#(@prefix plug:\s+<([^>]+)>)#");
    std::smatch plug;
    if (! std::regex_search (turtle, plug, prefix))
        throw std::runtime_error ("no plug: prefix in dsp.ttl");
    for (std::sregex_iterator it (turtle.begin(), turtle.end(), parameter), end; it != end; ++it)
        p.parameters.push_back ({ plug[1].str() + (*it)[1].str(), std::stod ((*it)[2]), std::stod ((*it)[3]) });
    if (p.parameters.empty())
        throw std::runtime_error ("no parameters in dsp.ttl");

    // The option holds a pointer to maxBlock, not its value; the zeroed second entry ends the
    // list.
    p.options[0] = { LV2_OPTIONS_INSTANCE,  0,          p.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
                     p.map (LV2_ATOM__Int), &p.maxBlock };
    p.options[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
    const LV2_Feature* features[] { &p.mapFeature, &p.boundedFeature, &p.optionsFeature, nullptr };
    p.handle = p.descriptor->instantiate (p.descriptor, sampleRate, bundlePath.c_str(), features);
    if (p.handle == nullptr)
        throw std::runtime_error ("the plug-in refused to instantiate");
    for (const auto& each : p.parameters)
        p.parameterUrids.push_back (p.map (each.uri.c_str()));
    // The forge maps its own atom types here, LV2_ATOM__Chunk among them, which prepareBlock looks
    // up again.
    lv2_atom_forge_init (&p.forge, &p.mapInterface);
    // Every URI a block's events name, mapped now: the map is the host's, not the block's.
    for (const char* uri :
         { LV2_PATCH__Set, LV2_PATCH__property, LV2_PATCH__value, LV2_TIME__Position, LV2_TIME__beatsPerMinute,
           LV2_TIME__speed, LV2_TIME__beat, LV2_TIME__frame, LV2_TIME__bar })
        p.map (uri);

    // Buffers get their full size before the plug-in gets their addresses. Callers may write
    // samples into them but must not resize them, or the ports would point at freed memory. A
    // symbol absent from dsp.ttl makes ports.at throw.
    for (size_t c = 0; c < 2; ++c)
    {
        input[c].assign ((size_t) maxBlock, 0.0f);
        output[c].assign ((size_t) maxBlock, 0.0f);
        p.descriptor->connect_port (p.handle, ports.at ("audio_in_" + std::to_string (c + 1)), input[c].data());
        p.descriptor->connect_port (p.handle, ports.at ("audio_out_" + std::to_string (c + 1)), output[c].data());
    }
    p.descriptor->connect_port (p.handle, ports.at ("in"), p.events.data());
    p.descriptor->connect_port (p.handle, ports.at ("out"), p.replies.data());
    p.descriptor->connect_port (p.handle, ports.at ("latency"), &p.latency);
    p.descriptor->connect_port (p.handle, ports.at ("freeWheeling"), &p.freeWheeling);
    p.descriptor->connect_port (p.handle, ports.at ("enabled"), &p.enabled);
    p.descriptor->activate (p.handle);
}

Lv2Host::~Lv2Host()
{
    parts->descriptor->deactivate (parts->handle);
    parts->descriptor->cleanup (parts->handle);
    // The module stays loaded: the framework inside it keeps statics until the process ends.
}

int Lv2Host::numParameters() const { return (int) parts->parameters.size(); }

// Rewrites the event buffer from its start and leaves the samples in input as the caller wrote
// them. numSamples must not exceed the constructor's maxBlock, the length of the channel buffers.
void Lv2Host::prepareBlock (int numSamples, const std::vector<Change>& changes, bool enabled)
{
    auto& p = *parts;
    p.numSamples = (uint32_t) numSamples;
    p.enabled = enabled ? 1.0f : 0.0f;

    auto* forge = &p.forge;
    // Setting the buffer also rewinds the forge. The sequence header and the transport take 136
    // bytes and each change 72, so 16384 bytes hold 225 changes.
    lv2_atom_forge_set_buffer (forge, reinterpret_cast<uint8_t*> (p.events.data()),
                               p.events.size() * sizeof (uint64_t));
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head (forge, &sequence, 0);

    lv2_atom_forge_frame_time (forge, 0);
    LV2_Atom_Forge_Frame position;
    lv2_atom_forge_object (forge, &position, 0, p.map (LV2_TIME__Position));
    lv2_atom_forge_key (forge, p.map (LV2_TIME__beatsPerMinute));
    lv2_atom_forge_float (forge, 128.0f);
    lv2_atom_forge_key (forge, p.map (LV2_TIME__speed));
    lv2_atom_forge_float (forge, 1.0f);
    lv2_atom_forge_key (forge, p.map (LV2_TIME__beat));
    lv2_atom_forge_double (forge, p.beat);
    lv2_atom_forge_key (forge, p.map (LV2_TIME__frame));
    lv2_atom_forge_long (forge, p.frame);
    lv2_atom_forge_pop (forge, &position);

    for (const auto& change : changes)
    {
        const auto& parameter = p.parameters.at ((size_t) change.parameter);
        lv2_atom_forge_frame_time (forge, 0);
        LV2_Atom_Forge_Frame set;
        lv2_atom_forge_object (forge, &set, 0, p.map (LV2_PATCH__Set));
        lv2_atom_forge_key (forge, p.map (LV2_PATCH__property));
        lv2_atom_forge_urid (forge, p.parameterUrids[(size_t) change.parameter]);
        lv2_atom_forge_key (forge, p.map (LV2_PATCH__value));
        // The event carries a plain value, so the normalised one is spread linearly over the
        // range: 0.75 between -24 and 24 gives -24 + 0.75 * 48 = 12. Nothing is clamped.
        lv2_atom_forge_float (forge,
                              (float) (parameter.minimum + change.value * (parameter.maximum - parameter.minimum)));
        lv2_atom_forge_pop (forge, &set);
    }
    lv2_atom_forge_pop (forge, &sequence);

    auto* out = reinterpret_cast<LV2_Atom_Sequence*> (p.replies.data());
    // The output port's atom tells the plug-in how much room it has: 65536 bytes less the 8-byte
    // header is 65528. The plug-in writes its own header over this one, so it is set again for
    // each block.
    out->atom = { (uint32_t) (p.replies.size() * sizeof (uint64_t) - sizeof (LV2_Atom)), p.map (LV2_ATOM__Chunk) };

    // Advanced after the position was written, so the first block reports beat 0. At 48000 Hz one
    // beat is 22500 samples: 22500 / 48000 * 128 / 60 = 1. The 128 must match the tempo sent
    // above.
    p.beat += (double) numSamples / p.sampleRate * 128.0 / 60.0;
    p.frame += numSamples;
}

void Lv2Host::runPrepared() { parts->descriptor->run (parts->handle, parts->numSamples); }
} // namespace raw
