#include "ui/qt/QtRenderer.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <map>
#include <string>
#include <string_view>

#include "ui/Button.h"
#include "ui/ColorPalette.h"
#include "ui/Container.h"
#include "ui/Edit.h"
#include "ui/ImageDescription.h"
#include "ui/Keys.h"
#include "ui/Label.h"
#include "ui/List.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"
#include "ui/Slider.h"
#include "ui/WindowBase.h"
#include "ui/qt/Accessible.h"
#include "ui/qt/ComboPopup.h"
#include "ui/qt/ControlPainter.h"
#include "ui/qt/LookPainter.h"
#include "ui/qt/PaintTools.h"
#include "ui/qt/PalettePainter.h"
#include "ui/qt/SvgPicture.h"
#include "ui/qt/TextEditors.h"

namespace ui::qt {

namespace {

QRect ToQt(const Rect& r) {
    return QRect(r.x, r.y, r.w, r.h);
}

uint32_t ToModifiers(Qt::KeyboardModifiers mods) {
    return (mods & Qt::ShiftModifier ? kModShift : 0) | (mods & Qt::ControlModifier ? kModControl : 0);
}

Point ToPoint(const QPointF& p) {
    return {static_cast<int>(p.x()), static_cast<int>(p.y())};
}

int AlignFlags(const std::string& align, bool multiLine) {
    int flags = 0;
    // Whole words: "vcenter" holds "center" but says nothing about the horizontal.
    auto has = [&](std::string_view word) {
        for (size_t at = align.find(word); at != std::string::npos; at = align.find(word, at + 1)) {
            const size_t end = at + word.size();
            const bool startsWord = at == 0 || align[at - 1] == ' ' || align[at - 1] == ',';
            const bool endsWord = end == align.size() || align[end] == ' ' || align[end] == ',';
            if (startsWord && endsWord) {
                return true;
            }
        }
        return false;
    };
    flags |= has("center") ? Qt::AlignHCenter : has("right") ? Qt::AlignRight : Qt::AlignLeft;
    flags |= has("top") ? Qt::AlignTop : has("bottom") ? Qt::AlignBottom : Qt::AlignVCenter;
    if (multiLine) {
        flags |= Qt::TextWordWrap;
    }
    return flags;
}

constexpr int kPaletteThumb = 14;  // the palette's markers, 96 dpi

// The keys without a character that the model's controls take.
int NamedKey(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Left:
            return kKeyLeft;
        case Qt::Key_Right:
            return kKeyRight;
        case Qt::Key_Up:
            return kKeyUp;
        case Qt::Key_Down:
            return kKeyDown;
        case Qt::Key_PageUp:
            return kKeyPageUp;
        case Qt::Key_PageDown:
            return kKeyPageDown;
        case Qt::Key_Home:
            return kKeyHome;
        case Qt::Key_End:
            return kKeyEnd;
        default:
            return 0;
    }
}

// What a control is of the kinds the paint tells apart, looked up once: an animated picture is painted
// many times a second.
struct Roles {
    explicit Roles(const Control* c)
        : button(dynamic_cast<const Button*>(c)),
          option(dynamic_cast<const Option*>(c)),
          progress(dynamic_cast<const Progress*>(c)),
          slider(dynamic_cast<const Slider*>(c)),
          label(dynamic_cast<const Label*>(c)),
          combo(dynamic_cast<const Combo*>(c)),
          palette(dynamic_cast<const ColorPalette*>(c)),
          edit(dynamic_cast<const Edit*>(c) != nullptr),
          row(dynamic_cast<const ListItem*>(c)),
          textRow(dynamic_cast<const ListLabelElement*>(c)) {}
    const Button* button;
    const Option* option;
    const Progress* progress;
    const Slider* slider;
    const Label* label;
    const Combo* combo;
    const ColorPalette* palette;
    bool edit;
    const ListItem* row;
    const ListLabelElement* textRow;  // a row that is text only
};

// A row of a list takes its look from the list's row settings ("itemselectedbkcolor", ...).
const List* RowList(const ListItem* row) {
    return row != nullptr ? dynamic_cast<const List*>(const_cast<ListItem*>(row)->GetOwner()) : nullptr;
}

std::optional<uint32_t> RowSetting(const ListItem* row, std::string_view name) {
    const List* list = RowList(row);
    return list != nullptr ? attr::Color(list->GetItemStyle().Get(name)) : std::nullopt;
}

// The image slot that shows the control's state, before the plain one.
const char* StateImageSlot(const Control& control, const Roles& roles) {
    if (roles.button == nullptr) {
        return nullptr;
    }
    const bool selected = roles.option != nullptr && roles.option->IsSelected();
    if (!control.IsEnabledInTree()) {
        return "disabledimage";
    }
    if (roles.button->IsPushed()) {
        return selected ? "selectedpushedimage" : "pushedimage";
    }
    if (roles.button->IsHot()) {
        return selected ? "selectedhotimage" : "hotimage";
    }
    if (selected) {
        return "selectedimage";
    }
    return control.IsFocused() ? "focusedimage" : nullptr;
}

// The fore image of the state, before the plain one.
const char* StateForeImageSlot(const LookState& state) {
    return state.pushed     ? "pushedforeimage"
           : state.selected ? "selectedforeimage"
           : state.hot      ? "hotforeimage"
                            : nullptr;
}

}  // namespace

