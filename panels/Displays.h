#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/Slider.h"

// A circular progress: a disc in the background colour, a pie in the foreground colour from 90°
// sweeping the value's share of the range, and an inner disc (inset by 10 px) leaving a ring. Colours
// left unset (0) are not painted: without a disc colour the ring has a hole that shows what lies behind.
class CCircleProgressUI : public ui::Progress {
  public:
    std::string_view GetClass() const override { return "CircleProgress"; }

    static constexpr double kStartDegrees = 90.0;  // clockwise from the positive x axis

    // 0..360; 0 when the range is empty.
    double GetSweepDegrees() const;
    // The inner disc in window pixels: the control inset by the ring's width on every side.
    ui::Rect GetInnerDiscRect() const;
    int GetRingWidth() const { return Scale(10); }
    uint32_t GetForeColor() const { return foreColor_; }
    // The inner disc's colour: the skin gives it, so a dark theme has no white hole.
    uint32_t GetDiscColor() const { return discColor_; }

    ui::AttrResult SetAttribute(std::string_view name, std::string_view value) override;

  private:
    uint32_t foreColor_ = 0;
    uint32_t discColor_ = 0;
};

// A pie or bar chart of (label, value) items. What the renderer needs is computed here: each slice's
// angles and colour index, each bar's height.
class CChartViewUI : public ui::Control {
  public:
    enum class View { Pie, Bars };
    static constexpr int kColorCount = 18;  // slices take colours from a fixed list, index modulo 18

    struct Item {
        std::string label;
        double value = 0;
    };
    struct Slice {
        double startDegrees = 0;
        double sweepDegrees = 0;
        int colorIndex = 0;
    };

    // The chart keeps the toolkit's plain class name; its element is "ChartView".
    std::string_view GetClass() const override { return "Control"; }

    View GetView() const { return view_; }
    void AddItem(std::string label, double value);
    void RemoveAllItems();
    const std::vector<Item>& GetItems() const { return items_; }
    // One per item with a positive share of the total; none when the total is not positive.
    std::vector<Slice> PieSlices() const;
    // Each bar's height as a share (0..1) of the largest value.
    std::vector<double> BarHeights() const;

    const std::string& GetShadowImage() const { return shadowImage_; }
    int GetShadowImageHeight() const { return shadowImageHeight_; }
    const std::string& GetPillarImage() const { return pillarImage_; }
    int GetPillarImageWidth() const { return pillarImageWidth_; }
    bool IsShowHtml() const { return showHtml_; }
    bool IsShowText() const { return showText_; }
    // The slice colours from the skin ("chartcolors", a comma-separated list), taken by colour index
    // modulo their count; the pie's shadow and ring ("shadowcolor", "ringcolor"), 0 when unset.
    const std::vector<uint32_t>& GetChartColors() const { return chartColors_; }
    uint32_t GetShadowColor() const { return shadowColor_; }
    uint32_t GetRingColor() const { return ringColor_; }

    ui::AttrResult SetAttribute(std::string_view name, std::string_view value) override;

  private:
    View view_ = View::Pie;
    std::vector<Item> items_;
    std::string shadowImage_;
    int shadowImageHeight_ = 0;
    std::string pillarImage_;
    int pillarImageWidth_ = 0;
    bool showHtml_ = false;
    bool showText_ = false;
    std::vector<uint32_t> chartColors_;
    uint32_t shadowColor_ = 0;
    uint32_t ringColor_ = 0;
};
