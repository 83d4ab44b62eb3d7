#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Attributes.h"
#include "ui/Events.h"
#include "ui/Geometry.h"

namespace ui {

class Control;
class Container;
class Option;
class IEventLoop;
class ResourceManager;

struct FontInfo {
    std::string family;
    int size = 15;  // pixels at 96 dpi
    bool bold = false;
    bool underline = false;
    bool italic = false;
    bool shared = false;
};

// Receives the timers armed without a control: the window's own (its timer message).
class IWindowTimerSink {
  public:
    virtual void OnWindowTimer(uintptr_t id) = 0;

  protected:
    ~IWindowTimerSink() = default;
};

// Told when the window comes into sight or goes out of it.
class IOnScreenListener {
  public:
    virtual void OnScreenChanged(bool onScreen) = 0;

  protected:
    ~IOnScreenListener() = default;
};

// One per window: owns the control tree's root, lays it out, finds controls, pumps notifications, runs
// the controls' timers, tracks focus, option groups, DPI, fonts, named styles and class defaults.
class PaintManager {
  public:
    PaintManager();
    ~PaintManager();
    PaintManager(const PaintManager&) = delete;
    PaintManager& operator=(const PaintManager&) = delete;

    void SetEventLoop(IEventLoop* loop) { loop_ = loop; }
    IEventLoop* GetEventLoop() const { return loop_; }
    void SetResources(ResourceManager* resources);
    ResourceManager* GetResources() const { return resources_; }
    void SetRenderObserver(IRenderObserver* observer) { observer_ = observer; }
    IRenderObserver* GetRenderObserver() const { return observer_; }
    void SetWindowTimerSink(IWindowTimerSink* sink) { windowTimerSink_ = sink; }

    // The tree. AttachRoot initialises every control (DoInit) and returns the root.
    Control* AttachRoot(std::unique_ptr<Control> root);
    Control* GetRoot() const { return root_.get(); }
    std::unique_ptr<Control> DetachRoot();

    Control* FindControl(std::string_view name) const;  // exact name, whole tree
    static Control* FindSubControl(const Control* parent, std::string_view name);
    Control* FindIndexedControl(std::string_view prefix, int index) const;  // prefix + decimal index
    // The topmost visible control under the point that takes mouse input.
    Control* FindControlAt(Point point) const;

    // Client area in pixels; the root is laid out to fill it.
    void SetClientSize(Size size);
    Size GetClientSize() const { return clientSize_; }
    void NeedUpdate() { needLayout_ = true; }
    bool NeedsLayout() const { return needLayout_; }
    void UpdateLayout();

    // DPI: every attribute size is at 96 dpi and is scaled here only.
    int GetDpi() const { return dpi_; }
    void SetDpi(int dpi);
    int Scale(int value) const { return ScaleForDpi(value, dpi_); }

    void AddNotifier(INotifyListener* listener);
    void RemoveNotifier(INotifyListener* listener);
    void SendNotify(Control* sender, std::string type, uintptr_t wParam = 0, intptr_t lParam = 0);
    uint64_t Now() const;

    // Periodic timers with an id per control (control null: the window's). Setting an armed id again
    // restarts it; killing inside its own handler makes it one-shot.
    bool SetTimer(Control* control, uintptr_t id, uint32_t elapseMs);
    void KillTimer(Control* control, uintptr_t id);
    void KillTimers(Control* control);
    bool HasTimer(Control* control, uintptr_t id) const;
    void KillAllTimers();

    Control* GetFocus() const { return focus_; }
    void SetFocus(Control* control);  // killfocus to the old, setfocus to the new
    // Tab and Shift+Tab: the next (previous) control in tree order that is focusable, visible and enabled,
    // round the end; none when there is no such control.
    Control* MoveFocus(bool backwards);

    void AddOptionToGroup(std::string_view group, Option* option);
    void RemoveOptionFromGroup(std::string_view group, Option* option);
    const std::vector<Option*>* GetOptionGroup(std::string_view group) const;

    void AddFont(int id, FontInfo font);
    void RemoveAllFonts();
    const FontInfo* GetFont(int id) const;  // the default font for an unknown id or -1
    void SetDefaultFont(FontInfo font) { defaultFont_ = std::move(font); }
    const FontInfo& GetDefaultFont() const { return defaultFont_; }
    const std::map<int, FontInfo>& GetFonts() const { return fonts_; }

    void AddStyle(std::string name, AttributeList attributes);
    const AttributeList* GetStyle(std::string_view name) const;
    void AddDefaultAttributes(std::string className, AttributeList attributes);
    const AttributeList* GetDefaultAttributes(std::string_view className) const;
    // The <Window> element's attributes other than its size, for the renderer.
    void SetWindowAttribute(std::string name, std::string value) {
        windowAttributes_[std::move(name)] = value;
    }
    const std::map<std::string, std::string>& GetWindowAttributes() const { return windowAttributes_; }
    Size GetInitialSize() const { return initialSize_; }  // the <Window size>, 96 dpi
    void SetInitialSize(Size size) { initialSize_ = size; }

    // Whether the window shows the tree: shown and not minimised (a tree without a window counts as on
    // screen). Each change reaches the on-screen listeners, so controls that keep something moving on
    // screen stop waking while nobody can see it.
    void SetOnScreen(bool onScreen);
    bool IsOnScreen() const { return onScreen_; }
    void AddOnScreenListener(IOnScreenListener* listener);
    void RemoveOnScreenListener(IOnScreenListener* listener);

    // Re-reads every control's text, after a language change.
    void ReloadTexts();

    // Called by controls.
    void ControlChanged(Control* control);
    void ControlInvalidated(Control* control);
    void ControlAdded(Control* parent, Control* child);
    void ControlRemoving(Control* control);  // the subtree leaves this manager
    void ControlDestroyed(Control* control);

  private:
    struct TimerKey {
        Control* control;
        uintptr_t id;
        bool operator<(const TimerKey& o) const {
            return control != o.control ? std::less<Control*>()(control, o.control) : id < o.id;
        }
    };
    void FireTimer(TimerKey key);

    IEventLoop* loop_ = nullptr;
    ResourceManager* resources_ = nullptr;
    IRenderObserver* observer_ = nullptr;
    IWindowTimerSink* windowTimerSink_ = nullptr;
    std::unique_ptr<Control> root_;
    Size clientSize_{};
    Size initialSize_{};
    bool needLayout_ = true;
    bool inLayout_ = false;
    int dpi_ = 96;
    bool onScreen_ = true;
    std::vector<IOnScreenListener*> onScreenListeners_;
    std::vector<INotifyListener*> notifiers_;
    std::map<TimerKey, uint64_t> timers_;  // -> loop timer id
    Control* focus_ = nullptr;
    std::map<std::string, std::vector<Option*>, std::less<>> groups_;
    std::map<int, FontInfo> fonts_;
    FontInfo defaultFont_{};
    std::map<std::string, AttributeList, std::less<>> styles_;
    std::map<std::string, AttributeList, std::less<>> defaults_;
    std::map<std::string, std::string> windowAttributes_;
};

}  // namespace ui
