#pragma once

#include <QString>
#include <QStringList>

#include <string_view>

namespace ui::qt {

// A skin font's family may be a comma-separated list, best first ("Inter,WenQuanYi Micro Hei"): Qt takes
// each glyph from the first family that has it, so a CJK family named after a Latin one draws the
// characters the Latin one lacks. QFont::setFamily would take the whole list as one unknown name.
inline QStringList FontFamilies(std::string_view family) {
    QStringList families;
    for (const QString& name :
         QString::fromUtf8(family.data(), static_cast<qsizetype>(family.size())).split(u',')) {
        if (!name.trimmed().isEmpty()) {
            families.append(name.trimmed());
        }
    }
    return families;
}

}  // namespace ui::qt
