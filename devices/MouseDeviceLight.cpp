// The mouse's lighting panel: what it shows and how an edit in it reaches the picture, the profile and
// the mouse.
#include "device/lighting/DeviceLighting.h"
#include "devices/LightPanelData.h"
#include "devices/MouseDevice.h"
#include "panels/LightControlUI.h"

namespace {

constexpr int kKind = static_cast<int>(DeviceKind::Mouse);

lighting::LightSetting SettingOf(const LightInfo& i) {
    return {i.selectItem, i.light, i.speed, i.fx, i.multiColor, i.red, i.green, i.blue};
}

}  // namespace

profiles::LightNameLists CHalvenorMouseDevice::ReadLightNames() const {
    return devices::ReadLightNames(kKind, DefaultDataFolder() + "default_light.json", LightConfigPath(),
                                   GetModelIndex());
}

void CHalvenorMouseDevice::FillLightPanel() {
    auto* panel = dynamic_cast<CLightControlUI*>(FindControlByClass("LightControl"));
    if (panel == nullptr) {
        return;
    }
    const profiles::LightNameLists names = ReadLightNames();
    // Until the connection shows the profile's lighting, an edit would send whatever the empty panel holds.
    panel->SetEnabled(false);
    panel->SetLightDeviceKind(kKind);
    panel->FillLightModes(names.modeNames, names.modeVisible, devices::kMaxLightLevel,
                          devices::kMaxLightLevel);
}

void CHalvenorMouseDevice::ShowLightPanel(const profiles::LightNameLists& names) {
    customLightCount_ = names.customNames.size();
    auto* panel = dynamic_cast<CLightControlUI*>(FindControlByClass("LightControl"));
    if (panel == nullptr) {
        return;
    }
    panel->FillCustomLights(names.customNames);
    const LightInfo shown = devices::ClampLightInfo(profile_.GetLightInfo(), kKind, customLightCount_);
    panel->ShowLightInfo(LightWordA(shown), LightWordB(shown));
    panel->SetEnabled(true);
}

bool CHalvenorMouseDevice::ApplyLightPanel(bool keep) {
    auto* panel = dynamic_cast<CLightControlUI*>(FindControlByClass("LightControl"));
    if (panel == nullptr) {
        return false;
    }
    Command().SetLightPause(0);
    const LightInfo info =
        devices::ClampLightInfo(LightInfoOf(panel->GetWordA(), panel->GetWordB()), kKind, customLightCount_);
    if (!keep) {
        // A preview while a slider or the palette is dragged: the picture only.
        lightSetting_ = SettingOf(info);
        Lighting()->StartMode(lightSetting_);
        WakeLightingThread();
        return true;
    }
    profile_.SetLightInfo(LightWordA(info), LightWordB(info), {});
    SaveProfile();
    ApplyLightSettings();  // the custom effect's steps are read again with its mode
    panel->UpdateLightLayout(info.selectItem);
    const profiles::LightNameLists names = ReadLightNames();
    keyInfo_.UpdateLogo(*this, info.selectItem, names.modeNames, names.customNames,
                        [this](std::string_view id) { return Translate(id); });
    DownloadSettings(0, 0);
    return settingsWritten_;
}
