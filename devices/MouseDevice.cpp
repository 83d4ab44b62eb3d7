/*
 * Drives one mouse over the command channel and keeps the mouse, the profile and the page's panels
 * in step. Each device sequence is Begin, one or more reads or writes, then End, with Ready
 * checked before every step and Answered deciding whether it continues; where a step must have
 * been taken, the result is also compared with kOk. OnConnected reads the information record and
 * key table, then loads the profile and starts the lighting thread. User edits go into stages_,
 * system_ or keys_ and are saved to profile_; stage and polling edits are also sent at once
 * through DownloadSettings. ReloadFromDevice goes the other way and takes the mouse's active
 * settings record into the profile.
 */
#include "devices/MouseDevice.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <thread>

#include "device/lighting/DeviceLighting.h"
#include "devices/LightPanelData.h"
#include "devices/MouseStageControls.h"
#include "macro/MacroEdits.h"
#include "macro/MacroImage.h"
#include "macro/MacroStore.h"
#include "panels/DeviceProfileUI.h"
#include "panels/KeySetControlUI.h"
#include "panels/LightLayout.h"
#include "panels/MacroControlUI.h"
#include "platform/Diagnostics.h"
#include "profiles/JsonFile.h"
#include "profiles/JsonRead.h"
#include "profiles/LightNames.h"

namespace {

// Puts low in the bottom 16 bits and high above it: Pack(500, 3) is 0x000301F4, which
// ApplyPointerControls splits back into 500 and 3.
int32_t Pack(int low, int high) {
    return static_cast<int32_t>((static_cast<uint32_t>(low) & 0xFFFF) | (static_cast<uint32_t>(high) << 16));
}

}  // namespace

CHalvenorMouseDevice::CHalvenorMouseDevice(std::shared_ptr<IHidBus> bus)
    : CHalvenorUSBDevice(std::move(bus)) {
    // The lighting engine is set before SetModelIndex runs, and SetModelIndex is rerun here so the
    // profile's custom-mode indexing follows the model the base object already holds.
    SetLighting(std::make_unique<lighting::MouseLighting>());
    profile_.SetModelIndex(0);
    SetModelIndex(GetModelIndex());
}

CHalvenorMouseDevice::~CHalvenorMouseDevice() {
    // The threads are stopped in the derived destructor, so they end before this object's members
    // are destroyed.
    StopThreads();
}

void CHalvenorMouseDevice::SetModelIndex(int index) {
    CHalvenorUSBDevice::SetModelIndex(index);
    profile_.SetModelIndex(0);
    // Custom mode m is entry m - 12 of the list the panel names them from, the device's own model's.
    const panels::LightKindLayout* layout = panels::FindLightKindLayout(static_cast<int>(DeviceKind::Mouse));
    profile_.SetCustomLightIndexing(index, layout != nullptr ? layout->firstCustomMode : 0);
}

// ---- steps

bool CHalvenorMouseDevice::Answered(int result) {
    // Only kRefused and kWriteFailed count as no answer; any other result, kOk or not, lets a
    // sequence go on.
    return result != CDeviceProtocol::kRefused && result != CDeviceProtocol::kWriteFailed;
}

bool CHalvenorMouseDevice::Ready() {
    CDeviceProtocol& c = Command();
    // On a long-timeout link a link check comes before every step, so a vanished mouse ends the
    // sequence before a full timeout.
    return c.IsOpen() && (!c.LongTimeout() || c.LinkCheck());
}

// ---- connection and reload

