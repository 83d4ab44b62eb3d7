#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace fileio {

// Writes `data` to a temporary file beside `path`, optionally flushes it to disk, then renames it over
// `path`, so a crash leaves either the old or the new file, never a half-written one.
bool WriteFileAtomic(const std::string& path, std::string_view data, bool flushToDisk = true);

// Pushes what was written to `file` through every buffer to the disk.
bool FlushToDisk(std::FILE* file);
// Renames `from` over `to`, then flushes the folder, so the new name survives a power loss too. On
// failure errno says why.
bool RenameDurably(const std::string& from, const std::string& to);

// Renames `from` to `to` unless `to` exists (errno EEXIST then).
bool RenameNoReplace(const std::string& from, const std::string& to);

bool FileExists(const std::string& path);

}  // namespace fileio
