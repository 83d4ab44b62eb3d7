/*
 * Drives a connected keyboard. On connection it reads the device info and the key slot and LED
 * tables, builds the position-to-slot map, loads the profile and starts the picture's lighting.
 * Profile edits go outward through the Download methods, which do their device writes between
 * Begin and End on the command channel. ReloadFromDevice goes the other way, pulling the active
 * settings record into the profile. Key press and release notifications drive the picture's key
 * reactions. keyTableSlots_ is set only after a successful table read, and key table downloads
 * refuse to run without it.
 */
#include "devices/KeyboardDevice.h"

#include "device/lighting/KeyboardLighting.h"
#include "devices/LightPanelData.h"
#include "macro/MacroEdits.h"
#include "macro/MacroImage.h"
#include "macro/MacroStore.h"
#include "panels/DeviceProfileUI.h"
#include "panels/KeyButtons.h"
#include "platform/Diagnostics.h"
#include "profiles/JsonFile.h"
#include "profiles/JsonRead.h"

namespace {

// Notifications from here up to kKeyReleaseLast carry a key slot in their low byte; those below
// kKeyReleaseFirst are presses and the rest are releases.
constexpr uint16_t kKeyPressFirst = 0x0500;
constexpr uint16_t kKeyReleaseFirst = 0x0600;
constexpr uint16_t kKeyReleaseLast = 0x06FF;

}  // namespace

// Installs the KeyboardLighting that KeyboardLights() downcasts to. It marks every position
// unmapped, so no position points at a slot before ReadKeyTables runs.
CHalvenorKeyboardDevice::CHalvenorKeyboardDevice(std::shared_ptr<IHidBus> bus)
    : CHalvenorUSBDevice(std::move(bus)) {
    SetLighting(std::make_unique<lighting::KeyboardLighting>());
    keyMap_.slot.fill(keyboard::kNone);
    keyMap_.led.fill(keyboard::kNone);
    profile_.SetModelIndex(0);
}

CHalvenorKeyboardDevice::~CHalvenorKeyboardDevice() {
    // The threads call back into this object.
    StopThreads();
}

lighting::KeyboardLighting& CHalvenorKeyboardDevice::KeyboardLights() const {
    // The static_cast holds only because the constructor installed a KeyboardLighting; installing
    // another lighting type would break this.
    return static_cast<lighting::KeyboardLighting&>(*Lighting());
}

bool CHalvenorKeyboardDevice::Answered(int result) {
    // Only a refusal or a failed write count as unanswered; any other result code counts as a
    // reply, even one that is not kOk.
    return result != CDeviceProtocol::kRefused && result != CDeviceProtocol::kWriteFailed;
}

// ---- connection and reload

void CHalvenorKeyboardDevice::OnConnected() {
    // Nothing is read or started without an open channel. ApplyDesktopRepeat uses system_ as
    // LoadProfile set it, and the lighting thread starts only after the profile's light setting is
    // in place.
    if (!Command().IsOpen()) {
        return;
    }
    ReadKeyTables();
    LoadProfile();
    RefreshPanels();
    ApplyDesktopRepeat();
    StartLightingThread();
}

void CHalvenorKeyboardDevice::ReadKeyTables() {
    CDeviceProtocol& c = Command();
    // Cleared first, so a failed read leaves the table marked unread and DownloadKeyTable refuses
    // to send it.
    keyTableSlots_.reset();
    size_t leds = 0;
    // The keyboard holds its tables for reading between Begin and End; an End it never gets would
    // leave it waiting for the rest of a transfer.
    c.Begin();
    // Each slot is three bytes, so the block size is 3 x slot count (300 for 100 slots); a failed
    // SetBlockSize also takes the else branch.
    if (Answered(c.ReadDeviceInfo(deviceInfo_)) && c.SetBlockSize(static_cast<int>(3 * SlotCount()))) {
        std::array<uint8_t, keyboard::kMaxTableBytes> table{};
        if (c.ReadKeyTable(table) == CDeviceProtocol::kOk) {
            std::copy(table.begin(), table.end(), keyTable_.begin());
            // Set only after a full read and kept at that read's slot count, so a later change in
            // the device's count is caught by DownloadKeyTable.
            keyTableSlots_ = SlotCount();
            // The LED table has one byte per slot, so a good read covers SlotCount() entries and a
            // failed one covers none.
            leds = c.ReadSecondaryKeyTable(ledTable_) == CDeviceProtocol::kOk ? SlotCount() : 0;
        }
    } else {
        diag::Write("keyboard: no key table read (no device information, or more slots than a table holds)");
    }
    c.End();
    // With 100 slots read, the key span is 300 bytes; an unread table gives empty spans and a map
    // that is kNone everywhere.
    const size_t slots = keyTableSlots_.value_or(0);
    // Without the LED table no key has a light; one never read must not light LED 0 for every key.
    keyMap_ =
        keyboard::BuildKeyMap(std::span(keyTable_).first(3 * slots), std::span(ledTable_).first(leds), slots);
    // The base class gets a copy of the slot map, one byte per position.
    SetKeySlotMap(0, std::vector<uint8_t>(keyMap_.slot.begin(), keyMap_.slot.end()));
}

