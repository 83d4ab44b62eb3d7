#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "profiles/ProfileData.h"

namespace ui {
class Container;
}

// The mouse page's resolution, polling-rate and pointer controls, found by name in the device's page:
// what they show and the rules between them. Missing controls are skipped.
class MouseStageControls {
  public:
    explicit MouseStageControls(ui::Container& root) : root_(root) {}

    // Slider 0-91 and edit 0-12400 for every stage.
    void SetRanges();
    void ShowStages(const std::vector<DpiStage>& stages, int activeStage);
    // The slider of stage n moved to `index`: its resolution goes into the stage's edit.
    void ShowResolution(int stage, int index);
    // Stage n switched on or off; the last stage still on cannot be switched off.
    void ShowStageEnabled(int stage, bool enabled);
    void ShowPollingStage(int stage);
    // The words of the profile's "SystemStages": double click | speed << 16, precision | page << 16,
    // wheel lines | polling stage << 16.
    void ShowPointer(const std::array<int32_t, 3>& system);
    struct Pointer {
        int speed = 0;
        bool precision = false;
        bool pageScroll = false;
        int wheelLines = 0;
        int doubleClickMs = 0;
    };
    // What the pointer controls show; a missing control reads as `shown` has it.
    Pointer ReadPointer(const Pointer& shown) const;

  private:
    ui::Container& root_;
};
