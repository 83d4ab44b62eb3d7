#pragma once

#include <span>

namespace ui {
class PaintManager;
}

namespace app {

// The program's font family, best first: Inter, then a CJK family for the characters Inter lacks, so
// Chinese texts never show as boxes. The renderer takes the comma-separated list as it is.
inline constexpr const char* kFontFamily = "Inter,WenQuanYi Micro Hei";

struct FontRow {
    int id;
    int size;  // pixels at 96 dpi
    bool bold;
    bool underline;
};

// The fonts every window of the program shares, by id; the default font is kDefaultFontSize normal.
std::span<const FontRow> FontTable();
inline constexpr int kDefaultFontSize = 15;

// Replaces the fonts of a window with the table and sets its default font.
void InstallFontTable(ui::PaintManager& manager);

// Whether changing from the current language index to the next one rebuilds the font set: at the first
// application (current -1) and whenever either index is 0, 2 or 15.
bool LanguageChangeRebuildsFonts(int currentIndex, int nextIndex);

}  // namespace app
