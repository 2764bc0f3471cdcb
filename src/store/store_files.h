// The files the store keeps in its data folder, as both opening
// (open_store.cpp) and saving (store.cpp) name and write them: leads.json,
// the temporary file every write goes to before it takes its target's place
// (so a write cut short never does), their mode, and how many pieces may
// wait for a writer. Constants only; for the store's own files.
#pragma once

#include <cstddef>
#include <string_view>

namespace pemberlox {

inline constexpr std::string_view kFileName = "leads.json";
inline constexpr std::string_view kTempSuffix = ".tmp";
inline constexpr unsigned kFileMode = 0644;
// A file's writer runs on a thread of its own and takes the bytes in pieces
// (a save's encoding, or the file as read for its backup); at most this many
// wait, so the memory in flight stays a few pieces.
inline constexpr size_t kPiecesInFlight = 4;

}  // namespace pemberlox
