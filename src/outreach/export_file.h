// Putting an export into the user's folder whole: the bytes go to a new
// hidden file beside the target (created exclusively, never through a link)
// and are renamed over the target's name only once written and flushed. So a
// file or link of that name is replaced, never written through; two exports
// in the same minute leave one whole file; and a failed write leaves the
// earlier file as it was. Thread-safe as far as `files` is.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "base/files.h"

namespace pemberlox {

// The first words of the error when the file cannot be made in the folder;
// the folder's path follows.
inline constexpr std::string_view kCouldNotSaveTo = "Couldn't save the file to ";

// Writes `data` as `folder`/`name`, making the folder first when missing, and
// gives the full path. Errors: the folder's own error when it cannot be made;
// "Couldn't save the file to <folder>" (a user error) when no file can be
// created in it; the system's error when writing or renaming fails, after
// which the temporary file is removed again.
Result<std::string> writeExportFile(Files& files, const std::string& folder,
                                    const std::string& name, std::string_view data);

}  // namespace pemberlox
