// How the program's heap is set up before any thread starts. Called once,
// first thing, by the program and by the benchmarks that measure its request
// paths, so that they measure the heap the program runs with.
#pragma once

namespace pemberlox {

// Makes every thread allocate from the one main heap instead of an arena of
// its own. A save of a large lead list allocates its whole encoded form; on a
// request thread's own arena that cost about a third more than the same save
// on the main heap, as glibc grows and trims the smaller per-thread heaps in
// place. The program has few threads, so sharing one heap costs little.
void shareOneHeap();

}  // namespace pemberlox
