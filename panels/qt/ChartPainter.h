#pragma once

class CChartViewUI;
class QPainter;
class QWidget;

namespace panels::qt {

// A pie (over its shadow and ring, slices clockwise from the right in the chart's colours, a legend
// beside it when the chart shows text) or a bar chart (bars over the shadow image along the bottom,
// scaled to the largest value, labels under them when the chart shows text).
void PaintChart(QPainter& painter, const QWidget& widget, const CChartViewUI& chart);

}  // namespace panels::qt
