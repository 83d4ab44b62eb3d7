/*
 * Fills the gallery window from constant sample tables once the skin is built: InitWindow fills
 * the device list, the two charts and the macro step rows, then marks two keys as reassigned and
 * two as selected. Controls are found by name, and one that is missing or of another type is
 * skipped. The selected sample entry gets a GallerySampleDevice, owned by the window, which the
 * entry drives through IDeviceEntryTarget. When it connects, that device puts fixed colours on
 * named key buttons and moves its frame serial once; every other call of the interface does
 * nothing or returns a constant.
 */
#include "app/GalleryWnd.h"

#include <iterator>
#include <utility>

#include "panels/CustomControls.h"
#include "panels/DeviceOption.h"
#include "panels/Displays.h"
#include "panels/KeyButtons.h"
#include "panels/ListItems.h"
#include "ui/Container.h"
#include "ui/Label.h"
#include "ui/Messages.h"

namespace app {

namespace {

// The lights of the sample picture: colour 0xRRGGBB and brightness, as a lighting frame gives them.
struct SampleLight {
    const char* name;
    int rgb;
    int brightness;
};
// Each name is a key button of the picture; a name with no such control is skipped, not treated as
// an error.
constexpr SampleLight kSampleLights[] = {
    {"light_logo", 0x00C8FF, 255},
    {"light_left", 0xFF3D9A, 220},
    {"light_right", 0xFF8A00, 140},
    {"light_wheel", 0x2ECC71, 255},
};

struct SampleEntry {
    int kind;
    int variant;
    const char* name;
    bool selected;  // drives the sample device and its picture
    bool synchro;
    bool linked;
};
// Handed to the list's device entries in order; only the first is selected, so at most one sample
// device is made.
constexpr SampleEntry kSampleEntries[] = {
    {2, 0, "Mouse", true, false, true},
    {1, 0, "Keyboard", false, true, true},
    {3, 0, "Hard mouse pad", false, false, true},
    {3, 1, "Soft mouse pad", false, false, true},
    {4, 0, "Headset", false, false, true},
    {5, 0, "Hub", false, false, true},
    {0, 0, "Unlinked device", false, false, false},
};

struct SampleItem {
    const char* label;
    double value;
};
// The pie values sum to 100 (42 + 23 + 14 + 12 + 9), so each slice is that many percent.
constexpr SampleItem kKeyUse[] = {{"Left", 42}, {"Right", 23}, {"Wheel", 14}, {"Side", 12}, {"DPI", 9}};
constexpr SampleItem kWeek[] = {{"Mo", 3.1}, {"Tu", 4.6}, {"We", 2.2}, {"Th", 5.0},
                                {"Fr", 6.4}, {"Sa", 1.5}, {"Su", 0.8}};

struct SampleStep {
    const char* key;
    const char* action;
    const char* delay;
};
constexpr SampleStep kSteps[] = {
    {"A", "Press", "30"}, {"A", "Release", "45"}, {"Left button", "Click", "120"}};

}  // namespace

// Stands in for a device object: connected, display on, and one lighting frame, computed when it
// connects. Nothing else ever changes, so the picture is drawn once.
class GallerySampleDevice : public panels::IDeviceEntryTarget {
  public:
    explicit GallerySampleDevice(ui::WindowBase& window) : window_(window) {}
    // Clears the entry's pointer to this object, which the entry handed over through
    // SetSelectorEntry, before the object is gone.
    ~GallerySampleDevice() {
        if (entry_ != nullptr) {
            entry_->AttachDevice(nullptr);
        }
    }

    void SetSelectorEntry(CDeviceOptionUI* entry) override { entry_ = entry; }
    void OnConnected() override {
        for (const SampleLight& light : kSampleLights) {
            if (auto* key = dynamic_cast<CDeviceKeyButtonUI*>(window_.FindControl(light.name))) {
                key->SetLightOverlay(light.rgb, light.brightness, true);
            }
        }
        // The serial goes from 0 to 1 here and never changes again, which gives the single frame
        // the picture shows.
        ++serial_;
    }
    void ReloadFromDevice() override {}
    void RefreshStatus() override {}
    void FirstHook() override {}
    void SecondHook() override {}
    bool IsCommandChannelOpen() const override { return true; }
    int GetPowerParameter() const override { return 0; }
    bool IsDisplayEnabled() const override { return true; }
    uint64_t GetFrameSerial() const override { return serial_; }

