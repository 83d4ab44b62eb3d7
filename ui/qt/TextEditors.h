#pragma once

class QWidget;

namespace ui {
class Control;
}

namespace ui::qt {

// Qt's own editor over an edit control of the model (input methods, selection, clipboard). Every change
// the user makes goes through the model's limits as the user's edit of the selection it replaced, and the
// editor then shows what the model kept.
class TextEditor {
  public:
    virtual ~TextEditor() = default;
    virtual QWidget* Widget() = 0;
    // Shows the model's text, state, colour and font.
    virtual void ShowModel() = 0;
};

// A QLineEdit for a one-line edit, a QPlainTextEdit for a rich edit; nothing for other controls. The
// editor is a child of host.
TextEditor* CreateTextEditor(QWidget* host, Control* control);

}  // namespace ui::qt
