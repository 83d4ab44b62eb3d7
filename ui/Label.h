#pragma once

#include "ui/Control.h"

namespace ui {

// One line of text (ends with an ellipsis when asked).
class Label : public Control {
  public:
    std::string_view GetClass() const override { return "Label"; }

    const Edges& GetTextPadding() const { return textPadding_; }
    bool IsMultiLine() const { return multiLine_; }
    bool IsEndEllipsis() const { return endEllipsis_; }
    uint32_t GetDisabledTextColor() const { return disabledTextColor_; }

    AttrResult SetAttribute(std::string_view name, std::string_view value) override;

  protected:
    bool multiLine_ = false;

  private:
    Edges textPadding_{};
    bool endEllipsis_ = false;
    uint32_t disabledTextColor_ = 0;
};

// Text that wraps over several lines.
class Text : public Label {
  public:
    Text() { multiLine_ = true; }
    std::string_view GetClass() const override { return "Text"; }
};

}  // namespace ui