// Skin images by full path, SVG drawn at the size asked for so it stays crisp; a file that does not load
// is remembered as missing rather than read again at every paint.
class ImageCache {
  public:
    void Draw(QPainter& painter, const QRect& target, const std::string& path) {
        auto it = entries_.find(path);
        if (it == entries_.end()) {
            it = entries_.emplace(path, Load(path)).first;
        }
        Entry& entry = *it->second;
        if (entry.svg && entry.svg->IsValid()) {
            painter.drawImage(target.topLeft(),
                              entry.svg->At(target.size(), painter.device()->devicePixelRatioF()));
        } else if (!entry.raster.isNull()) {
            painter.drawImage(target, entry.raster);
        }
    }

  private:
    struct Entry {
        std::unique_ptr<SvgPicture> svg;
        QImage raster;
    };
    static std::unique_ptr<Entry> Load(const std::string& path) {
        auto entry = std::make_unique<Entry>();
        const QString file = QString::fromStdString(path);
        if (file.endsWith(".svg", Qt::CaseInsensitive)) {
            entry->svg = std::make_unique<SvgPicture>(file);
        } else {
            entry->raster.load(file);
        }
        return entry;
    }
    std::map<std::string, std::unique_ptr<Entry>> entries_;
};

// A device picture taking its snapshot: the window draws what lies under the picture and the picture
// itself, and the widgets over it keep out.
struct Snapshot {
    const QWidget* picture = nullptr;
    bool pastPicture = false;
};