void CHalvenorMouseDevice::OnConnected() {
    CDeviceProtocol& c = Command();
    bool declined = false;
    // The information record must come before ReadDeviceKeyTable, whose block size and slot count
    // come from it; the firmware check runs only when the link has no long timeout.
    const bool read = [&] {
        if (!Ready() || !Answered(c.Begin())) {
            return false;
        }
        if (!Ready() || !Answered(c.ReadDeviceInfo(deviceInfo_))) {
            return false;
        }
        if (!c.LongTimeout() && !CheckFirmware()) {
            declined = true;  // the program is ending
            return false;
        }
        if (!ReadDeviceKeyTable()) {
            return false;
        }
        if (!Ready() || !Answered(c.End())) {
            return false;
        }
        return true;
    }();
    if (read) {
        // Stage ranges are set only from a complete read.
        MouseStageControls(*this).SetRanges();
    }
    // A failed read still loads and shows the profile, unless the update was declined or the
    // channel has closed.
    if (declined || !c.IsOpen()) {
        return;
    }
    LoadProfile();
    RefreshPanels();
    StartLightingThread();
}

bool CHalvenorMouseDevice::ReadDeviceKeyTable() {
    CDeviceProtocol& c = Command();
    // Reset first, so a failed or refused read leaves the table unknown and DownloadKeyTable will
    // not send zeros.
    keyTableSlots_.reset();
    // Three bytes per slot: 20 slots ask for a block of 60.
    if (!c.SetBlockSize(static_cast<int>(3 * SlotCount()))) {
        return false;
    }
    std::array<uint8_t, kKeyTableSize> table{};
    if (!Ready()) {
        return false;
    }
    const int result = c.ReadKeyTable(table);
    if (result == CDeviceProtocol::kOk) {
        keyTable_ = table;
        // The slot count the table was read with is kept, so a later information record reporting
        // another count makes the table unknown again.
        keyTableSlots_ = SlotCount();
        SetKeySlotMap(0, mouse::BuildKeySlotMap(keyTable_, SlotCount()));
    }
    // A refused read returns true, yet the table stays unknown.
    return Answered(result);
}

bool CHalvenorMouseDevice::KeyTableKnown() const {
    return keyTableSlots_ == SlotCount();
}

