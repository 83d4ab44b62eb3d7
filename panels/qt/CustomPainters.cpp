/*
 * Draws the program's own controls for the Qt renderer. For gives a CustomLook only to a control
 * whose type it recognises or that lies inside a select panel; the constructor fixes the kind once
 * by type checks and collects the enclosing select panels. At paint time, PaintControl replaces
 * the whole drawing of a circular progress, while PaintOverlay adds the kind's marks, images or
 * chart, then the rubber band of each dragging panel on top. A key's light keeps its shape image
 * between frames and only recolours it.
 */
#include "panels/qt/CustomPainters.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <algorithm>
#include <string>

#include "panels/Displays.h"
#include "panels/ImageButtons.h"
#include "panels/KeyButtons.h"
#include "panels/ListItems.h"
#include "panels/qt/ChartPainter.h"
#include "panels/qt/SkinImages.h"
#include "ui/List.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"
#include "ui/qt/PaintTools.h"

namespace panels::qt {

using ui::Control;
using ui::List;
using ui::ListContainerElement;
using ui::PaintManager;
using ui::Rect;
using ui::ScaleForDpi;
using ui::qt::ArgbColor;
using ui::qt::ControlFont;
using ui::qt::SkinColor;
namespace attr = ui::attr;

namespace {

int Dpi(const Control& control) {
    // Without a paint manager, the control is drawn at 96 dpi.
    return control.GetManager() != nullptr ? control.GetManager()->GetDpi() : 96;
}

int Scaled(const Control& control, int value) {
    return ScaleForDpi(value, Dpi(control));
}

// An image description of the control's (a plain name or "file='...' dest='...' ..."), over area.
bool DrawDescription(QPainter& painter, const QRect& area, const Control& control, const std::string& text) {
    const PaintManager* manager = control.GetManager();
    if (text.empty() || manager == nullptr || manager->GetResources() == nullptr) {
        // Returns false and draws nothing for empty text, a missing manager or resource manager,
        // or a description that does not parse; otherwise it returns the image drawer's own
        // result.
        return false;
    }
    auto description = ui::ParseImageDescription(text);
    return description && SkinImages::Instance().DrawDescription(painter, area, *description,
                                                                 *manager->GetResources(), Dpi(control));
}

// The band of a select panel lies over everything inside the panel, so the panel and each control in it
// draws its own part of the band.
void PaintBand(QPainter& painter, const QWidget& widget, const std::vector<const CSelectPanelUI*>& panels) {
    for (const CSelectPanelUI* panel : panels) {
        if (!panel->IsDragging()) {
            continue;
        }
        const Rect& r = panel->GetSelectionRect();
        // The selection rect is moved into the widget's own coordinates by subtracting the
        // widget's position.
        const QRect band = QRect(r.x, r.y, r.w, r.h).translated(-widget.pos());
        const QColor highlight = widget.palette().color(QPalette::Highlight);
        QColor fill = highlight;
        // The default fill is the highlight colour at alpha 64 of 255; a skin band colour replaces
        // it.
        fill.setAlpha(64);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(band, SkinColor(panel->GetBandColor(), fill));
        painter.setPen(QPen(SkinColor(panel->GetBandBorderColor(), highlight), 1));
        painter.setBrush(Qt::NoBrush);
        // Shrinking by one keeps the 1-pixel border inside the band; antialiasing is off above so
        // the edges stay crisp.
        painter.drawRect(band.adjusted(0, 0, -1, -1));
        painter.restore();
    }
}

// A ring in the background colour; over it the foreground pie from the start angle, clockwise; the inner
// disc in the disc colour, or a hole when the skin gives none.
void PaintCircle(QPainter& painter, const QWidget& widget, const CCircleProgressUI& progress) {
    const QRectF outer(widget.rect());
    const qreal ring = progress.GetRingWidth();
    const QRectF inner = outer.adjusted(ring, ring, -ring, -ring);
    QPainterPath outerPath;
    outerPath.addEllipse(outer);
    QPainterPath innerPath;
    // A ring at least half the control wide leaves no inner ellipse, so the ring becomes a full
    // disc.
    if (inner.width() > 0 && inner.height() > 0) {
        innerPath.addEllipse(inner);
    }
    const bool disc = progress.GetDiscColor() >> 24 != 0;
    // With a visible disc colour, the ring path covers the whole outer ellipse, because the disc
    // is painted over the middle afterwards; otherwise the middle is cut out and stays
    // transparent.
    const QPainterPath ringPath = disc ? outerPath : outerPath.subtracted(innerPath);
    painter.save();
    painter.setPen(Qt::NoPen);
    if (progress.GetBkColor() >> 24 != 0) {
        painter.fillPath(ringPath, ArgbColor(progress.GetBkColor()));
    }
    const double sweep = progress.GetSweepDegrees();
    if (sweep > 0) {
        QPainterPath pie;
        pie.moveTo(outer.center());
        // Qt counts angles counter-clockwise on screen; the control counts them clockwise.
        pie.arcTo(outer, -CCircleProgressUI::kStartDegrees, -sweep);
        pie.closeSubpath();
        const QColor fore = SkinColor(progress.GetForeColor(), widget.palette().color(QPalette::Highlight));
        // Clipping the pie to the ring path keeps the foreground out of the hole.
        painter.fillPath(pie.intersected(ringPath), fore);
    }
    if (disc) {
        painter.fillPath(innerPath, ArgbColor(progress.GetDiscColor()));
    }
    const std::string text = progress.GetText();
    if (!text.empty()) {
        painter.setPen(SkinColor(progress.GetTextColor(), widget.palette().color(QPalette::WindowText)));
        painter.setFont(ControlFont(progress, widget.font()));
        // The text is centred in the inner rectangle, inside the ring.
        painter.drawText(inner, Qt::AlignCenter, QString::fromStdString(text));
    }
    painter.restore();
}

// The macro option's mark, square, at the left edge and centred vertically.
void PaintRedioMark(QPainter& painter, const QWidget& widget, const CRedioMacroButtonUI& button) {
    const QRect area = widget.rect();
    // The mark is centred vertically: a 16-pixel mark in a 30-pixel row sits at y = 7.
    const int side = std::min(area.height(), Scaled(button, 16));
    const QRect mark(Scaled(button, 4), (area.height() - side) / 2, side, side);
    DrawDescription(painter, mark, button, button.GetRedioImage());
}

// A row that keeps its own hover state takes the owner list's row colours for it and for its selection.
void PaintRowState(QPainter& painter, const QWidget& widget, ListContainerElement& row, bool hot) {
    auto* list = dynamic_cast<List*>(row.GetOwner());
    // A row with no List owner, or one that is neither hot nor selected, gets no fill.
    if (list == nullptr || !(hot || row.IsSelected())) {
        return;
    }
    auto colour =
        attr::Color(list->GetItemStyle().Get(row.IsSelected() ? "itemselectedbkcolor" : "itemhotbkcolor"));
    if (colour && *colour >> 24 != 0) {
        painter.fillRect(widget.rect(), ArgbColor(*colour));
    }
}

// The skin's image where it gives one; else a ring in the highlight colour, so that no skin can hide
// that a key has not reached the device.
void PaintUnwrittenMark(QPainter& painter, const QWidget& widget, const CDeviceKeyButtonUI& key) {
    const QRect area = widget.rect();
    if (DrawDescription(painter, area, key, key.GetImage("unwrittenimage"))) {
        return;
    }
    const qreal side =
        std::min<qreal>({static_cast<qreal>(Scaled(key, 8)), area.width() / 2.0, area.height() / 2.0});
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(16, 18, 24), 1));
    painter.setBrush(widget.palette().color(QPalette::Highlight));
    // The circle sits in the bottom-left corner, one pixel in from the left edge.
    painter.drawEllipse(QRectF(area.left() + 1, area.bottom() - side, side, side));
    painter.restore();
}

