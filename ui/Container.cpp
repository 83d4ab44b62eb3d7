/*
 * Owns child controls in a vector of unique_ptr and places them whenever the container's own
 * rectangle is set. Add, AddAt and Detach connect or disconnect each child from the manager and
 * parent, then call ChildrenChanged and NeedLayout. SetPos is where layout starts: it takes the
 * inner rectangle less the DPI-scaled inset, calls the virtual LayoutChildren (whole area, a
 * linear run, or the current tab page), clamps the scroll offset, and finally places float
 * children. The contentHeight_ and viewHeight_ values recorded during layout drive the scroll
 * range. TabLayout keeps a selected index and shows only that child.
 */
#include "ui/Container.h"

#include <algorithm>

#include "ui/PaintManager.h"

namespace ui {

Container::Container() = default;

// Popping from the back destroys children last to first; unlike Detach no ControlRemoving is sent,
// so each child reports itself through its own destructor.
Container::~Container() {
    // Children go first, while this container is still whole for their destructors.
    while (!children_.empty()) {
        children_.pop_back();
    }
}

Control* Container::Add(std::unique_ptr<Control> child) {
    return AddAt(std::move(child), GetCount());
}

// A null child changes nothing and returns nullptr. The index is clamped, so with 3 children an
// index of 10 appends at 3 and -1 inserts at 0. The raw pointer is taken before the move empties
// `child`, and the child gets its manager and parent before ControlAdded, so the manager sees it
// already connected.
Control* Container::AddAt(std::unique_ptr<Control> child, int index) {
    if (!child) {
        return nullptr;
    }
    Control* raw = child.get();
    index = std::clamp(index, 0, GetCount());
    children_.insert(children_.begin() + index, std::move(child));
    raw->SetManager(GetManager(), this);
    ChildrenChanged();
    if (GetManager() != nullptr) {
        GetManager()->ControlAdded(this, raw);
    }
    NeedLayout();
    return raw;
}

// Matches by pointer. A stranger returns nullptr and nothing changes. The manager hears
// ControlRemoving while the child is still in the tree. The child's manager and parent are then
// cleared, so its later destructor reports nothing to this manager.
std::unique_ptr<Control> Container::Detach(Control* child) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [child](const std::unique_ptr<Control>& c) { return c.get() == child; });
    if (it == children_.end()) {
        return nullptr;
    }
    if (GetManager() != nullptr) {
        GetManager()->ControlRemoving(child);
    }
    std::unique_ptr<Control> owned = std::move(*it);
    children_.erase(it);
    owned->SetManager(nullptr, nullptr);
    ChildrenChanged();
    NeedLayout();
    return owned;
}

// The unique_ptr from Detach is a temporary, so the child is deleted at the end of this statement.
bool Container::Remove(Control* child) {
    return Detach(child) != nullptr;
}

// Goes through Detach one child at a time, last first, so the manager is told about every child;
// the scroll offset then returns to the top.
void Container::RemoveAll() {
    while (!children_.empty()) {
        Detach(children_.back().get());
    }
    scrollY_ = 0;
}

Control* Container::GetItemAt(int index) const {
    return index >= 0 && index < GetCount() ? children_[static_cast<size_t>(index)].get() : nullptr;
}