  private:
    ui::WindowBase& window_;
    CDeviceOptionUI* entry_ = nullptr;
    uint64_t serial_ = 0;
};

}  // namespace app

GalleryWnd::GalleryWnd() = default;

// Defined here, where GallerySampleDevice is a complete type, as destroying the unique_ptr member
// requires.
GalleryWnd::~GalleryWnd() = default;

std::unique_ptr<ui::Control> GalleryWnd::CreateControl(std::string_view elementName) {
    return panels::CreateCustomControl(elementName);
}

void GalleryWnd::InitWindow() {
    FillDeviceList();
    FillCharts();
    FillRows();
    for (const char* name : {"key_left", "key_right"}) {
        if (auto* key = dynamic_cast<CDeviceKeyButtonUI*>(FindControl(name))) {
            key->SetKeySetMarkHidden(false);  // reassigned keys
        }
    }
    for (const char* name : {"key_dpi", "key_side_front"}) {
        if (auto* key = dynamic_cast<CDeviceKeyButtonUI*>(FindControl(name))) {
            key->SetKeySelected(true);
        }
    }
}

void GalleryWnd::FillDeviceList() {
    auto* list = dynamic_cast<ui::Container*>(FindControl("gallery_devices"));
    if (list == nullptr) {
        return;
    }
    int sample = 0;
    // The loop ends at the list's end or after all seven samples; an item that is not a device
    // entry uses up no sample, so with a label at item 0 the first sample goes to item 1.
    for (int i = 0; i < list->GetCount() && sample < static_cast<int>(std::size(app::kSampleEntries)); ++i) {
        auto* entry = dynamic_cast<CDeviceOptionUI*>(list->GetItemAt(i));
        if (entry == nullptr) {
            continue;
        }
        const app::SampleEntry& s = app::kSampleEntries[sample++];
        entry->SetEntryGroup("gallery_device_entries");
        entry->SetDeviceIcon(s.kind, s.variant);
        entry->SetEntryName(s.name);
        if (s.synchro) {
            entry->ShowSynchroOption(true);
            entry->SetSynchro(true);
        }
        entry->SetLinked(s.linked);
        if (s.selected) {
            entry->SelectEntry(true);
            entry->SetPreviewControl(FindControl("gallery_picture"));
            // The window owns the device; the entry only gets its pointer, and the preview control
            // is set before the refresh starts.
            device_ = std::make_unique<app::GallerySampleDevice>(*this);
            entry->AttachDevice(device_.get());
            entry->StartRefresh();
        }
    }
}

void GalleryWnd::FillCharts() {
    if (auto* pie = dynamic_cast<CChartViewUI*>(FindControl("gallery_pie"))) {
        for (const app::SampleItem& item : app::kKeyUse) {
            pie->AddItem(item.label, item.value);
        }
    }
    if (auto* bars = dynamic_cast<CChartViewUI*>(FindControl("gallery_bars"))) {
        for (const app::SampleItem& item : app::kWeek) {
            bars->AddItem(item.label, item.value);
        }
    }
}

// The macro step rows build their content when they join the window; each row's labels are its own.
void GalleryWnd::FillRows() {
    auto* list = dynamic_cast<ui::Container*>(FindControl("gallery_steps"));
    if (list == nullptr) {
        return;
    }
    int step = 0;
    // As in FillDeviceList, rows of another type are skipped without using up one of the three
    // steps.
    for (int i = 0; i < list->GetCount() && step < static_cast<int>(std::size(app::kSteps)); ++i) {
        auto* row = dynamic_cast<CComboEditContainerElementUI*>(list->GetItemAt(i));
        if (row == nullptr) {
            continue;
        }
        const app::SampleStep& s = app::kSteps[step++];
        // Each row's sub-controls text1, text2 and delay_edit get the key, the action and the
        // delay; a row lacking one of them keeps its text there.
        for (auto [name, text] : {std::pair{"text1", s.key}, {"text2", s.action}, {"delay_edit", s.delay}}) {
            if (ui::Control* control = ui::PaintManager::FindSubControl(row, name)) {
                control->SetText(text);
            }
        }
    }
}

intptr_t GalleryWnd::HandleCustomMessage(uint32_t message, uintptr_t, intptr_t, bool& handled) {
    // The handler only watches: handled stays false for every message, and a destroy also quits
    // the event loop with code 0 when there is one.
    handled = false;
    if (message == ui::kMsgDestroy && GetEventLoop() != nullptr) {
        GetEventLoop()->Quit(0);
    }
    return 0;
}
