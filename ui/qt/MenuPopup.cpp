/*
 * Turns a skin Menu into a QMenu. BuildMenu sets the font from the MenuLook and a style sheet
 * derived from it. Fill then adds the items, recursing into submenus. Every leaf action holds the
 * same heap-held onChosen callback together with its own MenuCommand, so choosing a row calls the
 * callback with that row's name, user data and text.
 */
#include "ui/qt/MenuPopup.h"

#include <QAction>
#include <QIcon>
#include <QStringList>

#include "ui/Geometry.h"
#include "ui/Menu.h"
#include "ui/qt/FontFamilies.h"

namespace ui::qt {
namespace {

// Splits a 0xAARRGGBB value into its bytes for a style-sheet rgba(); e.g. 0x80FF0000 gives
// rgba(255,0,0,128).
QString Css(uint32_t argb) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg((argb >> 16) & 0xFF)
        .arg((argb >> 8) & 0xFF)
        .arg(argb & 0xFF)
        .arg(argb >> 24);
}

// Only what the skin sets; the rest is Qt's own look.
QString StyleSheet(const MenuLook& look, int dpi) {
    // Each length is passed through ScaleForDpi with the menu's dpi before it is written in px.
    const auto px = [dpi](int v) { return QString::number(ScaleForDpi(v, dpi)) + "px"; };
    QStringList menu;
    QStringList item{"padding: 0 " + px(16)};
    QStringList hot;
    // A zero colour means unset. When a background is set, items are made transparent, so the
    // menu's colour shows behind rows that are not selected.
    if (look.bkColor != 0) {
        menu << "background-color: " + Css(look.bkColor);
        item << "background-color: transparent";
    }
    if (look.textColor != 0) {
        menu << "color: " + Css(look.textColor);
    }
    if (look.borderColor != 0) {
        menu << "border: " + px(1) + " solid " + Css(look.borderColor);
    }
    menu << "padding: " + px(4) + " 0";
    if (look.minWidth > 0) {
        menu << "min-width: " + px(look.minWidth);
    }
    if (look.itemHeight > 0) {
        item << "height: " + px(look.itemHeight);
    }
    if (look.hotBkColor != 0) {
        hot << "background-color: " + Css(look.hotBkColor);
    }
    if (look.hotTextColor != 0) {
        hot << "color: " + Css(look.hotTextColor);
    }
    // The menu and item rules are always written, since both carry padding; the selected and
    // disabled rules are added only when the skin gives them a colour.
    QString sheet = "QMenu { " + menu.join("; ") + "; }\nQMenu::item { " + item.join("; ") + "; }\n";
    if (!hot.isEmpty()) {
        sheet += "QMenu::item:selected { " + hot.join("; ") + "; }\n";
    }
    if (look.disabledTextColor != 0) {
        sheet += "QMenu::item:disabled { color: " + Css(look.disabledTextColor) + "; }\n";
    }
    sheet += "QMenu::separator { height: " + px(1) + "; margin: " + px(4) + " " + px(8) + "; background: " +
             (look.separatorColor != 0 ? Css(look.separatorColor) : QStringLiteral("palette(mid)")) + "; }\n";
    return sheet;
}

// A '&' in a skin text is a character, not Qt's mnemonic marker.
QString MenuText(const std::string& text) {
    // Doubling each '&' makes Qt show one literal '&'; e.g. "Save & Exit" becomes "Save && Exit".
    return QString::fromStdString(text).replace('&', "&&");
}

void Fill(QMenu& target, const std::vector<MenuItem>& items,
          const std::shared_ptr<std::function<void(const MenuCommand&)>>& onChosen) {
    for (const MenuItem& item : items) {
        if (!item.visible) {
            continue;
        }
        if (item.separator) {
            target.addSeparator();
            continue;
        }
        // An empty icon string gives a null icon, so the row has none.
        const QIcon icon = item.icon.empty() ? QIcon() : QIcon(QString::fromStdString(item.icon));
        if (item.IsSubmenu()) {
            QMenu* sub = target.addMenu(icon, MenuText(item.text));
            // A submenu gets no triggered handler; only its leaf items run onChosen.
            sub->menuAction()->setObjectName(QString::fromStdString(item.name));
            sub->setEnabled(item.enabled);
            sub->setFont(target.font());  // a popup of its own: the font does not pass down by itself
            Fill(*sub, item.children, onChosen);
            continue;
        }
        QAction* action = target.addAction(icon, MenuText(item.text));
        action->setObjectName(QString::fromStdString(item.name));  // what "ui tree" calls it
        action->setEnabled(item.enabled);
        QObject::connect(
            action, &QAction::triggered,
            [onChosen, command = MenuCommand{item.name, item.userData, item.text}] { (*onChosen)(command); });
    }
}

}  // namespace

std::unique_ptr<QMenu> BuildMenu(const Menu& menu, int dpi,
                                 std::function<void(const MenuCommand&)> onChosen) {
    auto popup = std::make_unique<QMenu>();
    popup->setSeparatorsCollapsible(true);  // hidden items leave no double or dangling separators
    const MenuLook& look = menu.GetLook();
    QFont font = popup->font();
    if (!look.fontName.empty()) {
        font.setFamilies(FontFamilies(look.fontName));
    }
    if (look.fontSize > 0) {
        font.setPixelSize(ScaleForDpi(look.fontSize, dpi));
    }
    popup->setFont(font);
    popup->setStyleSheet(StyleSheet(look, dpi));
    Fill(*popup, menu.GetItems(),
         std::make_shared<std::function<void(const MenuCommand&)>>(std::move(onChosen)));
    return popup;
}

}  // namespace ui::qt
