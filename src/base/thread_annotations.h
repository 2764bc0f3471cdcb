// Clang's thread-safety analysis (-Wthread-safety): marks that tell which lock
// guards a member, which lock a function expects held or not held, and which
// calls take and give back a lock, so the compiler checks every path. With
// other compilers the marks are empty. Used with base/mutex.h.
#pragma once

#if defined(__clang__)
#define PEMBERLOX_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define PEMBERLOX_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(name) PEMBERLOX_THREAD_ANNOTATION(capability(name))
#define SCOPED_CAPABILITY PEMBERLOX_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(mu) PEMBERLOX_THREAD_ANNOTATION(guarded_by(mu))
#define REQUIRES(...) PEMBERLOX_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) PEMBERLOX_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) PEMBERLOX_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) PEMBERLOX_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define NO_THREAD_SAFETY_ANALYSIS PEMBERLOX_THREAD_ANNOTATION(no_thread_safety_analysis)
