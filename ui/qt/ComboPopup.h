#pragma once

#include <QMenu>
#include <memory>

class QWidget;

namespace ui {
class Combo;
}

namespace ui::qt {

// The drop-down of a combo: its rows as a popup list under `anchor` (the combo's widget), at least as wide
// as the combo, in the combo's row colours. Choosing a row selects it as a user's pick does (the combo
// notifies "itemselect"); the drop-down closes with the popup either way. The popup belongs to the anchor;
// each row's action is named by the row's index.
QMenu* ShowComboPopup(QWidget& anchor, Combo& combo);

}  // namespace ui::qt