// Draws one control from the model's state; input goes to the host, which hit-tests in the model.
//
// A device picture (its lights change many times a second) draws itself over what lies under it once,
// into a snapshot, and then only copies from it: it covers the page under it, so a light that changes
// repaints the light's rectangle of the picture and the light, and nothing of the page.
class ControlWidget : public QWidget, public ModelView {
  public:
    ControlWidget(QtRenderer& renderer, QWidget* host, Control* control, ImageCache& images,
                  const bool& focusVisible, Snapshot& snapshot)
        : QWidget(host),
          renderer_(renderer),
          control_(control),
          images_(images),
          focusVisible_(focusVisible),
          snapshot_(snapshot),
          roles_(control),
          custom_(CreatePainter(*control)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    const Control* GetControl() const { return control_; }
    Control* ViewedControl() const override { return control_; }
    QtRenderer& ViewRenderer() const override { return renderer_; }
    bool IsPicture() const { return custom_ != nullptr && custom_->IsPicture(); }

    // The model asks for the control to be drawn again. A picture's parts report their own changes.
    void Invalidated() {
        if (!IsPicture()) {
            update();
        }
    }

    // Something under the picture, or the picture itself, changed: it draws the usual way, over the
    // page, and takes a new snapshot after it has been drawn so.
    void DropSnapshot() {
        base_ = QImage();
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        if (snapshot_.picture != nullptr && snapshot_.pastPicture) {
            return;  // over the picture taking its snapshot
        }
        QPainter painter(this);
        if (snapshot_.picture == this) {
            Paint(painter, false);  // the band is drawn over the snapshot
            snapshot_.pastPicture = true;
        } else if (!base_.isNull() && snapshot_.picture == nullptr) {
            PaintFromSnapshot(painter, event->region());
        } else {
            Paint(painter, true);
            if (IsPicture() && snapshot_.picture == nullptr && !snapshotQueued_) {
                snapshotQueued_ = true;  // once the changes under it are through
                QTimer::singleShot(0, this, [this] {
                    snapshotQueued_ = false;
                    TakeSnapshot();
                });
            }
        }
    }

  private:
    void TakeSnapshot() {
        QWidget* top = window();
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        if (!IsPicture() || !base_.isNull() || !isVisible() || pixels.isEmpty() || top == nullptr) {
            return;
        }
        QImage base(pixels, QImage::Format_ARGB32_Premultiplied);
        base.setDevicePixelRatio(ratio);
        base.fill(Qt::transparent);
        snapshot_ = {this, false};
        top->render(&base, QPoint(0, 0), QRegion(QRect(mapTo(top, QPoint(0, 0)), size())),
                    QWidget::DrawWindowBackground | QWidget::DrawChildren);
        snapshot_ = {};
        base_ = std::move(base);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void PaintFromSnapshot(QPainter& painter, const QRegion& region) {
        if (base_.devicePixelRatio() != devicePixelRatioF() ||
            base_.size() != (QSizeF(size()) * devicePixelRatioF()).toSize()) {
            DropSnapshot();  // another screen: it draws the usual way at the next paint, and again copies
            update();
            return;
        }
        // Rectangle by rectangle: a copy clipped to a rectangle is a plain copy of those pixels.
        for (const QRect& r : region) {
            painter.setClipRect(r);
            painter.drawImage(QPoint(0, 0), base_);
        }
        painter.setClipping(false);
        if (custom_ != nullptr) {
            custom_->PaintOverlay(painter, *this);
        }
    }

    void Paint(QPainter& painter, bool overlay) {
        painter.setRenderHint(QPainter::Antialiasing);
        const Control& c = *control_;
        const QRect area = rect();
        if (custom_ != nullptr && custom_->PaintControl(painter, *this)) {
            return;
        }
        LookPainter box(painter, c, area);
        box.PaintFill();
        if (roles_.row != nullptr && roles_.row->IsSelected()) {
            if (auto colour = RowSetting(roles_.row, "itemselectedbkcolor"); colour && *colour >> 24 != 0) {
                painter.fillRect(area, ArgbColor(*colour));
            }
        }
        box_ = &box;  // the images keep inside the rounded corners, clipped at the first one drawn
        DrawImage(painter, area, "bkimage");
        if (roles_.palette != nullptr) {
            PaintPalette(painter, *roles_.palette);
        }
        const char* stateSlot = StateImageSlot(c, roles_);
        if (stateSlot == nullptr || !DrawImage(painter, area, stateSlot)) {
            DrawImage(painter, area, "normalimage");
        }
        if (roles_.progress != nullptr) {
            PaintValue(painter, area, *roles_.progress);
        } else if (const char* foreSlot = StateForeImageSlot(c.GetLookState());
                   foreSlot == nullptr || !DrawImage(painter, area, foreSlot)) {
            DrawImage(painter, area, "foreimage");
        }
        box_ = nullptr;
        box.PaintBorder(focusVisible_);
        DrawText(painter, area);
        if (overlay && custom_ != nullptr) {
            custom_->PaintOverlay(painter, *this);
        }
    }

    // The fore image shows over the share the value fills (from the left, or from the bottom when
    // upright), cut from the image as drawn over the whole bar; a slider's thumb sits where the fill
    // ends, travelling inside the bar so it stays whole at both ends.
    void PaintValue(QPainter& painter, const QRect& area, const Progress& progress) {
        const int range = progress.GetMaxValue() - progress.GetMinValue();
        const double share =
            range > 0 ? static_cast<double>(progress.GetValue() - progress.GetMinValue()) / range : 0.0;
        ClipImages();  // before the fill's own clip, which the box's would replace
        const Slider* slider = roles_.slider;
        const PaintManager* manager = progress.GetManager();
        QSizeF thumb;
        if (slider != nullptr && manager != nullptr) {
            const Size size = slider->GetThumbSize();
            thumb = QSizeF(std::min(manager->Scale(size.cx), area.width()),
                           std::min(manager->Scale(size.cy), area.height()));
        }
        const bool horizontal = progress.IsHorizontal();
        const double travel = horizontal ? area.width() - thumb.width() : area.height() - thumb.height();
        const double reach = (horizontal ? thumb.width() : thumb.height()) / 2 + share * travel;
        QRectF filled(area);
        if (horizontal) {
            filled.setRight(area.left() + reach);
        } else {
            filled.setTop(area.top() + area.height() - reach);
        }
        painter.save();
        painter.setClipRect(filled, Qt::IntersectClip);
        DrawImage(painter, area, "foreimage");
        painter.restore();
        if (slider == nullptr || thumb.isEmpty()) {
            return;
        }
        const QPointF centre = horizontal ? QPointF(filled.right(), area.center().y() + 0.5)
                                          : QPointF(area.center().x() + 0.5, filled.top());
        const QRect place = QRectF(centre.x() - thumb.width() / 2, centre.y() - thumb.height() / 2,
                                   thumb.width(), thumb.height())
                                .toRect();
        const char* state = slider->IsDragging()          ? "thumbpushedimage"
                            : progress.GetLookState().hot ? "thumbhotimage"
                                                          : nullptr;
        if (state == nullptr || !DrawImage(painter, place, state)) {
            DrawImage(painter, place, "thumbimage");
        }
    }

    void PaintPalette(QPainter& painter, const ColorPalette& palette) {
        ClipImages();
        const QPoint origin(palette.GetPos().x, palette.GetPos().y);
        palette_.Paint(painter, palette, origin);
        const PaintManager* manager = palette.GetManager();
        const int side = manager != nullptr ? manager->Scale(kPaletteThumb) : kPaletteThumb;
        for (const QRect& thumb : PalettePainter::Thumbs(palette, origin, side)) {
            DrawImage(painter, thumb, "thumbimage");
        }
    }

    void ClipImages() {
        if (box_ != nullptr) {
            box_->ClipToBox();
            box_ = nullptr;
        }
    }

    bool DrawImage(QPainter& painter, const QRect& area, const char* slot) {
        const std::string value = control_->GetImage(slot);
        if (value.empty() || control_->GetManager() == nullptr ||
            control_->GetManager()->GetResources() == nullptr) {
            return false;
        }
        ClipImages();
        // A description ("file='...' ...") set by code names its file the same way a plain value does.
        std::string file = value;
        if (value.find('=') != std::string::npos) {
            if (const auto description = ParseImageDescription(value)) {
                file = description->file;
            }
        }
        images_.Draw(painter, area, control_->GetManager()->GetResources()->ResolvePath(file));
        return true;
    }

    void DrawText(QPainter& painter, const QRect& area) {
        const Label* label = roles_.label;
        const Combo* combo = roles_.combo;  // shows its chosen row's text
        // A combo's rows show in its drop-down, never where the model lays them out below it.
        const ListLabelElement* textRow = RowList(roles_.textRow) != nullptr ? roles_.textRow : nullptr;
        if ((label == nullptr && combo == nullptr && textRow == nullptr) || roles_.edit) {
            return;
        }
        const std::string text = control_->GetText();
        if (text.empty()) {
            return;
        }
        const PaintManager* manager = control_->GetManager();
        uint32_t color = control_->GetTextColor();
        if (const Button* button = roles_.button) {
            const LookState s = button->GetLookState();
            const Option* option = roles_.option;
            for (uint32_t stateColor : {s.pushed ? button->GetStateTextColor("pushed") : 0u,
                                        s.selected && option != nullptr ? option->GetSelectedTextColor() : 0u,
                                        s.hot ? button->GetStateTextColor("hot") : 0u}) {
                if (stateColor != 0) {
                    color = stateColor;
                    break;
                }
            }
        }
        if (textRow != nullptr && color == 0) {
            const bool selected = textRow->IsSelected();
            color = RowSetting(textRow, selected ? "itemselectedtextcolor" : "itemtextcolor").value_or(0);
            if (color == 0 && selected) {
                color = RowSetting(textRow, "itemtextcolor").value_or(0);
            }
        }
        if (!control_->IsEnabledInTree() && label != nullptr && label->GetDisabledTextColor() != 0) {
            color = label->GetDisabledTextColor();
        }
        // No colour of our own: an unset one is the window's text colour, which the skin gives the host.
        painter.setPen(color != 0 ? ArgbColor(color) : palette().color(QPalette::WindowText));
        if (manager != nullptr) {
            painter.setFont(ControlFont(*control_, font()));
        }
        Edges rowPad{};
        if (textRow != nullptr) {
            const List* list = RowList(textRow);
            rowPad = list != nullptr
                         ? attr::EdgesOf(list->GetItemStyle().Get("itemtextpadding")).value_or(Edges{})
                         : Edges{};
        }
        const Edges& pad = label != nullptr   ? label->GetTextPadding()
                           : combo != nullptr ? combo->GetTextPadding()
                                              : rowPad;
        const bool multiLine = label != nullptr && label->IsMultiLine();
        auto scale = [&](int v) { return manager != nullptr ? manager->Scale(v) : v; };
        const QRect box =
            area.adjusted(scale(pad.left), scale(pad.top), -scale(pad.right), -scale(pad.bottom));
        QString shown = QString::fromStdString(text);
        if ((label == nullptr || label->IsEndEllipsis()) && !multiLine) {
            shown = painter.fontMetrics().elidedText(shown, Qt::ElideRight, box.width());
        }
        painter.drawText(box, AlignFlags(control_->GetAlign(), multiLine), shown);
    }

    QtRenderer& renderer_;
    Control* control_;
    ImageCache& images_;
    const bool& focusVisible_;
    Snapshot& snapshot_;
    const Roles roles_;
    std::unique_ptr<ControlPainter> custom_;  // the program's own controls draw more; none for the toolkit's
    PalettePainter palette_;
    LookPainter* box_ = nullptr;  // while its images are drawn, until the first one clips to the box
    QImage base_;                 // a picture's snapshot; none while it draws the usual way
    bool snapshotQueued_ = false;
};

class HostWidget : public QWidget, public ModelView {
  public:
    explicit HostWidget(QtRenderer& renderer) : renderer_(renderer) {
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        // The window itself takes the focus when it opens, as the model has no focused control yet: Qt would
        // otherwise hand it to the first text field, whose blinking caret wakes the program twice a second.
        setFocus(Qt::OtherFocusReason);
    }

    Control* ViewedControl() const override { return nullptr; }
    QtRenderer& ViewRenderer() const override { return renderer_; }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        renderer_.ClientResized(event->size().width(), event->size().height());
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            renderer_.MousePress(ToPoint(event->position()), ToModifiers(event->modifiers()));
        }
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            renderer_.MousePress(ToPoint(event->position()), ToModifiers(event->modifiers()), true);
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        renderer_.MouseMove(ToPoint(event->position()), ToModifiers(event->modifiers()));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            renderer_.MouseRelease(ToPoint(event->position()), ToModifiers(event->modifiers()));
        }
    }
    void leaveEvent(QEvent*) override { renderer_.MouseLeft(); }
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::WindowStateChange) {
            renderer_.MinimizedByDesktop(isMinimized());
        } else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange ||
                   event->type() == QEvent::FontChange) {
            renderer_.DropSnapshots();
        }
    }
    void closeEvent(QCloseEvent* event) override {
        event->ignore();  // the model decides: the main window only hides
        renderer_.CloseRequested();
    }
    void contextMenuEvent(QContextMenuEvent* event) override { renderer_.ContextMenu(ToPoint(event->pos())); }
    // Tab and Shift+Tab, here or in an editor, walk the model's focus order.
    bool focusNextPrevChild(bool next) override {
        renderer_.MoveFocus(!next);
        return true;
    }
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        int code = 0;
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            code = kKeyReturn;
        } else if (key == Qt::Key_Escape) {
            code = kKeyEscape;
        } else if (const int named = NamedKey(key); named != 0) {
            code = named;
        } else if (key >= 0x20 && key < 0x7f) {
            code = key;  // Qt's codes of letters, digits and space are their upper-case characters
        }
        if (code != 0) {
            renderer_.KeyPress(code, ToModifiers(event->modifiers()));
        } else {
            QWidget::keyPressEvent(event);
        }
    }

  private:
    QtRenderer& renderer_;
};

