#pragma once

// Shared by the command-line tools.

#if ! defined(_WIN32)
 #include <cerrno>
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace orvalis::tools
{
/** Fills the standard streams a parent closed with /dev/null, opened so that standard output
    still refuses to be written. Otherwise the first file the tool opens takes the number, and
    its lines land in that file (or in the framework's own message socket).
*/
inline void occupyClosedStandardStreams()
{
#if ! defined(_WIN32)
    for (int stream = 0; stream <= 2; ++stream)
        if (fcntl (stream, F_GETFD) == -1 && errno == EBADF)
        {
            // A write to stdout then fails, as a closed one should; stdin and stderr just go nowhere.
            const int opened = open ("/dev/null", stream == 1 ? O_RDONLY : O_RDWR);
            if (opened >= 0 && opened != stream)
            {
                dup2 (opened, stream);
                close (opened);
            }
        }
#endif
}
} // namespace orvalis::tools
