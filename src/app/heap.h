// How the program's heap is set up before any thread starts. Called once,
// first thing, by the program and by the benchmarks that measure its request
// paths, so that they measure the heap the program runs with.
#pragma once

namespace pemberlox {

// Makes every thread allocate from the one main heap instead of an arena of
// its own. When a save of a large lead list still allocated its whole encoded
// form, that cost about a third more on a request thread's own arena than on
// the main heap, as glibc grows and trims the smaller per-thread heaps in
// place. The program has few threads, so sharing one heap costs little; the
// threads that work side by side on a large list (the two encoders of a save
// or of the lead list answer, the indexer while the data file is read) keep
// their allocations few, or they would wait for each other on its lock.
void shareOneHeap();

}  // namespace pemberlox