QtRenderer::QtRenderer(PaintManager& manager)
    : manager_(manager),
      images_(std::make_unique<ImageCache>()),
      snapshot_(std::make_unique<Snapshot>()),
      accessible_(std::make_unique<AccessibleNotifier>(*this)),
      host_(new HostWidget(*this)) {
    InstallAccessibility();
    QObject::connect(host_, &QObject::destroyed, [this] {
        host_ = nullptr;
        widgets_.clear();  // Qt deleted them with their parent
        editors_.clear();
        pictures_.clear();
    });
    manager_.SetRenderObserver(this);
    if (manager_.GetRoot() != nullptr) {
        AddSubtree(manager_.GetRoot());
    }
}

QtRenderer::~QtRenderer() {
    if (!detached_ && manager_.GetRenderObserver() == this) {
        manager_.SetRenderObserver(nullptr);
    }
    if (host_ != nullptr) {
        QObject::disconnect(host_, &QObject::destroyed, nullptr, nullptr);
        delete host_;
    }
}

QWidget* QtRenderer::GetHost() const {
    return host_;
}

QLineEdit* QtRenderer::EditorFor(const Control* control) const {
    auto it = editors_.find(control);
    return it != editors_.end() ? dynamic_cast<QLineEdit*>(it->second->Widget()) : nullptr;
}

