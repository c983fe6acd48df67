// orvalis-render: runs audio files, or the built-in demo, through the effect offline.

#include "Render.h"

#include "processor/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

#if JUCE_WINDOWS
 #include <io.h>
 #define isatty _isatty
 #define STDERR_FILENO 2
#else
 #include <unistd.h>
#endif

namespace
{
constexpr const char* usage =
    "usage: orvalis-render [options] INPUT OUTPUT\n"
    "       orvalis-render --demo [options] OUTPUT\n"
    "       orvalis-render --snapshot PNG [--program N|NAME] [--set ID=VALUE] [--scale 1|2]\n"
    "\n"
    "  --demo              render the built-in demo signal (8 s of stereo chords at 48 kHz) instead of INPUT\n"
    "  --program N|NAME    factory program by index (0-29) or name (case-insensitive)\n"
    "  --set ID=VALUE      set a parameter to a plain value in its own units (repeatable, after --program)\n"
    "  --block N           host block size, 1..65536 (default 512)\n"
    "  --bpm X             simulate a host play head with tempo X\n"
    "  --playing           the simulated transport is running (with --bpm)\n"
    "  --ppq P             song position in quarter notes at the first sample (default 0)\n"
    "  --mono-out          one output channel instead of two\n"
    "  --tail SECONDS      process this much silence after the input (default 0)\n"
    "  --bits 16|24|32     integer PCM, or 32-bit float (default: 32 for .wav, 24 for .flac and .aiff)\n"
    "  --spectrogram PNG   also write a spectrogram of the output\n"
    "  --snapshot PNG      draw the plug-in's panel instead of rendering audio\n"
    "  --scale 1|2         image pixels per panel pixel for --snapshot (default 1)\n"
    "  --list-programs     print the factory programs\n"
    "  --list-params       print the parameters: ID, name, range, default, unit\n"
    "  --quiet             no progress bar\n"
    "  --help, --version\n"
    "\n"
    "The output format follows OUTPUT's extension: .wav, .flac or .aiff.\n";

/** A failure the user can act on: one line on stderr and a non-zero exit. */
struct UsageError
{
    std::string message;
    int exitCode = 2;
};

[[noreturn]] void fail (const juce::String& message, int exitCode = 2)
{
    throw UsageError { message.toStdString(), exitCode };
}

double parseNumber (const juce::String& text, const char* what)
{
    const auto trimmed = text.trim();
    char* end = nullptr;
    const double value = std::strtod (trimmed.toRawUTF8(), &end);
    if (trimmed.isEmpty() || end == nullptr || *end != '\0' || ! std::isfinite (value))
        fail (juce::String ("not a number for ") + what + ": '" + text + "'");
    return value;
}

struct Options
{
    orvalis::render::Settings settings;
    bool demo = false, quiet = false, explicitBits = false;
    int bits = 32;
    juce::File input, output, spectrogram, snapshot;
    float scale = 1.0f;
};

Options parse (const juce::StringArray& args)
{
    Options options;
    juce::StringArray positional;

    const auto valueAfter = [&args] (int& i) -> juce::String {
        if (i + 1 >= args.size())
            fail (args[i] + " needs a value");
        return args[++i];
    };
    const auto file = [] (const juce::String& path) {
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        if (arg == "--demo")
            options.demo = true;
        else if (arg == "--quiet")
            options.quiet = true;
        else if (arg == "--playing")
            options.settings.playing = true;
        else if (arg == "--mono-out")
            options.settings.monoOut = true;
        else if (arg == "--program")
        {
            const auto name = valueAfter (i);
            options.settings.program = orvalis::render::findProgram (name);
            if (! options.settings.program.has_value())
                fail ("unknown program '" + name + "' (see --list-programs)");
        }
        else if (arg == "--set")
        {
            const auto assignment = valueAfter (i);
            const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
            if (! assignment.containsChar ('=') || id.isEmpty())
                fail ("--set needs ID=VALUE, got '" + assignment + "'");
            VornelProcessor names;
            if (names.parameterState.getParameter (id) == nullptr)
                fail ("unknown parameter '" + id + "' (see --list-params)");
            const auto value = parseNumber (assignment.fromFirstOccurrenceOf ("=", false, false), id.toRawUTF8());
            options.settings.parameters.emplace_back (id.toStdString(), (float) value);
        }
        else if (arg == "--block")
        {
            const double block = parseNumber (valueAfter (i), "--block");
            if (block < 1 || block > 65536 || block != std::floor (block))
                fail ("--block must be a whole number from 1 to 65536");
            options.settings.blockSize = (int) block;
        }
        else if (arg == "--bpm")
        {
            const double bpm = parseNumber (valueAfter (i), "--bpm");
            if (bpm <= 0.0)
                fail ("--bpm must be above 0");
            options.settings.bpm = bpm;
        }
        else if (arg == "--ppq")
            options.settings.ppq = parseNumber (valueAfter (i), "--ppq");
        else if (arg == "--tail")
        {
            options.settings.tailSeconds = parseNumber (valueAfter (i), "--tail");
            if (options.settings.tailSeconds < 0.0 || options.settings.tailSeconds > 3600.0)
                fail ("--tail must be from 0 to 3600 seconds");
        }
        else if (arg == "--bits")
        {
            const auto bits = valueAfter (i);
            if (bits != "16" && bits != "24" && bits != "32")
                fail ("--bits must be 16, 24 or 32");
            options.bits = bits.getIntValue();
            options.explicitBits = true;
        }
        else if (arg == "--spectrogram")
            options.spectrogram = file (valueAfter (i));
        else if (arg == "--snapshot")
            options.snapshot = file (valueAfter (i));
        else if (arg == "--scale")
        {
            const auto scale = valueAfter (i);
            if (scale != "1" && scale != "2")
                fail ("--scale must be 1 or 2");
            options.scale = (float) scale.getIntValue();
        }
        else if (arg.startsWith ("--"))
            fail ("unknown option " + arg + " (see --help)");
        else
            positional.add (arg);
    }

    if (options.snapshot != juce::File())
    {
        if (options.demo || ! positional.isEmpty())
            fail ("--snapshot draws the panel only: give no audio files and no --demo");
        return options;
    }

    const int expected = options.demo ? 1 : 2;
    if (positional.size() != expected)
        fail (options.demo ? "--demo takes one OUTPUT file" : "give an INPUT and an OUTPUT file (see --help)");

    if (! options.demo)
        options.input = file (positional[0]);
    options.output = file (positional[expected - 1]);
    return options;
}

//==============================================================================
bool sameFile (const juce::File& a, const juce::File& b)
{
    std::error_code error;
    const std::filesystem::path pa (a.getFullPathName().toStdString()), pb (b.getFullPathName().toStdString());
    if (std::filesystem::exists (pa, error) && std::filesystem::exists (pb, error))
        return std::filesystem::equivalent (pa, pb, error);
    return a == b;
}

juce::AudioBuffer<float> readInput (const juce::File& file, double& sampleRate)
{
    if (! file.existsAsFile())
        fail ("cannot read " + file.getFullPathName() + ": no such file", 3);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        fail ("cannot read " + file.getFullPathName() + ": not a WAV, FLAC, AIFF or Ogg Vorbis file", 3);
    if (reader->numChannels < 1 || reader->numChannels > 2)
        fail ("cannot read " + file.getFullPathName() + ": " + juce::String (reader->numChannels) +
                  " channels; the effect takes mono or stereo",
              3);
    if (reader->sampleRate < 8000.0 || reader->sampleRate > 384000.0 ||
        reader->lengthInSamples > std::numeric_limits<int>::max() / 2)
        fail ("cannot read " + file.getFullPathName() + ": unsupported sample rate or length", 3);

    sampleRate = reader->sampleRate;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    if (! reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true))
        fail ("cannot read " + file.getFullPathName() + ": the audio data is damaged", 3);
    return buffer;
}

