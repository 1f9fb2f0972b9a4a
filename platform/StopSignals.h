// StopSignals: the signals with which others ask a running program to stop: SIGTERM (a fleet
// tool's time-out, a shutdown), SIGINT (Ctrl-C at the terminal) and SIGHUP (the terminal closed).
// Once watched they no longer end the process on the spot: each one is handed to the main
// thread's run loop, where the program stops its work the way it chooses and ends itself.
#pragma once

#include <functional>
#include <string>

namespace platform {

// Starts watching (once, as early as the process can). What a signal interrupts, on whichever
// thread, only has it noted (calls interrupted go on, SA_RESTART); the programs that the process
// starts get the signals' default actions back with their exec, and no signal is blocked in them.
void WatchStopSignals();

// Runs on the main thread (RunLoop::Main()) for each signal received, in order; a signal that
// comes while no handler is set is only noted.
void SetStopSignalHandler(const std::function<void(int signal)>& handler);

// The first of the signals received, 0 while none came.
int ReceivedStopSignal();

// "SIGTERM", "SIGINT", "SIGHUP" ("signal N" for another).
std::string StopSignalName(int signal);

}  // namespace platform
