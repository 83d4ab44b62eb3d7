#pragma once

#include <string>
#include <vector>

#include "macro/KeyNames.h"
#include "profiles/ProfileData.h"

class CHalvenorUSBDevice;

// What the mouse page says about its keys: each picture key's tooltip (the key's name) and the rows of
// "device_setkeyinfo_list", one per key, naming the key and its current assignment. The rows take
// their look from the skin's styles kNameStyle and kValueStyle.
class MouseKeyInfo {
  public:
    static constexpr const char* kListName = "device_setkeyinfo_list";
    static constexpr const char* kNameStyle = "mouse_keyinfo_name";
    static constexpr const char* kValueStyle = "mouse_keyinfo_value";
    static constexpr int kRowHeight = 25;
    static constexpr int kNameWidth = 200;
    static constexpr int kValueWidth = 180;
    static constexpr int kFirstCustomMode = 12;
    // The language keys of the "logo" light button's text.
    static constexpr const char* kLightSetTextId = "Light_Set";
    static constexpr const char* kOverallLightSetTextId = "Overall_Light_Set";

    void Update(CHalvenorUSBDevice& device, const std::vector<KeyAssignment>& keys,
                const std::vector<std::string>& macroNames, const keycodes::Translate& translate);
    // The "logo" light button: its tooltip, and a text naming the overall light setting and its mode
    // (a built-in mode's language key from `modeNames`, a custom mode's own name from `customNames`).
    void UpdateLogo(CHalvenorUSBDevice& device, int mode, const std::vector<std::string>& modeNames,
                    const std::vector<std::string>& customNames, const keycodes::Translate& translate);
    const std::string& LogoText() const { return logoText_; }
    // The display name of key k's assignment; empty before the first update or for a key without button.
    const std::string& AssignmentText(int key) const;

  private:
    std::vector<std::string> texts_;
    std::string logoText_;
};
