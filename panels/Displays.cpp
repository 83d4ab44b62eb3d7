/*
 * Computes what the renderer draws for a circular progress and a chart, and reads their skin
 * attributes. CCircleProgressUI turns its value into a sweep angle and its ring into an inset
 * rectangle; CChartViewUI keeps items and derives pie slices or bar heights from them on each
 * call, so nothing is cached between AddItem and drawing. Each accepted attribute calls Changed,
 * while a bad value returns BadValue and keeps the old setting.
 */
#include "panels/Displays.h"

#include <algorithm>

#include "ui/Attributes.h"

double CCircleProgressUI::GetSweepDegrees() const {
    const int range = GetMaxValue() - GetMinValue();
    if (range <= 0) {
        return 0;  // an empty range would divide by zero
    }
    // E.g. min 0, max 200, value 50: share 0.25, sweep 90 degrees; values outside the range clamp
    // to 0 or 360.
    const double share = static_cast<double>(GetValue() - GetMinValue()) / range;
    return std::clamp(share, 0.0, 1.0) * 360.0;
}

ui::Rect CCircleProgressUI::GetInnerDiscRect() const {
    const ui::Rect r = GetPos();
    const int inset = GetRingWidth();
    // E.g. a 100x60 control with a 10 px ring gives x+10, y+10, 80x40; a control narrower than
    // twice the ring gets width 0.
    return {r.x + inset, r.y + inset, std::max(0, r.w - 2 * inset), std::max(0, r.h - 2 * inset)};
}

ui::AttrResult CCircleProgressUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "forecolor" || name == "disccolor") {
        auto color = ui::attr::Color(value);
        if (!color) {
            return ui::AttrResult::BadValue;
        }
        (name == "forecolor" ? foreColor_ : discColor_) = *color;
        Changed();
        return ui::AttrResult::Ok;
    }
    // Other attributes go to Progress.
    return Progress::SetAttribute(name, value);
}

void CChartViewUI::AddItem(std::string label, double value) {
    items_.push_back({std::move(label), value});
    Changed();
}

void CChartViewUI::RemoveAllItems() {
    items_.clear();
    Changed();
}

std::vector<CChartViewUI::Slice> CChartViewUI::PieSlices() const {
    double total = 0;
    for (const Item& item : items_) {
        // Negative values count as zero in the total and in the sweeps.
        total += std::max(0.0, item.value);
    }
    std::vector<Slice> slices;
    if (total <= 0) {
        return slices;
    }
    double start = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        // E.g. values 1, -2, 3: total 4, slices 0-90 and 90-360; the negative item gets no slice
        // but keeps its index, so the second slice has colour index 2.
        const double sweep = std::max(0.0, items_[i].value) / total * 360.0;
        if (sweep > 0) {
            slices.push_back({start, sweep, static_cast<int>(i % kColorCount)});
        }
        start += sweep;
    }
    return slices;
}

std::vector<double> CChartViewUI::BarHeights() const {
    double largest = 0;
    for (const Item& item : items_) {
        // largest starts at 0, so an empty or all-negative list gives every bar height 0.
        largest = std::max(largest, item.value);
    }
    std::vector<double> heights;
    for (const Item& item : items_) {
        // E.g. values 2, 4, -1 give heights 0.5, 1 and 0.
        heights.push_back(largest > 0 ? std::max(0.0, item.value) / largest : 0.0);
    }
    return heights;
}

ui::AttrResult CChartViewUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "view") {
        if (value == "pie") {
            view_ = View::Pie;
        } else if (value == "histpgram") {
            view_ = View::Bars;
        } else {
            return ui::AttrResult::BadValue;
        }
    } else if (name == "shadowimage") {
        shadowImage_ = std::string(value);
    } else if (name == "pillarimage") {
        pillarImage_ = std::string(value);
    } else if (name == "shadowimageheight" || name == "pillarimagewidth") {
        auto v = ui::attr::Int(value);
        if (!v || *v < 0) {
            return ui::AttrResult::BadValue;
        }
        (name == "shadowimageheight" ? shadowImageHeight_ : pillarImageWidth_) = *v;
    } else if (name == "chartcolors") {
        std::vector<uint32_t> colors;
        // Looping while start <= size means an empty value or a trailing comma yields an empty
        // piece, which is parsed like any other; the last piece ends at value.size().
        for (size_t start = 0; start <= value.size();) {
            const size_t comma = std::min(value.find(',', start), value.size());
            auto color = ui::attr::Color(value.substr(start, comma - start));
            if (!color) {
                return ui::AttrResult::BadValue;
            }
            colors.push_back(*color);
            start = comma + 1;
        }
        // The old list is replaced only once every piece has parsed.
        chartColors_ = std::move(colors);
    } else if (name == "shadowcolor" || name == "ringcolor") {
        auto color = ui::attr::Color(value);
        if (!color) {
            return ui::AttrResult::BadValue;
        }
        (name == "shadowcolor" ? shadowColor_ : ringColor_) = *color;
    } else if (name == "showhtml" || name == "showtext") {
        (name == "showhtml" ? showHtml_ : showText_) = value == "true";
    } else {
        // Unknown names return straight away, skipping the Changed below.
        return Control::SetAttribute(name, value);
    }
    Changed();
    return ui::AttrResult::Ok;
}