int Container::GetItemIndex(const Control* child) const {
    for (size_t i = 0; i < children_.size(); ++i) {
        if (children_[i].get() == child) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// `index` is the final position and must already exist (0 to count-1). With A,B,C, moving A to 2
// erases it (B,C) and inserts at 2, giving B,C,A. Even a move to the same place relays out.
bool Container::SetItemIndex(Control* child, int index) {
    const int from = GetItemIndex(child);
    if (from < 0 || index < 0 || index >= GetCount()) {
        return false;
    }
    auto owned = std::move(children_[static_cast<size_t>(from)]);
    children_.erase(children_.begin() + from);
    children_.insert(children_.begin() + index, std::move(owned));
    ChildrenChanged();
    NeedLayout();
    return true;
}

// Each child is checked and then its whole subtree before the next child, so a deep match under an
// earlier child wins over a later direct child.
Control* Container::FindSubControl(std::string_view name) const {
    for (const auto& child : children_) {
        if (child->GetName() == name) {
            return child.get();
        }
        if (auto* container = dynamic_cast<const Container*>(child.get())) {
            if (Control* found = container->FindSubControl(name)) {
                return found;
            }
        }
    }
    return nullptr;
}

void Container::SetInset(const Edges& inset) {
    inset_ = inset;
    NeedLayout();
}

void Container::SetChildPadding(int padding) {
    // Negative padding is stored as 0.
    childPadding_ = std::max(0, padding);
    NeedLayout();
}

// Switching scrolling off returns the content to the top.
void Container::EnableVScroll(bool on) {
    vscroll_ = on;
    if (!on) {
        scrollY_ = 0;
    }
    NeedLayout();
}

// The range is content minus view, for example 500 - 300 = 200; never below 0.
int Container::GetScrollRange() const {
    (void)GetPos();  // the range is known after a layout
    return std::max(0, contentHeight_ - viewHeight_);
}

// Ignored while scrolling is off. The position is clamped to 0..range, so 250 with a range of 200
// becomes 200. Layout and repaint happen only when the offset really changes.
void Container::SetScrollPos(int y) {
    if (!vscroll_) {
        return;
    }
    const int clamped = std::clamp(y, 0, GetScrollRange());
    if (clamped != scrollY_) {
        scrollY_ = clamped;
        NeedLayout();
        Changed();
    }
}

// Adds the current scroll back to get the child's offset in the content. Example: inner.y 10,
// scroll 40, child at y 5 with h 20 gives top 35, which is above 40, so the view scrolls to 35. A
// child below the view scrolls until its bottom meets the view's bottom.
void Container::EnsureVisible(const Control* child) {
    if (!vscroll_ || GetItemIndex(child) < 0) {
        return;
    }
    const Rect inner = InnerRect(GetPos());
    const Rect r = child->GetPos();
    const int top = r.y - inner.y + scrollY_;  // position within the content
    const int bottom = top + r.h;
    if (top < scrollY_) {
        SetScrollPos(top);
    } else if (bottom > scrollY_ + inner.h) {
        SetScrollPos(bottom - inner.h);
    }
}

// The inset is scaled at the manager's DPI, or at 96 when detached; width and height never go
// below 0.
Rect Container::InnerRect(const Rect& outer) const {
    const Edges in = ScaleForDpi(inset_, GetManager() != nullptr ? GetManager()->GetDpi() : 96);
    return {outer.x + in.left, outer.y + in.top, std::max(0, outer.w - in.left - in.right),
            std::max(0, outer.h - in.top - in.bottom)};
}

// contentHeight_ is reset so the layout must report it again. Floats are placed last, against the
// outer rectangle rather than the inner one, so inset and scroll do not move them.
void Container::SetPos(const Rect& rect) {
    Control::SetPos(rect);
    const Rect inner = InnerRect(rect);
    viewHeight_ = inner.h;
    contentHeight_ = 0;
    LayoutChildren(inner);
    if (vscroll_) {
        const int range = std::max(0, contentHeight_ - viewHeight_);
        if (scrollY_ > range) {
            scrollY_ = range;  // content shrank: lay out again at the new end
            LayoutChildren(inner);
        }
    }
    for (const auto& child : children_) {
        if (child->IsVisible() && child->IsFloat()) {
            LayoutFloat(*child, rect);
        }
    }
}

// Padding shrinks the area first. A fixed size is then shifted by spare * align / 2: with 100
// spare pixels, align 1 shifts 50 (centred) and align 2 shifts 100. With the default of 0 the
// child stays at the top left.
Rect Container::ChildRectIn(const Control& child, const Rect& area) const {
    const Edges pad = ScaleForDpi(child.GetPadding(), GetManager() != nullptr ? GetManager()->GetDpi() : 96);
    Rect r{area.x + pad.left, area.y + pad.top, std::max(0, area.w - pad.left - pad.right),
           std::max(0, area.h - pad.top - pad.bottom)};
    if (child.GetFixedWidth() > 0) {
        const int w = Scale(child.GetFixedWidth());
        r.x += std::max(0, r.w - w) * childAlign_ / 2;
        r.w = w;
    }
    if (child.GetFixedHeight() > 0) {
        const int h = Scale(child.GetFixedHeight());
        r.y += std::max(0, r.h - h) * childVAlign_ / 2;
        r.h = h;
    }
    return r;
}

// Every visible non-float child gets the same rectangle, so children overlap. The content is
// exactly the view, so a plain container never has a scroll range.
void Container::LayoutChildren(const Rect& inner) {
    for (const auto& child : children_) {
        if (child->IsVisible() && !child->IsFloat()) {
            child->SetPos(ChildRectIn(*child, inner));
        }
    }
    contentHeight_ = inner.h;
}

// The size comes from the float pos, falling back to the fixed width or height when that is 0.
// Offset and size are both given at 96 dpi and scaled here.
void Container::LayoutFloat(Control& child, const Rect& own) {
    const Rect& fp = child.GetFloatPos();
    const int w = fp.w > 0 ? fp.w : child.GetFixedWidth();
    const int h = fp.h > 0 ? fp.h : child.GetFixedHeight();
    child.SetPos({own.x + Scale(fp.x), own.y + Scale(fp.y), Scale(w), Scale(h)});
}

namespace {

// One entry for each visible non-float child during a linear layout.
struct Slot {
    Control* control;
    int size;      // along the axis, pixels
    bool stretch;  // shares the rest
    int min;
    int max;  // 0: none
};

}  // namespace

// `rest` is the main size less the gaps, each child's padding and the fixed sizes. Example: height
// 300, three children, gap 10, one fixed at 100 gives 300 - 20 - 100 = 180, so the two stretching
// children get 90 each.
void Container::LayoutLinear(const Rect& inner, bool vertical) {
    const int dpi = GetManager() != nullptr ? GetManager()->GetDpi() : 96;
    std::vector<Slot> slots;
    for (const auto& child : children_) {
        if (!child->IsVisible() || child->IsFloat()) {
            continue;
        }
        const int fixed = vertical ? child->GetFixedHeight() : child->GetFixedWidth();
        const int min = Scale(vertical ? child->GetMinHeight() : child->GetMinWidth());
        const int max = Scale(vertical ? child->GetMaxHeight() : child->GetMaxWidth());
        slots.push_back({child.get(), fixed > 0 ? Scale(fixed) : 0, fixed <= 0, min, max});
    }
    const int gap = Scale(childPadding_);
    const int mainSize = vertical ? inner.h : inner.w;
    int rest = mainSize - (slots.empty() ? 0 : gap * static_cast<int>(slots.size() - 1));
    for (const Slot& s : slots) {
        const Edges pad = ScaleForDpi(s.control->GetPadding(), dpi);
        rest -= vertical ? pad.top + pad.bottom : pad.left + pad.right;
        if (!s.stretch) {
            rest -= s.size;
        }
    }
    // Share the rest among the stretching children; one held at its min or max leaves its share to the
    // others, so repeat until no limit bites.
    std::vector<bool> settled(slots.size(), false);
    // Each pass counts the unsettled stretchers and takes the sizes of settled ones out of the
    // pool. A pass either settles at least one child or ends the loop, so there are at most as
    // many passes as children.
    while (true) {
        int count = 0;
        int available = rest;
        for (size_t i = 0; i < slots.size(); ++i) {
            if (slots[i].stretch && !settled[i]) {
                ++count;
            } else if (slots[i].stretch) {
                available -= slots[i].size;
            }
        }
        if (count == 0) {
            break;
        }
        // A negative pool becomes 0, so shares are never negative; a child's min can still settle
        // it above that.
        available = std::max(0, available);
        bool changed = false;
        int handedOut = 0;
        int seen = 0;
        for (size_t i = 0; i < slots.size(); ++i) {
            if (!slots[i].stretch || settled[i]) {
                continue;
            }
            ++seen;
            // The last one takes the pixels integer division left over.
            int share = seen == count ? available - handedOut : available / count;
            handedOut += share;
            // The min is tested first, so when min exceeds max the min wins.
            if (share < slots[i].min) {
                slots[i].size = slots[i].min;
                settled[i] = changed = true;
            } else if (slots[i].max > 0 && share > slots[i].max) {
                slots[i].size = slots[i].max;
                settled[i] = changed = true;
            } else {
                slots[i].size = share;
            }
        }
        if (!changed) {
            break;
        }
    }
    // Only a vertical run is shifted by the scroll offset; horizontal runs never scroll.
    int cursor = (vertical ? inner.y : inner.x) - (vertical ? scrollY_ : 0);
    const int start = cursor;
    for (size_t i = 0; i < slots.size(); ++i) {
        Control& c = *slots[i].control;
        const Edges pad = ScaleForDpi(c.GetPadding(), dpi);
        const int crossFixed = vertical ? c.GetFixedWidth() : c.GetFixedHeight();
        // The size across is the fixed size if set, otherwise the room less padding. The max
        // applies, then the min, which wins if they conflict.
        int cross = crossFixed > 0
                        ? Scale(crossFixed)
                        : (vertical ? inner.w - pad.left - pad.right : inner.h - pad.top - pad.bottom);
        const int crossMin = Scale(vertical ? c.GetMinWidth() : c.GetMinHeight());
        const int crossMax = Scale(vertical ? c.GetMaxWidth() : c.GetMaxHeight());
        if (crossMax > 0) {
            cross = std::min(cross, crossMax);
        }
        cross = std::max({cross, crossMin, 0});
        const int size = std::max(0, slots[i].size);
        // A child narrower than the room across sits where childalign / childvalign say.
        const int room = (vertical ? inner.w - pad.left - pad.right : inner.h - pad.top - pad.bottom) - cross;
        // Uses the same half-step formula as ChildRectIn: 0 start, 1 centre, 2 end.
        const int shift = room <= 0 ? 0 : (vertical ? childAlign_ : childVAlign_) * room / 2;
        if (vertical) {
            cursor += pad.top;
            c.SetPos({inner.x + pad.left + shift, cursor, cross, size});
            cursor += size + pad.bottom;
        } else {
            cursor += pad.left;
            c.SetPos({cursor, inner.y + pad.top + shift, size, cross});
            cursor += size + pad.right;
        }
        if (i + 1 < slots.size()) {
            cursor += gap;
        }
    }
    // For a vertical run this is the full extent, including paddings and gaps, that GetScrollRange
    // compares with the view. A horizontal run reports just the view height.
    contentHeight_ = vertical ? cursor - start : inner.h;
}

// A rejected value returns BadValue and changes nothing; names not handled here go on to Control.
AttrResult Container::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "inset") {
        auto e = attr::EdgesOf(value);
        if (!e) {
            return AttrResult::BadValue;
        }
        SetInset(*e);
        return AttrResult::Ok;
    }
    if (name == "childpadding") {
        auto v = attr::Int(value);
        if (!v || *v < 0) {
            return AttrResult::BadValue;
        }
        SetChildPadding(*v);
        return AttrResult::Ok;
    }
    if (name == "childalign" || name == "childvalign") {
        const bool across = name == "childalign";
        // Maps the words to 0, 1 and 2 for the half-step shift; any other word is -1 and is
        // rejected.
        const int where = value == (across ? "left" : "top")         ? 0
                          : value == (across ? "center" : "vcenter") ? 1
                          : value == (across ? "right" : "bottom")   ? 2
                                                                     : -1;
        if (where < 0) {
            return AttrResult::BadValue;
        }
        (across ? childAlign_ : childVAlign_) = where;
        NeedLayout();
        return AttrResult::Ok;
    }
    if (name == "vscrollbar") {
        auto v = attr::Bool(value);
        if (!v) {
            return AttrResult::BadValue;
        }
        EnableVScroll(*v);
        return AttrResult::Ok;
    }
    return Control::SetAttribute(name, value);
}

