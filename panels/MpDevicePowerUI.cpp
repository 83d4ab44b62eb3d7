/*
 * Shows one device's power state from a status record. SetKind fixes which device type the panel
 * serves, FindControls looks up the child controls once, and Update writes the record into them:
 * the charge label and bar, the charging-state image, the wireless mark for a mouse, and the phone
 * image for a mouse pad. Show toggles only the outer layout, and Activate adds a selectchanged
 * notification to the base activation.
 */
#include "panels/MpDevicePowerUI.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "ui/Slider.h"

namespace {

constexpr int kMouse = 2;
constexpr int kMousePad = 3;

struct Phone {
    const char* textId;
    const char* image;
};
constexpr Phone kNoPhone{"Phone_type_no_device", "file='power/Phone_type_no_device.png'"};
constexpr Phone kPhones[] = {
    {"Phone_type_iphone", "file='power/Phone_type_iphone.png'"},
    {"Phone_type_samsung", "file='power/Phone_type_samsung.png'"},
    {"Phone_type_other", "file='power/Phone_type_other.png'"},
};

}  // namespace

// Four keys in all: the no-device key first, then each entry of kPhones in table order.
std::vector<std::string_view> CMpDevicePowerUI::PhoneTextIds() {
    std::vector<std::string_view> ids = {kNoPhone.textId};
    for (const Phone& phone : kPhones) {
        ids.emplace_back(phone.textId);
    }
    return ids;
}

void CMpDevicePowerUI::SetKind(int kind, int value) {
    // Kind 6 is stored as kMouse, so the mouse-only wireless check in Update also applies to it.
    kind_ = kind == 6 ? kMouse : kind;
    value_ = value;
}

bool CMpDevicePowerUI::FindControls() {
    // The lookup runs on the first call only; a control missing then stays null, and every later
    // Update does nothing.
    if (!looked_) {
        looked_ = true;
        layout_ = FindSubControl("device_power_Layout");
        value_label_ = FindSubControl("device_power_value");
        wireless_ = FindSubControl("device_wuxian_logo");
        progress_ = dynamic_cast<ui::Progress*>(FindSubControl("device_Power_progress"));
        status_ = FindSubControl("device_power_status");
        phone_ = FindSubControl("device_phone_type");
    }
    // layout_ is not required here, since only Show uses it.
    return value_label_ != nullptr && wireless_ != nullptr && progress_ != nullptr && status_ != nullptr &&
           phone_ != nullptr;
}

void CMpDevicePowerUI::Show(bool show) {
    FindControls();
    if (layout_ != nullptr) {
        layout_->SetVisible(show);
    }
}

void CMpDevicePowerUI::Update(std::span<const uint8_t> status) {
    if (!FindControls()) {
        return;
    }
    // A 2-byte record leaves bytes 3 and 5 at zero, so it reads as not wireless with no phone.
    std::array<uint8_t, kRecordSize> record{};
    std::copy_n(status.begin(), std::min(status.size(), record.size()), record.begin());
    // The bar and the label take opposite readings of byte 0: a value of 30 shows "30%" with the
    // bar at 70.
    progress_->SetValue(100 - record[0]);
    value_label_->SetText(fmt::format("{}{}", record[0], "%"));
    const bool wireless = record[3] != 0;
    if (kind_ == kMouse) {
        wireless_->SetVisible(wireless);
    }
    switch (record[1]) {
        case 0:
            progress_->SetVisible(true);
            status_->SetImage("bkimage", "file='power/powered.png'");
            break;
        case 1:
            progress_->SetVisible(!wireless);
            status_->SetImage("bkimage",
                              wireless ? "file='power/wuxian_powering.png'" : "file='power/powering.png'");
            break;
        case 2:
            progress_->SetVisible(true);
            status_->SetImage("bkimage", "file='power/power.png'");
            break;
        default:
            break;
    }
    if (kind_ == kMousePad) {
        // Byte 5 from 1 to 3 picks kPhones[byte - 1], so 2 selects the second entry; 0 or anything
        // above 3 falls back to kNoPhone.
        const Phone& phone = record[5] >= 1 && record[5] <= 3 ? kPhones[record[5] - 1] : kNoPhone;
        phone_->SetText(phone.textId);
        phone_->SetToolTip(phone.textId);
        phone_->SetImage("bkimage", phone.image);
    }
}

bool CMpDevicePowerUI::Activate() {
    if (!ui::HorizontalLayout::Activate()) {
        return false;
    }
    SendNotify("selectchanged");
    return true;
}
