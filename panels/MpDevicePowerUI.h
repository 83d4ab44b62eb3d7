#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "ui/Container.h"

namespace ui {
class Progress;
}

// The power panel of a device entry: charge, charging state, the wireless mark and, for a mouse pad
// with a charging area, the kind of phone on it. The device hands it its status record.
class CMpDevicePowerUI : public ui::HorizontalLayout {
  public:
    static constexpr const char* kLayout = "XML\\CustomControlXML\\MpDevicePower.xml";
    static constexpr size_t kRecordSize = 64;

    std::string_view GetClass() const override { return "MpDevicePower"; }

    // The DeviceKind number it serves (a wireless mouse counts as a mouse) and the entry's variant.
    void SetKind(int kind, int value);
    int GetKind() const { return kind_; }
    int GetValue() const { return value_; }
    void Show(bool show);
    // The status record: byte 0 charge spent (per cent), 1 charging state, 3 wireless, 5 phone kind. A
    // longer record is cut to 64 bytes, a shorter one read as padded with zeros. Nothing changes unless
    // every control it fills is there.
    void Update(std::span<const uint8_t> status);
    bool Activate() override;
    // The language keys of the phone kinds the panel names.
    static std::vector<std::string_view> PhoneTextIds();

  private:
    bool FindControls();

    int kind_ = 0;
    int value_ = 0;
    bool looked_ = false;
    ui::Control* layout_ = nullptr;
    ui::Control* value_label_ = nullptr;
    ui::Control* wireless_ = nullptr;
    ui::Progress* progress_ = nullptr;
    ui::Control* status_ = nullptr;
    ui::Control* phone_ = nullptr;
};
