#pragma once

// Runs the built orvalis-render as a user would, in a folder of its own for each test.

#include "AudioWriters.h"
#include "ChildProcesses.h"
#include "TestHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** Deletes a folder a test fills, the user's own preset folder among them, when it goes. */
struct RemovedAtTheEnd
{
    juce::File folder;
    ~RemovedAtTheEnd() { folder.deleteRecursively(); }
};

struct RenderResult
{
    int exitCode;
    juce::String output; // stdout and stderr together
};

/** What the tool itself printed: a debug build of the framework adds its version when it starts,
    and its leak detector's report when it ends.
*/
inline juce::StringArray toolLines (const juce::String& printed)
{
    // Without the trim, a final newline would count as an empty last line, and callers check the
    // number of lines.
    juce::StringArray lines;
    for (const auto& line : juce::StringArray::fromLines (printed.trimEnd()))
        if (line != juce::SystemStats::getJUCEVersion() && ! line.startsWith ("*** Leaked objects detected") &&
            ! line.startsWith ("JUCE Assertion failure in juce_LeakedObjectDetector"))
            lines.add (line);
    return lines;
}

inline RenderResult runRenderer (const juce::StringArray& arguments)
{
    juce::StringArray command { ORVALIS_RENDER_PATH };
    command.addArray (arguments);
    const auto ran = child_process::run (command);
    auto lines = juce::StringArray::fromLines (ran.output);

    // Debug builds of JUCE announce their version when they start; that is not the tool talking.
    lines.removeString (juce::SystemStats::getJUCEVersion());
    return { ran.exitCode, lines.joinIntoString ("\n") };
}

/** Starts the renderer quietly, its output thrown away, and returns its process ID. */
inline pid_t startRenderer (const juce::StringArray& arguments)
{
    juce::StringArray command { ORVALIS_RENDER_PATH, "--quiet" };
    command.addArray (arguments);
    return child_process::start (command);
}

/** Waits for the renderer to end; its exit code, and its peak resident memory in MB as the kernel counted it. */
inline int waitForRenderer (pid_t child, double* peakMegabytes = nullptr)
{
    return child_process::wait (child, peakMegabytes);
}

class Renderer : public testing::Test
{
protected:
    // This only picks an unused name; SetUp() makes the folder, and if that fails the test body is
    // skipped. Each test has an object, and so a folder, of its own.
    juce::File folder = juce::File::createTempFile ("orvalis-render-test");

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    static RenderResult run (const juce::StringArray& arguments) { return runRenderer (arguments); }

    juce::String path (const juce::String& name) const { return folder.getChildFile (name).getFullPathName(); }

    juce::String writeWav (const juce::String& name, const juce::AudioBuffer<float>& audio, double sampleRate,
                           int bits = 32) const
    {
        const auto file = folder.getChildFile (name);
        file.getParentDirectory().createDirectory();
        juce::WavAudioFormat wav;
        const auto writer = writerFor (wav, file.createOutputStream(), sampleRate, audio.getNumChannels(), bits);
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        return file.getFullPathName();
    }

    static juce::AudioBuffer<float> read (const juce::String& file, double* sampleRate = nullptr)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (file)));
        if (reader == nullptr)
            throw std::runtime_error ("unreadable: " + file.toStdString());
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        if (sampleRate != nullptr)
            *sampleRate = reader->sampleRate;
        return audio;
    }

    static int filesIn (const juce::File& directory)
    {
        // Two counts, so that hidden temporary files show up: in.wav and out.wav make 2, and a
        // ".x" left beside them makes 3. Hidden folders are not counted.
        return directory.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles,
                                                "*") +
               directory.getNumberOfChildFiles (juce::File::findFiles, ".*");
    }

    int filesInFolder() const { return filesIn (folder); }
};

inline bool sameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (! isSameNumber (a.getSample (c, i), b.getSample (c, i)))
                return false;
    return true;
}
