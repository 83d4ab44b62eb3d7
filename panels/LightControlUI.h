#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/Container.h"

namespace ui {
class ColorPalette;
class Combo;
class Edit;
class Option;
class Slider;
}  // namespace ui

// The lighting editor of a device page: mode and custom effect combos, brightness and speed sliders,
// the colour (palette, swatches, display, red/green/blue and "#RRGGBB" entries), the seven-colour switch,
// the direction pair and the same-mode switch, with the controls that mean nothing for the mode
// disabled or hidden. The device object fills it and reads it back; nothing it is given by code raises
// a notification.
//
// Light words: A = mode | brightness << 8 | speed << 16 | fx << 24,
//              B = multi-colour | red << 8 | green << 16 | blue << 24.
class CLightControlUI : public ui::HorizontalLayout {
  public:
    static constexpr const char* kLayout = "XML\\CustomControlXML\\LightControl.xml";

    std::string_view GetClass() const override { return "LightControl"; }

    void SetLightDeviceKind(int kind) { kind_ = kind; }
    int GetLightDeviceKind() const { return kind_; }
    // Rebuilds the mode combo (names are language keys; a mode whose flag is false keeps its number but
    // is not shown) and sets the slider ranges.
    void FillLightModes(const std::vector<std::string>& names, const std::vector<bool>& visible,
                        int maxBrightness, int maxSpeed);
    // The custom effects of the kinds that have them; the combo shows only while there are some.
    void FillCustomLights(const std::vector<std::string>& names);
    void ShowLightInfo(uint32_t wordA, uint32_t wordB);
    // What the panel shows, as the two words; a custom effect as its mode number.
    uint32_t GetWordA();
    uint32_t GetWordB();

    void SelectLightMode(int index);
    int GetLightMode();
    void SelectCustomLight(int index);
    int GetCustomLight();
    void SetBrightness(int value);
    int GetBrightness();
    void SetSpeed(int value);
    int GetSpeed();
    void SetRedText(const std::string& text);
    std::string GetRedText();
    void SetGreenText(const std::string& text);
    std::string GetGreenText();
    void SetBlueText(const std::string& text);
    std::string GetBlueText();
    // Also shows the colour in the display, the red/green/blue edits and the "#RRGGBB" entry.
    void SetPaletteColor(uint32_t argb);
    uint32_t GetPaletteColor();
    void SetColorDisplay(uint32_t argb);
    uint32_t GetPresetColor(int n);
    void SetMultiColor(bool on);
    bool GetMultiColor();
    void SetFxDirection(bool left);
    bool GetFxDirection();
    void SetSameModeAvailable(uint8_t flag);
    void UpdateLightLayout(int mode);

    // The red, green or blue edit (0, 1, 2) lost the focus: its text as a number 0-255 (anything else
    // is 0 below and 255 above; no digits at all keeps the colour's component), written back and taken
    // into the colour. Returns the new colour.
    uint32_t TakeComponentEdit(int component);
    // The "#RRGGBB" entry was confirmed: true and the colour taken when it holds one (a leading '#' and
    // surrounding blanks are optional); otherwise it shows the colour again and nothing changes.
    bool TakeHexEdit();

    // The mode number of custom effect 0 for this kind; -1 when it has none.
    int FirstCustomMode() const;

  private:
    template <class T>
    T* Find(T*& cache, const char* name);
    ui::Edit* ComponentEdit(int component);
    void ShowColorTexts(uint32_t argb);

    ui::ColorPalette* palette_ = nullptr;
    ui::Combo* modeCombo_ = nullptr;
    ui::Slider* brightness_ = nullptr;
    ui::Slider* speed_ = nullptr;
    ui::Control* colorDisplay_ = nullptr;
    ui::Edit* red_ = nullptr;
    ui::Edit* green_ = nullptr;
    ui::Edit* blue_ = nullptr;
    ui::Edit* hex_ = nullptr;
    ui::Option* sevenColor_ = nullptr;
    ui::Option* fxLeft_ = nullptr;
    ui::Option* fxRight_ = nullptr;
    ui::Combo* customCombo_ = nullptr;
    ui::Control* sameMode_ = nullptr;
    ui::Control* customHint_ = nullptr;
    int kind_ = 0;
    uint8_t sameModeFlag_ = 0;
};