std::unique_ptr<juce::AudioFormat> formatFor (const juce::File& output)
{
    const auto extension = output.getFileExtension().toLowerCase();
    if (extension == ".wav")
        return std::make_unique<juce::WavAudioFormat>();
    if (extension == ".flac")
        return std::make_unique<juce::FlacAudioFormat>();
    if (extension == ".aiff" || extension == ".aif")
        return std::make_unique<juce::AiffAudioFormat>();
    fail ("cannot write " + output.getFileName() + ": the name must end in .wav, .flac or .aiff");
}

/** Writes through a temporary file beside the target, which replaces the target only once
    every byte is on disk.
*/
void writeAtomically (const juce::File& target, const juce::MemoryBlock& data)
{
    if (! target.getParentDirectory().isDirectory())
        fail ("cannot write " + target.getFullPathName() + ": no such folder", 4);

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream stream (temporary.getFile());
        if (stream.failedToOpen())
            fail ("cannot write " + target.getFullPathName() + ": the folder is not writable", 4);
        stream.write (data.getData(), data.getSize());
        stream.flush();
        if (stream.getStatus().failed())
            fail ("cannot write " + target.getFullPathName() + ": " + stream.getStatus().getErrorMessage(), 4);
    }
    if (! temporary.overwriteTargetFileWithTemporary())
        fail ("cannot write " + target.getFullPathName() + ": could not move the finished file into place", 4);
}

void writeAudio (const juce::File& target, const juce::AudioBuffer<float>& audio, double sampleRate, int bits)
{
    auto format = formatFor (target);
    juce::MemoryBlock encoded;
    {
        auto stream = std::make_unique<juce::MemoryOutputStream> (encoded, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bits, {}, 0));
        if (writer == nullptr)
            fail ("cannot write " + target.getFileName() + ": " + format->getFormatName() + " does not take " +
                  juce::String (bits) + "-bit audio at " + juce::String (sampleRate) + " Hz");
        stream.release(); // the writer owns it now, and finishes the file when it goes
        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            fail ("cannot write " + target.getFileName() + ": the encoder failed");
    }
    writeAtomically (target, encoded);
}

