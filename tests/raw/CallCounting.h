#pragma once

// Counts the allocations, the blocking locks and waits, and the try-locks made on a thread while
// a Watch is alive there. Linking CallCounting.cpp replaces the C library's entry points for the
// whole process, the modules it loads included.

#include <string>

namespace callcounting
{
enum class Kind
{
    allocation,
    wait,
    tryLock
};

/** False in a sanitizer's build, which keeps these entry points to itself. */
bool canCount() noexcept;

/** Marks this thread's calls as counted while it lives. */
struct Watch
{
    Watch() noexcept;
    ~Watch();
    Watch (const Watch&) = delete;
    Watch& operator= (const Watch&) = delete;
};

void reset() noexcept;
int count (Kind kind) noexcept;
/** The entry point the first counted call of this kind came through, for a failure's message. */
std::string firstCall (Kind kind);
} // namespace callcounting
