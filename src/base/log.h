// The process log: lines "YYYY/MM/DD HH:MM:SS text" in local time, written to
// the log file (when one could be opened) and then to standard error. The
// program logs its start line, the copy of old data, a failure of the HTTP
// server, a failed save and what a worker thread caught. Thread-safe: one lock
// keeps lines whole.
#pragma once

#include <string>

namespace pemberlox {

// Opens `path` for writing, truncated, created 0644. On failure logging goes on
// to standard error alone; returns whether the file opened.
bool openLogFile(const std::string& path);
void logLine(const std::string& text);

}  // namespace pemberlox
