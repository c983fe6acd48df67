// orvalis-render: runs audio files, or the built-in demo, through the effect offline.

#include "Batch.h"
#include "CommandLine.h"
#include "FilePaths.h"
#include "InputReading.h"
#include "Options.h"
#include "OutputWriting.h"
#include "Parameters.h"
#include "Reporting.h"
#include "StandardStreams.h"
#include "StateFile.h"
#include "Stopping.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

namespace
{
using orvalis::render::fail;
using orvalis::render::Failure;
using orvalis::render::Options;

int runBatch (const Options& options)
{
    orvalis::render::Batch batch;
    batch.settings = options.settings;
    batch.inputs = options.inputs;
    batch.folder = options.outputFolder;
    batch.format = options.format.value_or ("wav");
    batch.bits = options.bits;
    batch.jobs = options.jobs.value_or ((int) std::max (1u, std::thread::hardware_concurrency()));
    // A clash is a bad request before anything runs.
    for (const auto& output : orvalis::render::outputsOf (batch))
        if (options.state != juce::File() && orvalis::render::sameFile (options.state, output))
            fail ("rendering into " + output.getFullPathName() +
                  " would replace the saved state given to --state; choose another --out-dir or --format");

    orvalis::render::ProgressBar progress (orvalis::render::forPerson (options.quiet));
    orvalis::render::BatchEvents events;
    events.result = [&] (const juce::String& line) {
        progress.interrupt();
        // A closed standard output (a pipe into head, say) stops the batch: its results can no
        // longer reach their reader.
        if (! orvalis::render::printResult (line))
            orvalis::render::requestStop (orvalis::render::unwritable);
    };
    events.problem = [&] (const juce::String& line) {
        progress.interrupt();
        orvalis::render::complain (line);
    };
    events.progress = [&] (int filesDone, int files, double secondsDone, double secondsTotal) {
        progress.show (secondsTotal > 0.0 ? secondsDone / secondsTotal : 1.0,
                       " " + juce::String (filesDone) + "/" + juce::String (files) + " files, " +
                           juce::String (secondsDone, 0) + "/" + juce::String (secondsTotal, 0) + " s of audio");
    };
    return orvalis::render::run (batch, events);
}

int run (const juce::StringArray& args)
{
    const auto request = orvalis::render::scan (args);
    if (request.help)
    {
        orvalis::render::printUsage();
        return 0;
    }
    if (request.version)
    {
        orvalis::render::printVersion();
        return 0;
    }
    if (request.listPrograms)
    {
        orvalis::render::listPrograms();
        return 0;
    }
    if (request.listParams)
    {
        orvalis::render::listParameters();
        return 0;
    }

    auto options = orvalis::render::parse (args);
    if (options.state != juce::File())
        options.settings.state = orvalis::render::readStateFile (options.state);

    if (options.snapshot != juce::File())
    {
        if (orvalis::render::sameFile (options.state, options.snapshot))
            fail ("the picture must not replace the saved state given to --state; choose another name");
        if (options.snapshot.getFileExtension().toLowerCase() != ".png")
            fail ("cannot write " + options.snapshot.getFileName() + ": a picture's name must end in .png");
        orvalis::render::writePng (options.snapshot, orvalis::render::panelSnapshot (options.settings, options.scale));
        orvalis::render::printWritten (options.snapshot);
        return 0;
    }

    if (options.outputFolder != juce::File())
        return runBatch (options);

    const int bits = orvalis::render::bitsFor (options.output, options.bits);
    if (! options.demo && orvalis::render::sameFile (options.input, options.output))
        fail ("OUTPUT is the same file as INPUT; choose another name");
    if (options.state != juce::File() && (orvalis::render::sameFile (options.state, options.output) ||
                                          orvalis::render::sameFile (options.state, options.spectrogram)))
        fail ("the output must not replace the saved state given to --state; choose another name");
    if (options.spectrogram != juce::File() &&
        (orvalis::render::sameFile (options.spectrogram, options.output) ||
         (! options.demo && orvalis::render::sameFile (options.spectrogram, options.input))))
        fail ("the spectrogram must not replace the input or the output");
    if (options.spectrogram != juce::File() && options.spectrogram.getFileExtension().toLowerCase() != ".png")
        fail ("cannot write " + options.spectrogram.getFileName() + ": a picture's name must end in .png");

    std::unique_ptr<orvalis::render::AudioSource> source;
    if (options.demo)
        source = std::make_unique<orvalis::render::BufferSource> (orvalis::render::demoSignal (48000.0), 48000.0);
    else
    {
        auto file = std::make_unique<orvalis::render::FileSource> (options.input);
        if (const auto warning = file->truncationWarning(); warning.isNotEmpty())
            orvalis::render::complain (warning);
        source = std::move (file);
    }

    orvalis::render::checkLayout (*source, options.settings, options.demo ? "the demo" : options.input.getFileName());
    // Before the render, not after it: a folder or a write-protected file in the way.
    (void) orvalis::render::writableTarget (options.output);
    if (options.spectrogram != juce::File())
        (void) orvalis::render::writableTarget (options.spectrogram);
    const auto total = orvalis::render::outputLength (*source, options.settings);
    orvalis::render::ProgressBar progress (orvalis::render::forPerson (options.quiet) &&
                                           total > (juce::int64) (5.0 * source->sampleRate()));
    const auto warning =
        orvalis::render::renderToFile (*source, options.settings, options.output, bits, options.spectrogram,
                                       [&] (juce::int64 done) { progress.show ((double) done / (double) total); });
    progress.finish();
    if (warning.isNotEmpty())
        orvalis::render::complain (warning);

    orvalis::render::printWritten (options.output);
    if (options.spectrogram != juce::File())
        orvalis::render::printWritten (options.spectrogram);
    return 0;
}
} // namespace

