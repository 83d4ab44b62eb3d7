/*
 * Paints a chart control with QPainter as a pie or as bars, chosen by the chart's view. PaintChart
 * sets the control's font and text colour inside a save/restore pair and hands off to PaintPie or
 * PaintBars. Both read the chart's slices or bar heights, scale pixel sizes through the paint
 * manager, and share SliceColor, so a legend swatch or a bar matches its slice.
 */
#include "panels/qt/ChartPainter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <vector>

#include "panels/Displays.h"
#include "panels/qt/SkinImages.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"
#include "ui/qt/PaintTools.h"

namespace panels::qt {

using ui::qt::ArgbColor;
using ui::qt::ControlFont;
using ui::qt::SkinColor;

namespace {

// Without a paint manager, sizes stay as given.
int Scaled(const CChartViewUI& chart, int value) {
    return chart.GetManager() != nullptr ? chart.GetManager()->Scale(value) : value;
}

// The skin's colour for an index; without a list, steps round the hue circle from the highlight colour.
QColor SliceColor(const CChartViewUI& chart, int index, const QWidget& widget) {
    const auto& colors = chart.GetChartColors();
    if (!colors.empty()) {
        return ArgbColor(colors[static_cast<size_t>(index) % colors.size()]);
    }
    const QColor base = widget.palette().color(QPalette::Highlight).toHsv();
    // hsvHue is -1 for a grey highlight, so it is clamped to 0; index * 360 is divided by
    // kColorCount before wrapping, so neighbouring indexes are spaced evenly round the circle.
    const int hue = (std::max(0, base.hsvHue()) + index * 360 / CChartViewUI::kColorCount) % 360;
    return QColor::fromHsv(hue, base.hsvSaturation(), base.value(), base.alpha());
}

QPainterPath Slice(const QRectF& rect, double startDegrees, double sweepDegrees) {
    QPainterPath path;
    // Starting at the centre and closing back to it turns the arc into a wedge.
    path.moveTo(rect.center());
    // Clockwise from the right, as the chart counts; Qt counts counter-clockwise.
    path.arcTo(rect, -startDegrees, -sweepDegrees);
    path.closeSubpath();
    return path;
}

struct LegendLine {
    QColor colour;
    QString text;
};

// One line per item with a share: its colour, its label and its share in whole percent. The slices are
// the items with a positive value, in order.
std::vector<LegendLine> Legend(const CChartViewUI& chart, const std::vector<CChartViewUI::Slice>& slices,
                               const QWidget& widget) {
    std::vector<LegendLine> lines;
    size_t next = 0;
    for (const CChartViewUI::Item& item : chart.GetItems()) {
        // An item whose value is not positive (NaN included) has no slice, so it is skipped
        // without using one up; this keeps items and slices paired in order.
        if (!(item.value > 0) || next >= slices.size()) {
            continue;
        }
        const CChartViewUI::Slice& slice = slices[next++];
        // A full circle is 360 degrees, so sweep / 3.6 is the share in per cent: a 90-degree slice
        // reads 25%.
        lines.push_back({SliceColor(chart, slice.colorIndex, widget),
                         QString::fromStdString(item.label) + QStringLiteral("  ") +
                             QString::number(std::lround(slice.sweepDegrees / 3.6)) + QLatin1Char('%')});
    }
    return lines;
}

// The pie and its legend side by side, centred; the pie keeps at least half the width.
void PaintPie(QPainter& painter, const QWidget& widget, const CChartViewUI& chart, const QColor& text) {
    const QRect area = widget.rect();
    const auto slices = chart.PieSlices();
    const bool showLegend = chart.IsShowText() || chart.IsShowHtml();
    const auto lines = showLegend ? Legend(chart, slices, widget) : std::vector<LegendLine>();
    const QFontMetrics metrics(painter.font());
    const int margin = Scaled(chart, 4) + 1;  // room for the shadow
    const int swatch = Scaled(chart, 10);
    const int gap = Scaled(chart, 6);
    const int spacing = Scaled(chart, 16);
    int legendWidth = 0;
    for (const LegendLine& line : lines) {
        legendWidth = std::max(legendWidth, swatch + gap + metrics.horizontalAdvance(line.text));
    }
    // The legend is capped at half the width minus the spacing; with no lines, it takes no room.
    legendWidth = lines.empty() ? 0 : std::min(legendWidth, area.width() / 2 - spacing);
    const int room = area.width() - (lines.empty() ? 0 : legendWidth + spacing);
    // Example, with no paint manager: an area of 400 by 200 and a 120-wide legend give room 264,
    // side min(264, 200) - 10 = 190, group width 336 and left 32, so the pie sits at (37, 5), 190
    // by 190.
    const int side = std::max(0, std::min(room, area.height()) - 2 * margin);
    const int groupWidth = side + 2 * margin + (lines.empty() ? 0 : spacing + legendWidth);
    const int left = (area.width() - groupWidth) / 2;
    const QRectF pie(left + margin, (area.height() - side) / 2.0, side, side);
    painter.setPen(Qt::NoPen);
    if (chart.GetShadowColor() != 0) {
        painter.setBrush(ArgbColor(chart.GetShadowColor()));
        // The shadow disc reaches margin - 1 pixels past the pie, so it stays inside the margin
        // reserved for it.
        painter.drawEllipse(pie.adjusted(-margin + 1, -margin + 1, margin - 1, margin - 1));
    }
    if (chart.GetRingColor() != 0) {
        painter.setBrush(ArgbColor(chart.GetRingColor()));
        // The ring is one pixel larger than the pie on each side; the slices painted next cover
        // all of it but that edge.
        painter.drawEllipse(pie.adjusted(-1, -1, 1, 1));
    }
    for (const CChartViewUI::Slice& slice : slices) {
        painter.fillPath(Slice(pie, slice.startDegrees, slice.sweepDegrees),
                         SliceColor(chart, slice.colorIndex, widget));
    }
    const int row = metrics.height() + Scaled(chart, 4);
    const int x = static_cast<int>(pie.right()) + margin + spacing;
    // Legend rows are centred vertically as one block, and lines too long for the capped width are
    // elided.
    int y = (area.height() - row * static_cast<int>(lines.size())) / 2;
    for (const LegendLine& line : lines) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(line.colour);
        painter.drawRoundedRect(QRectF(x, y + (row - swatch) / 2.0, swatch, swatch), 2, 2);
        painter.setPen(text);
        const QRect box(x + swatch + gap, y, std::max(0, legendWidth - swatch - gap), row);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(line.text, Qt::ElideRight, box.width()));
        y += row;
    }
}

