#pragma once

#include <functional>

namespace zanto
{
/** Turns SIGINT (Ctrl+C in a terminal) and SIGTERM (what a desktop sends at
    log-out) into a call on the message thread, so the program quits the way
    its close control does: the state saved first. Without it the
    framework's loop quits on SIGINT without saving and SIGTERM kills the
    program outright.

    The signal handler only writes a byte into a pipe that the message loop
    watches; everything else runs on the message thread. One instance at a
    time; the previous handlers come back when it goes. A no-op where the
    platform has no such signals. */
class SignauxArret
{
public:
    explicit SignauxArret (std::function<void()> surArret);
    ~SignauxArret();

private:
    std::function<void()> surArret;
    int tube[2] { -1, -1 };
    bool installe = false;
};
} // namespace zanto
