/*
 * Spawns a tool as a child process, waits for it and hands back its exit code with what it wrote,
 * while smaller helpers prepare the input files and list what a folder holds afterwards. A test
 * typically encodes audio into a folder, runs a tool there, then compares the result and the names
 * left behind. The child's output passes through temporary files, not pipes, so a tool that prints
 * a lot cannot stall while its parent waits. Failing to start a tool or to encode a file throws,
 * whereas a tool's own failure is only reported in the result.
 */
#pragma once

// The command-line tools run as a user runs them, in a folder of their own, their standard
// streams kept apart.

#include "RendererFixture.h"

#include <stdexcept>
#include <string>
#include <vector>

struct ToolResult
{
    int exitCode; // 128 plus the signal's number for a process a signal ended, as shells report it
    juce::String out, err;
};

/** Runs a tool in `workingFolder`, its stdout and stderr kept apart, or its stdout closed. */
inline ToolResult runTool (const char* tool, const juce::StringArray& arguments, const juce::File& workingFolder,
                           bool stdoutClosed = false)
{
    // The strings are all stored before any pointer is taken: a later push_back could move them
    // and leave argv dangling. `words` must then stay unchanged until the spawn.
    std::vector<std::string> words { tool };
    for (const auto& a : arguments)
        words.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back (w.data());
    argv.push_back (nullptr);

    const auto outFile = juce::File::createTempFile ("tool-out"), errFile = juce::File::createTempFile ("tool-err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addchdir_np (&actions, workingFolder.getFullPathName().toRawUTF8());
    // Standard input is empty, so a tool that reads it meets the end at once instead of waiting on
    // the terminal.
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    // With descriptor 1 closed, outFile is never created and `out` comes back empty.
    if (stdoutClosed)
        posix_spawn_file_actions_addclose (&actions, 1);
    else
        posix_spawn_file_actions_addopen (&actions, 1, outFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen (&actions, 2, errFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT, 0600);
    pid_t child = 0;
    const auto started = posix_spawn (&child, tool, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    // posix_spawn returns its error number directly, and there is no child to wait for in that
    // case.
    if (started != 0)
        throw std::runtime_error (std::string ("could not start ") + tool);
    int status = 0;
    waitpid (child, &status, 0);

    // An abort, signal 6, gives 134. The files are read only now, when the child has ended and its
    // output is complete.
    ToolResult result { WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status), outFile.loadFileAsString(),
                        errFile.loadFileAsString() };
    outFile.deleteFile();
    errFile.deleteFile();
    return result;
}

/** Encodes `audio` at 48 kHz into `file` in `format`. */
inline void encode (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& audio, int bits,
                    int quality = 0)
{
    // FileOutputStream continues at the end of an existing file, so an old one has to go first.
    file.deleteFile();
#if JUCE_MAJOR_VERSION >= 8
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (file);
    const auto writer = format.createWriterFor (stream, juce::AudioFormatWriterOptions()
                                                            .withSampleRate (48000.0)
                                                            .withNumChannels (audio.getNumChannels())
                                                            .withBitsPerSample (bits)
                                                            .withQualityOptionIndex (quality));
#else
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        new juce::FileOutputStream (file), 48000.0, (unsigned int) audio.getNumChannels(), bits, {}, quality));
#endif
    // The writer is null when the format refuses these settings. Its destructor completes the
    // file, so read it only after this function returns.
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        throw std::runtime_error ("could not encode " + file.getFullPathName().toStdString());
}

/** Names in a folder, hidden ones too. */
inline juce::String namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    // Directory order is unspecified; the case-sensitive sort makes the string comparable. An
    // empty folder gives an empty string.
    names.sort (false);
    return names.joinIntoString (" ");
}

inline constexpr const char* renderTool = ORVALIS_RENDER_PATH;
inline constexpr const char* presetsTool = ORVALIS_PRESETS_PATH;
inline constexpr const char* iconTool = ORVALIS_ICON_PATH;
inline constexpr const char* bash = "/bin/bash";
