#pragma once

#include <string>
#include <vector>

#include "ui/Label.h"

namespace ui {

// Sends "click" when pressed and released over it (or activated from the keyboard).
class Button : public Label {
  public:
    std::string_view GetClass() const override { return "Button"; }

    bool IsHot() const { return hot_; }
    bool IsPushed() const { return pushed_; }
    bool IsFocusable() const override { return true; }
    // "hot", "pushed", "focused": the text colour of that state, 0 = the normal one.
    uint32_t GetStateTextColor(std::string_view state) const;

    bool Activate() override;
    void DoEvent(UiEvent& event) override;
    AttrResult SetAttribute(std::string_view name, std::string_view value) override;
    LookState GetLookState() const override;

  protected:
    bool AcceptsImageSlot(std::string_view slot) const override;
    bool AcceptsLookState(std::string_view state) const override;
    bool Inside(const UiEvent& event) const;
    void SetHot(bool hot);
    void SetPushed(bool pushed);

  private:
    bool hot_ = false;
    bool pushed_ = false;
    bool captured_ = false;
    uint32_t hotTextColor_ = 0;
    uint32_t pushedTextColor_ = 0;
    uint32_t focusedTextColor_ = 0;
};

// A check box, or a radio button when it has a group: selecting one option of a group unselects the
// others of the group anywhere in the window. It may show a page of a tab layout when selected.
class Option : public Button {
  public:
    ~Option() override;
    std::string_view GetClass() const override { return "Option"; }

    bool IsSelected() const { return selected_; }
    // From code; notify=false changes the state without "selectchanged" (the group's others too).
    virtual void Selected(bool selected, bool notify = true);
    const std::string& GetGroup() const { return group_; }
    void SetGroup(std::string group);
    void BindTabLayout(std::string tabLayoutName, int index);
    const std::string& GetBoundTabLayout() const { return bindTabName_; }
    int GetBoundTabIndex() const { return bindTabIndex_; }
    uint32_t GetSelectedTextColor() const { return selectedTextColor_; }

    // A group is one Tab stop, its selected member (the first usable one while none is); the arrows move
    // the choice within it.
    bool IsTabStop() const override;
    bool Activate() override;
    void DoEvent(UiEvent& event) override;
    AttrResult SetAttribute(std::string_view name, std::string_view value) override;
    void SetManager(PaintManager* manager, Container* parent) override;
    LookState GetLookState() const override;

  protected:
    bool AcceptsImageSlot(std::string_view slot) const override;
    bool AcceptsLookState(std::string_view state) const override;

  private:
    void ShowBoundPage();
    // The usable members of the group in the order they are shown.
    std::vector<Option*> UsableGroup() const;
    bool selected_ = false;
    std::string group_;
    std::string bindTabName_;
    int bindTabIndex_ = -1;
    uint32_t selectedTextColor_ = 0;
};

class CheckBox : public Option {
  public:
    std::string_view GetClass() const override { return "CheckBox"; }
};

}  // namespace ui
