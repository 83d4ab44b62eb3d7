#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "device/KeyboardLayout.h"

// The mouse's keys by number, as its key table knows them: the code each key holds from the factory, by
// which its slot is found after every key table read, and the language key of its name. Keys 8 and 9 are
// spare: all-zero codes without a name.
struct MouseKeyRow {
    KeyCode factory;
    std::string_view nameId;
};

inline constexpr size_t kMouseKeyNumbers = 10;

std::span<const MouseKeyRow, kMouseKeyNumbers> MouseKeyTable();