void PaintHoverFrame(QPainter& painter, const QWidget& widget, CCloudShareListItemUI& row) {
    PaintRowState(painter, widget, row, row.IsHot());
    // The frame is drawn only when the row supplies a colour, and it goes over the row-state fill.
    if (auto colour = row.GetHoverFrameColor()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(ArgbColor(*colour), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(widget.rect().adjusted(0, 0, -1, -1));
        painter.restore();
    }
}

}  // namespace

std::unique_ptr<ui::qt::ControlPainter> CustomLook::For(Control& control) {
    auto look = std::make_unique<CustomLook>(control);
    if (look->kind_ == Kind::Plain && look->bandPanels_.empty()) {
        return nullptr;
    }
    return look;
}

CustomLook::CustomLook(Control& control) : control_(control) {
    // The checks run in this order, and the first type that matches decides kind_; a select panel
    // becomes Picture only if no earlier check matched.
    if (dynamic_cast<const CCircleProgressUI*>(&control) != nullptr) {
        kind_ = Kind::Circle;
    } else if (dynamic_cast<const CDeviceKeyButtonUI*>(&control) != nullptr) {
        kind_ = Kind::Key;
    } else if (dynamic_cast<const CHandImgButtonUI*>(&control) != nullptr) {
        kind_ = Kind::Hand;
    } else if (dynamic_cast<const CHandImgSelectButtonUI*>(&control) != nullptr) {
        kind_ = Kind::Pan;
    } else if (dynamic_cast<const CRedioMacroButtonUI*>(&control) != nullptr) {
        kind_ = Kind::RedioMacro;
    } else if (dynamic_cast<const CChartViewUI*>(&control) != nullptr) {
        kind_ = Kind::Chart;
    } else if (dynamic_cast<const CCloudShareListItemUI*>(&control) != nullptr) {
        kind_ = Kind::CloudRow;
    } else if (dynamic_cast<const CComboEditContainerElementUI*>(&control) != nullptr) {
        kind_ = Kind::ComboRow;
    } else if (dynamic_cast<const CSelectPanelUI*>(&control) != nullptr) {
        kind_ = Kind::Picture;
    }
    // A control changes its parent only by leaving the tree and joining it again, with a new widget.
    for (const Control* c = &control; c != nullptr; c = c->GetParent()) {
        if (const auto* panel = dynamic_cast<const CSelectPanelUI*>(c)) {
            bandPanels_.push_back(panel);
        }
    }
}

