/*
 * Renders a list of inputs into one folder, on several threads if asked. Every output path is
 * settled first, and a clash throws before anything is written. A pass over the inputs then adds
 * up the length to render, and the workers take files from a shared counter until none is left or
 * a stop is requested. While they run, one mutex guards the tallies and the calls to the caller's
 * events. The result is the highest exit code met.
 */
#include "Batch.h"

#include "FilePaths.h"
#include "InputReading.h"
#include "OutputWriting.h"
#include "Stopping.h"

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #ifndef WIN32_LEAN_AND_MEAN
  #define WIN32_LEAN_AND_MEAN
 #endif
 #include <windows.h>
#endif

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace orvalis::render
{
namespace
{
/** Orders names as one when a file system that folds case would take them for one file. */
struct FoldedCase
{
    // The map takes two keys as one when neither orders before the other, so "Take.wav" and
    // "take.wav" clash, even where the file system would keep them apart.
    bool operator() (const juce::String& a, const juce::String& b) const
    {
#if JUCE_WINDOWS
        // As NTFS compares names, beyond the ASCII letters the C library folds.
        return CompareStringOrdinal (a.toWideCharPointer(), -1, b.toWideCharPointer(), -1, TRUE) == CSTR_LESS_THAN;
#else
        return a.toLowerCase() < b.toLowerCase();
#endif
    }
};
} // namespace

// Gives one output for each input in the same order, which run relies on to pair them by index.
std::vector<juce::File> outputsOf (const Batch& batch)
{
    std::vector<juce::File> outputs;
    std::map<juce::String, juce::File, FoldedCase> taken; // some file systems fold case
    for (const auto& input : batch.inputs)
    {
        // Only the extension changes: with the format "wav", a.aiff and a.flac both lead to a.wav,
        // and the second one throws.
        const auto output = batch.folder.getChildFile (input.getFileNameWithoutExtension() + "." + batch.format);
        // Where it lands, links followed: two names may lead to one file.
        const auto [earlier, isNew] = taken.emplace (linkTarget (output).getFullPathName(), input);
        if (! isNew)
            throw Failure { (earlier->second.getFileName() + " and " + input.getFileName() + " would both render to " +
                             output.getFullPathName() + "; rename one")
                                .toStdString() };

        // Compared with every input, not just its own: an output could otherwise replace one still
        // waiting to be rendered.
        for (const auto& other : batch.inputs)
            if (sameFile (other, output))
                throw Failure { ("rendering " + input.getFileName() + " would replace the input " +
                                 other.getFullPathName() + "; choose another --out-dir or --format")
                                    .toStdString() };
        outputs.push_back (output);
    }
    return outputs;
}

// Throws for what is wrong with the batch as a whole; a Failure from a single file is reported,
// and the others go on.
int run (const Batch& batch, const BatchEvents& events)
{
    const auto outputs = outputsOf (batch);
    const int files = (int) batch.inputs.size();
    // Has to come before outputs.front(), which an empty list does not have.
    if (files == 0)
        return 0;
    const int bits = bitsFor (outputs.front(), batch.bits);
    if (! batch.folder.isDirectory() && ! batch.folder.createDirectory())
        throw Failure {
            ("cannot write into " + batch.folder.getFullPathName() + ": the folder cannot be made").toStdString(),
            unwritable
        };

    std::mutex reporting; // guards everything below it, and keeps each line whole
    int worst = 0, filesDone = 0, filesWritten = 0, filesStopped = 0;
    double secondsDone = 0.0, secondsTotal = 0.0;

    // Takes the lock itself, so it must not be called with the lock held. The catch blocks keep to
    // this, as locks taken inside a try are released before its handler runs.
    const auto fail = [&] (const Failure& failure) {
        const std::scoped_lock lock (reporting);
        worst = std::max (worst, failure.exitCode);
        ++filesDone;
        if (failure.stopsEverything)
            ++filesStopped; // told once, for the whole batch, at the end
        else if (events.problem)
            events.problem (failure.message);
    };

    // Headers only, for the total the progress is measured against.
    std::vector<bool> readable ((size_t) files, false);
    for (int i = 0; i < files && ! stopRequested(); ++i)
    {
        try
        {
            const FileSource source (batch.inputs[(size_t) i]);
            checkLayout (source, batch.settings, source.name());
            // Seconds, because sample rates may differ between files: 96000 frames count as 2 at
            // 48 kHz but as 1 at 96 kHz.
            secondsTotal += (double) outputLength (source, batch.settings) / source.sampleRate();
            readable[(size_t) i] = true;
        }
        catch (const Failure& failure)
        {
            fail (failure);
        }
    }

    if (stopRequested())
    {
        const auto stop = stopped();
        if (events.problem)
            events.problem (stop.message);
        return std::max (worst, stop.exitCode);
    }

    std::atomic<int> next { 0 };
    const auto work = [&] {
        for (int i = next++; i < files && ! stopRequested(); i = next++)
        {
            // Already reported and counted by the pass above; going on would add it to filesDone
            // twice.
            if (! readable[(size_t) i])
                continue;
            try
            {
                FileSource source (batch.inputs[(size_t) i]);
                if (const auto warning = source.truncationWarning(); warning.isNotEmpty())
                {
                    const std::scoped_lock lock (reporting);
                    if (events.problem)
                        events.problem (warning);
                }

                // How far this file's progress has been added to secondsDone. With a total of
                // 100000 frames in blocks of 512, it moves at 65536 and again at 100000, where
                // done reaches the total.
                juce::int64 reported = 0;
                const auto total = outputLength (source, batch.settings);
                const auto warning =
                    renderToFile (source, batch.settings, outputs[(size_t) i], bits, {}, [&] (juce::int64 done) {
                        // Now and then: every block would have the jobs queue for the lock.
                        if (done - reported < 65536 && done < total)
                            return;
                        const std::scoped_lock lock (reporting);
                        secondsDone += (double) (done - reported) / source.sampleRate();
                        reported = done;
                        if (events.progress)
                            events.progress (filesDone, files, secondsDone, secondsTotal);
                    });

                const std::scoped_lock lock (reporting);
                ++filesDone;
                ++filesWritten;
                if (warning.isNotEmpty() && events.problem)
                    events.problem (warning);
                if (events.result)
                    events.result ("wrote " + outputs[(size_t) i].getFullPathName());
                if (events.progress)
                    events.progress (filesDone, files, secondsDone, secondsTotal);
            }
            catch (const Failure& failure)
            {
                fail (failure);
                // Each later next++ gives files or more, which ends that worker's loop.
                if (failure.stopsEverything)
                    next = files; // and no more are started
            }
        }
    };

    std::vector<std::thread> workers;
    // Counts from 1 because this thread works too: 8 jobs for 3 files start two threads, and 0
    // jobs start none.
    for (int j = 1; j < std::clamp (batch.jobs, 1, files); ++j)
        workers.emplace_back (work);
    work();
    for (auto& worker : workers)
        worker.join();

    // A stop that came as the last file finished still stops the batch, and says so.
    if (stopRequested())
    {
        const auto stop =
            stopped (juce::String (filesWritten) + (filesWritten == 1 ? " file" : " files") +
                     " written before it kept, " + juce::String (filesStopped) + " in progress discarded");
        if (events.problem)
            events.problem (stop.message);
        // The higher code is kept, so a stop does not hide a worse failure.
        worst = std::max (worst, stop.exitCode);
    }
    return worst;
}
} // namespace orvalis::render
