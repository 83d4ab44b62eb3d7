#pragma once

#include <string>

#include "ui/Label.h"

namespace ui {

// One line of editable text. Code sets the text without a notification; what a user types goes through
// the limits (read-only, digits only, at most max characters) and sends "textchanged"; Return sends
// "return". Positions count characters (UTF-8 code points).
class Edit : public Label {
  public:
    std::string_view GetClass() const override { return "Edit"; }
    bool IsFocusable() const override { return true; }

    int GetMaxChar() const { return maxChar_; }
    void SetMaxChar(int count) { maxChar_ = count < 0 ? 0 : count; }
    bool IsDigitsOnly() const { return digitsOnly_; }
    void SetDigitsOnly(bool on) { digitsOnly_ = on; }
    bool IsReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on);
    bool IsPassword() const { return password_; }
    const std::string& GetPlaceholder() const { return placeholder_; }
    void SetPlaceholder(std::string text);

    void SetText(std::string text) override;
    // Selection [start, end); the caret is at end. Clamped to the text.
    void SetSel(int start, int end);
    int GetSelStart() const { return selStart_; }
    int GetSelEnd() const { return selEnd_; }
    int GetLength() const;

    // As a user: replaces the selection with what passes the limits; true when the text changed.
    bool TypeText(std::string_view text);
    // As a user: deletes the selection, or the character before the caret.
    bool Backspace();
    // As a user: replaces the whole text (pasting over a select-all).
    bool SetTextAsUser(std::string_view text);

    void DoEvent(UiEvent& event) override;
    AttrResult SetAttribute(std::string_view name, std::string_view value) override;

  protected:
    // Return: "return" for a one-line edit; a rich edit that wants returns takes it as a line break.
    virtual void OnReturn();

  private:
    void TextChangedByUser();
    int maxChar_ = 255;
    bool digitsOnly_ = false;
    bool readOnly_ = false;
    bool password_ = false;
    std::string placeholder_;
    int selStart_ = 0;
    int selEnd_ = 0;
};

// Several lines of plain text.
class RichEdit : public Edit {
  public:
    RichEdit();
    std::string_view GetClass() const override { return "RichEdit"; }
    bool WantsReturn() const { return wantReturn_; }

    AttrResult SetAttribute(std::string_view name, std::string_view value) override;

  protected:
    void OnReturn() override;

  private:
    bool wantReturn_ = false;
};

}  // namespace ui
