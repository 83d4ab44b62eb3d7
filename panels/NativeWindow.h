#pragma once

#include "ui/Control.h"

namespace panels {

// A native window kept at a control's rectangle; the renderer attaches it.
class INativeWindow {
  public:
    // Moves it without activating it or changing its z-order, and shows it exactly when shown is true.
    virtual void Place(const ui::Rect& rect, bool shown) = 0;
    // A child of the paint window takes client coordinates; any other window takes screen ones.
    virtual bool IsChildOfPaintWindow() const = 0;
    // Where the paint window's client area starts on screen.
    virtual ui::Point ClientOriginOnScreen() const = 0;

  protected:
    ~INativeWindow() = default;
};

}  // namespace panels

// Keeps its native window at its rectangle whenever it is shown, hidden or moved.
class CWndUI : public ui::Control {
  public:
    std::string_view GetClass() const override { return "Wnd"; }

    void Attach(panels::INativeWindow* window);
    panels::INativeWindow* GetNativeWindow() const { return window_; }

    void SetPos(const ui::Rect& rect) override;
    void SetVisible(bool visible) override;

  private:
    void Place();
    panels::INativeWindow* window_ = nullptr;
};
