#pragma once

#include <QAccessible>
#include <string>
#include <unordered_map>

namespace ui {
class Control;
}

namespace ui::qt {

class QtRenderer;

// A widget that stands for a control of the model (control null: the window's client area). The
// accessibility bridge finds the model behind a widget through it.
class ModelView {
  public:
    virtual Control* ViewedControl() const = 0;
    virtual QtRenderer& ViewRenderer() const = 0;

  protected:
    ~ModelView() = default;
};

// Makes every model widget reach the desktop's accessibility bus with the role, name, state and value of
// its control, in the model's tree. Once per process; the renderer calls it.
void InstallAccessibility();

// Tells the accessibility bus what changed in one window's model: the focus, names, states, values.
// Costs nothing while no screen reader listens.
class AccessibleNotifier {
  public:
    explicit AccessibleNotifier(QtRenderer& renderer) : renderer_(renderer) {}
    void ControlChanged(Control* control);
    void ControlRemoving(const Control* control);

  private:
    struct Seen {
        std::string name;
        QAccessible::State state;
        int value = 0;
    };
    void Compare(Control* control);

    QtRenderer& renderer_;
    std::unordered_map<const Control*, Seen> seen_;
    const Control* focus_ = nullptr;
};

}  // namespace ui::qt
