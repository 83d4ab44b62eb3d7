/*
 * Puts a Qt editor over an edit control and keeps the two texts in step. A user edit is reduced by
 * Diff to the one range that changed, in code points, and replayed on the model as a selection
 * replaced by typed text, so the model's own limits decide what stays. If the model kept something
 * else, the editor is reset to the model's text and caret. ShowModel goes the other way, and the
 * applying_ and showing_ flags stop each direction from echoing back into the other.
 */
#include "ui/qt/TextEditors.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

#include "ui/Accessibility.h"
#include "ui/Edit.h"
#include "ui/PaintManager.h"
#include "ui/qt/PaintTools.h"

namespace ui::qt {
namespace {

// Where two texts differ, in code points: the model counts code points, Qt counts UTF-16 units.
struct Difference {
    qsizetype start = 0;
    qsizetype oldEnd = 0;
    qsizetype newEnd = 0;
};

// Trims the common head, then the common tail, capped at shorter - start so the two never overlap.
// For "abcd" to "abXd": start 2, tail 1, oldEnd 3, newEnd 3. For "aa" to "aaa": start 2, tail 0,
// oldEnd 2, newEnd 3.
Difference Diff(const QList<uint>& before, const QList<uint>& after) {
    Difference d;
    const qsizetype shorter = std::min(before.size(), after.size());
    while (d.start < shorter && before[d.start] == after[d.start]) {
        ++d.start;
    }
    qsizetype tail = 0;
    while (tail < shorter - d.start && before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
        ++tail;
    }
    d.oldEnd = before.size() - tail;
    d.newEnd = after.size() - tail;
    return d;
}

// The UTF-16 length of the first count code points, turning a model position into a Qt one: a code
// point outside the basic plane counts as two.
qsizetype Utf16Length(const QList<uint>& codePoints, qsizetype count) {
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()), count).size();
}

// Hands the model what the user did to its text: the part that changed replaces the same part in the
// model, so a full field refuses the new characters instead of losing its tail. False when the model
// kept something else than the editor shows.
bool ApplyUserEdit(Edit& edit, const QString& shown) {
    const QList<uint> before = QString::fromStdString(edit.GetRawText()).toUcs4();
    const QList<uint> after = shown.toUcs4();
    const Difference d = Diff(before, after);
    // Nothing differs, e.g. an edit that put back the same text: the model is not touched.
    if (d.start == d.oldEnd && d.start == d.newEnd) {
        return true;
    }
    // Selecting the changed range and typing over it lets the model apply its length and content
    // limits as for keyboard input.
    edit.SetSel(static_cast<int>(d.start), static_cast<int>(d.oldEnd));
    const QString inserted =
        QString::fromUcs4(reinterpret_cast<const char32_t*>(after.constData() + d.start), d.newEnd - d.start);
    edit.TypeText(inserted.toStdString());
    // Compared again in full, as the model may have cut or refused the typed text.
    return QString::fromStdString(edit.GetRawText()) == shown;
}

// The caret after the model's edit, as a position in the text Qt shows.
int ModelCaret(const Edit& edit) {
    const QList<uint> text = QString::fromStdString(edit.GetRawText()).toUcs4();
    // The selection end is clamped to the text length, then turned into UTF-16 units: for an emoji
    // followed by "a" with end 2, the caret is 3.
    return static_cast<int>(Utf16Length(text, std::min<qsizetype>(edit.GetSelEnd(), text.size())));
}

// A screen reader calls the editor as the model calls its control (the text is the value).
void ShowAccessibleName(QWidget& widget, const Edit& edit) {
    const QString name = QString::fromStdString(AccessibleName(edit));
    if (name != widget.accessibleName()) {
        widget.setAccessibleName(name);
    }
}

void ShowColours(QWidget& widget, const Edit& edit) {
    QPalette colours = widget.palette();
    if (edit.GetTextColor() != 0) {
        colours.setColor(QPalette::Text, QColor::fromRgba(edit.GetTextColor()));
    }
    if (edit.GetDisabledTextColor() != 0) {
        colours.setColor(QPalette::Disabled, QPalette::Text, QColor::fromRgba(edit.GetDisabledTextColor()));
    }
    widget.setPalette(colours);
}

