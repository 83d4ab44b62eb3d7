// The keyboard page's system settings and lighting panel: what they show and how an edit in them
// reaches the profile, the keyboard and the desktop.
#include "device/lighting/KeyboardLighting.h"
#include "devices/KeyboardDevice.h"
#include "devices/LightPanelData.h"
#include "panels/LightControlUI.h"
#include "ui/Button.h"
#include "ui/Edit.h"
#include "ui/Slider.h"

namespace {

constexpr int kKind = static_cast<int>(DeviceKind::Keyboard);
constexpr int kOptionCount = 4;

// A system-page option name and the SystemSettings member it switches; the member pointer lets one
// table serve both showing and applying the flags.
struct FlagOption {
    const char* name;
    int keyboard::SystemSettings::*value;
};

constexpr FlagOption kFlags[] = {
    {"6flag_option", &keyboard::SystemSettings::key6Flag},
    {"wflag_option", &keyboard::SystemSettings::wFlag},
    {"winlockflag_option", &keyboard::SystemSettings::winFlag},
};

lighting::LightSetting SettingOf(const LightInfo& i) {
    return {i.selectItem, i.light, i.speed, i.fx, i.multiColor, i.red, i.green, i.blue};
}

}  // namespace

// ---- system page

void CHalvenorKeyboardDevice::ShowSystemPage() {
    // Selects option i of prefix0 to prefix3 when i equals OptionOf(value), so a value outside 0-3
    // selects option 0. For example, repeatDelay 2 selects repeat_delay_check_2.
    const auto select = [this](const std::string& prefix, int value) {
        for (int i = 0; i < kOptionCount; ++i) {
            if (auto* option = dynamic_cast<ui::Option*>(FindSubControl(prefix + std::to_string(i)))) {
                option->Selected(i == keyboard::OptionOf(value), false);
            }
        }
    };
    select("polling_rate_option_", system_.pollingRate);
    select("repeat_delay_check_", system_.repeatDelay);
    for (const FlagOption& flag : kFlags) {
        if (auto* option = dynamic_cast<ui::Option*>(FindSubControl(flag.name))) {
            // A flag shows as selected for any nonzero value.
            option->Selected(system_.*flag.value != 0, false);
        }
    }
    if (auto* slider = dynamic_cast<ui::Slider*>(FindSubControl("repeat_rate_slider"))) {
        slider->SetValue(system_.repeat);
    }
    if (ui::Control* label = FindSubControl("repeat_delay_time_label1")) {
        // The label gives the delay in milliseconds: repeatDelay 2 reads 750ms.
        label->SetText(Translate("Repeat_Delay_Time") +
                       std::to_string(keyboard::RepeatDelayMs(system_.repeatDelay)) + "ms");
    }
    if (auto* edit = dynamic_cast<ui::Edit*>(FindSubControl("repeat_input_richedit"))) {
        // The repeat input is emptied each time the page is shown, leaving only its placeholder.
        edit->SetText("");
        edit->SetPlaceholder(Translate("Repeat_input_text"));
    }
}

void CHalvenorKeyboardDevice::SaveSystem() {
    // The six values are packed into the profile's three words and saved at once.
    const auto words = keyboard::SystemToWords(system_);
    profile_.SetKeyboardSystem(words[0], words[1], words[2]);
    SaveProfile();
}

bool CHalvenorKeyboardDevice::ApplyPollingRate(int value) {
    // A value outside 0-3 is stored as 0. The record is then written so the keyboard takes the new
    // rate, and the result says whether it did.
    system_.pollingRate = keyboard::OptionOf(value);
    SaveSystem();
    DownloadSettings();
    return settingsWritten_;
}

bool CHalvenorKeyboardDevice::ApplyFlag(const std::string& option, bool on) {
    for (const FlagOption& flag : kFlags) {
        if (option == flag.name) {
            system_.*flag.value = on ? 1 : 0;
            SaveSystem();
            DownloadSettings();
            return settingsWritten_;
        }
    }
    // An option name not in kFlags changes nothing and gives false.
    return false;
}

