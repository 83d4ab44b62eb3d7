/*
 * Tests the mouse device object without a window, against simulated firmware whose transcript
 * records every request. Connect rebuilds the bus, firmware and device from a spec, builds the
 * page controls and opens the command channel, so each test or loop case can start from an altered
 * spec or inject a new fault. The tests compare the command bytes sent, the settings record and
 * the key and macro areas of firmware memory, the controls found by name and the saved profile
 * file. They cover connection, settings, key and macro downloads, profile switches, faults,
 * wireless links, old firmware and thread shutdown.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "devices_test_support.h"
#include "macro/MacroStore.h"
#include "profiles/JsonFile.h"
#include "sim/DeviceSpec.h"

namespace {

using namespace devicetest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Command bytes as they appear in the simulated firmware's transcript; Commands() lists the
// command byte of each request in order.
constexpr uint8_t kBegin = 0x01, kEnd = 0x02, kInfo = 0x03, kReadMem = 0x05, kWriteMem = 0x06,
                  kReadKeys = 0x07, kWriteKeys = 0x09, kMacro = 0x15, kShoot = 0x17, kLink = 0xAA;

// Records each firmware-update callback by count. ConfirmFirmwareUpdate answers with confirm, and
// StartUpdater reports success.
class FirmwareHost : public IFirmwareUpdateHost {
  public:
    bool confirm = false;
    int asked = 0, ended = 0, started = 0, missing = 0;
    bool ConfirmFirmwareUpdate() override {
        ++asked;
        return confirm;
    }
    void EndProgram() override { ++ended; }
    bool StartUpdater(const std::string&, const std::string&, const std::string&) override {
        ++started;
        return true;
    }
    void ShowUpdaterMissing() override { ++missing; }
};

class MouseDeviceTest : public DeviceTest {
  protected:
    // Every test starts with a default wired mouse spec, connected but not yet through
    // OnConnected.
    void SetUp() override {
        DeviceTest::SetUp();
        Connect(sim::MakeDeviceSpec(DeviceKind::Mouse), DeviceKind::Mouse);
    }
    void TearDown() override {
        device_.reset();
        DeviceTest::TearDown();
    }

    // The old device is released before the bus and firmware it uses are replaced, so each call
    // starts from a fresh simulated device with an empty transcript and empty fault list.
    void Connect(sim::DeviceSpec spec, DeviceKind kind) {
        device_.reset();
        bus_ = std::make_shared<sim::SimBus>();
        firmware_ = std::make_shared<sim::Firmware>(std::move(spec));
        bus_->Attach(firmware_);
        device_ = std::make_unique<CHalvenorMouseDevice>(bus_);
        device_->SetLayoutFile("XML/DeviceXml/mousedevice.xml");
        device_->SetKeyCount(8);
        device_->SetLightCount(7);
        device_->SetDeviceFolderName("mouse");
        device_->SetLightConfigName("vardo_light");
        // The host is passed by address, so tests that reset host_ by assignment keep the same
        // object the device calls.
        device_->SetFirmwareHost(&host_);
        BuildMousePage(*device_);
        device_->BindDevicePicture();
        device_->SetProfileBaseName("first");
        DeviceIdentityRow row;
        row.kind = kind;
        row.path = bus_->PathsOf(0)[4];
        // The command channel uses path index 4 of the single attached device.
        ASSERT_TRUE(device_->OpenCommandChannel(row));
    }

    // Connected, with the transcript of the connection cleared.
    void Connected() {
        // Connection traffic is cleared so a test's expectations cover only the commands it causes
        // itself.
        device_->OnConnected();
        firmware_->ClearTranscript();
    }

    // The first 46 bytes of firmware memory hold the settings record; stage n's resolution index
    // is at byte 15 + n.
    Bytes Record() const { return firmware_->ReadMemory(0, 46); }
    std::string ProfileText() const { return ReadText(UserFolder("mouse") + "first.Json"); }

    // Looks up a page control by name; a missing name or a control of another type gives null.
    template <class T>
    T* Control(const std::string& name) {
        return dynamic_cast<T*>(device_->FindSubControl(name));
    }

    std::shared_ptr<sim::SimBus> bus_;
    std::shared_ptr<sim::Firmware> firmware_;
    std::unique_ptr<CHalvenorMouseDevice> device_;
    FirmwareHost host_;
};

TEST_F(MouseDeviceTest, ConnectionReadsInfoAndKeyTableAndMapsTheKeys) {
    device_->OnConnected();
    const auto transcript = firmware_->Transcript();
    // Connection sends exactly begin, info with length 34, key-table read with length 30, then
    // end.
    ASSERT_EQ(transcript.size(), 4u);
    EXPECT_THAT(transcript[0], ElementsAreArray(Request(kBegin)));
    EXPECT_THAT(transcript[1], ElementsAreArray(Request(kInfo, 34)));
    EXPECT_THAT(transcript[2], ElementsAreArray(Request(kReadKeys, 30)));  // 10 slots of 3 bytes
    EXPECT_THAT(transcript[3], ElementsAreArray(Request(kEnd)));
    // Keys 8 and 9 share the factory code 00 00 00 and take its first slot.
    EXPECT_THAT(device_->GetKeySlotMap(0), testing::IsSupersetOf({0, 1, 2, 3, 4, 5, 6, 7, 8}));
    // Only the first 10 entries of slot map 0 are checked. The map can be longer, which is why the
    // superset check above is used.
    EXPECT_THAT(
        std::vector<uint8_t>(device_->GetKeySlotMap(0).begin(), device_->GetKeySlotMap(0).begin() + 10),
        ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 8));
    EXPECT_EQ(Control<ui::Slider>("DPI_slider_3")->GetMaxValue(), 91);
    // The profile was created from the defaults and shown.
    EXPECT_NE(ProfileText().find("DPIStages"), std::string::npos);
    EXPECT_EQ(Control<ui::Edit>("DPI_edit_3")->GetText(), "6400");
    // The default spec's firmware version raises no update question.
    EXPECT_EQ(host_.asked, 0);
    // One row per key of the picture, naming the key and its assignment.
    auto* list = Control<ui::List>("device_setkeyinfo_list");
    ASSERT_EQ(list->GetCount(), 8);
    auto* row = dynamic_cast<ui::Container*>(list->GetItemAt(5));
    EXPECT_TRUE(row->IsVisible() && row->IsEnabled());
    // Row 5's label and key 5's tooltip carry the same name.
    EXPECT_EQ(row->GetItemAt(0)->GetText(), "mouse_key_DPI_add");
    EXPECT_EQ(device_->GetKeyButton(5)->GetToolTip(), "mouse_key_DPI_add");
    EXPECT_FALSE(device_->KeyInfo().AssignmentText(5).empty());
    EXPECT_EQ(row->GetItemAt(1)->GetText(), device_->KeyInfo().AssignmentText(5));
}

TEST_F(MouseDeviceTest, ResolutionSliderReleaseSavesAndWritesTheRecord) {
    Connected();
    // ShowSliderResolution only updates the edit: position 61 reads 6400, and the transcript
    // afterwards holds only Apply's four commands.
    device_->ShowSliderResolution(2, 61);
    EXPECT_EQ(Control<ui::Edit>("DPI_edit_2")->GetText(), "6400");
    ASSERT_TRUE(device_->ApplyStageIndex(2, 61));
    EXPECT_THAT(Commands(*firmware_), ElementsAre(kBegin, kWriteMem, kWriteMem, kEnd));
    const auto transcript = firmware_->Transcript();
    EXPECT_EQ(transcript[1][4], 56);
    EXPECT_EQ(transcript[2][4], 10);  // 66 bytes in all
    EXPECT_EQ(transcript[2][5], 56);
    const Bytes record = Record();
    // Stage 2's resolution index lives at byte 15 + 2 = 17.
    EXPECT_EQ(record[17], 61);
    EXPECT_EQ(record[3], 2);   // 4 - speed 2
    EXPECT_EQ(record[14], 3);  // the default polling stage
    EXPECT_THAT(CJsonFile()
                    .ReadJsonFile(UserFolder("mouse") +
                                  "first.Json")["Device"][0]["DPIStages"]["StageDPIs"][2]["StageDPIX"]
                    .asInt(),
                61);
}

// One typed resolution case: the text typed, the lowest resolution the device reports and the
// stage index expected.
struct TypedCase {
    const char* text;
    uint16_t deviceLowest;
    int index;
};

TEST_F(MouseDeviceTest, TypedResolutionIsRaisedToTheDeviceLowestAndCapped) {
    // With a reported lowest of 200, "100" gives index 0; with 400 it gives 2, and empty text also
    // gives 2. "6400" gives 61, and both "99999" and "12500" are capped at the top index 91.
    const std::vector<TypedCase> cases = {
        {"100", 200, 0},    {"100", 400, 2},    {"6400", 200, 61},
        {"99999", 200, 91}, {"12500", 200, 91}, {"", 400, 2},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " lowest " + std::to_string(c.deviceLowest));
        sim::DeviceSpec spec = sim::MakeDeviceSpec(DeviceKind::Mouse);
        // The device's lowest resolution is set as a little-endian 16-bit value at bytes 14 and 15
        // of the info reply.
        spec.deviceInfo[14] = static_cast<uint8_t>(c.deviceLowest & 0xFF);
        spec.deviceInfo[15] = static_cast<uint8_t>(c.deviceLowest >> 8);
        Connect(spec, DeviceKind::Mouse);
        Connected();
        ASSERT_TRUE(device_->ApplyTypedResolution(0, c.text));
        EXPECT_EQ(Record()[15], c.index);
        EXPECT_EQ(device_->Stages()[0].dpiX, c.index);
    }
}

TEST_F(MouseDeviceTest, PollingOptionSelectsOneStageAndSendsIt) {
    Connected();
    // Each pair is the stage applied and the value expected at record byte 14. Stage 7, beyond the
    // five options, is sent as 0 and selects option 0.
    for (const auto& [stage, sent] : std::vector<std::pair<int, int>>{{2, 2}, {7, 0}, {4, 4}}) {
        firmware_->ClearTranscript();
        ASSERT_TRUE(device_->ApplyPollingRate(stage));
        EXPECT_THAT(Commands(*firmware_), ElementsAre(kBegin, kWriteMem, kWriteMem, kEnd));
        EXPECT_EQ(Record()[14], sent);
        // Exactly one polling option is selected after each apply: the one for the value sent.
        for (int n = 0; n < 5; ++n) {
            EXPECT_EQ(Control<ui::Option>("polling_rate_option_" + std::to_string(n))->IsSelected(),
                      n == sent);
        }
    }
}

TEST_F(MouseDeviceTest, LastEnabledStageCannotBeSwitchedOff) {
    Connected();
    for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(device_->ApplyStageEnabled(n, false));
    }
    // After stages 0 to 3 are off, stage 4 is the last enabled stage: its checkbox stays checked
    // but is disabled, and disabling it is refused.
    ASSERT_TRUE(device_->ApplyStageEnabled(3, false));
    EXPECT_FALSE(Control<ui::CheckBox>("DPI_enable_check_4")->IsEnabled());
    EXPECT_TRUE(Control<ui::CheckBox>("DPI_enable_check_4")->IsSelected());
    EXPECT_FALSE(Control<ui::Control>("DPI_layout_3")->IsEnabled());
    EXPECT_FALSE(device_->ApplyStageEnabled(4, false));
    EXPECT_EQ(device_->Stages()[4].enabled, 1);
    // Turning another stage back on makes stage 4's checkbox usable again.
    ASSERT_TRUE(device_->ApplyStageEnabled(1, true));
    EXPECT_TRUE(Control<ui::CheckBox>("DPI_enable_check_4")->IsEnabled());
}

TEST_F(MouseDeviceTest, PointerSettingsStayInTheProfile) {
    Connected();
    // Pointer settings change the profile only; the empty transcript shows nothing went to the
    // device.
    device_->ApplyPointerSettings(7, false, true, 5, 400);
    EXPECT_TRUE(firmware_->Transcript().empty());
    const Json::Value system =
        CJsonFile().ReadJsonFile(UserFolder("mouse") + "first.Json")["Device"][0]["SystemStages"];
    EXPECT_EQ(system["MouseSpeed"].asInt(), 7);
    // The two flags are stored as integers: false as 0 and true as 1.
    EXPECT_EQ(system["PointerPrecision"].asInt(), 0);
    EXPECT_EQ(system["ScorllPage"].asInt(), 1);
    EXPECT_EQ(system["WheelScorlllinse"].asInt(), 5);
    EXPECT_EQ(system["DoubleClickTime"].asInt(), 400);
}

TEST_F(MouseDeviceTest, ProfileSwitchAppliesTheWholeProfileInOrder) {
    Connected();
    // A second profile with a macro on key 1 (macro 0 exists) and one on key 2 (macro 3 does not).
    Json::Value second = CJsonFile().ReadJsonFile(UserFolder("mouse") + "first.Json");
    // The second profile is a copy of the first with stage 0 set to index 10 and two macro
    // assignments on keys 1 and 2.
    Json::Value& section = second["Device"][0];
    section["DPIStages"]["StageDPIs"][0]["StageDPIX"] = 10;
    section["KeyList"][1]["Assignment"] = 0x700000;
    section["KeyList"][2]["Assignment"] = 0x700300;
    ASSERT_EQ(CJsonFile().WriteJsonFile(second, UserFolder("mouse") + "second.Json"), 0);
    macro::MacroStore store(UserFolder("mouse"));
    // The store's first new entry is macro 0, the one key 1 refers to.
    const auto entry = store.Add();
    ASSERT_TRUE(entry);
    ASSERT_TRUE(store.WriteMacro(*entry, {{1, 1, true, 300}, {1, 1, false, 20}}));

    const auto downloads = device_->ApplyProfile("second");
    EXPECT_EQ(downloads.macros, 0);
    EXPECT_EQ(downloads.keys, 1);
    EXPECT_EQ(device_->KeyInfo().AssignmentText(1), entry->name);
    // The switch sends the settings first, then the macros, then the keys, and each of the last
    // two groups starts with an info request.
    EXPECT_THAT(Commands(*firmware_), ElementsAre(kBegin, kWriteMem, kWriteMem, kEnd,  // settings
                                                  kInfo, kBegin, kMacro, kEnd,         // macros
                                                  kInfo, kBegin, kWriteKeys, kEnd));   // keys
    EXPECT_EQ(Record()[15], 10);
    const Bytes macros = firmware_->MacroArea();
    // The macro area starts with a header; its third byte is the image length, 16 + 6 + 8 = 30 for
    // the one macro of two events.
    EXPECT_THAT(Bytes(macros.begin(), macros.begin() + 4), ElementsAre(0xAA, 0x55, 16 + 6 + 8, 0));
    const Bytes keys = firmware_->KeyAssignments();
    EXPECT_THAT(Bytes(keys.begin() + 3, keys.begin() + 6), ElementsAre(0x70, 0x00, 0x00));
    // Key 2's missing macro is replaced in the device table and in the saved second profile, where
    // 0x100400 is the same three bytes 10 04 00.
    EXPECT_THAT(Bytes(keys.begin() + 6, keys.begin() + 9), ElementsAre(0x10, 0x04, 0x00));  // repaired
    EXPECT_EQ(CJsonFile()
                  .ReadJsonFile(UserFolder("mouse") + "second.Json")["Device"][0]["KeyList"][2]["Assignment"]
                  .asInt(),
              0x100400);
}

TEST_F(MouseDeviceTest, RestoreDefaultsRewritesTheProfileAndTheDevice) {
    Connected();
    ASSERT_TRUE(device_->ApplyStageIndex(0, 40));
    firmware_->ClearTranscript();
    // RestoreDefaults sends nothing by itself; the two downloads after it send the keys and then
    // the settings.
    device_->RestoreDefaults();
    device_->DownloadKeyAssignments(0);
    device_->DownloadSettings(0, 0);
    EXPECT_THAT(Commands(*firmware_),
                ElementsAre(kInfo, kBegin, kWriteKeys, kEnd, kBegin, kWriteMem, kWriteMem, kEnd));
    // The shipped first stage is index 6, shown as 800 in the edit and stored in the profile.
    EXPECT_EQ(Record()[15], 6);  // the shipped first stage
    EXPECT_EQ(device_->Stages()[0].dpiX, 6);
    EXPECT_EQ(Control<ui::Edit>("DPI_edit_0")->GetText(), "800");
    EXPECT_EQ(CJsonFile()
                  .ReadJsonFile(UserFolder("mouse") +
                                "first.Json")["Device"][0]["DPIStages"]["StageDPIs"][0]["StageDPIX"]
                  .asInt(),
              6);
}

// One fault case: its trace name, the fault injected, the result expected from DownloadSettings
// and the commands expected.
struct FaultCase {
    const char* name;
    sim::Fault fault;
    int result;
    Bytes commands;
};

// A rejected step lets the rest of the download run; a step without an answer ends it.
TEST_F(MouseDeviceTest, SettingsDownloadMeetsADeadDevice) {
    // Begin refused: the writes and end still go out and the result is 1. Write rejected: end
    // follows at once and the result is still 1. No answer or unplugging: the download stops with
    // no end and returns 0. In every case the saved profile text stays unchanged.
    const std::vector<FaultCase> cases = {
        {"begin failed", sim::Fault::Status(0xFE, kBegin), 1, {kBegin, kWriteMem, kWriteMem, kEnd}},
        {"write rejected", sim::Fault::Status(0xFF, kWriteMem, 1), 1, {kBegin, kWriteMem, kEnd}},
        {"no answer to the write", sim::Fault::NoAnswer(kWriteMem, 2), 0, {kBegin, kWriteMem, kWriteMem}},
        {"unplugged mid-transfer", sim::Fault::UnplugAfterReports(2), 0, {kBegin, kWriteMem, kWriteMem}},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        Connect(sim::MakeDeviceSpec(DeviceKind::Mouse), DeviceKind::Mouse);
        Connected();
        const std::string profile = ProfileText();
        firmware_->InjectFault(c.fault);
        EXPECT_EQ(device_->DownloadSettings(0, 0), c.result);
        EXPECT_EQ(Commands(*firmware_), c.commands);
        EXPECT_EQ(ProfileText(), profile);
    }
}

TEST_F(MouseDeviceTest, MacroDownloadWithoutAnAnswerIsNotSent) {
    Connected();
    macro::MacroStore store(UserFolder("mouse"));
    const auto entry = store.Add();
    ASSERT_TRUE(entry && store.WriteMacro(*entry, {{1, 1, true, 300}}));
    // Without an answer to the macro command the download returns -1 and sends no end.
    firmware_->InjectFault(sim::Fault::NoAnswer(kMacro));
    EXPECT_EQ(device_->DownloadMacros(), -1);
    EXPECT_THAT(Commands(*firmware_), ElementsAre(kInfo, kBegin, kMacro));
    firmware_->ClearFaults();
    firmware_->ClearTranscript();
    // Once faults and transcript are cleared, the recoil download goes through, returns 0 and
    // sends the shoot command.
    EXPECT_EQ(device_->DownloadRecoil(), 0);
    EXPECT_THAT(Commands(*firmware_), testing::Contains(kShoot));
}

TEST_F(MouseDeviceTest, MacroImageLargerThanTheAreaIsNotSent) {
    sim::DeviceSpec spec = sim::MakeDeviceSpec(DeviceKind::Mouse);
    spec.deviceInfo[6] = 1;  // 128 bytes
    Connect(spec, DeviceKind::Mouse);
    Connected();
    macro::MacroStore store(UserFolder("mouse"));
    for (int m = 0; m < 2; ++m) {
        const auto entry = store.Add();
        ASSERT_TRUE(entry && store.WriteMacro(*entry, std::vector<macro::MacroEvent>(14, {1, 1, true, 10})));
    }
    // Following the 16 + 6 + 8 layout above, two macros of 14 events come to 16 + 2 × (6 + 14 × 4)
    // = 140 bytes, over the 128-byte area. Only the info request is sent.
    EXPECT_EQ(device_->DownloadMacros(), 4);  // 140 bytes: 12 over, 3 whole events and more
    EXPECT_THAT(Commands(*firmware_), ElementsAre(kInfo));
}

// The key table sent is the device's own with the assignments put in: one the connection could not read
// is read again first, and one that still cannot be read is never sent, so the mouse keeps its keys.
TEST_F(MouseDeviceTest, KeyTableNeverReadIsReadAgainOrNotWritten) {
    // One key-table case: its trace name, a fault still in force when the keys are downloaded, the
    // result expected and the commands expected.
    struct Case {
        const char* what;
        std::optional<sim::Fault> fault;  // still in force when the keys are sent
        int result;
        Bytes commands;
    };
    // If the table read at connection went unanswered, a download first reads it again and sends
    // it only when that read succeeds (result 1). A missing answer, a rejected read or an
    // unanswered info request gives -1 and leaves the firmware table as it was.
    const std::vector<Case> cases = {
        {"read again", std::nullopt, 1, {kInfo, kBegin, kReadKeys, kEnd, kBegin, kWriteKeys, kEnd}},
        {"still no answer", sim::Fault::NoAnswer(kReadKeys), -1, {kInfo, kBegin, kReadKeys}},
        {"rejected", sim::Fault::Status(0xFF, kReadKeys), -1, {kInfo, kBegin, kReadKeys, kEnd}},
        {"no answer to the information", sim::Fault::NoAnswer(kInfo), -1, {kInfo}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Connect(sim::MakeDeviceSpec(DeviceKind::Mouse), DeviceKind::Mouse);
        // The key-table read fails during OnConnected, so the device enters each case without a
        // table.
        firmware_->InjectFault(sim::Fault::NoAnswer(kReadKeys));
        device_->OnConnected();
        firmware_->ClearFaults();
        if (c.fault) {
            firmware_->InjectFault(*c.fault);
        }
        firmware_->ClearTranscript();
        const Bytes before = firmware_->KeyAssignments();
        // The diagnostics length before the download, so only the text it adds is searched.
        const size_t diagnostics = Diagnostics().size();

        EXPECT_EQ(device_->DownloadKeyAssignments(0), c.result);
        EXPECT_EQ(Commands(*firmware_), c.commands);
        const Bytes after = firmware_->KeyAssignments();
        const std::string said = Diagnostics().substr(diagnostics);
        if (c.result == 1) {
            // Slot 0 holds the left button's factory code 10 01 00, which is also its assignment.
            EXPECT_THAT(Bytes(after.begin(), after.begin() + 6),
                        ElementsAre(0x10, 0x01, 0x00, 0x10, 0x02, 0x00));
            // A successful download logs nothing about the key table.
            EXPECT_EQ(said.find("key table"), std::string::npos);
        } else {
            EXPECT_EQ(after, before);
            EXPECT_NE(said.find("key table download refused"), std::string::npos) << said;
        }
        // Stops this device's threads before the next case's Connect replaces it.
        device_->StopThreads();
    }
}

TEST_F(MouseDeviceTest, ConnectionEndsAtAStepWithoutAnswer) {
    // Without an answer to info, connection stops after it: no key read and no end.
    firmware_->InjectFault(sim::Fault::NoAnswer(kInfo));
    device_->OnConnected();
    EXPECT_THAT(Commands(*firmware_), ElementsAre(kBegin, kInfo));
    device_->StopThreads();
}

TEST_F(MouseDeviceTest, WirelessMouseChecksTheLinkAndSendsTheSpeedItself) {
    // The same spec, reported as a wireless mouse.
    Connect(sim::MakeDeviceSpec(DeviceKind::Mouse), DeviceKind::WirelessMouse);
    Connected();
    EXPECT_EQ(device_->DownloadSettings(0, 0), 1);
    // The wireless path sends the link request before begin, before the writes and before end.
    EXPECT_THAT(Commands(*firmware_), ElementsAre(kLink, kBegin, kLink, kWriteMem, kWriteMem, kLink, kEnd));
    EXPECT_EQ(Record()[3], 2);  // the speed level, not 4 minus it
    // Speed level 1 goes out as 1 and comes back as 1.
    device_->Profile().SetLightInfo(0x00010400, 0x0000FF01, {});
    // Reloading from the device reads the speed back as 1 as well.
    EXPECT_EQ(device_->DownloadSettings(0, 0), 1);
    EXPECT_EQ(Record()[3], 1);
    device_->ReloadFromDevice();
    EXPECT_EQ(device_->Profile().GetLightInfo().speed, 1);
}

TEST_F(MouseDeviceTest, OldFirmwareAsksAndEitherEndsOrGoesOn) {
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        sim::DeviceSpec spec = sim::MakeDeviceSpec(DeviceKind::Mouse);
        // Version 0x0100 makes the connection ask about a firmware update.
        spec.attributes.versionNumber = 0x0100;
        // Assignment resets the counters while keeping the host's address, which Connect hands to
        // the new device.
        host_ = FirmwareHost{};
        host_.confirm = confirm;
        Connect(spec, DeviceKind::Mouse);
        device_->OnConnected();
        EXPECT_EQ(host_.asked, 1);
        EXPECT_EQ(host_.ended, confirm ? 0 : 1);
        // No updater for this system is shipped: the user is told and the connection goes on.
        EXPECT_EQ(host_.missing, confirm ? 1 : 0);
        // Declining ends the program after info. Confirming, with no updater found, goes on to
        // read the keys and end the connection.
        const Bytes expected = confirm ? Bytes{kBegin, kInfo, kReadKeys, kEnd} : Bytes{kBegin, kInfo};
        EXPECT_EQ(Commands(*firmware_), expected);
    }
}

TEST_F(MouseDeviceTest, ReloadTakesTheDeviceSideChange) {
    Connected();
    // Pressing the simulated resolution button changes the active stage on the device side only.
    ASSERT_TRUE(firmware_->PressResolutionButton());  // stage 1 -> 2
    device_->ReloadFromDevice();
    // Reload sends just two memory reads; the new active stage reaches the device state, byte 19
    // of the settings mirror and the saved profile.
    EXPECT_THAT(Commands(*firmware_), ElementsAre(kReadMem, kReadMem));
    EXPECT_EQ(device_->ActiveStage(), 2);
    EXPECT_EQ(device_->SettingsMirror()[19], 2);
    EXPECT_EQ(CJsonFile()
                  .ReadJsonFile(UserFolder("mouse") + "first.Json")["Device"][0]["DPIStages"]["StageActive"]
                  .asInt(),
              2);
}

TEST_F(MouseDeviceTest, ThreadsStopPromptlyWithTheirDiagnostics) {
    device_->OnConnected();
    // Notifications are read on path index 3, alongside the command channel on path 4.
    ASSERT_TRUE(device_->OpenNotificationChannel(bus_->PathsOf(0)[3]));
    // A device-side change reaches the notification reader.
    ASSERT_TRUE(firmware_->PressResolutionButton());
    // Polls every 10 ms for up to 1000 rounds for the notification with code 0x401 caused by the
    // button press.
    for (int i = 0; i < 1000 && device_->NotificationCount(0x401) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(device_->NotificationCount(0x401), 1u);
    // Waits in the same way for the lighting thread's first frame; light 0 must then be lit.
    for (int i = 0; i < 1000 && device_->GetFrameSerial() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GT(device_->GetFrameSerial(), 0u);
    EXPECT_TRUE(device_->GetLightButton(0)->IsLightOn());
    device_->CloseNotificationChannel();
    device_->StopThreads();
    const std::string diag = Diagnostics();
    // The diagnostics must hold each thread's own stop message and must not contain the third
    // string searched for.
    EXPECT_NE(diag.find("MS设备同步线程设定退出"), std::string::npos);
    EXPECT_NE(diag.find("MS灯光线程设定退出"), std::string::npos);
    EXPECT_EQ(diag.find("超时"), std::string::npos);
    size_t ended = 0;
    // Counts the shared exit message; it must appear exactly twice, once for each of the two
    // threads stopped.
    for (size_t at = diag.find("线程退出：：对象处于激发状态"); at != std::string::npos;
         at = diag.find("线程退出：：对象处于激发状态", at + 1)) {
        ++ended;
    }
    EXPECT_EQ(ended, 2u);
}

}  // namespace