QPlainTextEdit* QtRenderer::RichEditorFor(const Control* control) const {
    auto it = editors_.find(control);
    return it != editors_.end() ? dynamic_cast<QPlainTextEdit*>(it->second->Widget()) : nullptr;
}

QWidget* QtRenderer::EditorWidgetFor(const Control* control) const {
    auto it = editors_.find(control);
    return it != editors_.end() ? it->second->Widget() : nullptr;
}

QWidget* QtRenderer::WidgetFor(const Control* control) const {
    auto it = widgets_.find(control);
    return it != widgets_.end() ? it->second : nullptr;
}

void QtRenderer::AddSubtree(Control* control) {
    if (host_ == nullptr) {
        return;
    }
    if (!widgets_.count(control)) {
        auto* widget = new ControlWidget(*this, host_, control, *images_, focusVisible_, *snapshot_);
        widgets_[control] = widget;
        if (widget->IsPicture()) {
            pictures_.push_back(widget);
        }
        if (TextEditor* editor = CreateTextEditor(host_, control)) {
            editors_[control] = editor;
        }
    }
    if (auto* container = dynamic_cast<Container*>(control)) {
        for (int i = 0; i < container->GetCount(); ++i) {
            AddSubtree(container->GetItemAt(i));
        }
    }
}

