/*
 * Builds the "ui tree" lines by walking the desktop's windows. It skips any window without a
 * visible, unminimised host or without a root control. Each remaining window gets one line, then
 * its controls, offset to the client area's screen origin. An open combo drop-down follows its
 * window, with each row read back from the combo by the index its action is named by. The
 * desktop's open menu comes last, and its open submenus follow it depth-first.
 */
#include "ui/qt/LiveTree.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "ui/List.h"
#include "ui/LiveTree.h"
#include "ui/PaintManager.h"
#include "ui/WindowBase.h"
#include "ui/qt/QtDesktop.h"
#include "ui/qt/QtRenderer.h"

namespace ui::qt {
namespace {

// Maps a widget-local rectangle to screen coordinates and keeps its size; e.g. a 40x20 rectangle
// at (5,5), in a widget whose origin is at (100,200) on screen, becomes (105,205,40,20).
Rect OnScreen(const QWidget& widget, const QRect& local) {
    const QPoint at = widget.mapToGlobal(local.topLeft());
    return {at.x(), at.y(), local.width(), local.height()};
}

// The popup's own rows: what is drawn, not separators.
template <typename Describe>
void ForEachRow(const QMenu& popup, Describe describe) {
    for (QAction* action : popup.actions()) {
        if (!action->isSeparator() && action->isVisible()) {
            describe(*action, OnScreen(popup, popup.actionGeometry(action)));
        }
    }
}

void DescribeMenu(const QMenu& menu, std::vector<std::string>& lines) {
    if (!menu.isVisible()) {
        return;
    }
    lines.push_back(FormatTreeWindow("Menu", OnScreen(menu, menu.rect())));
    std::vector<const QMenu*> open;
    ForEachRow(menu, [&](const QAction& action, const Rect& rect) {
        // Qt's mnemonic marker doubles a '&' the skin's text has.
        const std::string text = action.text().replace("&&", "&").toStdString();
        const std::string name = action.objectName().toStdString();
        lines.push_back(FormatTreeEntry({0, "MenuItem", name, rect, true, action.isEnabled(), text}));
        // Submenus are gathered and described only after all of this menu's rows, so a submenu's
        // lines follow its parent's full row list; a submenu that is not shown adds nothing.
        if (action.menu() != nullptr) {
            open.push_back(action.menu());
        }
    });
    for (const QMenu* submenu : open) {
        DescribeMenu(*submenu, lines);
    }
}

// The rows are the combo's own controls: their class, name and text, at the place the popup shows them.
void DescribeDropDown(const QMenu& popup, const Combo& combo, std::vector<std::string>& lines) {
    if (!popup.isVisible()) {
        return;
    }
    lines.push_back(FormatTreeWindow("ComboDropDown", OnScreen(popup, popup.rect())));
    ForEachRow(popup, [&](const QAction& action, const Rect& rect) {
        bool isIndex = false;
        // An object name that does not parse as a number gives no row, and neither does an index
        // for which the combo returns no control; either way no line is written.
        const int index = action.objectName().toInt(&isIndex);
        const Control* row = isIndex ? combo.GetItemAt(index) : nullptr;
        if (row != nullptr) {
            const std::string text = row->GetText();
            lines.push_back(FormatTreeEntry(
                {0, row->GetClass(), row->GetName(), rect, true, row->IsEnabledInTree(), text}));
        }
    });
}

}  // namespace

std::vector<std::string> DescribeShownWindows(const QtDesktop& desktop) {
    std::vector<std::string> lines;
    for (const WindowBase* window : desktop.Windows()) {
        const QtRenderer* renderer = desktop.RendererFor(*window);
        const QWidget* host = renderer != nullptr ? renderer->GetHost() : nullptr;
        const Control* root = window->GetPaintManager().GetRoot();
        if (host == nullptr || !host->isVisible() || host->isMinimized() || root == nullptr) {
            continue;
        }
        // The client area's screen origin becomes the offset that DescribeControls gives the
        // window's controls.
        const Rect client = OnScreen(*host, host->rect());
        lines.push_back(FormatTreeWindow(window->GetWindowClassName(), client));
        DescribeControls(*root, {client.x, client.y}, lines);
        const Combo* combo = renderer->GetDroppedCombo();
        // A drop-down is described only when the renderer reports both a popup and the combo that
        // dropped it.
        if (const QMenu* popup = renderer->GetDropDownPopup(); popup != nullptr && combo != nullptr) {
            DescribeDropDown(*popup, *combo, lines);
        }
    }
    if (const QMenu* menu = desktop.GetOpenMenu()) {
        DescribeMenu(*menu, lines);
    }
    return lines;
}

}  // namespace ui::qt
