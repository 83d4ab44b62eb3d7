/*
 * Edits a UTF-8 string held as the Label's text, with the selection and caret counted in code
 * points and turned into byte offsets only when the string is changed. TypeText, Backspace and
 * SetTextAsUser are the user-side edits: each refuses a read-only control, rebuilds the text,
 * moves the caret and sends "textchanged". DoEvent feeds keys into them, and RichEdit adds
 * multi-line input whose Return can insert a newline.
 */
#include "ui/Edit.h"

#include <algorithm>

namespace ui {
namespace {

// UTF-8 continuation bytes have the form 10xxxxxx; every other byte starts a code point.
bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Byte offset of code point `index` (clamped to the end).
size_t ByteOffset(const std::string& text, int index) {
    // Example: in "héllo", where é is two bytes, index 2 steps past h and both bytes of é and
    // gives 3.
    size_t i = 0;
    for (int n = 0; n < index && i < text.size(); ++n) {
        ++i;
        while (i < text.size() && IsContinuation(text[i])) {
            ++i;
        }
    }
    return i;
}

int CodePoints(std::string_view text) {
    return static_cast<int>(
        std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuation(c); }));
}

}  // namespace

int Edit::GetLength() const {
    return CodePoints(GetRawText());
}

void Edit::SetReadOnly(bool on) {
    readOnly_ = on;
    Changed();
}

void Edit::SetPlaceholder(std::string text) {
    placeholder_ = std::move(text);
    Changed();
}

void Edit::SetText(std::string text) {
    Label::SetText(std::move(text));
    // The caret goes after the last code point, with nothing selected.
    selStart_ = selEnd_ = GetLength();
}

void Edit::SetSel(int start, int end) {
    const int length = GetLength();
    if (start < 0 || start > length) {
        start = length;  // -1 means the end, as the caret after the text
    }
    if (end < 0 || end > length) {
        end = length;
    }
    selStart_ = std::min(start, end);
    selEnd_ = std::max(start, end);
    Changed();
}

bool Edit::TypeText(std::string_view text) {
    if (readOnly_) {
        return false;
    }
    std::string current = GetRawText();
    const size_t from = ByteOffset(current, selStart_);
    const size_t to = ByteOffset(current, selEnd_);
    // Room left once the selection is replaced: maxChar 5 and a text of 4 code points with 2
    // selected gives 3.
    int room = maxChar_ - (GetLength() - (selEnd_ - selStart_));
    std::string accepted;
    for (size_t i = 0; i < text.size();) {
        size_t next = i + 1;
        while (next < text.size() && IsContinuation(text[next])) {
            ++next;
        }
        const std::string_view ch = text.substr(i, next - i);
        i = next;
        // With digitsOnly_ set, anything but an ASCII digit is skipped before room is checked, so
        // it spends none.
        if (digitsOnly_ && !(ch.size() == 1 && ch[0] >= '0' && ch[0] <= '9')) {
            continue;
        }
        if (room <= 0) {
            break;
        }
        accepted.append(ch);
        --room;
    }
    // Nothing to insert and nothing selected means no change; a selection with nothing accepted is
    // still deleted.
    if (accepted.empty() && from == to) {
        return false;
    }
    current.replace(from, to - from, accepted);
    const int caret = selStart_ + CodePoints(accepted);
    Label::SetText(std::move(current));
    selStart_ = selEnd_ = caret;
    TextChangedByUser();
    return true;
}

bool Edit::Backspace() {
    if (readOnly_) {
        return false;
    }
    // Without a selection, first widen it one code point to the left so that the erase below
    // removes that character.
    if (selStart_ == selEnd_) {
        if (selStart_ == 0) {
            return false;
        }
        --selStart_;
    }
    std::string current = GetRawText();
    const size_t from = ByteOffset(current, selStart_);
    current.erase(from, ByteOffset(current, selEnd_) - from);
    Label::SetText(std::move(current));
    selEnd_ = selStart_;
    TextChangedByUser();
    return true;
}

bool Edit::SetTextAsUser(std::string_view text) {
    if (readOnly_) {
        return false;
    }
    const std::string before = GetRawText();
    selStart_ = 0;
    selEnd_ = GetLength();
    // An empty text is cleared directly; TypeText notifies on its own, so only this branch has to
    // notify here.
    if (text.empty()) {
        Label::SetText(std::string());
        selEnd_ = 0;
    } else {
        TypeText(text);
    }
    // False when the result equals the old text, including when filtering or maxChar left it as it
    // was.
    if (GetRawText() == before) {
        return false;
    }
    if (text.empty()) {
        TextChangedByUser();
    }
    return true;
}

void Edit::TextChangedByUser() {
    SendNotify("textchanged");
}

void Edit::OnReturn() {
    SendNotify("return");
}

void Edit::DoEvent(UiEvent& event) {
    switch (event.type) {
        case EventType::ButtonDown:
        case EventType::DoubleClick:
            // A press only takes focus and never reaches Label::DoEvent.
            if (IsEnabledInTree() && IsVisibleInTree()) {
                SetFocus();
            }
            return;
        case EventType::KeyDown:
            if (event.key == kKeyReturn) {
                OnReturn();
                return;
            }
            if (event.key == 0x08) {
                Backspace();
                return;
            }
            break;
        case EventType::Char:
            // Only printable ASCII is typed; control and other characters are consumed without
            // effect.
            if (event.key >= 0x20 && event.key < 0x7F) {
                const char c = static_cast<char>(event.key);
                TypeText(std::string_view(&c, 1));
            }
            return;
        default:
            break;
    }
    Label::DoEvent(event);
}

AttrResult Edit::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "maxchar") {
        auto v = attr::Int(value);
        if (!v || *v < 0) {
            return AttrResult::BadValue;
        }
        SetMaxChar(*v);
    } else if (name == "numberonly" || name == "readonly" || name == "password") {
        auto v = attr::Bool(value);
        if (!v) {
            return AttrResult::BadValue;
        }
        (name == "numberonly" ? digitsOnly_ : name == "readonly" ? readOnly_ : password_) = *v;
        Changed();
    } else if (name == "placeholder") {
        SetPlaceholder(std::string(value));
    } else {
        return Label::SetAttribute(name, value);
    }
    return AttrResult::Ok;
}

RichEdit::RichEdit() {
    multiLine_ = true;
    SetMaxChar(65535);
}

void RichEdit::OnReturn() {
    if (wantReturn_) {
        // The newline goes through TypeText, so maxChar and read-only still apply; Char events
        // never insert one.
        TypeText("\n");
    } else {
        Edit::OnReturn();
    }
}

AttrResult RichEdit::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "wantreturn") {
        auto v = attr::Bool(value);
        if (!v) {
            return AttrResult::BadValue;
        }
        wantReturn_ = *v;
        return AttrResult::Ok;
    }
    return Edit::SetAttribute(name, value);
}

}  // namespace ui
