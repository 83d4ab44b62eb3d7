#pragma once

#include <map>
#include <string>

#include "ui/Container.h"

namespace ui {

class ListItem;

// A list or a combo: selects one of its rows.
class IListOwner {
  public:
    // Selects row index (-1: none). notify=false changes the selection without "itemselect"
    // (wParam the new row, lParam the old one). False when the index is out of range.
    virtual bool SelectItem(int index, bool takeFocus = false, bool notify = true) = 0;
    virtual int GetCurSel() const = 0;
    virtual Container* GetRows() = 0;

  protected:
    ~IListOwner() = default;
};

// The look of the rows, for the renderer: "itemtextcolor", "itemselectedbkcolor", "itemfont", ...
class ListItemStyle {
  public:
    // Ok, BadValue, or Unknown when the name is not a row attribute.
    AttrResult Set(std::string_view name, std::string_view value);
    std::string Get(std::string_view name) const;

  private:
    std::map<std::string, std::string, std::less<>> values_;
};

// What a row of a list or combo is besides a control: selected state and activation, both through its
// owner. Rows are ListLabelElement (text) or ListContainerElement (any children).
class ListItem {
  public:
    virtual ~ListItem() = default;
    virtual Control* AsControl() = 0;

    IListOwner* GetOwner();
    int GetIndex();
    bool IsSelected() const { return selected_; }
    // Through the owner, so the old row is unselected.
    bool Select(bool select = true, bool notify = true);
    void SetSelectedState(bool selected);  // the owner's bookkeeping

  protected:
    // Row behaviour shared by both kinds: press selects, release "itemclick", double click and Return
    // activate ("itemactivate"; Return also "return"). True when the event was taken.
    bool HandleRowEvent(UiEvent& event);
    bool ActivateRow();

  private:
    bool selected_ = false;
};

class ListLabelElement : public Control, public ListItem {
  public:
    std::string_view GetClass() const override { return "ListLabelElement"; }
    Control* AsControl() override { return this; }
    bool Activate() override { return ActivateRow(); }
    void DoEvent(UiEvent& event) override;
};

class ListContainerElement : public HorizontalLayout, public ListItem {
  public:
    std::string_view GetClass() const override { return "ListContainerElement"; }
    Control* AsControl() override { return this; }
    bool Activate() override { return ActivateRow(); }
    void DoEvent(UiEvent& event) override;
};

// Rows top to bottom, scrolling; one selected row.
class List : public VerticalLayout, public IListOwner {
  public:
    List();
    std::string_view GetClass() const override { return "List"; }

    bool SelectItem(int index, bool takeFocus = false, bool notify = true) override;
    int GetCurSel() const override;
    Container* GetRows() override { return this; }
    const ListItemStyle& GetItemStyle() const { return itemStyle_; }
    // The keyboard moves the selection (arrows, Page Up/Down, Home, End) and Return activates the row.
    bool IsFocusable() const override { return true; }
    void DoEvent(UiEvent& event) override;

    AttrResult SetAttribute(std::string_view name, std::string_view value) override;

  private:
    ListItemStyle itemStyle_;
};

// A drop-down choice: its rows are list label elements (or container elements); it shows the selected
// row's text. Opening it ("dropdown") is the renderer's; the rows are laid out below the combo.
class Combo : public Container, public IListOwner {
  public:
    std::string_view GetClass() const override { return "Combo"; }
    bool IsFocusable() const override { return true; }

    bool SelectItem(int index, bool takeFocus = false, bool notify = true) override;
    int GetCurSel() const override;
    Container* GetRows() override { return this; }
    std::string GetText() const override;  // the selected row's
    const ListItemStyle& GetItemStyle() const { return itemStyle_; }
    bool IsDropped() const { return dropped_; }
    const Edges& GetTextPadding() const { return textPadding_; }
    void CloseDropDown();

    bool Activate() override;  // opens the drop-down
    void DoEvent(UiEvent& event) override;
    AttrResult SetAttribute(std::string_view name, std::string_view value) override;

  protected:
    void LayoutChildren(const Rect& inner) override;
    bool AcceptsImageSlot(std::string_view slot) const override;

  private:
    ListItemStyle itemStyle_;
    Size dropBoxSize_{};
    Edges textPadding_{};
    bool dropped_ = false;
};

}  // namespace ui
