/*
 * Installs the program's thirteen shared fonts into a window's paint manager: each row of kFonts
 * becomes a kFontFamily font under its id, then the default font is set and an update is
 * requested. From two language indices it also decides whether a language change must install the
 * fonts again.
 */
#include "app/FontTable.h"

#include <array>

#include "ui/PaintManager.h"

namespace app {
namespace {

constexpr std::array<FontRow, 13> kFonts{{
    {0, 15, false, false},
    {1, 14, false, true},
    {2, 18, false, false},
    {3, 30, false, false},
    {4, 16, false, false},
    {5, 20, false, false},
    {6, 22, false, false},
    {7, 14, false, false},
    {8, 12, false, false},
    {9, 11, false, false},
    {10, 10, false, false},
    {11, 28, false, false},
    {50, 18, true, false},
}};

ui::FontInfo MakeFont(int size, bool bold, bool underline) {
    ui::FontInfo font;
    font.family = kFontFamily;
    font.size = size;
    font.bold = bold;
    font.underline = underline;
    font.shared = true;
    return font;
}

bool RebuildsFonts(int index) {
    return index == 0 || index == 2 || index == 15;
}

}  // namespace

std::span<const FontRow> FontTable() {
    return kFonts;
}

void InstallFontTable(ui::PaintManager& manager) {
    manager.RemoveAllFonts();
    for (const FontRow& row : kFonts) {
        manager.AddFont(row.id, MakeFont(row.size, row.bold, row.underline));
    }
    manager.SetDefaultFont(MakeFont(kDefaultFontSize, false, false));
    manager.NeedUpdate();
}

// For example 1 to 3 keeps the fonts, 3 to 2 rebuilds them because of the next index, and -1 to 7
// rebuilds them because no language was applied yet.
bool LanguageChangeRebuildsFonts(int currentIndex, int nextIndex) {
    return currentIndex == -1 || RebuildsFonts(currentIndex) || RebuildsFonts(nextIndex);
}

}  // namespace app
