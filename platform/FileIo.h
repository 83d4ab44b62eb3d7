#pragma once

#include <string>
#include <string_view>

namespace fileio {

// Writes `data` to a temporary file beside `path`, optionally flushes it to disk, then renames it over
// `path`, so a crash leaves either the old or the new file, never a half-written one.
bool WriteFileAtomic(const std::string& path, std::string_view data, bool flushToDisk = true);

bool FileExists(const std::string& path);

}  // namespace fileio
