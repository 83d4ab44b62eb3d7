#include "ui/qt/ComboPopup.h"

#include <QPointer>
#include <QWidget>
#include <string>

#include "ui/Attributes.h"
#include "ui/List.h"
#include "ui/Menu.h"
#include "ui/PaintManager.h"
#include "ui/qt/MenuPopup.h"

namespace ui::qt {

namespace {

uint32_t StyleColor(const Combo& combo, std::string_view name) {
    return attr::Color(combo.GetItemStyle().Get(name)).value_or(0);
}

// The rows' look as a menu's: their colours and height, the combo's width (both at 96 dpi).
MenuLook LookOf(const Combo& combo, int dpi) {
    MenuLook look;
    look.bkColor = StyleColor(combo, "itembkcolor");
    look.textColor = StyleColor(combo, "itemtextcolor");
    look.hotBkColor = StyleColor(combo, "itemhotbkcolor");
    look.hotTextColor = StyleColor(combo, "itemselectedtextcolor");
    look.borderColor = StyleColor(combo, "itemlinecolor");
    const Control* first = combo.GetItemAt(0);
    look.itemHeight = first != nullptr && first->GetFixedHeight() > 0 ? first->GetFixedHeight() : 30;
    look.minWidth = combo.GetPos().w * 96 / (dpi > 0 ? dpi : 96);
    return look;
}

}  // namespace

QMenu* ShowComboPopup(QWidget& anchor, Combo& combo) {
    const int dpi = combo.GetManager() != nullptr ? combo.GetManager()->GetDpi() : 96;
    Menu rows;
    rows.SetLook(LookOf(combo, dpi));
    for (int i = 0; i < combo.GetCount(); ++i) {
        MenuItem item;
        item.name = std::to_string(i);
        item.text = combo.GetItemAt(i)->GetText();
        if (i == combo.GetCurSel()) {
            item.text = "\u2713 " + item.text;  // the row shown now
        }
        rows.AddItem(std::move(item));
    }
    // The combo lives as long as its widget, which owns the popup; the guard covers a popup that outlives
    // a chosen row's handling.
    QPointer<QWidget> alive(&anchor);
    std::unique_ptr<QMenu> built = BuildMenu(rows, dpi, [alive, &combo](const MenuCommand& command) {
        if (alive) {
            combo.SelectItem(std::stoi(command.name), false, true);
        }
    });
    QMenu* popup = built.release();
    popup->setParent(&anchor, popup->windowFlags());
    popup->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(popup, &QMenu::aboutToHide, &anchor, [alive, &combo] {
        if (alive) {
            combo.CloseDropDown();
        }
    });
    popup->popup(anchor.mapToGlobal(QPoint(0, anchor.height())));
    // The arrows go on from the row shown now, as they do on the closed combo.
    if (const int shown = combo.GetCurSel(); shown >= 0 && shown < popup->actions().size()) {
        popup->setActiveAction(popup->actions().at(shown));
    }
    return popup;
}

}  // namespace ui::qt
