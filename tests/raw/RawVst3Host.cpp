/*
 * Runs a built VST3 plug-in through its COM-style interfaces, with small host objects for the
 * parameter queues and event lists that a process call takes. The constructor loads the module,
 * creates the component and its controller, sets up stereo processing and wires one ProcessData to
 * members of Parts. After that prepareBlock rewrites only counts, points and transport inside
 * those members, and processPrepared passes the same ProcessData to the plug-in. The host objects
 * use fixed-size arrays, so filling them allocates nothing.
 */
#include "RawHosts.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <dlfcn.h>

#include <cstring>
#include <stdexcept>

namespace raw
{
namespace
{
using namespace Steinberg;

// The interfaces' IDs as the SDK declares them, kept here so that no SDK source is linked.
const TUID unknownIid = INLINE_UID (0x00000000, 0x00000000, 0xC0000000, 0x00000046);
const TUID componentIid = INLINE_UID (0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
const TUID audioProcessorIid = INLINE_UID (0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
const TUID editControllerIid = INLINE_UID (0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
const TUID connectionPointIid = INLINE_UID (0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
const TUID valueQueueIid = INLINE_UID (0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
const TUID parameterChangesIid = INLINE_UID (0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
const TUID eventListIid = INLINE_UID (0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);

// TUID is an array type, so sizeof gives its 16 bytes although the parameters themselves are
// pointers.
bool same (const TUID a, const TUID b) { return std::memcmp (a, b, sizeof (TUID)) == 0; }

/** The host's objects live as long as the host: counting references would only cost. */
template <typename Interface>
struct HostObject : Interface
{
    // Answers for FUnknown and the object's own interface alone. A refusal clears the out pointer,
    // so a caller that ignores the result finds null.
    tresult PLUGIN_API queryInterface (const TUID wanted, void** object) override
    {
        if (same (wanted, unknownIid) || same (wanted, ownIid()))
        {
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    // With a constant 1 no count reaches zero and release never deletes; the objects are members
    // of Parts and go with it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    virtual const char* ownIid() const = 0;
};

struct ValueQueue final : HostObject<Vst::IParamValueQueue>
{
    static constexpr int capacity = 4;
    Vst::ParamID id = 0;
    int count = 0;
    std::array<std::pair<int32, Vst::ParamValue>, capacity> points {};

    const char* ownIid() const override { return valueQueueIid; }
    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return count; }
    tresult PLUGIN_API getPoint (int32 index, int32& offset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= count)
            return kResultFalse;
        offset = points[(size_t) index].first;
        value = points[(size_t) index].second;
        return kResultTrue;
    }
    // Appends in call order without sorting by offset. A fifth point is refused, and index stays
    // as the caller left it.
    tresult PLUGIN_API addPoint (int32 offset, Vst::ParamValue value, int32& index) override
    {
        if (count == capacity)
            return kResultFalse;
        index = count;
        points[(size_t) count++] = { offset, value };
        return kResultTrue;
    }
};

struct ParameterChanges final : HostObject<Vst::IParameterChanges>
{
    static constexpr int capacity = 64;
    std::array<ValueQueue, capacity> queues {};
    int count = 0;

    const char* ownIid() const override { return parameterChangesIid; }
    int32 PLUGIN_API getParameterCount() override { return count; }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < count ? &queues[(size_t) index] : nullptr;
    }
    // Keeps one queue per parameter: a second change to the same ID becomes another point in the
    // first one's queue. The search comes before the capacity check, so a known ID is found even
    // when all 64 queues are taken, while a new one then gets null. A reused slot still holds an
    // earlier block's points, hence the cleared count.
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        for (int i = 0; i < count; ++i)
            if (queues[(size_t) i].id == id)
            {
                index = i;
                return &queues[(size_t) i];
            }
        if (count == capacity)
            return nullptr;
        index = count;
        auto& queue = queues[(size_t) count++];
        queue.id = id;
        queue.count = 0;
        return &queue;
    }
};

// Shows the plug-in an empty list and accepts its outgoing events without keeping them.
struct NoEvents final : HostObject<Vst::IEventList>
{
    const char* ownIid() const override { return eventListIid; }
    int32 PLUGIN_API getEventCount() override { return 0; }
    tresult PLUGIN_API getEvent (int32, Vst::Event&) override { return kResultFalse; }
    tresult PLUGIN_API addEvent (Vst::Event&) override { return kResultOk; }
};

// A successful query adds a reference that the caller has to release; a null object and a refused
// interface both give null.
template <typename Interface>
Interface* query (FUnknown* object, const TUID iid)
{
    void* result = nullptr;
    if (object == nullptr || object->queryInterface (iid, &result) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (result);
}
} // namespace

// Some members point at others (data at the buses, the buses at the pointer arrays), so Parts must
// stay at one address.
struct Vst3Host::Parts
{
    void* library = nullptr;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    std::vector<Vst::ParamID> parameterIds;
    std::vector<bool> programChanges;

    ParameterChanges inChanges, outChanges;
    NoEvents inEvents, outEvents;
    Vst::ProcessContext context {};
    std::array<float*, 2> inPointers {}, outPointers {};
    Vst::AudioBusBuffers inBus {}, outBus {};
    Vst::ProcessData data {};
};

Vst3Host::Vst3Host (const std::string& bundlePath, double sampleRate, int maxBlock, Output where)
    : parts (std::make_unique<Parts>())
{
    auto& p = *parts;
    // Orvalis.vst3/Contents/x86_64-linux/Orvalis.so
    const auto name = bundlePath.substr (bundlePath.find_last_of ('/') + 1);
    // Cuts the five characters of .vst3: Synth.vst3 leaves Synth, and the file is Synth.so. The
    // path must not end in a slash, which would make the name empty.
    const auto module = bundlePath + "/Contents/x86_64-linux/" + name.substr (0, name.size() - 5) + ".so";
    p.library = dlopen (module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (p.library == nullptr)
        throw std::runtime_error (dlerror());
    // A module without ModuleEntry is accepted; one whose entry returns false is not. The call has
    // to come before the factory is asked for, as it lets the module set itself up.
    if (auto* entry = reinterpret_cast<bool (*) (void*)> (dlsym (p.library, "ModuleEntry")))
        if (! entry (p.library))
            throw std::runtime_error ("ModuleEntry failed");
    const auto getFactory = reinterpret_cast<IPluginFactory* (*) ()> (dlsym (p.library, "GetPluginFactory"));
    p.factory = getFactory != nullptr ? getFactory() : nullptr;
    if (p.factory == nullptr)
        throw std::runtime_error ("no VST3 factory");

    // Stops at the first audio effect class that yields a component; while the pointer is still
    // null the search goes on.
    for (int32 i = 0; i < p.factory->countClasses() && p.component == nullptr; ++i)
    {
        PClassInfo info {};
        if (p.factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            p.factory->createInstance (info.cid, componentIid, reinterpret_cast<void**> (&p.component));
    }
    if (p.component == nullptr || p.component->initialize (nullptr) != kResultOk)
        throw std::runtime_error ("no audio component");
    p.processor = query<Vst::IAudioProcessor> (p.component, audioProcessorIid);

    // The controller has to be a class of its own: a component that names none leaves the pointer
    // null, and the check below throws.
    TUID controllerId {};
    if (p.component->getControllerClassId (controllerId) == kResultOk)
        p.factory->createInstance (controllerId, editControllerIid, reinterpret_cast<void**> (&p.controller));
    if (p.processor == nullptr || p.controller == nullptr || p.controller->initialize (nullptr) != kResultOk)
        throw std::runtime_error ("no processor or controller");
    // The two are connected directly to each other, both ways, once both are initialised. A
    // plug-in that lacks either point goes on unconnected.
    p.componentPoint = query<Vst::IConnectionPoint> (p.component, connectionPointIid);
    p.controllerPoint = query<Vst::IConnectionPoint> (p.controller, connectionPointIid);
    if (p.componentPoint != nullptr && p.controllerPoint != nullptr)
    {
        p.componentPoint->connect (p.controllerPoint);
        p.controllerPoint->connect (p.componentPoint);
    }

    // IDs and flags are pushed together, so one index serves both vectors. An entry the controller
    // fails to describe is skipped, which moves the later ones down by one.
    for (int32 i = 0; i < p.controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (p.controller->getParameterInfo (i, info) == kResultOk)
        {
            p.parameterIds.push_back (info.id);
            p.programChanges.push_back ((info.flags & Vst::ParameterInfo::kIsProgramChange) != 0);
        }
    }

    // The order matters: VST3 wants the bus arrangement and setupProcessing while the component is
    // inactive, then setActive, then setProcessing.
    Vst::SpeakerArrangement stereo[] { Vst::SpeakerArr::kStereo }, stereoOut[] { Vst::SpeakerArr::kStereo };
    p.processor->setBusArrangements (stereo, 1, stereoOut, 1);
    p.component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    p.component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlock, sampleRate };
    if (p.processor->setupProcessing (setup) != kResultOk)
        throw std::runtime_error ("setupProcessing refused");
    p.component->setActive (true);
    p.processor->setProcessing (true);

    for (size_t c = 0; c < 2; ++c)
    {
        input[c].assign ((size_t) maxBlock, 0.0f);
        output[c].assign ((size_t) maxBlock, 0.0f);
    }
    // This needs a loop of its own: with crossed output, channel 0 writes to input[1], whose
    // address is settled only once the loop above has sized both channels.
    for (size_t c = 0; c < 2; ++c)
    {
        p.inPointers[c] = input[c].data();
        p.outPointers[c] = where == Output::separate    ? output[c].data()
                           : where == Output::overInput ? input[c].data()
                                                        : input[1 - c].data();
    }
    p.inBus.numChannels = p.outBus.numChannels = 2;
    p.inBus.channelBuffers32 = p.inPointers.data();
    p.outBus.channelBuffers32 = p.outPointers.data();

    // The flags tell the plug-in which of the optional fields hold values, such as the tempo and
    // the time signature set below.
    p.context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid |
                      Vst::ProcessContext::kProjectTimeMusicValid | Vst::ProcessContext::kTimeSigValid |
                      Vst::ProcessContext::kContTimeValid;
    p.context.sampleRate = sampleRate;
    p.context.tempo = 128.0;
    p.context.timeSigNumerator = 4;
    p.context.timeSigDenominator = 4;

    p.data.processMode = Vst::kRealtime;
    p.data.symbolicSampleSize = Vst::kSample32;
    p.data.numInputs = p.data.numOutputs = 1;
    p.data.inputs = &p.inBus;
    p.data.outputs = &p.outBus;
    p.data.inputParameterChanges = &p.inChanges;
    p.data.outputParameterChanges = &p.outChanges;
    p.data.inputEvents = &p.inEvents;
    p.data.outputEvents = &p.outEvents;
    p.data.processContext = &p.context;
}

// Processing stops before the component goes inactive, and the points part before either side
// terminates. The processor and the points came from queries, so they hold references of their
// own, released besides those of the component and the controller.
Vst3Host::~Vst3Host()
{
    auto& p = *parts;
    p.processor->setProcessing (false);
    p.component->setActive (false);
    if (p.componentPoint != nullptr && p.controllerPoint != nullptr)
    {
        p.componentPoint->disconnect (p.controllerPoint);
        p.controllerPoint->disconnect (p.componentPoint);
        p.componentPoint->release();
        p.controllerPoint->release();
    }
    p.controller->terminate();
    p.component->terminate();
    p.processor->release();
    p.controller->release();
    p.component->release();
    p.factory->release();
    // The module stays loaded: the framework inside it keeps statics until the process ends.
}

int Vst3Host::numParameters() const { return (int) parts->parameterIds.size(); }
bool Vst3Host::isProgramChange (int parameter) const { return parts->programChanges.at ((size_t) parameter); }

// Zero counts empty both change lists without touching their storage. The samples in input are the
// caller's to fill, and numSamples must not exceed the maxBlock given to setupProcessing.
void Vst3Host::prepareBlock (int numSamples, const std::vector<Change>& changes)
{
    auto& p = *parts;
    p.inChanges.count = 0;
    p.outChanges.count = 0;
    for (const auto& change : changes)
    {
        int32 index = 0, point = 0;
        // VST3 takes normalised values, so unlike in the LV2 host the value goes on unscaled, at
        // offset 0. Once 64 parameters, or 4 points for one parameter, are used up, a further
        // change is dropped.
        if (auto* queue = p.inChanges.addParameterData (p.parameterIds.at ((size_t) change.parameter), index))
            queue->addPoint (0, change.value, point);
    }
    p.data.numSamples = numSamples;
    // In quarter notes: 512 samples at 48000 Hz and tempo 128 add 512 / 48000 * 128 / 60, about
    // 0.0228.
    p.context.projectTimeMusic += (double) numSamples / p.context.sampleRate * p.context.tempo / 60.0;
    p.context.projectTimeSamples += numSamples;
    p.context.continousTimeSamples += numSamples;
}

int Vst3Host::processPrepared() { return (int) parts->processor->process (parts->data); }

// Reads the pointer the plug-in was given, not the output member, which is no part of the call
// when the output lies over the input: crossed, channel 0 is input[1].
const float* Vst3Host::outputChannel (int channel) const { return parts->outPointers.at ((size_t) channel); }
} // namespace raw
