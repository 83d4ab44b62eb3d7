#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "ui/Attributes.h"
#include "ui/Events.h"
#include "ui/Geometry.h"
#include "ui/Look.h"

namespace ui {

class PaintManager;
class Container;

// A node of the retained control tree. Subclasses override GetClass, SetAttribute, DoEvent and DoInit;
// drawing belongs to the renderer, which reads the state through the getters. A control is owned by its
// parent container (or, as the root, by its paint manager).
class Control {
  public:
    Control();
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    virtual std::string_view GetClass() const { return "Control"; }

    const std::string& GetName() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // The text as shown: for a resource text the translation of the loaded language (the id itself when
    // the language has none), otherwise the text as set.
    virtual std::string GetText() const;
    virtual void SetText(std::string text);
    const std::string& GetRawText() const { return text_; }
    bool IsResourceText() const { return resourceText_; }
    void SetResourceText(bool on);
    // The text id when the text is a resource text, else empty.
    std::string GetTextId() const { return resourceText_ ? text_ : std::string(); }

    std::string GetToolTip() const;  // translated like the text
    void SetToolTip(std::string text);
    // What a screen reader calls a control that shows neither text nor tooltip ("accname"): a text id,
    // translated (the id itself where the language has none). The full rule is ui::AccessibleName.
    std::string GetAccName() const;
    const std::string& GetRawAccName() const { return accName_; }
    void SetAccName(std::string name);
    // The role the layout gives ("accrole", a word of ui::AccessRoleNamed); empty: the kind's own.
    const std::string& GetAccRole() const { return accRole_; }
    const std::string& GetUserData() const { return userData_; }
    void SetUserData(std::string data) { userData_ = std::move(data); }
    uintptr_t GetTag() const { return tag_; }
    void SetTag(uintptr_t tag) { tag_ = tag; }

    bool IsVisible() const { return visible_; }  // own flag
    bool IsVisibleInTree() const;                // self and every ancestor
    virtual void SetVisible(bool visible);
    bool IsEnabled() const { return enabled_; }
    bool IsEnabledInTree() const;
    virtual void SetEnabled(bool enabled);
    bool IsMouseEnabled() const { return mouseEnabled_; }
    virtual void SetMouseEnabled(bool enabled) { mouseEnabled_ = enabled; }
    bool IsContextMenuEnabled() const { return contextMenu_; }
    void SetContextMenuEnabled(bool on) { contextMenu_ = on; }

    // Sizes at 96 dpi; 0 = not fixed (the control shares the space left). Min/max 0 = no limit.
    int GetFixedWidth() const { return fixedWidth_; }
    int GetFixedHeight() const { return fixedHeight_; }
    void SetFixedWidth(int width);
    void SetFixedHeight(int height);
    int GetMinWidth() const { return minWidth_; }
    int GetMinHeight() const { return minHeight_; }
    int GetMaxWidth() const { return maxWidth_; }
    int GetMaxHeight() const { return maxHeight_; }
    void SetMinWidth(int v);
    void SetMinHeight(int v);
    void SetMaxWidth(int v);
    void SetMaxHeight(int v);
    const Edges& GetPadding() const { return padding_; }  // outer margin, 96 dpi
    void SetPadding(const Edges& padding);
    bool IsFloat() const { return float_; }
    void SetFloat(bool on);
    const Rect& GetFloatPos() const { return floatPos_; }  // x,y relative to the parent, 96 dpi
    void SetFloatPos(const Rect& pos);

    uint32_t GetBkColor() const { return bkColor_; }
    void SetBkColor(uint32_t argb);
    uint32_t GetTextColor() const { return textColor_; }
    void SetTextColor(uint32_t argb);
    int GetFont() const { return font_; }  // -1: the window's default font
    void SetFont(int id);
    const std::string& GetAlign() const { return align_; }
    // Images by slot: "bkimage", "normalimage", "foreimage", ...; which slots a class accepts from XML is
    // its ImageSlots(). Empty = none.
    std::string GetImage(std::string_view slot) const;
    void SetImage(std::string_view slot, std::string value);
    uint32_t GetBorderColor() const { return borderColor_; }
    int GetBorderSize() const { return borderSize_; }
    // Corners, gradient and state colours (see Look); GetLookState is the state the renderer paints.
    const Look& GetLook() const { return look_; }
    virtual LookState GetLookState() const;

    // The rectangle the layout gave the control, in window pixels; brings the layout up to date first.
    Rect GetPos() const;
    // Places the control; containers place their children. Called by the layout.
    virtual void SetPos(const Rect& rect);

    PaintManager* GetManager() const { return manager_; }
    Container* GetParent() const { return parent_; }

    // Applies one attribute; a named style ("style") applies its whole list.
    virtual AttrResult SetAttribute(std::string_view name, std::string_view value);
    // Called once, when the control first joins a paint manager's tree.
    virtual void DoInit() {}
    virtual void DoEvent(UiEvent& event);

    // What a user does, for the renderer and tests: a press and release at the centre.
    void Click();
    void DoubleClick();
    // The control's own action (a button clicks, an option selects, a row activates). False when the
    // control is hidden or disabled.
    virtual bool Activate();
    void SetFocus();
    bool IsFocused() const;
    virtual bool IsFocusable() const { return false; }
    // Whether Tab stops here: a focusable control a mouse user could operate. An option group is one stop.
    virtual bool IsTabStop() const { return IsFocusable() && mouseEnabled_; }

    // Through the paint manager's notification pump, with this control as sender.
    void SendNotify(std::string type, uintptr_t wParam = 0, intptr_t lParam = 0);
    bool SetTimer(uintptr_t id, uint32_t elapseMs);
    void KillTimer(uintptr_t id);

    void Invalidate();  // asks the renderer to repaint
    // Joins or leaves a tree; containers pass it on to their children.
    virtual void SetManager(PaintManager* manager, Container* parent);

  protected:
    virtual bool AcceptsImageSlot(std::string_view slot) const { return slot == "bkimage"; }
    // Whether the control has a state ("hot", "pushed", "selected") whose look attributes it takes.
    virtual bool AcceptsLookState(std::string_view state) const { return state.empty(); }
    void Changed();     // state the renderer mirrors changed
    void NeedLayout();  // a size or visibility changed
    int Scale(int value) const;
    Rect& PosRef() { return pos_; }

  private:
    std::string name_;
    std::string text_;
    bool resourceText_ = false;
    std::string toolTip_;
    std::string accName_;
    std::string accRole_;
    std::string userData_;
    uintptr_t tag_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    bool mouseEnabled_ = true;
    bool contextMenu_ = false;
    int fixedWidth_ = 0;
    int fixedHeight_ = 0;
    int minWidth_ = 0;
    int minHeight_ = 0;
    int maxWidth_ = 0;
    int maxHeight_ = 0;
    Edges padding_{};
    bool float_ = false;
    Rect floatPos_{};
    uint32_t bkColor_ = 0;
    uint32_t textColor_ = 0;
    uint32_t borderColor_ = 0;
    int borderSize_ = 0;
    Look look_{};
    int font_ = -1;
    std::string align_;
    std::map<std::string, std::string, std::less<>> images_;
    Rect pos_{};
    PaintManager* manager_ = nullptr;
    Container* parent_ = nullptr;
    bool initialised_ = false;
};

}  // namespace ui
