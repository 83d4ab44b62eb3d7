#pragma once

#include <QMenu>
#include <functional>
#include <memory>

#include "ui/Desktop.h"

namespace ui {
class Menu;
}

namespace ui::qt {

// A Qt popup menu built from a skin menu: its visible items, separators and submenus, drawn in the
// skin's menu colours and font at `dpi`. onChosen runs from inside Qt's activation of an item, after the
// menu has hidden. Each item's action (a submenu's menu action) carries the item's name as its object name.
std::unique_ptr<QMenu> BuildMenu(const Menu& menu, int dpi, std::function<void(const MenuCommand&)> onChosen);

}  // namespace ui::qt
