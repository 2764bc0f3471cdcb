// The process's entry sequence and its orderly end: options, data folder and
// log, the move of old data, the store, the access token, the local server
// (or the hand-over to a copy already running), then headless serving or the
// window (the browser when no window can be made), until quit. Runs on the
// main thread.
#pragma once

namespace pemberlox {

// Runs the program; returns the exit status (0 normal end, hand-over and help;
// 1 when the lead list cannot be opened or no port can be bound; 2 for a bad
// command line). Once the server runs it does not return: it ends the process.
int runProgram(int argc, char** argv);

}  // namespace pemberlox