void CHalvenorKeyboardDevice::ApplyRepeatDelay(int value) {
    // Delay and rate go to the profile and the desktop only; neither is written to the keyboard.
    system_.repeatDelay = keyboard::OptionOf(value);
    SaveSystem();
    ShowSystemPage();  // the label names the new delay
    ApplyDesktopRepeat();
}

void CHalvenorKeyboardDevice::ApplyRepeatRate(int value) {
    system_.repeat = value;
    SaveSystem();
    ApplyDesktopRepeat();
}

void CHalvenorKeyboardDevice::ResetRepeat() {
    // The shipped profile is loaded into a separate object. Only its repeat and delay replace the
    // current ones; the flags and polling rate stay.
    CKeyboardProfiledata defaults;
    defaults.SetDefaultProfilePath(DefaultProfilePath());
    defaults.LoadProfile(DefaultProfilePath());
    const keyboard::SystemSettings shipped = keyboard::SystemFromWords(defaults.GetKeyboardSystem());
    system_.repeat = shipped.repeat;
    system_.repeatDelay = shipped.repeatDelay;
    SaveSystem();
    ShowSystemPage();
    ApplyDesktopRepeat();
}

// ---- lighting panel

profiles::LightNameLists CHalvenorKeyboardDevice::ReadLightNames() const {
    // The names come from the shipped default_light.json and the user's light config for this
    // model.
    return devices::ReadLightNames(kKind, DefaultDataFolder() + "default_light.json", LightConfigPath(),
                                   GetModelIndex());
}

void CHalvenorKeyboardDevice::ShowLightPanel() {
    auto* panel = dynamic_cast<CLightControlUI*>(FindControlByClass("LightControl"));
    const profiles::LightNameLists names = ReadLightNames();
    // Stored before the panel check, so clamping elsewhere uses the current custom count even when
    // there is no panel.
    customLightCount_ = names.customNames.size();
    if (panel == nullptr) {
        return;
    }
    // The modes are filled once per device object; custom light names can change and are refilled
    // on every call.
    if (!lightPanelFilled_) {
        panel->SetLightDeviceKind(kKind);
        panel->FillLightModes(names.modeNames, names.modeVisible, devices::kMaxLightLevel,
                              devices::kMaxLightLevel);
        lightPanelFilled_ = true;
    }
    panel->FillCustomLights(names.customNames);
    // The profile's setting is clamped for display only; the profile itself is not changed here.
    const LightInfo shown = devices::ClampLightInfo(profile_.GetLightInfo(), kKind, customLightCount_);
    panel->ShowLightInfo(LightWordA(shown), LightWordB(shown));
    panel->UpdateLightLayout(shown.selectItem);
}

bool CHalvenorKeyboardDevice::ApplyLightPanel(bool keep) {
    auto* panel = dynamic_cast<CLightControlUI*>(FindControlByClass("LightControl"));
    if (panel == nullptr) {
        return false;
    }
    Command().SetLightPause(0);
    // The panel's two words are decoded and clamped before either path uses them.
    const LightInfo info =
        devices::ClampLightInfo(LightInfoOf(panel->GetWordA(), panel->GetWordB()), kKind, customLightCount_);
    if (!keep) {
        // A preview while a slider or the palette is dragged: the picture only.
        lightSetting_ = SettingOf(info);
        Lighting()->StartMode(lightSetting_);
        WakeLightingThread();
        return true;
    }
    // Keeping stores the setting, reloads the lighting from the profile and then writes the active
    // record. The result says whether the keyboard took it.
    profile_.SetLightInfo(LightWordA(info), LightWordB(info), {});
    SaveProfile();
    ApplyLightSettings();
    panel->UpdateLightLayout(info.selectItem);
    DownloadSettings();
    return settingsWritten_;
}