bool CustomLook::PaintControl(QPainter& painter, const QWidget& widget) {
    // Returns true only for a circular progress and false for every other kind.
    if (kind_ == Kind::Circle) {
        PaintCircle(painter, widget, static_cast<const CCircleProgressUI&>(control_));
        return true;
    }
    return false;
}

void CustomLook::PaintOverlay(QPainter& painter, const QWidget& widget) {
    switch (kind_) {
        case Kind::Key:
            PaintKey(painter, widget);
            break;
        case Kind::Hand: {
            const auto& hand = static_cast<const CHandImgButtonUI&>(control_);
            DrawDescription(painter, widget.rect(), hand, hand.GetHandImage());
            break;
        }
        case Kind::Pan: {
            const auto& pan = static_cast<const CHandImgSelectButtonUI&>(control_);
            DrawDescription(painter, widget.rect(), pan, pan.GetDescription());
            break;
        }
        case Kind::RedioMacro:
            PaintRedioMark(painter, widget, static_cast<const CRedioMacroButtonUI&>(control_));
            break;
        case Kind::Chart:
            PaintChart(painter, widget, static_cast<const CChartViewUI&>(control_));
            break;
        case Kind::CloudRow:
            PaintHoverFrame(painter, widget, static_cast<CCloudShareListItemUI&>(control_));
            break;
        case Kind::ComboRow: {
            auto& row = static_cast<CComboEditContainerElementUI&>(control_);
            PaintRowState(painter, widget, row, row.IsHot());
            break;
        }
        default:
            break;
    }
    // The band goes last, so it lies over the kind's overlay.
    if (!bandPanels_.empty()) {
        PaintBand(painter, widget, bandPanels_);
    }
}