bool IsReturn(const QKeyEvent& event) {
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

class LineEditor : public QLineEdit, public TextEditor {
  public:
    LineEditor(QWidget* host, Edit* edit) : QLineEdit(host), edit_(edit) {
        setFrame(false);
        setAttribute(Qt::WA_TranslucentBackground);
        setStyleSheet("background: transparent; border: none;");
        // Qt emits textEdited only for the user's changes, not for setText, so the model's own
        // text never comes back here as an edit.
        QObject::connect(this, &QLineEdit::textEdited, [this](const QString& text) {
            // While set, ShowModel leaves the shown text alone, since the model is midway through
            // the change.
            applying_ = true;
            const bool kept = ApplyUserEdit(*edit_, text);
            applying_ = false;
            // The model refused or trimmed the edit: the field shows the model's text with its
            // caret.
            if (!kept) {
                setText(QString::fromStdString(edit_->GetRawText()));
                setCursorPosition(ModelCaret(*edit_));
            }
        });
        // Return goes to the model as a KeyDown of kKeyReturn, as the control would get it.
        QObject::connect(this, &QLineEdit::returnPressed, [this] {
            UiEvent event{EventType::KeyDown, {}, kKeyReturn, 0, 0, 0, 0};
            edit_->DoEvent(event);
        });
    }

    QWidget* Widget() override { return this; }

    void ShowModel() override {
        // While the user's edit is on its way to the model, the model still has the old text.
        const QString text = QString::fromStdString(edit_->GetRawText());
        if (!applying_ && text != this->text()) {
            setText(text);
        }
        setReadOnly(edit_->IsReadOnly());
        setEchoMode(edit_->IsPassword() ? QLineEdit::Password : QLineEdit::Normal);
        setPlaceholderText(QString::fromStdString(edit_->GetPlaceholder()));
        setEnabled(edit_->IsEnabledInTree());
        setFont(ControlFont(*edit_, font()));
        ShowColours(*this, *edit_);
        ShowAccessibleName(*this, *edit_);
    }

  protected:
    void focusInEvent(QFocusEvent* event) override {
        QLineEdit::focusInEvent(event);
        // Qt focus given to the editor, by click or Tab, is handed to the model too.
        edit_->SetFocus();
    }

  private:
    Edit* edit_;
    bool applying_ = false;
};

class RichEditor : public QPlainTextEdit, public TextEditor {
  public:
    RichEditor(QWidget* host, RichEdit* edit) : QPlainTextEdit(host), edit_(edit) {
        setFrameShape(QFrame::NoFrame);
        setTabChangesFocus(true);
        setAttribute(Qt::WA_TranslucentBackground);
        viewport()->setAutoFillBackground(false);
        setStyleSheet("background: transparent; border: none;");
        document()->setDocumentMargin(0);
        // textChanged fires on every change, including the editor's own Show, so showing_ keeps
        // the model's text from being fed back, and applying_ ignores changes made while the model
        // is taking one.
        QObject::connect(this, &QPlainTextEdit::textChanged, [this] {
            if (showing_ || applying_) {
                return;
            }
            applying_ = true;
            const bool kept = ApplyUserEdit(*edit_, toPlainText());
            applying_ = false;
            if (!kept) {
                Show(QString::fromStdString(edit_->GetRawText()), ModelCaret(*edit_));
            }
        });
    }

    QWidget* Widget() override { return this; }

    void ShowModel() override {
        const QString text = QString::fromStdString(edit_->GetRawText());
        if (!applying_ && text != toPlainText()) {
            // Caret -1: the caret stays where Qt leaves it after the replacement.
            Show(text, -1);
        }
        setReadOnly(edit_->IsReadOnly());
        setPlaceholderText(QString::fromStdString(edit_->GetPlaceholder()));
        setEnabled(edit_->IsEnabledInTree());
        setFont(ControlFont(*edit_, font()));
        ShowColours(*this, *edit_);
        ShowAccessibleName(*this, *edit_);
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Without "wantreturn" Return is the field's "return", never a line break.
        if (IsReturn(*event) && !edit_->WantsReturn()) {
            UiEvent ui{EventType::KeyDown, {}, kKeyReturn, 0, 0, 0, 0};
            edit_->DoEvent(ui);
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override {
        QPlainTextEdit::focusInEvent(event);
        edit_->SetFocus();
    }

  private:
    // Replaces only the part that differs, so the view keeps its scroll position; caret -1 leaves Qt's.
    void Show(const QString& text, int caret) {
        showing_ = true;
        const QList<uint> before = toPlainText().toUcs4();
        const QList<uint> after = text.toUcs4();
        const Difference d = Diff(before, after);
        QTextCursor cursor(document());
        // Diff works in code points while the cursor needs UTF-16 positions, so both ends are
        // converted from the old text.
        cursor.setPosition(static_cast<int>(Utf16Length(before, d.start)));
        cursor.setPosition(static_cast<int>(Utf16Length(before, d.oldEnd)), QTextCursor::KeepAnchor);
        cursor.insertText(QString::fromUcs4(reinterpret_cast<const char32_t*>(after.constData() + d.start),
                                            d.newEnd - d.start));
        if (caret >= 0) {
            QTextCursor place = textCursor();
            place.setPosition(caret);
            setTextCursor(place);
        }
        showing_ = false;
    }

    RichEdit* edit_;
    bool showing_ = false;
    bool applying_ = false;
};

}  // namespace

TextEditor* CreateTextEditor(QWidget* host, Control* control) {
    // A RichEdit also passes for an Edit (it is handed to ApplyUserEdit as one), so it is tested
    // first; the new editor is a Qt child of host.
    if (auto* rich = dynamic_cast<RichEdit*>(control)) {
        return new RichEditor(host, rich);
    }
    if (auto* edit = dynamic_cast<Edit*>(control)) {
        return new LineEditor(host, edit);
    }
    return nullptr;
}

}  // namespace ui::qt
