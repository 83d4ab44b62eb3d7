#pragma once

// The real main window on the mouse's page, driven as a user does, against the simulated mouse.
#include <gmock/gmock.h>

#include <deque>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/DeviceRoutes.h"
#include "panels/DeviceProfileUI.h"
#include "profiles/JsonFile.h"
#include "sim/DeviceSpec.h"
#include "tests/app_window_fixture.h"
#include "ui/Desktop.h"
#include "ui/Edit.h"
#include "ui/List.h"
#include "ui/WindowBase.h"

namespace windowtest {

using Bytes = std::vector<uint8_t>;

inline constexpr uint8_t kBegin = 0x01, kEnd = 0x02, kInfo = 0x03, kWriteMem = 0x06, kReadKeys = 0x07,
                         kWriteKeys = 0x09;

inline std::vector<std::string> LayoutFaults(const ui::Control& control);

// Answers each message box the main window opens with the next button of `answers` and keeps its text,
// and where its controls overlap or leave their parents.
class MessageBoxes : public ui::IWindowPresenter {
  public:
    explicit MessageBoxes(ui::IEventLoop& loop) : loop_(loop) { ui::SetWindowPresenter(this); }
    ~MessageBoxes() override { ui::SetWindowPresenter(nullptr); }
    void Present(ui::WindowBase& window) override {
        if (window.GetWindowClassName() != "MsgWnd") {
            return;
        }
        const std::string button = answers.empty() ? "cancel_btn" : answers.front();
        if (!answers.empty()) {
            answers.pop_front();
        }
        loop_.Post([this, &window, button] {
            shown.push_back(window.FindControl("MessageText")->GetText());
            window.GetPaintManager().UpdateLayout();
            for (std::string& fault : LayoutFaults(*window.GetPaintManager().GetRoot())) {
                layoutFaults.push_back(std::move(fault));
            }
            window.FindControl(button)->Click();
        });
    }
    void Forget(ui::WindowBase&) override {}

    std::deque<std::string> answers;
    std::vector<std::string> shown;
    std::vector<std::string> layoutFaults;

  private:
    ui::IEventLoop& loop_;
};

class RoutesTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        boxes_ = std::make_unique<MessageBoxes>(loop);
    }
    void TearDown() override {
        WindowTest::TearDown();
        boxes_.reset();
    }

    // The mouse plugged in, read into its page, with the transcript of all that cleared.
    void Connect(sim::DeviceSpec spec = sim::MakeDeviceSpec(DeviceKind::Mouse)) {
        firmware = std::make_shared<sim::Firmware>(std::move(spec));
        for (const sim::Fault& fault : faultsAtConnection) {
            firmware->InjectFault(fault);
        }
        bus->Attach(firmware);
        Start();
        ASSERT_TRUE(PumpUntil([&] { return list->LinkedCount() == 1; }));
        loop.Advance(panels::kRefreshDelayMs);
        mouse = dynamic_cast<CHalvenorMouseDevice*>(list->CurrentDevice());
        ASSERT_NE(mouse, nullptr);
        panel = app::DeviceRoutes::ProfilePanel(*mouse);
        ASSERT_NE(panel, nullptr);
        firmware->ClearTranscript();
    }

    template <class T = ui::Control>
    T* Find(const std::string& name) const {
        auto* control = dynamic_cast<T*>(window->FindControl(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    Bytes Commands() const {
        Bytes commands;
        for (const auto& report : firmware->Transcript()) {
            commands.push_back(report[3]);
        }
        return commands;
    }
    Bytes Record() const { return firmware->ReadMemory(0, 46); }
    Json::Value Profile() const { return CJsonFile().ReadJsonFile(mouse->ProfilePath())["Device"][0]; }
    // The profile buttons sit in a menu that opens first.
    ui::Control* ProfileButton(const std::string& name) {
        if (!Find("profile_menu_layout")->IsVisible()) {
            Find("profile_fun_spread_btn")->Click();
        }
        return Find(name);
    }
    // Types into an edit and leaves it, as a user does.
    void Type(const std::string& name, const std::string& text) {
        auto* edit = Find<ui::Edit>(name);
        edit->SetFocus();
        edit->SetText(text);
        window->GetPaintManager().SetFocus(nullptr);
    }

    std::unique_ptr<MessageBoxes> boxes_;
    std::vector<sim::Fault> faultsAtConnection;  // in force from the start
    std::shared_ptr<sim::Firmware> firmware;
    CHalvenorMouseDevice* mouse = nullptr;
    CDeviceProfileUI* panel = nullptr;
};

// Where visible siblings overlap or a visible control leaves its parent, one line each. The keys and lights
// floated on the device picture sit on it by design, the rows of a scrolling container may run past it,
// and a combo's rows are its drop-down, shown below it.
inline std::vector<std::string> LayoutFaults(const ui::Control& control) {
    std::vector<std::string> faults;
    const auto* container = dynamic_cast<const ui::Container*>(&control);
    if (container == nullptr || dynamic_cast<const ui::Combo*>(&control) != nullptr) {
        return faults;
    }
    auto describe = [](const ui::Control& c) {
        const ui::Rect r = c.GetPos();
        return fmt::format("{} \"{}\" {},{},{},{}", c.GetClass(), c.GetName(), r.x, r.y, r.w, r.h);
    };
    const bool picture = control.GetClass() == "SelectPanel";
    const ui::Rect outer = control.GetPos();
    std::vector<const ui::Control*> shown;
    for (int i = 0; i < container->GetCount(); ++i) {
        const ui::Control* child = container->GetItemAt(i);
        if (!child->IsVisible() || (picture && child->IsFloat())) {
            continue;
        }
        const ui::Rect r = child->GetPos();
        const bool inside =
            r.x >= outer.x && r.y >= outer.y && r.Right() <= outer.Right() && r.Bottom() <= outer.Bottom();
        if (!inside && !r.Empty() && !container->IsVScrollEnabled()) {
            faults.push_back(describe(*child) + " leaves " + describe(control));
        }
        for (const ui::Control* before : shown) {
            if (r.Intersects(before->GetPos())) {
                faults.push_back(describe(*child) + " overlaps " + describe(*before));
            }
        }
        shown.push_back(child);
        for (std::string& fault : LayoutFaults(*child)) {
            faults.push_back(std::move(fault));
        }
    }
    return faults;
}

}  // namespace windowtest
