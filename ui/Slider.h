#pragma once

#include "ui/Label.h"

namespace ui {

// A value in [min, max] shown as a bar.
class Progress : public Label {
  public:
    std::string_view GetClass() const override { return "Progress"; }

    int GetMinValue() const { return min_; }
    int GetMaxValue() const { return max_; }
    int GetValue() const { return value_; }
    void SetMinValue(int min);
    void SetMaxValue(int max);
    // From code: clamped to the range, no notification.
    void SetValue(int value);
    bool IsHorizontal() const { return horizontal_; }

    AttrResult SetAttribute(std::string_view name, std::string_view value) override;

  protected:
    bool AcceptsImageSlot(std::string_view slot) const override;
    int Clamp(int value) const;

  private:
    int min_ = 0;
    int max_ = 100;
    int value_ = 0;
    bool horizontal_ = true;
};

// A progress the user moves: "movevaluechanged" while dragging, "valuechanged" on release when the
// value differs from the one the drag started at; a value set as a user (keyboard, a click on the track)
// sends "valuechanged" when it changes. Code changes send nothing.
class Slider : public Progress {
  public:
    std::string_view GetClass() const override { return "Slider"; }
    bool IsFocusable() const override { return true; }

    int GetStep() const { return step_; }
    void SetStep(int step) { step_ = step < 1 ? 1 : step; }
    bool IsDragging() const { return dragging_; }
    Size GetThumbSize() const { return thumbSize_; }  // 96 dpi

    void BeginDrag();
    void DragTo(int value);
    void EndDrag();
    void SetValueAsUser(int value);
    // The value a pointer position stands for (snapped to the step).
    int ValueAt(Point point) const;

    void DoEvent(UiEvent& event) override;
    AttrResult SetAttribute(std::string_view name, std::string_view value) override;

  protected:
    bool AcceptsImageSlot(std::string_view slot) const override;

  private:
    int Snap(int value) const;
    int step_ = 1;
    Size thumbSize_{10, 10};
    bool dragging_ = false;
    int dragStartValue_ = 0;
};

}  // namespace ui