bool CHalvenorKeyboardDevice::ReadActiveRecord(uint8_t& index, uint8_t& byte0) {
    CDeviceProtocol& c = Command();
    // Byte 0 of device memory holds the active record's index. Record n starts at kRecordStride x
    // n, so for index 2 its byte 0 is read at offset 50.
    if (c.ReadMemory(std::span(&index, 1), 0) != CDeviceProtocol::kOk) {
        return false;
    }
    byte0 = index;  // record 0 begins with the index itself
    return index == 0 ||
           c.ReadMemory(std::span(&byte0, 1), keyboard::kRecordStride * index) == CDeviceProtocol::kOk;
}

void CHalvenorKeyboardDevice::ReloadFromDevice() {
    CDeviceProtocol& c = Command();
    c.SetLightPause(0);
    uint8_t index = 0;
    // The channel must be open and the active index readable; otherwise the profile and picture
    // stay as they are.
    if (!c.IsOpen() || c.ReadMemory(std::span(&index, 1), 0) != CDeviceProtocol::kOk) {
        return;
    }
    keyboard::SettingsRecord record{};
    // Reads the whole 25-byte record of the active index.
    if (c.ReadMemory(record, keyboard::kRecordStride * index) != CDeviceProtocol::kOk) {
        return;
    }
    activeRecord_ = index;
    // Clamped with the custom light count that ShowLightPanel last stored, before it reaches the
    // profile.
    const LightInfo light = devices::ClampLightInfo(
        keyboard::LightOfRecord(record), static_cast<int>(DeviceKind::Keyboard), customLightCount_);
    profile_.SetLightInfo(LightWordA(light), LightWordB(light), {});
    // Only the three flag bytes come from the record; repeat, delay and polling rate in system_
    // keep their profile values.
    system_.key6Flag = record[keyboard::kRecKey6Flag];
    system_.winFlag = record[keyboard::kRecWinFlag];
    system_.wFlag = record[keyboard::kRecWFlag];
    const auto words = keyboard::SystemToWords(system_);
    profile_.SetKeyboardSystem(words[0], words[1], words[2]);
    // The profile is saved before the picture changes, so the stored light setting matches what
    // the keyboard plays.
    SaveProfile();
    const lighting::LightSetting s{light.selectItem, light.light, light.speed, light.fx,
                                   light.multiColor, light.red,   light.green, light.blue};
    // The custom colours reach the lighting before SetLightSetting, so a mode that starts from
    // them finds them current.
    LoadCustomColours();
    lightSetting_ = s;
    Lighting()->SetLightSetting(s);  // a new mode starts afresh
    WakeLightingThread();
    RefreshPanels();
}

void CHalvenorKeyboardDevice::OnNotification(uint16_t usage) {
    // Other usages are not key reports and are ignored. For example, 0x0612 is a release of slot
    // 18 (0x12), and 0x0512 is its press.
    if (usage < kKeyPressFirst || usage > kKeyReleaseLast) {
        return;
    }
    const bool press = usage < kKeyReleaseFirst;
    const auto slot = static_cast<uint8_t>(usage & 0xFF);
    // The lighting turns the slot into positions through keyMap_.slot; the thread is then woken to
    // draw the reaction.
    KeyboardLights().KeyReaction(slot, press, keyMap_.slot);
    WakeLightingThread();
}

void CHalvenorKeyboardDevice::Disconnected() {
    // Without a repeat target there is nothing to restore.
    if (repeatTarget_ != nullptr) {
        repeatTarget_->Restore();
    }
}

void CHalvenorKeyboardDevice::ApplyDesktopRepeat() {
    // The desktop repeat is set only while the keyboard is reachable. With repeatDelay 1 and
    // repeat 31, the desktop gets 500 ms and 33 ms.
    if (repeatTarget_ != nullptr && Command().IsOpen()) {
        repeatTarget_->Apply(keyboard::RepeatDelayMs(system_.repeatDelay),
                             keyboard::RepeatIntervalMs(system_.repeat));
    }
}

