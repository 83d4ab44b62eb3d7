#include "sim/DeviceSpec.h"

#include "sim/TestIdentities.h"

namespace sim {
namespace {

constexpr uint16_t kPageGenericDesktop = 0x01;
constexpr uint16_t kPageKeyboard = 0x07;
constexpr uint16_t kPageLeds = 0x08;
constexpr uint16_t kPageButton = 0x09;
constexpr uint16_t kPageConsumer = 0x0C;
constexpr uint16_t kPageVendor = 0xFF1C;
constexpr uint16_t kFirmwareVersion = 0x0102;  // above 0x100, so the program asks for no update

HidField Field(uint8_t reportId, uint32_t bitOffset, uint16_t bitSize, uint16_t count, int32_t logicalMin,
               int32_t logicalMax) {
    return HidField{reportId, bitOffset, bitSize, count, logicalMin, logicalMax};
}

HidButtonCaps Buttons(uint16_t page, uint16_t usageMin, uint16_t usageMax, bool isArray, HidField field) {
    return HidButtonCaps{page, usageMin, usageMax, isArray, field};
}

HidValueCaps Value(uint16_t page, uint16_t usage, HidField field) {
    HidValueCaps caps;
    caps.usagePage = page;
    caps.usageMin = usage;
    caps.usageMax = usage;
    caps.field = field;
    return caps;
}

HidCollectionDescription Collection(uint16_t page, uint16_t usage, bool usesReportIds, uint16_t inputLength,
                                    uint16_t outputLength) {
    HidCollectionDescription desc;
    desc.usagePage = page;
    desc.usage = usage;
    desc.usesReportIds = usesReportIds;
    desc.reportByteLength[static_cast<int>(HidReportType::Input)] = inputLength;
    desc.reportByteLength[static_cast<int>(HidReportType::Output)] = outputLength;
    return desc;
}

// Interface 0 of the mouse: the boot mouse the system leaves to the operating system.
HidCollectionDescription BootMouse() {
    HidCollectionDescription desc = Collection(kPageGenericDesktop, 0x02, false, 4, 0);
    auto& in = desc.Items(HidReportType::Input);
    in.buttons.push_back(Buttons(kPageButton, 1, 3, false, Field(0, 0, 1, 3, 0, 1)));
    in.values.push_back(Value(kPageGenericDesktop, 0x30, Field(0, 8, 8, 1, -127, 127)));
    in.values.push_back(Value(kPageGenericDesktop, 0x31, Field(0, 16, 8, 1, -127, 127)));
    in.values.push_back(Value(kPageGenericDesktop, 0x38, Field(0, 24, 8, 1, -127, 127)));
    return desc;
}

// A keyboard report: modifier bits, a reserved byte, six key indexes; LEDs out.
HidCollectionDescription Keyboard(uint8_t reportId) {
    const bool ids = reportId != 0;
    const uint32_t base = ids ? 8 : 0;
    HidCollectionDescription desc = Collection(kPageGenericDesktop, 0x06, ids, ids ? 9 : 8, ids ? 2 : 1);
    auto& in = desc.Items(HidReportType::Input);
    in.buttons.push_back(Buttons(kPageKeyboard, 0xE0, 0xE7, false, Field(reportId, base, 1, 8, 0, 1)));
    in.buttons.push_back(Buttons(kPageKeyboard, 0x00, 0xFF, true, Field(reportId, base + 16, 8, 6, 0, 255)));
    auto& out = desc.Items(HidReportType::Output);
    out.buttons.push_back(Buttons(kPageLeds, 1, 5, false, Field(reportId, base, 1, 5, 0, 1)));
    return desc;
}

HidCollectionDescription SystemControl(uint8_t reportId) {
    HidCollectionDescription desc = Collection(kPageGenericDesktop, 0x80, true, 2, 0);
    desc.Items(HidReportType::Input)
        .buttons.push_back(Buttons(kPageGenericDesktop, 0x81, 0x83, true, Field(reportId, 8, 2, 1, 1, 3)));
    return desc;
}

// One 16-bit consumer usage per report: the notifications (0x401, key press and release).
HidCollectionDescription ConsumerNotifications(uint8_t reportId) {
    HidCollectionDescription desc = Collection(kPageConsumer, 0x01, true, 3, 0);
    desc.Items(HidReportType::Input)
        .buttons.push_back(Buttons(kPageConsumer, 0x000, 0xFFF, true, Field(reportId, 8, 16, 1, 0, 0xFFF)));
    return desc;
}

// 63 data bytes each way behind the report id: the command reports.
void AddCommandItems(HidCollectionDescription& desc) {
    desc.Items(HidReportType::Input)
        .values.push_back(Value(kPageVendor, 0x01, Field(kCommandReportId, 8, 8, 63, 0, 255)));
    desc.Items(HidReportType::Output)
        .values.push_back(Value(kPageVendor, 0x02, Field(kCommandReportId, 8, 8, 63, 0, 255)));
}

HidCollectionDescription VendorCommands() {
    HidCollectionDescription desc = Collection(kPageVendor, 0x92, true, 64, 64);
    AddCommandItems(desc);
    return desc;
}

// The headset's only HID interface: a consumer-control collection that carries the command reports.
HidCollectionDescription HeadsetCommands() {
    HidCollectionDescription desc = Collection(kPageConsumer, 0x01, true, 64, 64);
    AddCommandItems(desc);
    return desc;
}

// Interface 1 of the mouse, keyboard and pad: keyboard, system control, notifications, commands.
SimInterface ConfigurationInterface() {
    return SimInterface{
        1, {Keyboard(1), SystemControl(2), ConsumerNotifications(kNotificationReportId), VendorCommands()}};
}

HidAttributes Attributes(DeviceKind kind, uint16_t vendorId, uint16_t productId) {
    if (const TestIdentity* identity = FindTestIdentity(kind)) {
        vendorId = identity->vendorId;
        productId = identity->productId;
    }
    return HidAttributes{vendorId, productId, kFirmwareVersion};
}

void Put16(std::array<uint8_t, kDeviceInfoSize>& info, size_t offset, uint16_t value) {
    info[offset] = static_cast<uint8_t>(value & 0xFF);
    info[offset + 1] = static_cast<uint8_t>(value >> 8);
}

struct InfoExtras {
    uint8_t lightCount = 0;
    uint8_t pollingStages = 0;
    uint16_t lowestResolution = 0;
    uint16_t highestResolution = 0;
};

// Bytes 5, 6 and 14-15 are the ones the program reads; the rest describe the device the way a
// firmware would, so a trace shows something recognisable.
void FillDeviceInfo(DeviceSpec& spec, const InfoExtras& extras) {
    auto& info = spec.deviceInfo;
    info.fill(0);
    info[0] = 0x01;  // record format
    info[1] = static_cast<uint8_t>(spec.kind);
    Put16(info, 2, spec.attributes.versionNumber);
    info[4] = spec.profileCount;
    info[5] = static_cast<uint8_t>(spec.keySlots.size());
    info[6] = static_cast<uint8_t>(spec.macroAreaSize / 128);
    info[7] = static_cast<uint8_t>(spec.recoilAreaSize / 128);
    info[8] = extras.lightCount;
    info[9] = spec.stageCount;
    info[10] = extras.pollingStages;
    Put16(info, 14, extras.lowestResolution);
    Put16(info, 16, extras.highestResolution);
}

DeviceSpec MouseSpec() {
    DeviceSpec spec;
    spec.kind = DeviceKind::Mouse;
    spec.attributes = Attributes(spec.kind, 0x0C45, 0x7643);
    spec.usbInterfaceCount = 2;
    spec.interfaces = {SimInterface{0, {BootMouse()}}, ConfigurationInterface()};
    spec.commandInterface = 1;
    spec.hasNotifications = true;
    spec.keySlots = {{0x10, 0x01, 0x00}, {0x10, 0x02, 0x00}, {0x10, 0x04, 0x00}, {0x10, 0x10, 0x00},
                     {0x10, 0x08, 0x00}, {0x13, 0x01, 0x00}, {0x13, 0x02, 0x00}, {0xA0, 0x02, 0x00},
                     {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}};
    spec.settingsStride = 128;
    spec.profileCount = 5;
    spec.settingsRecord = {
        0x00,                                // active profile
        0x00, 0x04, 0x02, 0x00, 0x01,        // mode, brightness, 4 - speed, fx, multi-colour
        0xFF, 0x00, 0x00,                    // colour
        0x00, 0x00, 0x00, 0x00, 0x00,        //
        0x03,                                // polling-rate stage
        0x02, 0x06, 0x0E, 0x1E,              // stages 0-3: 400, 800, 1600, 3200
        0x01,                                // active stage
        0x3D,                                // stage 4: 6400
        0x00, 0x00,                          //
        0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00,  // stage colours 0-4
        0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00,  //
        0xFF, 0x00, 0xFF,                    //
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    };
    spec.lightModeCount = 12;
    spec.activeStageOffset = 19;
    spec.stageCount = 5;
    spec.macroAreaSize = 16 * 128;
    spec.recoilAreaSize = 16 * 128;
    spec.statusRecord = {100, 0, 0, 0, 0, 0};  // fully charged
    FillDeviceInfo(spec, InfoExtras{7, 5, 200, 12400});
    return spec;
}

DeviceSpec KeyboardSpec() {
    DeviceSpec spec;
    spec.kind = DeviceKind::Keyboard;
    spec.attributes = Attributes(spec.kind, 0, 0);
    spec.usbInterfaceCount = 2;
    spec.interfaces = {SimInterface{0, {Keyboard(0)}}, ConfigurationInterface()};
    spec.commandInterface = 1;
    spec.hasNotifications = true;
    spec.reportsKeyPresses = true;
    const auto& layout = KeyboardDefaultLayout();
    const KeyCode blank{0x20, 0x00, 0x00};
    for (size_t position = 0; position < layout.size(); ++position) {
        if (layout[position] != blank) {
            spec.keySlots.push_back(layout[position]);
            spec.ledIndexes.push_back(static_cast<uint8_t>(position));
        }
    }
    spec.settingsStride = 25;
    spec.profileCount = 3;
    spec.settingsRecord = {
        0x00,                          // record index
        0x01, 0x04, 0x02, 0x00, 0x01,  // mode, brightness, 4 - speed, direction, multi-colour
        0x00, 0x99, 0xFF,              // colour
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00,  // W flag
        0x00,  // 6-key flag
        0x00,  // Windows-key lock
        0x03,  // polling rate
        0x00, 0x00,
    };
    spec.lightModeCount = 25;
    spec.macroAreaSize = 32 * 128;
    FillDeviceInfo(spec, InfoExtras{126, 4, 0, 0});
    return spec;
}

// The pad and the headset keep the same 21-byte lighting record. Bytes 4 and 9-20 belong to the
// firmware (zone set-up); the program hands them back unchanged.
DeviceSpec LightRecordSpec(DeviceKind kind, uint8_t lightCount, uint8_t red, uint8_t green, uint8_t blue) {
    DeviceSpec spec;
    spec.kind = kind;
    spec.attributes = Attributes(kind, 0, 0);
    spec.settingsStride = 25;
    spec.profileCount = 1;
    spec.settingsRecord = {
        0x00,                           // active profile
        0x00, 0x04,  0x02, 0x01, 0x01,  // mode, brightness, 4 - speed, firmware byte, multi-colour
        red,  green, blue,              //
        0x01, 0x0F,  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    };
    spec.lightModeCount = 9;
    FillDeviceInfo(spec, InfoExtras{lightCount, 0, 0, 0});
    return spec;
}

DeviceSpec MousePadSpec() {
    DeviceSpec spec = LightRecordSpec(DeviceKind::MousePad, 15, 0xFF, 0x40, 0x00);
    spec.usbInterfaceCount = 2;
    // Interface 0 carries the pad's hot keys as a plain keyboard.
    spec.interfaces = {SimInterface{0, {Keyboard(0)}}, ConfigurationInterface()};
    spec.commandInterface = 1;
    spec.hasNotifications = true;
    spec.statusRecord = {100, 0, 0, 0, 0, 0};  // charged, no phone on the charging area
    return spec;
}

DeviceSpec HeadsetSpec() {
    DeviceSpec spec = LightRecordSpec(DeviceKind::Headset, 13, 0x00, 0xFF, 0x80);
    // Interfaces 0-2 are audio control and streaming; only interface 3 is HID.
    spec.usbInterfaceCount = 4;
    spec.interfaces = {SimInterface{3, {HeadsetCommands()}}};
    spec.commandInterface = 3;
    return spec;
}

}  // namespace

DeviceSpec MakeDeviceSpec(DeviceKind kind) {
    switch (kind) {
        case DeviceKind::Mouse:
            return MouseSpec();
        case DeviceKind::Keyboard:
            return KeyboardSpec();
        case DeviceKind::MousePad:
            return MousePadSpec();
        case DeviceKind::Headset:
            return HeadsetSpec();
        case DeviceKind::WirelessMouse:
        case DeviceKind::None:
            break;
    }
    return DeviceSpec{};
}

}  // namespace sim
