#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The keyboard's effect geometry, in the positions of its default layout. Kept as data in one place:
// every keyboard effect reads its grids and orders from here.
namespace lighting::kb {

inline constexpr size_t kPositions = 126;
inline constexpr uint8_t kNoPosition = 255;
inline constexpr size_t kColumns = 23;
inline constexpr size_t kRows = 6;

using Column = std::array<uint8_t, kRows>;
using Column7 = std::array<uint8_t, 7>;

// The key picture as 23 columns of 6 rows, rows top to bottom.
extern const std::array<Column, kColumns> kGrid;
// Start-up grid of two breathing modes: one row above the grid, with the layout's quirks as given.
extern const std::array<Column7, kColumns> kGrid7;
// The order a wave or fade "along the keys" visits; positions not listed are never touched by it.
extern const std::array<uint8_t, 105> kKeyOrder;
// Running light: entries 0-126, kNoPosition where nothing lights.
extern const std::array<uint8_t, 127> kRunningOrder;
// Rows padded with kNoPosition.
extern const std::array<std::array<uint8_t, 12>, 12> kRings;
extern const std::array<std::array<uint8_t, 11>, 52> kSweep;
extern const std::array<std::array<uint8_t, 6>, 20> kOpening;
extern const std::array<std::array<uint8_t, 2>, 16> kOpeningPairs;
// Start phase of each cell of the 7-row grid, read at 6 x column + row.
extern const std::array<uint8_t, 139> kColumnPhases;
// The cell of each position on kGrid (first in column order), or kNoPosition.
struct Cell {
    uint8_t column = kNoPosition;
    uint8_t row = kNoPosition;
};
const std::array<Cell, kPositions>& GridCells();
// Whether a position is in kKeyOrder.
const std::array<bool, kPositions>& InKeyOrder();

}  // namespace lighting::kb
