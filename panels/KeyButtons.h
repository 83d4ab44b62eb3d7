#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/Button.h"
#include "ui/Container.h"

// One key or button of a device picture. Besides the button's own images it shows a light overlay
// ("lightimage", drawn with the two light values while the light flag is set) and a key-set mark
// ("keysetimage", unless hidden) and a mark of its own for a key changed but not yet written to the
// device ("unwrittenimage"); the rubber band of its select panel selects it.
class CDeviceKeyButtonUI : public ui::Button {
  public:
    std::string_view GetClass() const override { return "DeviceKeyButton"; }

    // value1 is the light's colour as 0xRRGGBB, value2 its brightness 0..255 (the overlay's opacity).
    void SetLightOverlay(int value1, int value2, bool lightOn);
    int GetLightValue1() const { return lightValue1_; }
    int GetLightValue2() const { return lightValue2_; }
    bool IsLightOn() const { return lightOn_; }
    void SetKeySetMarkHidden(bool hidden);
    bool IsKeySetMarkHidden() const { return keySetMarkHidden_; }
    void SetUnwrittenMark(bool shown);
    bool IsUnwrittenMarkShown() const { return unwrittenMark_; }
    void SetKeySelected(bool selected);
    bool IsKeySelected() const { return keySelected_; }
    uint32_t GetNameTextColor() const { return nameTextColor_; }  // read, shown nowhere
    // The frame of a selected key ("keyselectcolor"); 0 when the skin gives none.
    uint32_t GetSelectColor() const { return selectColor_; }

    void DoEvent(ui::UiEvent& event) override;
    ui::AttrResult SetAttribute(std::string_view name, std::string_view value) override;

  protected:
    bool AcceptsImageSlot(std::string_view slot) const override;

  private:
    int lightValue1_ = 255;
    int lightValue2_ = 200;
    bool lightOn_ = false;
    bool keySetMarkHidden_ = true;
    bool unwrittenMark_ = false;
    bool keySelected_ = false;
    uint32_t nameTextColor_ = 0;
    uint32_t selectColor_ = 0;
};

// Rubber-band selection over its "DeviceKeyButton" children: a drag spans the band, the release selects
// exactly the keys the band touches and sends "click_select_end".
class CSelectPanelUI : public ui::VerticalLayout {
  public:
    std::string_view GetClass() const override { return "SelectPanel"; }

    bool IsDragging() const { return dragging_; }
    // The band in window pixels; the renderer shows it while dragging.
    const ui::Rect& GetSelectionRect() const { return band_; }
    // The band's fill and edge ("bandcolor", "bandbordercolor"); 0 when the skin gives none.
    uint32_t GetBandColor() const { return bandColor_; }
    uint32_t GetBandBorderColor() const { return bandBorderColor_; }

    void DoEvent(ui::UiEvent& event) override;
    ui::AttrResult SetAttribute(std::string_view name, std::string_view value) override;

  private:
    bool armed_ = false;
    bool dragging_ = false;
    ui::Point start_{};
    ui::Point current_{};
    ui::Rect band_{};
    uint32_t bandColor_ = 0;
    uint32_t bandBorderColor_ = 0;
};