void QtRenderer::RemoveSubtree(Control* control) {
    if (auto* container = dynamic_cast<Container*>(control)) {
        for (int i = 0; i < container->GetCount(); ++i) {
            RemoveSubtree(container->GetItemAt(i));
        }
    }
    accessible_->ControlRemoving(control);
    if (hot_ == control) {
        hot_ = nullptr;
    }
    if (captured_ == control) {
        captured_ = nullptr;
    }
    if (auto it = editors_.find(control); it != editors_.end()) {
        delete it->second;
        editors_.erase(it);
    }
    if (auto it = widgets_.find(control); it != widgets_.end()) {
        ControlWidget* widget = it->second;
        widgets_.erase(it);
        std::erase(pictures_, widget);
        Touched(widget, widget->geometry(), widget->isVisible());
        delete widget;
    }
}

// Places the subtree's widgets where the model has them; the model's rectangles are final pixels.
void QtRenderer::Sync(Control* control) {
    if (auto it = widgets_.find(control); it != widgets_.end()) {
        ControlWidget* widget = it->second;
        const QRect before = widget->geometry();
        const bool wasVisible = !widget->isHidden();
        const bool visible = control->IsVisibleInTree();
        // Setting a widget's geometry, even the one it has, makes Qt look through every widget of the
        // window for opaque ones at the next paint.
        if (visible && before != ToQt(control->GetPos())) {
            widget->setGeometry(ToQt(control->GetPos()));
        }
        if (visible != wasVisible) {
            widget->setVisible(visible);
        }
        widget->update();
        Touched(widget, before, wasVisible || visible);
        if (auto editor = editors_.find(control); editor != editors_.end()) {
            const auto* edit = static_cast<const Edit*>(control);
            const Edges& pad = edit->GetTextPadding();
            editor->second->Widget()->setGeometry(
                widget->geometry().adjusted(manager_.Scale(pad.left), manager_.Scale(pad.top),
                                            -manager_.Scale(pad.right), -manager_.Scale(pad.bottom)));
            editor->second->Widget()->setVisible(visible);
            editor->second->ShowModel();
        }
    }
    if (auto* container = dynamic_cast<Container*>(control)) {
        for (int i = 0; i < container->GetCount(); ++i) {
            Sync(container->GetItemAt(i));
        }
    }
}

// Sibling widgets stack in tree order, so a child always paints over its parent and later siblings over
// earlier ones, as the model's hit test sees them.
void QtRenderer::Restack(Control* control) {
    if (auto it = widgets_.find(control); it != widgets_.end()) {
        it->second->raise();
    }
    if (auto it = editors_.find(control); it != editors_.end()) {
        it->second->Widget()->raise();
    }
    if (auto* container = dynamic_cast<Container*>(control)) {
        for (int i = 0; i < container->GetCount(); ++i) {
            Restack(container->GetItemAt(i));
        }
    }
}

// Changes come in bursts (a handler sets many controls): one layout and placement after the burst.
void QtRenderer::QueueLayout() {
    if (layoutQueued_ || host_ == nullptr) {
        return;
    }
    layoutQueued_ = true;
    QTimer::singleShot(0, host_, [this] {
        layoutQueued_ = false;
        if (!detached_) {
            manager_.UpdateLayout();
        }
    });
}

void QtRenderer::ControlAdded(Control* /*parent*/, Control* child) {
    AddSubtree(child);
    if (manager_.GetRoot() != nullptr) {
        Restack(manager_.GetRoot());
    }
    DropSnapshots();  // what lies under a picture may now be over it, or the other way round
    QueueLayout();
}

void QtRenderer::ControlRemoving(Control* control) {
    RemoveSubtree(control);
}

void QtRenderer::ControlChanged(Control* control) {
    if (manager_.NeedsLayout()) {
        QueueLayout();
    } else {
        Sync(control);
    }
    OpenDropDown(control);
    accessible_->ControlChanged(control);
}

// A combo that was opened gets its rows as a popup under it; one at a time.
void QtRenderer::OpenDropDown(Control* control) {
    auto* combo = dynamic_cast<Combo*>(control);
    if (combo == nullptr || !combo->IsDropped() || comboPopup_ != nullptr) {
        return;
    }
    QWidget* anchor = WidgetFor(combo);
    if (anchor == nullptr || combo->GetCount() == 0) {
        combo->CloseDropDown();
        return;
    }
    comboPopup_ = ShowComboPopup(*anchor, *combo);
    droppedCombo_ = combo;
}

const Combo* QtRenderer::GetDroppedCombo() const {
    return comboPopup_ != nullptr ? droppedCombo_ : nullptr;
}

void QtRenderer::ControlInvalidated(Control* control) {
    if (auto it = widgets_.find(control); it != widgets_.end()) {
        ControlWidget* widget = it->second;
        widget->Invalidated();
        if (!widget->IsPicture()) {
            Touched(widget, widget->geometry(), widget->isVisible());
        }
        accessible_->ControlChanged(control);  // a row's selection shows only so
    }
}

void QtRenderer::DropSnapshots() {
    for (ControlWidget* picture : pictures_) {
        picture->DropSnapshot();
    }
}