// The light image takes the light's colour at its brightness: the image gives the shape (its alpha), the
// light the colour. Without an image the whole key lights up.
void CustomLook::PaintLight(QPainter& painter, const QRect& area) {
    const auto& key = static_cast<const CDeviceKeyButtonUI&>(control_);
    // Brightness is clamped to 0..255 and scales the current opacity: 255 leaves it unchanged, 128
    // roughly halves it, and 0 draws nothing.
    const int brightness = std::clamp(key.GetLightValue2(), 0, 255);
    if (brightness == 0) {
        return;
    }
    const uint32_t rgb = static_cast<uint32_t>(key.GetLightValue1());
    // Only the low 24 bits of the first light value are used, as red, green and blue.
    const QColor colour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    const qreal ratio = painter.device()->devicePixelRatioF();
    const std::string image = key.GetImage("lightimage");
    const QSize pixels = area.size() * ratio;
    // The shape is redrawn only when the device-pixel size, pixel ratio, image text or dpi
    // changes; a 40 by 20 key at ratio 2 keeps an 80 by 40 shape.
    if (lightShape_.size() != pixels || lightShape_.devicePixelRatio() != ratio ||
        lightShapeImage_ != image || lightShapeDpi_ != Dpi(key)) {
        lightShape_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        lightShape_.setDevicePixelRatio(ratio);
        lightShape_.fill(Qt::transparent);
        QPainter shape(&lightShape_);
        shape.setRenderHint(QPainter::Antialiasing);
        // lightShaped_ records whether the image actually drew; if it did not, the light falls
        // back to the rounded rectangle below.
        lightShaped_ = DrawDescription(shape, QRect(QPoint(0, 0), area.size()), key, image);
        lightShapeImage_ = image;
        lightShapeDpi_ = Dpi(key);
    }
    painter.save();
    painter.setOpacity(painter.opacity() * brightness / 255.0);
    if (lightShaped_) {
        // The shape's alpha in the light's colour, pixel by pixel into a layer kept for the next frame:
        // a painter on the layer costs more than these few pixels.
        if (lightLayer_.size() != lightShape_.size()) {
            lightLayer_ = QImage(lightShape_.size(), QImage::Format_ARGB32_Premultiplied);
        }
        lightLayer_.setDevicePixelRatio(lightShape_.devicePixelRatio());
        const QRgb rgb = colour.rgb();
        for (int y = 0; y < lightShape_.height(); ++y) {
            const auto* shape = reinterpret_cast<const QRgb*>(lightShape_.constScanLine(y));
            auto* layer = reinterpret_cast<QRgb*>(lightLayer_.scanLine(y));
            for (int x = 0; x < lightShape_.width(); ++x) {
                // Each pixel takes the light's red, green and blue with the shape's alpha,
                // premultiplied to match the layer's format. Every pixel is rewritten, so the
                // reused layer needs no clearing.
                layer[x] = qPremultiply(qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), qAlpha(shape[x])));
            }
        }
        painter.drawImage(area.topLeft(), lightLayer_);
    } else {
        // The radius is a quarter of the shorter side: a 40 by 20 key gets corners of radius 5.
        const qreal radius = std::min(area.width(), area.height()) / 4.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(area), radius, radius);
    }
    painter.restore();
}

void CustomLook::PaintKey(QPainter& painter, const QWidget& widget) {
    const auto& key = static_cast<const CDeviceKeyButtonUI&>(control_);
    const QRect area = widget.rect();
    // Layers go in this order: light, key-set mark, unwritten mark, selection frame, each drawn
    // over the ones before.
    if (key.IsLightOn()) {
        PaintLight(painter, area);
    }
    if (!key.IsKeySetMarkHidden()) {
        DrawDescription(painter, area, key, key.GetImage("keysetimage"));
    }
    if (key.IsUnwrittenMarkShown()) {
        PaintUnwrittenMark(painter, widget, key);
    }
    if (key.IsKeySelected()) {
        // The pen is at least 1 pixel wide, and the rectangle is inset by half of it so the stroke
        // stays inside the key: a width of 2 insets 1 on each side.
        const qreal width = std::max(1, Scaled(key, 2));
        const qreal radius = Scaled(key, 3);
        painter.save();
        painter.setPen(
            QPen(SkinColor(key.GetSelectColor(), widget.palette().color(QPalette::Highlight)), width));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(area).adjusted(width / 2, width / 2, -width / 2, -width / 2), radius,
                                radius);
        painter.restore();
    }
}

void RegisterPainters() {
    // Painters are registered under the "panels" name, with For as the factory.
    ui::qt::RegisterPainter("panels", &CustomLook::For);
}

}  // namespace panels::qt
