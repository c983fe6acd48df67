// The sound on record: every factory program and a spread of hand-picked settings, rendered
// through the processor and hashed, against tests/golden/sound-on-record.txt. Any change to the
// engine's floats shows here by name; the file is rewritten only on purpose:
//   ORVALIS_WRITE_SOUND_ON_RECORD=<path> orvalis_tests --gtest_filter='SoundOnRecord.*'

#include "TestHelpers.h"

#include "processor/FactoryPrograms.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

using namespace testing_support;

namespace
{
/** FNV-1a over the bits of every float it is given. */
struct Fingerprint
{
    std::uint64_t value = 0xcbf29ce484222325ull;

    void add (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        for (int byte = 0; byte < 4; ++byte)
        {
            value ^= (bits >> (8 * byte)) & 0xffu;
            value *= 0x100000001b3ull;
        }
    }
};

struct Render
{
    std::string name;
    int program = 0;
    double sampleRate = 48000.0;
    int blockSize = 512;
    int channels = 2;
    int routing = -1, stages = -1; // -1: as the program has it
    bool synced = true;
    bool moves = false; // B stops a while and the colour moves, a third of the way in
    bool clean = false; // the oversampled colour, switched on halfway
};

std::vector<Render> renders()
{
    std::vector<Render> all;
    constexpr double rates[] { 44100.0, 48000.0, 96000.0 };
    constexpr int blocks[] { 1, 61, 512 };

    for (int program = 0; program < VornelProcessor::numPrograms; ++program)
        for (const double rate : rates)
            for (const int block : blocks)
            {
                Render r;
                r.program = program, r.sampleRate = rate, r.blockSize = block;
                r.name = "program-" + std::to_string (program) + "-" + std::to_string ((int) rate) + "-" +
                         std::to_string (block);
                all.push_back (r);
            }

    // Each program with every routing and stage count, tempo-locked or free, as things move.
    for (int program = 0; program < VornelProcessor::numPrograms; ++program)
        for (int routing = 0; routing < 4; ++routing)
            for (int stages = 0; stages < 2; ++stages)
            {
                const int k = program + routing + stages;
                Render r;
                r.program = program, r.routing = routing, r.stages = stages, r.moves = true;
                r.synced = k % 2 == 0;
                r.blockSize = blocks[k % 3];
                r.sampleRate = rates[(program / 3 + routing) % 3];
                r.name = "moving-" + std::to_string (program) + "-" + std::to_string (routing) + "-" +
                         std::to_string (stages);
                all.push_back (r);
            }

    // One channel in and out, and the clean colour coming on, in every routing.
    for (int routing = 0; routing < 4; ++routing)
        for (const int block : blocks)
        {
            Render mono;
            mono.program = 7 * routing + 1, mono.routing = routing, mono.blockSize = block, mono.channels = 1;
            mono.moves = true;
            mono.name = "mono-" + std::to_string (routing) + "-" + std::to_string (block);
            all.push_back (mono);

            Render clean = mono;
            clean.channels = 2, clean.clean = true, clean.sampleRate = rates[(routing + 1) % 3];
            clean.name = "clean-" + std::to_string (routing) + "-" + std::to_string (block);
            all.push_back (clean);
        }
    return all;
}

/** The render's output samples and its published meters, block by block. */
std::uint64_t fingerprint (const Render& r)
{
    auto processor = preparedProcessor (r.sampleRate, r.channels, r.channels, r.blockSize);
    processor->setCurrentProgram (r.program);
    if (r.routing >= 0)
        setPlain (*processor, "routing", (float) r.routing);
    if (r.stages >= 0)
        setPlain (*processor, "stages", (float) r.stages);
    setPlain (*processor, "a_sync", r.synced ? 1.0f : 0.0f);
    setPlain (*processor, "b_sync", r.synced ? 1.0f : 0.0f);

    const int length = (int) (r.sampleRate * 0.12);
    const auto input = chordsWithBursts (length, r.sampleRate);
    auto head = FakePlayHead::playing (128.0, 0.0);
    juce::AudioBuffer<float> buffer (r.channels, r.blockSize);
    Fingerprint print;

    for (int start = 0; start < length; start += r.blockSize)
    {
        const int numSamples = std::min (r.blockSize, length - start);
        head.info->setPpqPosition (start / r.sampleRate * 128.0 / 60.0);
        processor->setPlayHead (&head);

        if (r.moves)
        {
            const bool bStopped = start >= length / 3 && start < length / 2;
            setPlain (*processor, "b_on", bStopped ? 0.0f : (float) orvalis::kPrograms[r.program].b.on);
            if (start >= length / 3)
                setPlain (*processor, "colour", 0.9f);
        }
        if (r.clean && start >= length / 2 && ! processor->isCleanColour())
            processor->setCleanColour (true);

        buffer.setSize (r.channels, numSamples, false, false, true);
        for (int channel = 0; channel < r.channels; ++channel)
            buffer.copyFrom (channel, 0, input, channel, start, numSamples);
        process (*processor, buffer);

        for (int channel = 0; channel < r.channels; ++channel)
            for (int i = 0; i < numSamples; ++i)
                print.add (buffer.getSample (channel, i));
        for (const auto* meter : { &processor->ledA, &processor->ledB, &processor->inputPeak, &processor->outputPeakL,
                                   &processor->outputPeakR })
            print.add (meter->load());
    }
    return print.value;
}

std::string hex (std::uint64_t value)
{
    char text[17];
    std::snprintf (text, sizeof text, "%016llx", (unsigned long long) value);
    return text;
}

std::map<std::string, std::string> onRecord()
{
    std::map<std::string, std::string> record;
    std::ifstream file (ORVALIS_SOUND_ON_RECORD);
    std::string name, print;
    while (file >> name >> print)
        record[name] = print;
    return record;
}
} // namespace

TEST (SoundOnRecord, EveryRenderGivesTheFloatsOnRecord)
{
#if JUCE_WINDOWS
    // The record holds glibc's rounding of the double-precision transcendentals; the Windows C
    // library's can differ in the last place, so there its paths are checked against each other.
    GTEST_SKIP() << "the record is of the Linux build's floats";
#endif
    const auto record = onRecord();
    std::ostringstream written;
    std::vector<std::string> differing;

    for (const auto& r : renders())
    {
        const auto print = hex (fingerprint (r));
        written << r.name << ' ' << print << '\n';
        const auto found = record.find (r.name);
        if (found == record.end() || found->second != print)
            differing.push_back (r.name);
    }

    if (const char* path = std::getenv ("ORVALIS_WRITE_SOUND_ON_RECORD"))
    {
        std::ofstream (path) << written.str();
        GTEST_SKIP() << "written to " << path;
    }

    EXPECT_EQ (record.size(), renders().size()) << "the record and the renders name different sets";
    std::string names;
    for (const auto& name : differing)
        names += " " + name;
    EXPECT_TRUE (differing.empty()) << differing.size() << " renders differ from the record:" << names;
}