// ---- profile

void CHalvenorKeyboardDevice::BuildProfilePaths() {
    profile_.SetProfilePath(ProfilePath());
    profile_.SetDefaultProfilePath(DefaultProfilePath());
    profile_.SetLightConfigPath(LightConfigPath());
}

void CHalvenorKeyboardDevice::LoadProfile() {
    BuildProfilePaths();
    // Loads from the path that BuildProfilePaths has just set.
    profile_.LoadProfile(profile_.GetProfilePath());
    keys_ = profile_.GetKeyList();
    // Padded to at least one entry per position so position-indexed reads of keys_ stay in range;
    // a longer list is kept whole.
    keys_.resize(std::max(keys_.size(), keyboard::kPositions));
    // The light config is loaded before ApplyLightSettings reads the profile's light information.
    profile_.LoadLightConfig(profile_.GetLightConfigPath());
    ApplyLightSettings();
    // system_ is decoded from the profile's packed words here, after the lighting has been set.
    system_ = keyboard::SystemFromWords(profile_.GetKeyboardSystem());
}

void CHalvenorKeyboardDevice::SaveProfile() {
    profile_.Save();
}

void CHalvenorKeyboardDevice::ApplyLightSettings() {
    const LightInfo info = profile_.GetLightInfo();
    const lighting::LightSetting s{info.selectItem, info.light, info.speed, info.fx,
                                   info.multiColor, info.red,   info.green, info.blue};
    std::vector<lighting::CustomEffect> custom;
    // Each stored LED effect becomes a custom effect with its time and cycle, in the profile's
    // order.
    for (const LedEffect& e : profile_.GetLightEffects()) {
        custom.push_back({{e.mode, e.brightness, e.speed, e.direction, e.multiColor, e.red, e.green, e.blue},
                          e.time,
                          e.cycle});
    }
    // The picture shows what the keyboard plays, and the keyboard never gets the light list: its zones,
    // every key breathing in the shipped profile, would hide the mode the keyboard shows.
    profile_.GetLightList();
    LoadCustomColours();
    // lightSetting_ and the lighting's settings are changed together under lightListLock_.
    std::lock_guard lock(lightListLock_);
    lightSetting_ = s;
    Lighting()->ApplyLightSettings(s, custom, {});
    WakeLightingThread();
}

void CHalvenorKeyboardDevice::LoadCustomColours() {
    // Kept by the lighting for mode 8's start-up.
    const int group = profile_.GetCustomLightGroup();
    // Reads the colours of the profile's current custom group, one per picture position.
    KeyboardLights().LoadCustomColours(
        profile_.GetCustomLightColors(group, static_cast<int>(keyboard::kPositions)));
}

void CHalvenorKeyboardDevice::RepairKeyAssignments() {
    // The key list is checked against the number of stored macros; the profile is saved and the
    // panels redrawn only when the list changed.
    if (macro::ResetKeysPastList(keys_, macro::MacroStore(UserFolder()).ReadList().size())) {
        profile_.SetKeyList(keys_);
        SaveProfile();
        RefreshPanels();
    }
}

void CHalvenorKeyboardDevice::RestoreDefaults() {
    const Json::Value defaults = CJsonFile().ReadJsonFile(DefaultProfilePath());
    // The section used is the element of the defaults' Device array for this model.
    const Json::Value& section = profiles::Element(profiles::Member(defaults, "Device"),
                                                   static_cast<size_t>(profile_.GetModelIndex()));
    if (!section.isObject()) {
        return;  // without a readable default the user's profile stays as it is
    }
    // The paths are rebuilt so the replaced section is saved to the user's profile path. It is
    // then reloaded so keys_, the lighting and system_ follow it.
    BuildProfilePaths();
    profile_.ReplaceSection(section);
    SaveProfile();
    LoadProfile();
    RefreshPanels();
    ApplyDesktopRepeat();
}

CHalvenorKeyboardDevice::ProfileDownloads CHalvenorKeyboardDevice::ApplyProfile(
    const std::string& profileId) {
    // The base name decides the paths LoadProfile builds. The whole profile then goes to the
    // desktop and the keyboard: the settings record, then macros, then the key assignments.
    SetProfileBaseName(profileId);
    LoadProfile();
    RepairKeyAssignments();
    RefreshPanels();
    ApplyDesktopRepeat();
    DownloadSettings();
    ProfileDownloads result;
    result.macros = DownloadMacros();
    result.keys = DownloadKeyAssignments(0);
    return result;
}

