#pragma once

#include <memory>
#include <vector>

#include "ui/Control.h"

namespace ui {

// Owns its children. A plain container gives each visible child its whole inner area (less the child's
// padding; a fixed size keeps the child at the top left). Float children sit at their pos relative to
// the container's own rectangle and take no room.
class Container : public Control {
  public:
    Container();
    ~Container() override;

    std::string_view GetClass() const override { return "Container"; }

    Control* Add(std::unique_ptr<Control> child);
    Control* AddAt(std::unique_ptr<Control> child, int index);  // index beyond the end appends
    bool Remove(Control* child);                                // deletes it
    std::unique_ptr<Control> Detach(Control* child);            // hands it back instead
    void RemoveAll();
    int GetCount() const { return static_cast<int>(children_.size()); }
    Control* GetItemAt(int index) const;
    int GetItemIndex(const Control* child) const;  // -1 when not a child
    bool SetItemIndex(Control* child, int index);

    // Depth-first, this container excluded.
    Control* FindSubControl(std::string_view name) const;

    const Edges& GetInset() const { return inset_; }  // inner margin, 96 dpi
    void SetInset(const Edges& inset);
    int GetChildPadding() const { return childPadding_; }  // gap between children, 96 dpi
    void SetChildPadding(int padding);

    // Vertical scrolling (pixels): children keep their sizes and may run past the bottom.
    bool IsVScrollEnabled() const { return vscroll_; }
    void EnableVScroll(bool on);
    int GetScrollPos() const { return scrollY_; }
    int GetScrollRange() const;  // 0 when everything fits
    void SetScrollPos(int y);
    void EnsureVisible(const Control* child);

    void SetPos(const Rect& rect) override;
    AttrResult SetAttribute(std::string_view name, std::string_view value) override;
    void SetManager(PaintManager* manager, Container* parent) override;

  protected:
    // Places the non-float visible children inside the inner rectangle.
    virtual void LayoutChildren(const Rect& inner);
    Rect InnerRect(const Rect& outer) const;
    // Linear placement along one axis, shared by the vertical and horizontal layouts; childalign and
    // childvalign place children with a fixed size across.
    void LayoutLinear(const Rect& inner, bool vertical);
    Rect ChildRectIn(const Control& child, const Rect& area) const;
    void LayoutFloat(Control& child, const Rect& own);
    const std::vector<std::unique_ptr<Control>>& Children() const { return children_; }
    // After a child was added or removed.
    virtual void ChildrenChanged() {}

  private:
    std::vector<std::unique_ptr<Control>> children_;
    Edges inset_{};
    int childPadding_ = 0;
    bool vscroll_ = false;
    int scrollY_ = 0;
    int contentHeight_ = 0;
    int viewHeight_ = 0;
    int childAlign_ = 0;   // across a vertical layout: 0 left, 1 centre, 2 right
    int childVAlign_ = 0;  // across a horizontal layout: 0 top, 1 centre, 2 bottom
};

// Children top to bottom: fixed heights are kept, the rest shares what is left equally (within min/max).
class VerticalLayout : public Container {
  public:
    std::string_view GetClass() const override { return "VerticalLayout"; }

  protected:
    void LayoutChildren(const Rect& inner) override { LayoutLinear(inner, true); }
};

// Children left to right, as the vertical layout does top to bottom.
class HorizontalLayout : public Container {
  public:
    std::string_view GetClass() const override { return "HorizontalLayout"; }

  protected:
    void LayoutChildren(const Rect& inner) override { LayoutLinear(inner, false); }
};

// Pages: only the selected child is visible and laid out.
class TabLayout : public Container {
  public:
    std::string_view GetClass() const override { return "TabLayout"; }

    int GetCurSel() const { return curSel_; }
    bool SelectItem(int index);
    bool SelectItem(const Control* page) { return SelectItem(GetItemIndex(page)); }

    AttrResult SetAttribute(std::string_view name, std::string_view value) override;

  protected:
    void LayoutChildren(const Rect& inner) override;

  private:
    void ChildrenChanged() override { ApplySelection(); }
    void ApplySelection();
    int curSel_ = 0;
};

}  // namespace ui
