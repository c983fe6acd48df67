#pragma once

// The built plug-ins driven through their own C and COM interfaces, as the plainest host does:
// no framework between the caller and the plug-in's client, so whatever a block costs or asks
// for inside process() or run() is the plug-in's alone. The host side allocates nothing and
// takes no lock once set up, so a caller may watch the call into the plug-in alone.

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace raw
{
/** A parameter change for the next block: the parameter's place among those the plug-in lists
    and its normalised value.
*/
struct Change
{
    int parameter;
    double value;
};

class Vst3Host
{
public:
    /** Where a block's output goes: buffers of its own, over the input (as hosts that process in
        place do), or over the input with the channels swapped.
    */
    enum class Output
    {
        separate,
        overInput,
        overInputCrossed
    };

    /** Loads the bundle's module and sets the plug-in up for stereo blocks of at most maxBlock. */
    Vst3Host (const std::string& bundlePath, double sampleRate, int maxBlock, Output output = Output::separate);
    ~Vst3Host();

    int numParameters() const;
    /** A host selects programs through the controller, not in a block's changes. */
    bool isProgramChange (int parameter) const;

    /** Fills the input, the changes and the transport for the next block. */
    void prepareBlock (int numSamples, const std::vector<Change>& changes);
    /** The call into the plug-in, and nothing else. */
    int processPrepared();

    /** Where the last block's output channel is. */
    const float* outputChannel (int channel) const;

    std::array<std::vector<float>, 2> input, output;

private:
    struct Parts;
    std::unique_ptr<Parts> parts;
};

class Lv2Host
{
public:
    Lv2Host (const std::string& bundlePath, double sampleRate, int maxBlock);
    ~Lv2Host();

    int numParameters() const;

    /** Fills the input, the events (parameter values, the transport) and the enabled port. */
    void prepareBlock (int numSamples, const std::vector<Change>& changes, bool enabled);
    /** The call into the plug-in, and nothing else. */
    void runPrepared();

    std::array<std::vector<float>, 2> input, output;

private:
    struct Parts;
    std::unique_ptr<Parts> parts;
};
} // namespace raw