// The widget is drawn anew: a picture over it holds it in its snapshot as it was. Widgets inside a
// picture lie over it; one that was and is hidden draws nothing.
void QtRenderer::Touched(ControlWidget* widget, const QRect& before, bool drawn) {
    for (ControlWidget* picture : pictures_) {
        if (widget == picture) {
            picture->DropSnapshot();
            continue;
        }
        const QRect area = picture->geometry();
        if (!drawn || !(before.intersects(area) || widget->geometry().intersects(area))) {
            continue;
        }
        const Control* c = widget->GetControl();
        while (c != nullptr && c != picture->GetControl()) {
            c = c->GetParent();
        }
        if (c == nullptr) {
            picture->DropSnapshot();
        }
    }
}

void QtRenderer::LayoutUpdated() {
    if (manager_.GetRoot() != nullptr) {
        Sync(manager_.GetRoot());
    }
}

void QtRenderer::ClientResized(int width, int height) {
    if (detached_) {
        return;
    }
    manager_.SetClientSize({width, height});
    manager_.UpdateLayout();
}

void QtRenderer::Deliver(Control* target, EventType type, Point point, uint32_t modifiers, int key) {
    UiEvent event{type, point, key, modifiers, 0, 0, manager_.Now()};
    target->DoEvent(event);
}

void QtRenderer::SetHot(Control* control, Point point, uint32_t modifiers) {
    if (control == hot_) {
        return;
    }
    Control* old = hot_;
    hot_ = control;
    if (old != nullptr) {
        Deliver(old, EventType::MouseLeave, point, modifiers);
    }
    // The leave handler may have removed the new one (ControlRemoving clears hot_ then).
    if (hot_ != nullptr && hot_ == control) {
        Deliver(control, EventType::MouseEnter, point, modifiers);
    }
}

// The focus ring is for keyboard use: a key shows it, the mouse hides it again.
void QtRenderer::ShowFocus(bool visible) {
    if (visible == focusVisible_) {
        return;
    }
    focusVisible_ = visible;
    if (auto it = widgets_.find(manager_.GetFocus()); it != widgets_.end()) {
        it->second->update();
        Touched(it->second, it->second->geometry(), it->second->isVisible());
    }
}

void QtRenderer::MousePress(Point point, uint32_t modifiers, bool doubleClick) {
    if (detached_) {
        return;
    }
    ShowFocus(false);
    Control* target = manager_.FindControlAt(point);
    if (target == nullptr) {
        return;
    }
    captured_ = target;
    if (target->IsFocusable()) {
        target->SetFocus();
    }
    if (captured_ == target) {
        Deliver(target, doubleClick ? EventType::DoubleClick : EventType::ButtonDown, point, modifiers);
    }
}

void QtRenderer::MouseMove(Point point, uint32_t modifiers) {
    if (detached_) {
        return;
    }
    if (captured_ != nullptr) {
        Deliver(captured_, EventType::MouseMove, point, modifiers);
        return;
    }
    SetHot(manager_.FindControlAt(point), point, modifiers);
    if (hot_ != nullptr) {
        Deliver(hot_, EventType::MouseMove, point, modifiers);
    }
}

void QtRenderer::MouseRelease(Point point, uint32_t modifiers) {
    if (detached_) {
        return;
    }
    Control* target = captured_;
    captured_ = nullptr;
    if (target != nullptr) {
        Deliver(target, EventType::ButtonUp, point, modifiers);
    }
    if (detached_) {
        return;  // the click destroyed the window
    }
    SetHot(manager_.FindControlAt(point), point, modifiers);
}

void QtRenderer::MouseLeft() {
    if (detached_) {
        return;
    }
    if (captured_ == nullptr) {
        SetHot(nullptr, {}, 0);
    }
}

void QtRenderer::ContextMenu(Point point) {
    if (detached_) {
        return;
    }
    if (Control* target = manager_.FindControlAt(point)) {
        Deliver(target, EventType::ContextMenu, point, 0);
    }
}

void QtRenderer::MoveFocus(bool backwards) {
    if (detached_) {
        return;
    }
    ShowFocus(true);
    Control* focus = manager_.MoveFocus(backwards);
    if (auto editor = editors_.find(focus); editor != editors_.end()) {
        editor->second->Widget()->setFocus(Qt::TabFocusReason);
    } else if (host_ != nullptr) {
        host_->setFocus(Qt::TabFocusReason);
    }
}

void QtRenderer::KeyPress(int key, uint32_t modifiers) {
    if (detached_) {
        return;
    }
    ShowFocus(true);
    // Escape closes a dialog (a window with an owner, or one run modally) as its close button does; the
    // main window stays.
    if (key == kKeyEscape && window_ != nullptr && (window_->GetOwner() != nullptr || window_->IsModal())) {
        window_->Close(0);
        return;
    }
    if (Control* focus = manager_.GetFocus()) {
        Deliver(focus, EventType::KeyDown, {}, modifiers, key);
    }
}

}  // namespace ui::qt

