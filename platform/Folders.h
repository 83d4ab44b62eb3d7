#pragma once

#include <string>

// The program's folders. Every returned folder ends with '/'.
namespace folders {

// $XDG_CONFIG_HOME/MouseSorvek/ (default ~/.config/MouseSorvek/), created when missing.
std::string UserFolder();

// The shipped data: MOUSESORVEK_DATA_DIR when set, else found from the executable: the source
// tree's data/ in a build (build/bin/ -> data/), share/mousesorvek/ when installed.
std::string DataFolder();

// DataFolder() + "DefaultData/".
std::string DefaultDataFolder();

// Creates every missing level of a folder path; true when it exists afterwards.
bool EnsureFolder(const std::string& path);

}  // namespace folders
