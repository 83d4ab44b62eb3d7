/*
 * Maps element names to the creators of the program's own controls. One table serves both the
 * toolkit's factory registry and a direct lookup by name.
 */
#include "panels/CustomControls.h"

#include "panels/DeviceOption.h"
#include "panels/DeviceProfileUI.h"
#include "panels/Displays.h"
#include "panels/ImageButtons.h"
#include "panels/KeyButtons.h"
#include "panels/KeySetControlUI.h"
#include "panels/LightControlUI.h"
#include "panels/ListItems.h"
#include "panels/MacroControlUI.h"
#include "panels/MpDevicePowerUI.h"
#include "panels/NativeWindow.h"
#include "ui/ControlFactory.h"

namespace panels {
namespace {

template <typename T>
std::unique_ptr<ui::Control> Make() {
    return std::make_unique<T>();
}

struct Entry {
    std::string_view name;
    std::unique_ptr<ui::Control> (*create)();
};

// Each name is found by exact comparison, both in the registry and in CreateCustomControl.
constexpr Entry kControls[] = {
    {"DeviceOption", &Make<CDeviceOptionUI>},
    {"DeviceKeyButton", &Make<CDeviceKeyButtonUI>},
    {"SelectPanel", &Make<CSelectPanelUI>},
    {"CircleProgress", &Make<CCircleProgressUI>},
    {"HandImgButton", &Make<CHandImgButtonUI>},
    {"HandImgSelectButton", &Make<CHandImgSelectButtonUI>},
    {"RedioMacroButton", &Make<CRedioMacroButtonUI>},
    {"ComboEditContainerElement", &Make<CComboEditContainerElementUI>},
    {"CloudShareListItemUI", &Make<CCloudShareListItemUI>},
    {"Wnd", &Make<CWndUI>},
    {"ChartView", &Make<CChartViewUI>},
    {"DeviceProfile", &Make<CDeviceProfileUI>},
    {"KeySetControl", &Make<CKeySetControlUI>},
    {"MpDevicePower", &Make<CMpDevicePowerUI>},
    {"LightControl", &Make<CLightControlUI>},
    {"MacroControl", &Make<CMacroControlUI>},
};

}  // namespace

bool RegisterCustomControls() {
    bool all = true;
    for (const Entry& entry : kControls) {
        // A name that is already registered is skipped and does not count as a failure.
        if (!ui::ControlFactory::IsRegistered(entry.name)) {
            // Register is evaluated before `&& all`, so one failure does not stop the
            // registrations after it.
            all = ui::ControlFactory::Register(std::string(entry.name), entry.create) && all;
        }
    }
    return all;
}

// A linear search of the table, which makes a fresh control on each match.
std::unique_ptr<ui::Control> CreateCustomControl(std::string_view elementName) {
    for (const Entry& entry : kControls) {
        if (entry.name == elementName) {
            return entry.create();
        }
    }
    return nullptr;
}

}  // namespace panels