namespace ui::qt {

void QtRenderer::BindWindow(WindowBase* window) {
    window_ = window;
    if (window_ == nullptr || host_ == nullptr) {
        return;
    }
    if (const QScreen* screen = host_->screen()) {
        const QRect area = screen->availableGeometry();
        window_->SetMonitorRect({area.x(), area.y(), area.width(), area.height()});
    }
    WindowMoved(window_);
    WindowStateChanged(window_);
}

void QtRenderer::MinimizedByDesktop(bool minimized) {
    if (window_ == nullptr || window_->IsMinimized() == minimized) {
        return;
    }
    if (minimized) {
        window_->Minimize();
    } else {
        window_->Restore();
    }
}

void QtRenderer::Detach() {
    detached_ = true;
    if (manager_.GetRenderObserver() == this) {
        manager_.SetRenderObserver(nullptr);
    }
    window_ = nullptr;
    hot_ = nullptr;
    captured_ = nullptr;
    if (host_ != nullptr) {
        host_->hide();
    }
}

void QtRenderer::ModalRun(WindowBase* window, bool begins) {
    if (window != window_) {
        return;
    }
    if (begins && !mapped_ && window->IsVisible()) {
        // The run is the showing itself: nothing hides the window before it, and the run's first work may
        // already be meant for it.
        mapped_ = true;
        WindowStateChanged(window);
    }
    ApplyModality(begins);
}

// Only a window with an owner blocks: the owner (and every other window) takes no input while it runs.
void QtRenderer::ApplyModality(bool modal) {
    const Qt::WindowModality wanted =
        modal && window_ != nullptr && window_->GetOwner() != nullptr ? Qt::ApplicationModal : Qt::NonModal;
    if (host_ == nullptr || host_->windowModality() == wanted) {
        return;
    }
    const bool shown = host_->isVisible();
    if (shown) {
        host_->hide();  // Qt takes a new modality at the next show
    }
    host_->setWindowModality(wanted);
    if (shown) {
        host_->show();
    }
}

void QtRenderer::CloseRequested() {
    if (window_ != nullptr) {
        window_->Close();
    } else if (host_ != nullptr) {
        host_->hide();
    }
}

void QtRenderer::WindowShown(WindowBase* window, bool /*shown*/) {
    WindowStateChanged(window);
}

void QtRenderer::WindowStateChanged(WindowBase* window) {
    if (window != window_ || host_ == nullptr) {
        return;
    }
    ApplyTopMost(window->IsTopMost());
    if (!window->IsVisible()) {
        host_->hide();
        return;
    }
    if (!mapped_) {
        QueueFirstShow();
        return;
    }
    ApplyModality(window->IsModal());  // a modal run shows its window before it begins
    if (window->IsMinimized()) {
        host_->showMinimized();
    } else {
        host_->showNormal();
        host_->raise();
        host_->activateWindow();
    }
}

// A window goes on screen for the first time once the handler that showed it has returned, in the state the
// model has then. Shown and hidden again at once (the main window until the first look at the bus is done),
// it would be mapped and withdrawn before the window manager took it: a busy window manager maps it late,
// our next map finds it mapped and does nothing, and the late withdrawal leaves it unseen.
void QtRenderer::QueueFirstShow() {
    if (firstShowQueued_) {
        return;
    }
    firstShowQueued_ = true;
    QTimer::singleShot(0, host_, [this] {
        firstShowQueued_ = false;
        if (!mapped_ && window_ != nullptr && window_->IsVisible()) {
            mapped_ = true;
            WindowStateChanged(window_);
        }
    });
}

// Top-most is a state of the window the desktop already has, changed in place (on X11 the window
// manager's "above" state). The widget's own setter would make Qt build a new native window: hidden,
// mapped again under another id, with a flicker. The widget keeps the flag for a window Qt makes later.
void QtRenderer::ApplyTopMost(bool topMost) {
    Qt::WindowFlags flags = host_->windowFlags();
    if (flags.testFlag(Qt::WindowStaysOnTopHint) == topMost) {
        return;
    }
    flags.setFlag(Qt::WindowStaysOnTopHint, topMost);
    host_->overrideWindowFlags(flags);
    if (QWindow* handle = host_->windowHandle()) {
        handle->setFlags(flags);
    }
}

void QtRenderer::WindowMoved(WindowBase* window) {
    if (window != window_ || host_ == nullptr) {
        return;
    }
    const Rect& r = window->GetWindowRect();
    host_->move(r.x, r.y);
    // The model's client size is final: the user does not resize it behind the model's back.
    host_->setFixedSize(r.w, r.h);
}

}  // namespace ui::qt