extern "C" {
static void stopRendering (int) { orvalis::render::requestStop(); }

static void endAfterRemovingTemporaries (int signal)
{
    orvalis::render::removeTemporariesNow();
    std::signal (signal, SIG_DFL);
    std::raise (signal);
}
}

/** Runs `handler` on this signal, unless it was to be ignored, as nohup asks of a hang-up. */
static void handle (int signal, void (*handler) (int))
{
#if ! JUCE_WINDOWS
    struct sigaction current
    {
    };
    if (sigaction (signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
        return;
#endif
    std::signal (signal, handler);
}

int main (int argc, char* argv[])
{
    orvalis::tools::occupyClosedStandardStreams();

    // Every signal that would end the process ends the render at its next block instead, through
    // the same clean-up as any failure: Ctrl-C, a kill, a closed terminal or ssh session, and the
    // ones nobody means for a renderer.
    for (const int signal : { SIGINT, SIGTERM })
        handle (signal, stopRendering);
#if ! JUCE_WINDOWS
    for (const int signal : { SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPOLL, SIGXCPU })
        handle (signal, stopRendering);
 #if JUCE_LINUX
    handle (SIGPWR, stopRendering);
    handle (SIGSTKFLT, stopRendering);
 #endif
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        handle (signal, stopRendering);
    // A closed pipe or a file grown past its limit is a failed write, said as such.
    std::signal (SIGPIPE, SIG_IGN);
    std::signal (SIGXFSZ, SIG_IGN);
    handle (SIGBUS, endAfterRemovingTemporaries);
#endif
    // A crash, or a kill that takes the form of one, cannot go on: its temporary files go first.
    for (const int signal : { SIGSEGV, SIGFPE, SIGILL, SIGABRT })
        handle (signal, endAfterRemovingTemporaries);
    orvalis::render::stopOnConsoleEvents();

    juce::ScopedJuceInitialiser_GUI juce; // fonts for the spectrogram's labels
    const orvalis::render::ConsoleShowsUtf8 console;
    const auto args = orvalis::render::commandLineArguments (argc, argv);

    try
    {
        const auto exitCode = run (args);
        // A listing or a "wrote" line that never reached its reader is a failure too (a batch
        // has said so already).
        if (exitCode == 0 && (std::fflush (stdout) != 0 || std::ferror (stdout) != 0))
            throw Failure { std::string ("cannot write to standard output: ") +
                                (errno == EBADF ? "it is closed" : std::strerror (errno)),
                            orvalis::render::unwritable };
        return exitCode;
    }
    catch (const Failure& error)
    {
        orvalis::render::complain (juce::String::fromUTF8 (error.message.c_str()));
        return error.exitCode;
    }
}