void writePng (const juce::File& target, const juce::Image& image)
{
    if (target.getFileExtension().toLowerCase() != ".png")
        fail ("cannot write " + target.getFileName() + ": a picture's name must end in .png");

    juce::MemoryOutputStream encoded;
    juce::PNGImageFormat png;
    if (! png.writeImageToStream (image, encoded))
        fail ("cannot write " + target.getFileName() + ": the PNG encoder failed");
    writeAtomically (target, encoded.getMemoryBlock());
}

//==============================================================================
void listPrograms()
{
    VornelProcessor processor;
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        std::printf ("%2d  %s\n", i, processor.getProgramName (i).toRawUTF8());
}

void listParameters()
{
    VornelProcessor processor;
    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        const auto& range = ranged->getNormalisableRange();
        juce::String values = juce::String (range.start) + " .. " + juce::String (range.end);
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged))
        {
            juce::StringArray indexed;
            for (int c = 0; c < choice->choices.size(); ++c)
                indexed.add (juce::String (c) + "=" + choice->choices[c]);
            values = indexed.joinIntoString (", ");
        }
        else if (dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr)
            values = "0=off, 1=on";

        std::printf ("%-9s %-15s %-44s default %-6s %s\n", ranged->getParameterID().toRawUTF8(),
                     ranged->getName (64).toRawUTF8(), values.toRawUTF8(),
                     juce::String (range.convertFrom0to1 (ranged->getDefaultValue())).toRawUTF8(),
                     ranged->getLabel().toRawUTF8());
    }
}

class ProgressBar
{
public:
    explicit ProgressBar (bool show)
        : visible (show)
    {
    }
    ~ProgressBar()
    {
        if (visible && shown >= 0)
            std::fprintf (stderr, "\n");
    }

    void operator() (double done)
    {
        const auto percent = (int) (done * 100.0);
        if (! visible || percent == shown)
            return;
        shown = percent;
        const int filled = percent * 40 / 100;
        std::fprintf (stderr, "\rrendering [%s%s] %3d%%", std::string ((size_t) filled, '#').c_str(),
                      std::string ((size_t) (40 - filled), '.').c_str(), percent);
        std::fflush (stderr);
    }

private:
    bool visible;
    int shown = -1;
};

int run (const juce::StringArray& args)
{
    if (args.contains ("--help"))
    {
        std::printf ("%s", usage);
        return 0;
    }
    if (args.contains ("--version"))
    {
        std::printf ("orvalis-render %s\n", ORVALIS_VERSION);
        return 0;
    }
    if (args.contains ("--list-programs"))
    {
        listPrograms();
        return 0;
    }
    if (args.contains ("--list-params"))
    {
        listParameters();
        return 0;
    }

    auto options = parse (args);

    if (options.snapshot != juce::File())
    {
        if (options.snapshot.getFileExtension().toLowerCase() != ".png")
            fail ("cannot write " + options.snapshot.getFileName() + ": a picture's name must end in .png");
        writePng (options.snapshot, orvalis::render::panelSnapshot (options.settings, options.scale));
        std::printf ("wrote %s\n", options.snapshot.getFullPathName().toRawUTF8());
        return 0;
    }

    const auto format = formatFor (options.output);
    if (! options.explicitBits && ! format->getPossibleBitDepths().contains (32))
        options.bits = 24;
    if (! format->getPossibleBitDepths().contains (options.bits))
        fail ("cannot write " + options.output.getFileName() + ": " + format->getFormatName() + " holds only " +
              juce::String (format->getPossibleBitDepths().getLast()) + "-bit audio or less");
    if (! options.demo && sameFile (options.input, options.output))
        fail ("OUTPUT is the same file as INPUT; choose another name");
    if (options.spectrogram != juce::File() &&
        (options.spectrogram == options.output || (! options.demo && sameFile (options.spectrogram, options.input))))
        fail ("the spectrogram must not replace the input or the output");

    double sampleRate = 48000.0;
    const auto input = options.demo ? orvalis::render::demoSignal (sampleRate) : readInput (options.input, sampleRate);
    if (options.settings.monoOut && input.getNumChannels() == 2)
        fail ("--mono-out needs a mono input: the effect runs mono to mono, mono to stereo or stereo to stereo");

    // Only for a person watching: logs and pipes get the result lines alone.
    ProgressBar progress (! options.quiet && isatty (STDERR_FILENO) != 0 &&
                          input.getNumSamples() > (int) (5.0 * sampleRate));
    const auto output = orvalis::render::process (input, sampleRate, options.settings, std::ref (progress));

    writeAudio (options.output, output, sampleRate, options.bits);
    std::printf ("wrote %s\n", options.output.getFullPathName().toRawUTF8());

    if (options.spectrogram != juce::File())
    {
        writePng (options.spectrogram, orvalis::render::spectrogram (output, sampleRate));
        std::printf ("wrote %s\n", options.spectrogram.getFullPathName().toRawUTF8());
    }
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce; // fonts for the spectrogram's labels
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    try
    {
        return run (args);
    }
    catch (const UsageError& error)
    {
        std::fprintf (stderr, "orvalis-render: %s\n", error.message.c_str());
        return error.exitCode;
    }
}
