/*
 * Caps glibc's malloc at one arena through mallopt.
 */
#include "app/heap.h"

#include <malloc.h>

namespace pemberlox {

void shareOneHeap() {
  mallopt(M_ARENA_MAX, 1);
}

}  // namespace pemberlox