// Passes the manager down recursively, so every descendant shares it, with each child's parent set
// to this container.
void Container::SetManager(PaintManager* manager, Container* parent) {
    Control::SetManager(manager, parent);
    for (size_t i = 0; i < children_.size(); ++i) {
        children_[i]->SetManager(manager, this);
    }
}

// An out-of-range index returns false and leaves the selection alone.
bool TabLayout::SelectItem(int index) {
    if (index < 0 || index >= GetCount()) {
        return false;
    }
    curSel_ = index;
    ApplySelection();
    return true;
}

// Hides every page except curSel_, so with curSel_ past the end all pages are hidden. Hiding a
// page also drops focus held inside it (see Control::SetVisible).
void TabLayout::ApplySelection() {
    // A selection beyond the pages built so far (selectedid before the pages) waits for its page.
    for (int i = 0; i < GetCount(); ++i) {
        GetItemAt(i)->SetVisible(i == curSel_);
    }
}

// Only the current page is positioned; hidden pages keep whatever rectangles they last had.
void TabLayout::LayoutChildren(const Rect& inner) {
    if (Control* page = GetItemAt(curSel_); page != nullptr && page->IsVisible() && !page->IsFloat()) {
        page->SetPos(ChildRectIn(*page, inner));
    }
}

// The index is stored even past the page count; ChildrenChanged applies it once enough pages have
// been added.
AttrResult TabLayout::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "selectedid") {
        auto v = attr::Int(value);
        if (!v || *v < 0) {
            return AttrResult::BadValue;
        }
        curSel_ = *v;
        if (curSel_ < GetCount()) {
            ApplySelection();
        }
        return AttrResult::Ok;
    }
    return Container::SetAttribute(name, value);
}

}  // namespace ui
