#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class ResourceManager;

struct MenuItem {
    bool separator = false;
    std::string name;
    std::string text;    // shown: the `text` attribute, else the translation of textId, else textId
    std::string textId;  // empty when the text was given directly
    std::string userData;
    std::string icon;  // full path of the image, empty for none
    bool enabled = true;
    bool visible = true;
    std::vector<MenuItem> children;  // a submenu when not empty

    bool IsSubmenu() const { return !children.empty(); }
};

// How the skin wants its menus drawn. Colours are ARGB, 0 where the skin sets none; sizes are pixels
// at 96 dpi, 0 for the renderer's own.
struct MenuLook {
    uint32_t bkColor = 0;
    uint32_t textColor = 0;
    uint32_t hotBkColor = 0;
    uint32_t hotTextColor = 0;
    uint32_t disabledTextColor = 0;
    uint32_t borderColor = 0;
    uint32_t separatorColor = 0;
    std::string fontName;
    int fontSize = 0;
    int itemHeight = 0;
    int minWidth = 0;
};

// A popup menu read from a menu file of the skin. Texts are translated when it is loaded, so a menu is
// loaded each time it opens and always speaks the current language.
class Menu {
  public:
    // `file` is a res.xml name or a skin-relative (or absolute) file. Nothing, with error "file:line: what",
    // when the file is missing or malformed, or has an element or attribute the format does not know.
    static std::optional<Menu> Load(ResourceManager& resources, std::string_view file, std::string* error);

    const std::vector<MenuItem>& GetItems() const { return items_; }
    const MenuLook& GetLook() const { return look_; }
    // The first item of that name at any depth, so a caller can disable or hide it before it opens.
    MenuItem* FindItem(std::string_view name);
    const MenuItem* FindItem(std::string_view name) const;

    void AddItem(MenuItem item) { items_.push_back(std::move(item)); }
    void SetLook(const MenuLook& look) { look_ = look; }

  private:
    std::vector<MenuItem> items_;
    MenuLook look_;
};

}  // namespace ui