void PaintBars(QPainter& painter, const QWidget& widget, const CChartViewUI& chart, const QColor& text) {
    const QRect area = widget.rect();
    const auto heights = chart.BarHeights();
    // With no bars, nothing is drawn at all, not even the shadow image.
    if (heights.empty()) {
        return;
    }
    const bool labels = chart.IsShowText() || chart.IsShowHtml();
    const QFontMetrics metrics(painter.font());
    const int labelRow = labels ? metrics.height() + Scaled(chart, 4) : 0;
    // The label row is cut from the bottom of the plot, so bars end above the labels.
    const QRect plot = area.adjusted(0, 0, 0, -labelRow);
    const int shadow = Scaled(chart, chart.GetShadowImageHeight());
    const ui::PaintManager* manager = chart.GetManager();
    const ui::ResourceManager* resources = manager != nullptr ? manager->GetResources() : nullptr;
    if (!chart.GetShadowImage().empty() && shadow > 0 && resources != nullptr) {
        SkinImages::Instance().Draw(painter,
                                    QRectF(plot.left(), plot.bottom() + 1 - shadow, plot.width(), shadow),
                                    resources->ResolvePath(chart.GetShadowImage()));
    }
    const double slot = static_cast<double>(plot.width()) / heights.size();
    const int pillar = Scaled(chart, chart.GetPillarImageWidth());
    // A pillar width caps the bar at its slot; without one, a bar takes 60% of its slot. For
    // example, 300 pixels over 3 bars give slots of 100 and bars 60 wide, offset 20.
    const double barWidth = pillar > 0 ? std::min<double>(pillar, slot) : slot * 0.6;
    const int top = plot.top() + (labels ? metrics.height() / 2 : 0);
    // Bars rise from halfway down the shadow image. With labels, they stop half a text line below
    // the top, so a height of 1 fills exactly that room.
    const double room = plot.bottom() + 1 - shadow / 2.0 - top;
    const auto& items = chart.GetItems();
    for (size_t i = 0; i < heights.size(); ++i) {
        const double h = heights[i] * room;
        const QRectF bar(plot.left() + slot * i + (slot - barWidth) / 2, top + room - h, barWidth, h);
        // The pillar image is tried first. When it is missing or fails to draw, a rounded
        // rectangle in the colour for index i is drawn instead, and a zero-height bar draws
        // neither.
        const bool drawn =
            !chart.GetPillarImage().empty() && resources != nullptr && h > 0 &&
            SkinImages::Instance().Draw(painter, bar, resources->ResolvePath(chart.GetPillarImage()));
        if (!drawn && h > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(SliceColor(chart, static_cast<int>(i % CChartViewUI::kColorCount), widget));
            const qreal radius = std::min(barWidth / 4, 3.0);
            painter.drawRoundedRect(bar, radius, radius);
        }
        if (labels) {
            painter.setPen(text);
            const QRect box(static_cast<int>(plot.left() + slot * i), plot.bottom() + 1,
                            static_cast<int>(slot), labelRow);
            painter.drawText(
                box, Qt::AlignHCenter | Qt::AlignBottom,
                metrics.elidedText(QString::fromStdString(items[i].label), Qt::ElideRight, box.width()));
        }
    }
}

}  // namespace

void PaintChart(QPainter& painter, const QWidget& widget, const CChartViewUI& chart) {
    painter.save();
    painter.setFont(ControlFont(chart, widget.font()));
    const QColor text = SkinColor(chart.GetTextColor(), widget.palette().color(QPalette::WindowText));
    if (chart.GetView() == CChartViewUI::View::Pie) {
        PaintPie(painter, widget, chart, text);
    } else {
        PaintBars(painter, widget, chart, text);
    }
    painter.restore();
}

}  // namespace panels::qt