bool CHalvenorMouseDevice::CheckFirmware() {
    const uint16_t version = Command().Channel().Attributes().versionNumber;
    // Version 0, versions above 0x100 and a missing host all pass; versions 1 through 0x100 lead
    // to the question.
    if (version < 1 || version > kOldestCurrentFirmware || firmwareHost_ == nullptr) {
        return true;
    }
    // Declining makes OnConnected stop without loading the profile.
    if (!firmwareHost_->ConfirmFirmwareUpdate()) {
        firmwareHost_->EndProgram();
        return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string folder = DefaultDataFolder();
    std::error_code error;
    // The error_code overload turns a filesystem error into "not present" instead of throwing;
    // folder and name are joined by plain concatenation.
    const bool present = std::filesystem::is_regular_file(folder + kUpdaterName, error);
    if (!present || !firmwareHost_->StartUpdater(folder + kUpdaterName, kUpdaterArgument, folder)) {
        firmwareHost_->ShowUpdaterMissing();
    }
    // Accepting returns true even when the updater could not start, so the connection goes on.
    return true;
}

void CHalvenorMouseDevice::ReloadFromDevice() {
    CDeviceProtocol& c = Command();
    c.SetLightPause(0);
    lightCopy_ = profile_.GetLightInfo();
    uint8_t active = 0;
    // Byte 0 of device memory holds the active profile number, which picks the record: active 2
    // reads at 2 * kSettingsStride.
    if (!Ready() || !Answered(c.ReadMemory(std::span(&active, 1), 0))) {
        return;
    }
    mouse::SettingsRecord record{};
    if (!Ready() || c.ReadMemory(record, mouse::kSettingsStride * active) != CDeviceProtocol::kOk) {
        return;  // a rejected read leaves nothing to take over
    }
    // Only a whole record read replaces activeProfile_ and mirror_.
    activeProfile_ = active;
    mirror_ = record;
    LightInfo light;
    light.selectItem = record[mouse::kRecLightMode];
    light.light = record[mouse::kRecBrightness];
    // A wireless mouse was sent the speed level itself (see SettingsWrite), so it holds it that way.
    const uint8_t speed = std::min(record[mouse::kRecSpeed], devices::kMaxLightLevel);
    // On a short-timeout link the stored speed is inverted: a stored 1 becomes level 3, and a
    // stored 7 is first capped at 4, then becomes 0.
    light.speed = c.LongTimeout() ? speed : static_cast<uint8_t>(devices::kMaxLightLevel - speed);
    light.fx = record[mouse::kRecFx];
    light.multiColor = record[mouse::kRecMultiColour];
    light.red = record[mouse::kRecColour];
    light.green = record[mouse::kRecColour + 1];
    light.blue = record[mouse::kRecColour + 2];
    // Bytes out of range are taken as the nearest the mouse has, so the next write sends those.
    light = devices::ClampLightInfo(light, static_cast<int>(DeviceKind::Mouse), 0);
    // With customCount 0, any custom mode the record names has become mode 0 before it reaches the
    // engine and the profile.
    const lighting::LightSetting s{light.selectItem, light.light, light.speed, light.fx,
                                   light.multiColor, light.red,   light.green, light.blue};
    lightSetting_ = s;
    Lighting()->SetLightSetting(s);
    WakeLightingThread();
    activeStage_ = record[mouse::kRecActiveStage];
    profile_.SetActiveDpiStage(activeStage_);
    const uint32_t wordA = LightWordA(light);
    const uint32_t wordB = LightWordB(light);
    // Colour bytes pack red lowest: red 0x10, green 0x20 and blue 0x30 give 0x302010.
    SetLightColourRecord(wordA, wordB, static_cast<uint32_t>(s.red | s.green << 8 | s.blue << 16));
    profile_.SetLightInfo(wordA, wordB, {});
    SaveProfile();
    RefreshPanels();
}

void CHalvenorMouseDevice::RefreshStatus() {
    std::array<uint8_t, 6> status{};
    if (!Ready() || Command().ReadStatus(status, 0) != CDeviceProtocol::kOk) {
        return;
    }
    // No kind polls its status (the power parameter is 0 everywhere): nothing is shown from it.
}

// ---- profile

void CHalvenorMouseDevice::BuildProfilePaths() {
    profile_.SetProfilePath(ProfilePath());
    profile_.SetDefaultProfilePath(DefaultProfilePath());
    profile_.SetLightConfigPath(LightConfigPath());
}

void CHalvenorMouseDevice::LoadProfile() {
    BuildProfilePaths();
    // Paths are built first because the profile is loaded from the path they set.
    profile_.LoadProfile(profile_.GetProfilePath());
    keys_ = profile_.GetKeyList();
    // What the profile holds is what the mouse was given when the profile was applied.
    writtenKeys_ = keys_;
    profile_.GetLightInfo();
    profile_.GetLightList();
    stages_ = profile_.GetDpiStages();
    // At least kStageCount stages are kept, so every stage index the edit methods accept is valid
    // even for a profile holding fewer.
    stages_.resize(std::max(stages_.size(), mouse::kStageCount));
    activeStage_ = profile_.GetActiveDpiStage();
    system_ = profile_.GetMouseSystem();
    // The light config is loaded before ApplyLightSettings, which reads its custom effects.
    profile_.LoadLightConfig(profile_.GetLightConfigPath());
    profile_.GetLightEffects();
    ApplyLightSettings();
    // A key picked before shows what the loaded profile gives it.
    if (GetSelectedKey() >= 0) {
        SelectKey(GetSelectedKey());
    }
}

void CHalvenorMouseDevice::SaveProfile() {
    profile_.Save();
}

void CHalvenorMouseDevice::ApplyLightSettings() {
    const LightInfo info = profile_.GetLightInfo();
    lighting::LightSetting s{info.selectItem, info.light, info.speed, info.fx,
                             info.multiColor, info.red,   info.green, info.blue};
    std::vector<lighting::CustomEffect> custom;
    // Each profile effect becomes an engine custom effect: its light fields, then its time and
    // cycle.
    for (const LedEffect& e : profile_.GetLightEffects()) {
        custom.push_back({{e.mode, e.brightness, e.speed, e.direction, e.multiColor, e.red, e.green, e.blue},
                          e.time,
                          e.cycle});
    }
    // The mouse draws no zone overlays: its light list stays out of the engine, which would otherwise
    // wake on every pass for zones that never show.
    profile_.GetLightList();
    // lightSetting_ and the engine change under lightListLock_, so code taking that lock sees them
    // change together.
    std::lock_guard lock(lightListLock_);
    lightSetting_ = s;
    Lighting()->ApplyLightSettings(s, custom, {});
    WakeLightingThread();
}

void CHalvenorMouseDevice::RefreshPanels() {
    MouseStageControls controls(*this);
    controls.ShowStages(stages_, activeStage_);
    controls.ShowPointer(system_);
    // The name lists are read once and shared by the light panel and the key information.
    const profiles::LightNameLists names = ReadLightNames();
    ShowLightPanel(names);
    RebuildKeyInfo(names);
    if (CMacroControlUI* macros = MacroPanel()) {
        macros->SetCapacity(MacroCapacity());
    }
}

void CHalvenorMouseDevice::RebuildKeyInfo() {
    RebuildKeyInfo(ReadLightNames());
}

void CHalvenorMouseDevice::RebuildKeyInfo(const profiles::LightNameLists& names) {
    const std::vector<std::string> macroNames = MacroNames();
    const auto translate = [this](std::string_view id) { return Translate(id); };
    // The key list is updated before ShowKeyState marks the picture from it; the logo's text
    // follows the current light mode.
    keyInfo_.Update(*this, keys_, macroNames, translate);
    ShowKeyState();
    keyInfo_.UpdateLogo(*this, profile_.GetLightInfo().selectItem, names.modeNames, names.customNames,
                        translate);
    ShowKeySetNames(macroNames);
    // Its capacity line is a formatted text: made again in the current language.
    if (CMacroControlUI* macros = MacroPanel()) {
        macros->ShowUsage();
    }
}

void CHalvenorMouseDevice::RepairKeyAssignments() {
    // Keys naming a macro past the end of the stored list are reset; the profile is saved and
    // shown again only when one was.
    if (macro::ResetKeysPastList(keys_, macro::MacroStore(UserFolder()).ReadList().size())) {
        profile_.SetKeyList(keys_);
        SaveProfile();
        RefreshPanels();
    }
}

void CHalvenorMouseDevice::RestoreDefaults() {
    CJsonFile files;
    const Json::Value defaults = files.ReadJsonFile(DefaultProfilePath());
    // The section is the element of the defaults' Device member at the profile's model index.
    const Json::Value& section = profiles::Element(profiles::Member(defaults, "Device"),
                                                   static_cast<size_t>(profile_.GetModelIndex()));
    // Without a readable default the user's profile stays as it is.
    if (!section.isObject()) {
        return;
    }
    // Paths are rebuilt before the section is taken, so the save writes the user's profile path
    // and LoadProfile reads everything back from it.
    BuildProfilePaths();
    profile_.ReplaceSection(section);
    SaveProfile();
    LoadProfile();
    RefreshPanels();
}

// ---- downloads

int CHalvenorMouseDevice::DownloadKeyAssignments(int /*bank*/) {
    // The bank argument is not used: keys_ go to bank 0.
    return DownloadKeyTable(0, keys_);
}

int CHalvenorMouseDevice::DownloadKeyTable(int bank, const std::vector<KeyAssignment>& keys) {
    CDeviceProtocol& c = Command();
    if (!c.IsOpen()) {
        return 0;
    }
    // The information record is read first so that SlotCount is current when the table is checked
    // and built.
    const bool infoRead = Ready() && Answered(c.ReadDeviceInfo(deviceInfo_));
    // A table never read holds zeros, and zeros sent would take every key's function away.
    if (!KeyTableKnown()) {
        const bool reread = infoRead && Ready() && Answered(c.Begin()) && ReadDeviceKeyTable() && Ready() &&
                            Answered(c.End());
        if (!reread || !KeyTableKnown()) {
            diag::Write("key table download refused: the device's key table could not be read");
            return kKeyTableUnread;
        }
    }
    // Reached only with a known table: a failed information read now gives 0, while an unknown
    // table without it has already given kKeyTableUnread.
    if (!infoRead) {
        return 0;
    }
    // The device's own table with the key list applied, padded with zeros to kKeyTableSize.
    std::vector<uint8_t> table = mouse::BuildKeyTable(keyTable_, SlotCount(), GetKeySlotMap(0), keys);
    table.resize(kKeyTableSize, 0);
    if (!Ready() || !Answered(c.Begin())) {
        return 0;
    }
    if (!Ready()) {
        return 0;
    }
    const int written = c.WriteKeyTable(table, bank);
    if (!Answered(written)) {
        return 0;
    }
    // A refused table still ends the sequence, but the caller must not believe the keys arrived.
    if (!Ready() || !Answered(c.End())) {
        return 0;
    }
    // 1 only when the mouse took the table with kOk; an answered refusal gives 0.
    return written == CDeviceProtocol::kOk ? 1 : 0;
}

int CHalvenorMouseDevice::DownloadMacros() {
    CDeviceProtocol& c = Command();
    if (!Ready() || !Answered(c.ReadDeviceInfo(deviceInfo_))) {
        return 0;
    }
    // The record's macro-area byte counts 128-byte units: 16 gives 2048 bytes.
    const size_t capacity = size_t{deviceInfo_[mouse::kInfoMacroArea]} * 128;
    const macro::BuiltImage image = macro::BuildMacroBlock(UserFolder(), capacity);
    // A builder result other than 0 is passed on, and an empty image with result 0 returns 0
    // without touching the device.
    if (image.result != 0 || image.bytes.empty()) {
        return image.result;
    }
    if (!Ready() || !Answered(c.Begin())) {
        return -1;
    }
    if (!Ready() || !Answered(c.WriteMacroData(image.bytes))) {
        return -1;
    }
    if (!Ready() || !Answered(c.End())) {
        return -1;
    }
    return 0;
}

int CHalvenorMouseDevice::DownloadRecoil() {
    CDeviceProtocol& c = Command();
    if (!Ready() || !Answered(c.ReadDeviceInfo(deviceInfo_))) {
        return -1;
    }
    const macro::BuiltImage image = macro::BuildRecoilImage(UserFolder());
    if (image.result != 0) {
        return -1;
    }
    // Nothing to send counts as sent and leaves the device untouched.
    if (image.bytes.empty()) {
        return 0;
    }
    if (!Ready() || !Answered(c.Begin()) || !Ready() || !Answered(c.WriteShootData(image.bytes)) ||
        !Ready() || !Answered(c.End())) {
        return -1;
    }
    return 0;
}

mouse::SettingsSource CHalvenorMouseDevice::Source() {
    // The polling stage is the high half of system_[2].
    return {profile_.GetLightInfo(), static_cast<int>(static_cast<uint32_t>(system_[2]) >> 16), stages_,
            activeStage_};
}

int CHalvenorMouseDevice::DownloadSettings(int profile, int activeProfile, int, int, int) {
    CDeviceProtocol& c = Command();
    settingsWritten_ = false;
    // settingsWritten_ is cleared first, so any early return leaves it false; the profile number
    // must fit one byte.
    if (profile < 0 || profile > 0xFF || !c.IsOpen()) {
        return 0;
    }
    const auto record = mouse::BuildSettingsRecord(Source(), static_cast<uint8_t>(activeProfile));
    const auto bytes = mouse::SettingsWrite(record, c.LongTimeout());
    // The sequence goes on past a refusal, but the caller learns of it.
    bool taken = true;
    // step keeps two answers apart: Answered decides whether the sequence goes on, and taken
    // records whether every step returned kOk.
    const auto step = [&](int result) {
        taken = taken && result == CDeviceProtocol::kOk;
        return Answered(result);
    };
    if (!Ready() || !step(c.Begin())) {
        return 0;
    }
    // Profile n's record sits at n * kSettingsStride, the same offset ReloadFromDevice reads from.
    if (!Ready() || !step(c.WriteMemory(bytes, mouse::kSettingsStride * static_cast<uint32_t>(profile)))) {
        return 0;
    }
    if (!Ready() || !step(c.End())) {
        return 0;
    }
    settingsWritten_ = taken;
    // 1 means the sequence ran to its end even if a step was refused; SettingsWritten tells
    // whether every step was taken.
    return 1;
}

// ---- user changes

int CHalvenorMouseDevice::LowestResolution() const {
    // Two bytes, low first: 0x64 then 0x00 give 100.
    return deviceInfo_[mouse::kInfoLowestResolution] | deviceInfo_[mouse::kInfoLowestResolution + 1] << 8;
}

bool CHalvenorMouseDevice::ApplyChange() {
    // Saved before sending, so the profile keeps the change even when the mouse does not.
    SaveProfile();
    return DownloadSettings(0, 0) == 1;
}

void CHalvenorMouseDevice::ShowSliderResolution(int stage, int index) {
    if (stage >= 0 && stage < static_cast<int>(mouse::kStageCount)) {
        MouseStageControls(*this).ShowResolution(stage, std::clamp(index, 0, mouse::kMaxResolutionIndex));
    }
}

bool CHalvenorMouseDevice::ApplyStageIndex(int stage, int index) {
    if (stage < 0 || stage >= static_cast<int>(mouse::kStageCount)) {
        return false;
    }
    index = std::clamp(index, 0, mouse::kMaxResolutionIndex);
    DpiStage& s = stages_[static_cast<size_t>(stage)];
    s.dpiX = static_cast<uint16_t>(index);
    s.dpiY = static_cast<uint16_t>(index);
    profile_.SetDpiStages(stages_);
    MouseStageControls(*this).ShowStages(stages_, activeStage_);
    return ApplyChange();
}

bool CHalvenorMouseDevice::ApplyTypedResolution(int stage, const std::string& text) {
    int typed = 0;
    // from_chars reads a leading number only: text that is not a number leaves typed at 0,
    // trailing characters are ignored, and an overflowing number becomes the highest resolution.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), typed);
    if (error == std::errc::result_out_of_range) {
        typed = mouse::kHighestResolution;
    }
    (void)end;
    const int resolution = mouse::ClampTypedResolution(typed, LowestResolution());
    return ApplyStageIndex(stage, mouse::ResolutionToIndex(resolution));
}

bool CHalvenorMouseDevice::ApplyStageEnabled(int stage, bool enabled) {
    if (stage < 0 || stage >= static_cast<int>(mouse::kStageCount)) {
        return false;
    }
    if (!enabled) {
        const auto on = std::count_if(stages_.begin(), stages_.begin() + mouse::kStageCount,
                                      [](const DpiStage& s) { return s.enabled != 0; });
        // Only the last enabled stage is refused: with only stage 2 on, disabling 2 is refused,
        // while disabling an already-off stage 3 goes through.
        if (on <= 1 && stages_[static_cast<size_t>(stage)].enabled != 0) {
            // The last stage still on stays on, and its check says so again.
            MouseStageControls(*this).ShowStageEnabled(stage, true);
            return false;
        }
    }
    stages_[static_cast<size_t>(stage)].enabled = enabled ? 1 : 0;
    profile_.SetDpiStages(stages_);
    MouseStageControls(*this).ShowStageEnabled(stage, enabled);
    return ApplyChange();
}

bool CHalvenorMouseDevice::ApplyPollingRate(int stage) {
    const int selected = mouse::PollingStage(stage);
    // The low half of system_[2] (wheel lines) stays and the high half takes the polling stage:
    // Pack(3, 1) becomes Pack(3, 2) for a selected stage 2.
    system_[2] = Pack(static_cast<int>(static_cast<uint32_t>(system_[2]) & 0xFFFF), selected);
    profile_.SetMouseSystem(system_[0], system_[1], system_[2]);
    MouseStageControls(*this).ShowPollingStage(selected);
    return ApplyChange();
}

void CHalvenorMouseDevice::ApplyPointerSettings(int pointerSpeed, bool precision, bool pageScroll,
                                                int wheelLines, int doubleClickMs) {
    // The polling stage is carried over; the words hold double-click time with pointer speed,
    // precision with page scroll, and wheel lines with polling, low half first.
    const int polling = static_cast<int>(static_cast<uint32_t>(system_[2]) >> 16);
    system_ = {Pack(doubleClickMs, pointerSpeed), Pack(precision ? 1 : 0, pageScroll ? 1 : 0),
               Pack(wheelLines, polling)};
    profile_.SetMouseSystem(system_[0], system_[1], system_[2]);
    SaveProfile();
}

void CHalvenorMouseDevice::ApplyPointerControls() {
    const auto low = [](int32_t w) { return static_cast<int>(static_cast<uint32_t>(w) & 0xFFFF); };
    const auto high = [](int32_t w) { return static_cast<int>(static_cast<uint32_t>(w) >> 16); };
    // The current words, split into their halves, are what ReadPointer is given as the shown
    // values.
    const MouseStageControls::Pointer shown{high(system_[0]), low(system_[1]) != 0, high(system_[1]) != 0,
                                            low(system_[2]), low(system_[0])};
    const auto p = MouseStageControls(*this).ReadPointer(shown);
    ApplyPointerSettings(p.speed, p.precision, p.pageScroll, p.wheelLines, p.doubleClickMs);
}

CHalvenorMouseDevice::ProfileDownloads CHalvenorMouseDevice::ApplyProfile(const std::string& profileId) {
    SetProfileBaseName(profileId);
    // The base name is set first so LoadProfile reads the picked profile, and keys are repaired
    // before any download so none names a missing macro.
    LoadProfile();
    RepairKeyAssignments();
    RefreshPanels();
    // Its result is not kept; SettingsWritten reports it.
    DownloadSettings(0, 0);
    ProfileDownloads result;
    result.macros = DownloadMacros();
    result.keys = DownloadKeyAssignments(0);
    return result;
}

// ---- page

void CHalvenorMouseDevice::SetFunctionPage(int type) {
    CHalvenorUSBDevice::SetFunctionPage(type);
    if (ui::Control* tip = FindSubControl("device_tishi_info")) {
        tip->SetVisible(false);
    }
    // The macro editor needs the page's width more than the picture, which no macro edit uses.
    if (ui::Control* picture = FindSubControl("mouse_picture_column")) {
        picture->SetVisible(type != kMacroFunctionPage);
    }
}

void CHalvenorMouseDevice::BuildPanels() {
    BindDevicePicture();
    FillLightPanel();
    // The page opens on the resolution stages, the settings a mouse has before its key and light panels
    // exist; its tab says so.
    if (OpenProfilePanel(DeviceKind::Mouse, kFirstFunctionPage) == nullptr) {
        // Without the profile panel, the macro and key-set panels are left unset.
        return;
    }
    if (CMacroControlUI* macros = MacroPanel()) {
        macros->SetMacroFolder(UserFolder());
    }
    if (CKeySetControlUI* keySet = KeySetPanel()) {
        keySet->InitKeySetControls();
        keySet->SetKeySetDeviceKind(static_cast<int>(DeviceKind::Mouse));
        keySet->ShowKeySetPanel(false);
        ShowKeySetNames(MacroNames());
    }
}