// ---- downloads

int CHalvenorKeyboardDevice::DownloadSettings(int, int, int, int, int) {
    CDeviceProtocol& c = Command();
    // Cleared first, so a caller reading SettingsWritten() after an early return sees false.
    settingsWritten_ = false;
    if (!c.IsOpen()) {
        return 0;
    }
    // The record the keyboard plays now is the one edited: writing record 0 would switch the keyboard
    // to its first record behind the user's back.
    uint8_t index = 0;
    uint8_t byte0 = 0;
    // Reading the active record first also gives that record's byte 0, which BuildSettingsRecord
    // writes back unchanged.
    if (!ReadActiveRecord(index, byte0)) {
        return 0;
    }
    activeRecord_ = index;
    const auto record = keyboard::BuildSettingsRecord(profile_.GetLightInfo(), system_, byte0);
    // Each device call sits left of &&, so it always runs: End is sent even when Begin or the
    // write failed, and taken ends true only if all three returned kOk.
    bool taken = c.Begin() == CDeviceProtocol::kOk;
    taken = c.WriteMemory(record, keyboard::kRecordStride * index) == CDeviceProtocol::kOk && taken;
    taken = c.End() == CDeviceProtocol::kOk && taken;
    settingsWritten_ = taken;
    // 1 means the write was attempted; whether the keyboard took it is in settingsWritten_.
    return 1;
}

int CHalvenorKeyboardDevice::DownloadKeyAssignments(int bank) {
    return DownloadKeyTable(bank, keys_);
}

int CHalvenorKeyboardDevice::DownloadKeyTable(int bank, const std::vector<KeyAssignment>& keys) {
    CDeviceProtocol& c = Command();
    if (!c.IsOpen()) {
        return 0;
    }
    // Refreshes the device info, so SlotCount() is the keyboard's current count.
    c.ReadDeviceInfo(deviceInfo_);
    // A table never read holds zeros, and zeros sent would take every key's function away.
    if (keyTableSlots_ != SlotCount()) {
        diag::Write("key table download refused: the device's key table could not be read");
        return kKeyTableUnread;
    }
    // Starts from the device's own table, then is padded with zeros to the fixed transfer size.
    std::vector<uint8_t> table = keyboard::BuildKeyTable(keyTable_, SlotCount(), keyMap_, keys);
    table.resize(kKeyTableSize, 0);
    c.Begin();
    const int written = c.WriteKeyTable(table, bank);
    c.End();
    return written == CDeviceProtocol::kOk ? 1 : 0;
}

int CHalvenorKeyboardDevice::DownloadMacros() {
    CDeviceProtocol& c = Command();
    if (c.IsOpen()) {
        c.ReadDeviceInfo(deviceInfo_);  // the capacity as the keyboard has it now
    }
    // The info byte counts 128-byte units: a value of 4 gives 512 bytes for the macro image.
    const size_t capacity = size_t{deviceInfo_[keyboard::kInfoMacroArea]} * 128;
    const macro::BuiltImage image = macro::BuildMacroBlock(UserFolder(), capacity);
    // A nonzero result (an image too large) is passed on as it is; an empty image means nothing to
    // send and returns 0.
    if (image.result != 0 || image.bytes.empty()) {
        return image.result;
    }
    // The steps run in order and the first unanswered one stops the rest.
    if (!c.IsOpen() || !Answered(c.Begin()) || !Answered(c.WriteMacroData(image.bytes)) ||
        !Answered(c.End())) {
        return -1;
    }
    return 0;
}

// ---- page

void CHalvenorKeyboardDevice::SetFunctionPage(int type) {
    CHalvenorUSBDevice::SetFunctionPage(type);
    // Page type 1 enables the Fn key button and type 2 disables it; any other type, or a missing
    // button, leaves it as it was.
    if (CDeviceKeyButtonUI* fn = GetKeyButton(kFnPosition)) {
        if (type == 1) {
            fn->SetEnabled(true);
        } else if (type == 2) {
            fn->SetEnabled(false);
        }
    }
}

void CHalvenorKeyboardDevice::BuildPanels() {
    BindDevicePicture();
    // The profile panel opens on the system page.
    OpenProfilePanel(DeviceKind::Keyboard, kFirstFunctionPage);
}

void CHalvenorKeyboardDevice::RefreshPanels() {
    // ShowLightPanel also updates customLightCount_, which is used when light settings are
    // clamped.
    ShowLightPanel();
    ShowSystemPage();
}
