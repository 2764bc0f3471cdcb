// writeElementsInParallel: the elements of a long JSON array encoded on two
// threads. Encoding is most of the time of a save or of the lead list answer
// on a large list, and the machine has a second core: this thread writes the
// even-numbered blocks of elements while a helper encodes the odd ones into a
// buffer of its own, which this thread then splices in. The output is byte
// for byte the one-thread output; the helper is at most a few blocks ahead,
// so the memory in flight stays small.
#pragma once

#include <cstddef>
#include <functional>

#include "base/json_writer.h"

namespace pemberlox {

// Writes elements 0 to count-1 of the array `w` has just begun, each with
// `element(writer, i)`, which must be safe to call from two threads at once
// for different elements. Short arrays, and any when no thread can be
// started, are written on this thread alone.
void writeElementsInParallel(JsonWriter& w, std::size_t count,
                             const std::function<void(JsonWriter&, std::size_t)>& element);

}  // namespace pemberlox
