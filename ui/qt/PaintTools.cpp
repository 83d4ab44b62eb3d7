/*
 * Converts skin values into Qt colours and fonts, reading a zero colour as unset.
 */
#include "ui/qt/PaintTools.h"

#include <algorithm>

#include "ui/Control.h"
#include "ui/PaintManager.h"
#include "ui/qt/FontFamilies.h"

namespace ui::qt {

QColor ArgbColor(uint32_t argb) {
    return QColor::fromRgba(argb);
}

QColor SkinColor(uint32_t argb, const QColor& fallback) {
    return argb != 0 ? ArgbColor(argb) : fallback;
}

// Without a paint manager the font returns unchanged; otherwise it takes the font-table entry's
// family (if non-empty), scaled pixel size of at least 1, bold, underline and italic.
QFont ControlFont(const Control& control, QFont font) {
    const PaintManager* manager = control.GetManager();
    if (manager == nullptr) {
        return font;
    }
    const FontInfo& info = *manager->GetFont(control.GetFont());
    if (!info.family.empty()) {
        font.setFamilies(FontFamilies(info.family));
    }
    font.setPixelSize(std::max(1, manager->Scale(info.size)));
    font.setBold(info.bold);
    font.setUnderline(info.underline);
    font.setItalic(info.italic);
    return font;
}

}  // namespace ui::qt
