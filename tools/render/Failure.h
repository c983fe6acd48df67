#pragma once

#include <string>

namespace orvalis::render
{
/** The renderer's exit codes, which scripts rely on. */
enum ExitCode
{
    badRequest = 2,
    unreadable = 3,
    unwritable = 4,
    interrupted = 130 // as a shell reports a run stopped by Ctrl-C
};

/** Something the user can act on: one line for stderr and the exit code it earns. */
struct Failure
{
    std::string message;
    int exitCode = badRequest;
    bool stopsEverything = false; // a stop the whole run was asked for, not a fault of one file
};
} // namespace orvalis::render
