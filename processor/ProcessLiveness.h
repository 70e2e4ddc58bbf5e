#pragma once

namespace zanto
{

/** The two questions the instance link asks about processes: which one am I,
    and is another one still running. Port files of instances that ended
    without stopping their link (a crash, a killed host) name a process id;
    a sender uses this to tell a live peer from a stale file.

    Any thread; neither call allocates or blocks. */
struct ProcessLiveness
{
    /** The id of this process. */
    static int currentProcessId() noexcept;

    /** False for ids below 1. Otherwise true while a process with that id
        exists and has not ended: a process of another user counts as alive
        (we may not signal it, but it runs), a zombie that has ended but
        was not yet reaped by its parent does not. */
    static bool isAlive (int pid) noexcept;
};

} // namespace zanto
