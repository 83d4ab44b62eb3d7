// The keyboard against its simulated firmware: the connection's exact commands, the key map, the
// settings record of the record the keyboard has active, the reload a device-side change asks for, and
// the key reports its lighting reacts to.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "device/lighting/KeyboardLighting.h"
#include "devices/KeyboardDevice.h"
#include "devices_test_support.h"
#include "profiles/JsonFile.h"
#include "sim/DeviceSpec.h"

namespace {

using namespace devicetest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr uint8_t kBegin = 0x01, kEnd = 0x02, kInfo = 0x03, kReadMem = 0x05, kWriteMem = 0x06,
                  kReadKeys = 0x07, kReadLeds = 0x1B;
constexpr size_t kSlots = 121;  // the simulated keyboard: every position but the five blanks

// The controls of the keyboard page the device drives, as the page layout names them.
void BuildKeyboardPage(CHalvenorUSBDevice& device) {
    auto* picture = AddNamed<CSelectPanelUI>(device, "keyboard_device_key_light");
    for (int p = 0; p < 126; ++p) {
        AddNamed<CDeviceKeyButtonUI>(*picture, "key_" + std::to_string(p))
            ->SetUserData("light_" + std::to_string(p));
    }
    for (int i = 0; i < 4; ++i) {
        AddNamed<ui::Option>(device, "polling_rate_option_" + std::to_string(i));
        AddNamed<ui::Option>(device, "repeat_delay_check_" + std::to_string(i));
    }
    for (const char* name : {"6flag_option", "wflag_option", "winlockflag_option"}) {
        AddNamed<ui::CheckBox>(device, name);
    }
    AddNamed<ui::Slider>(device, "repeat_rate_slider")->SetMaxValue(31);
    AddNamed<ui::Label>(device, "repeat_delay_time_label1");
    AddNamed<ui::Edit>(device, "repeat_input_richedit");
}

class RepeatTarget : public platform::IKeyRepeat {
  public:
    std::vector<std::pair<int, int>> applied;  // delay and interval, ms
    int restored = 0;
    bool Apply(int delayMs, int intervalMs) override {
        applied.emplace_back(delayMs, intervalMs);
        return true;
    }
    void Restore() override { ++restored; }
};

class KeyboardDeviceTest : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        bus_ = std::make_shared<sim::SimBus>();
        firmware_ = std::make_shared<sim::Firmware>(sim::MakeDeviceSpec(DeviceKind::Keyboard));
        bus_->Attach(firmware_);
        device_ = std::make_unique<CHalvenorKeyboardDevice>(bus_);
        device_->SetLayoutFile("XML/DeviceXml/keyboarddevice.xml");
        device_->SetKeyCount(126);
        device_->SetLightCount(126);
        device_->SetDeviceFolderName("keyboard");
        device_->SetLightConfigName("vardo_light");
        device_->SetKeyRepeatTarget(&repeat_);
        BuildKeyboardPage(*device_);
        device_->BindDevicePicture();
        device_->SetProfileBaseName("first");
        DeviceIdentityRow row;
        row.kind = DeviceKind::Keyboard;
        row.path = bus_->PathsOf(0)[4];
        ASSERT_TRUE(device_->OpenCommandChannel(row));
    }
    void TearDown() override {
        device_.reset();
        DeviceTest::TearDown();
    }

    void Connected() {
        device_->OnConnected();
        firmware_->ClearTranscript();
    }
    Json::Value Profile() const { return CJsonFile().ReadJsonFile(UserFolder("keyboard") + "first.Json"); }
    template <class T>
    T* Control(const std::string& name) {
        return dynamic_cast<T*>(device_->FindSubControl(name));
    }

    std::shared_ptr<sim::SimBus> bus_;
    std::shared_ptr<sim::Firmware> firmware_;
    std::unique_ptr<CHalvenorKeyboardDevice> device_;
    RepeatTarget repeat_;
};

TEST_F(KeyboardDeviceTest, ConnectionReadsTheTablesBetweenBeginAndEndAndMapsEveryKey) {
    ASSERT_EQ(sim::MakeDeviceSpec(DeviceKind::Keyboard).keySlots.size(), kSlots);
    device_->OnConnected();
    const auto transcript = firmware_->Transcript();
    // 363 bytes of key table in chunks of 56, then 121 LED bytes in chunks of 56.
    ASSERT_THAT(Commands(*firmware_),
                ElementsAre(kBegin, kInfo, kReadKeys, kReadKeys, kReadKeys, kReadKeys, kReadKeys, kReadKeys,
                            kReadKeys, kReadLeds, kReadLeds, kReadLeds, kEnd));
    EXPECT_THAT(transcript[1], ElementsAreArray(Request(kInfo, 34)));
    EXPECT_THAT(transcript[2], ElementsAreArray(Request(kReadKeys, 56)));
    EXPECT_THAT(transcript[8], ElementsAreArray(Request(kReadKeys, 363 - 6 * 56, 6 * 56)));
    EXPECT_THAT(transcript[11], ElementsAreArray(Request(kReadLeds, 121 - 2 * 56, 2 * 56)));
    const keyboard::KeyMap& map = device_->KeyMap();
    for (size_t p = 0; p < 126; ++p) {
        const bool blank = p == 18 || p == 19 || p == 20 || p == 62 || p == 104;
        EXPECT_EQ(map.slot[p] == keyboard::kNone, blank) << "position " << p;
        // The simulated keyboard's LED of each key is its position, also past the slot count.
        EXPECT_EQ(map.led[p], blank ? keyboard::kNone : p) << "position " << p;
    }
    EXPECT_EQ(map.slot[125], kSlots - 1);
    // The profile was made from the defaults and the system page shows it.
    EXPECT_EQ(Profile()["Device"][0]["SystemStages"]["PollingRate"].asInt(), 3);
    EXPECT_TRUE(Control<ui::Option>("polling_rate_option_3")->IsSelected());
    EXPECT_TRUE(Control<ui::Option>("repeat_delay_check_1")->IsSelected());
    EXPECT_EQ(Control<ui::Slider>("repeat_rate_slider")->GetValue(), 20);
    EXPECT_EQ(Control<ui::Label>("repeat_delay_time_label1")->GetText(), "Repeat_Delay_Time500ms");
    // 500 ms, and slider 20 of 31: 20.2 a second.
    EXPECT_THAT(repeat_.applied, ElementsAre(std::pair{500, 49}));
}

// A read the keyboard does not answer still ends the sequence: a keyboard left inside Begin would wait
// for the rest of a transfer.
TEST_F(KeyboardDeviceTest, EndIsSentAlsoWhenATableReadFails) {
    for (const int failing : {kInfo, kReadKeys, kReadLeds}) {
        firmware_->ClearTranscript();
        firmware_->InjectFault(sim::Fault::NoAnswer(failing, 1));
        device_->OnConnected();
        const Bytes commands = Commands(*firmware_);
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands.front(), kBegin) << int{failing};
        EXPECT_EQ(commands.back(), kEnd) << int{failing};
        if (failing != kReadLeds) {
            EXPECT_EQ(device_->KeyMap().slot[50], keyboard::kNone) << "no table, no key mapped";
        } else {
            EXPECT_EQ(device_->KeyMap().slot[50], 47) << "the key table alone still maps the keys";
            EXPECT_EQ(device_->KeyMap().led[50], keyboard::kNone);
        }
        firmware_->ClearFaults();
    }
}

// The keyboard has three records and plays the one byte 0 of its memory names; an edit goes to that
// record, and writing leaves the keyboard on it.
TEST_F(KeyboardDeviceTest, SettingsGoToTheRecordTheKeyboardHasActive) {
    Connected();
    firmware_->WriteMemory(0, std::vector<uint8_t>{1});
    const Bytes before0 = firmware_->ReadMemory(0, 25);
    const Bytes before2 = firmware_->ReadMemory(50, 25);
    ASSERT_TRUE(device_->ApplyPollingRate(2));
    const auto transcript = firmware_->Transcript();
    ASSERT_EQ(transcript.size(), 5u);
    EXPECT_THAT(transcript[0], ElementsAreArray(Request(kReadMem, 1, 0)));
    EXPECT_THAT(transcript[1], ElementsAreArray(Request(kReadMem, 1, 25)));
    EXPECT_THAT(transcript[2], ElementsAreArray(Request(kBegin)));
    // Profile lighting (mode 0, brightness 4, speed 2, colour ff 00 00, multi-colour) and system flags.
    const Bytes record = {0, 0, 4, 2, 0, 1, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0};
    EXPECT_THAT(transcript[3], ElementsAreArray(Request(kWriteMem, 25, 25, record)));
    EXPECT_THAT(transcript[4], ElementsAreArray(Request(kEnd)));
    EXPECT_EQ(firmware_->ReadMemory(25, 25), record);
    EXPECT_EQ(firmware_->ReadMemory(0, 25), before0) << "record 0, and the active index, unchanged";
    EXPECT_EQ(firmware_->ReadMemory(50, 25), before2);
    EXPECT_EQ(Profile()["Device"][0]["SystemStages"]["PollingRate"].asInt(), 2);

    // On record 0 the index byte is the record's own byte 0.
    firmware_->WriteMemory(0, std::vector<uint8_t>{0});
    firmware_->ClearTranscript();
    ASSERT_TRUE(device_->ApplyFlag("winlockflag_option", true));
    EXPECT_THAT(Commands(*firmware_), ElementsAre(kReadMem, kBegin, kWriteMem, kEnd));
    const Bytes written = firmware_->ReadMemory(0, 25);
    EXPECT_EQ(written[0], 0);
    EXPECT_EQ(written[21], 1);
    EXPECT_EQ(written[22], 2);
}

TEST_F(KeyboardDeviceTest, RecordBytesFollowTheLightAndSystemSettings) {
    struct Case {
        LightInfo light;
        keyboard::SystemSettings system;
        uint8_t index;
        Bytes expected;
    };
    const Case cases[] = {
        {{3, 2, 0, 1, 0, 0x11, 0x22, 0x33}, {20, 1, 1, 3, 1, 0}, 1, {1, 3, 2, 4, 1, 0, 0x11, 0x22, 0x33,
                                                                     0, 0, 0, 0, 0, 0, 0,    0,    0,
                                                                     0, 1, 1, 0, 3, 0, 0}},
        // a custom effect's mode is one the keyboard has not: it plays mode 0
        {{27, 4, 4, 0, 1, 0, 0, 0}, {0, 0, 0, 0x102, 0, 1}, 0, {0, 0, 4, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
                                                                0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0}},
    };
    for (const Case& c : cases) {
        const auto record = keyboard::BuildSettingsRecord(c.light, c.system, c.index);
        EXPECT_THAT(record, ElementsAreArray(c.expected));
    }
    EXPECT_EQ(keyboard::SystemFromWords(keyboard::SystemToWords({20, 3, 1, 2, 0, 1})),
              (keyboard::SystemSettings{20, 3, 1, 2, 0, 1}));
}

// The keyboard's own mode key and buttons: the reload reads the active record and takes its light and
// flags into the page and the profile; repeat and report rate stay the profile's.
TEST_F(KeyboardDeviceTest, ReloadTakesTheActiveRecordIntoThePageAndTheProfile) {
    Connected();
    firmware_->WriteMemory(0, std::vector<uint8_t>{2});
    uint8_t mode = 0;
    ASSERT_TRUE(firmware_->PressModeButton(&mode));
    ASSERT_TRUE(firmware_->ChangeMemory(50 + 19, std::vector<uint8_t>{1, 1, 0, 0}));  // W, 6-key, -, rate 0
    firmware_->ClearTranscript();
    device_->ReloadFromDevice();
    EXPECT_THAT(firmware_->Transcript()[0], ElementsAreArray(Request(kReadMem, 1, 0)));
    EXPECT_THAT(firmware_->Transcript()[1], ElementsAreArray(Request(kReadMem, 25, 50)));
    EXPECT_EQ(device_->ActiveRecord(), 2);
    const Json::Value device = Profile()["Device"][0];
    EXPECT_EQ(device["LightInfo"]["SelectItem"].asInt(), mode);
    EXPECT_EQ(device["SystemStages"]["Key6Flag"].asInt(), 1);
    EXPECT_EQ(device["SystemStages"]["WFlag"].asInt(), 1);
    EXPECT_EQ(device["SystemStages"]["PollingRate"].asInt(), 3);
    EXPECT_TRUE(Control<ui::Option>("6flag_option")->IsSelected());
    EXPECT_TRUE(Control<ui::Option>("polling_rate_option_3")->IsSelected());
    EXPECT_EQ(device_->KeyboardLights().Setting().mode, mode);
}

// A key press the keyboard reports reaches the picture's lighting through the notification thread: in
// mode 19 the key's grid column is seeded with its row.
TEST_F(KeyboardDeviceTest, KeyReportsDriveTheReactiveRipple) {
    Connected();
    ASSERT_TRUE(device_->OpenNotificationChannel(bus_->PathsOf(0)[3]));
    LightInfo light = device_->Profile().GetLightInfo();
    light.selectItem = 19;
    device_->Profile().SetLightInfo(LightWordA(light), LightWordB(light), {});
    device_->ApplyLightSettings();
    const auto seeded = [&] {
        const auto state = device_->KeyboardLights().EffectState();
        return (state.masks[0][9] | state.masks[1][9] | state.masks[2][9] | state.masks[3][9]) != 0;
    };
    ASSERT_FALSE(seeded());
    ASSERT_TRUE(firmware_->PressKey(device_->KeyMap().slot[50]));  // position 50: "I", column 9, row 2
    for (int i = 0; i < 500 && !seeded(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(seeded());
}

TEST_F(KeyboardDeviceTest, RepeatValuesAreStoredAndReachTheDesktopOnly) {
    Connected();
    repeat_.applied.clear();
    device_->ApplyRepeatDelay(3);
    device_->ApplyRepeatRate(31);
    EXPECT_TRUE(firmware_->Transcript().empty()) << "no command carries the repeat values";
    EXPECT_THAT(repeat_.applied, ElementsAre(std::pair{1000, 49}, std::pair{1000, 33}));
    EXPECT_EQ(keyboard::RepeatIntervalMs(0), 400);
    EXPECT_EQ(keyboard::RepeatIntervalMs(-5), 400);
    EXPECT_EQ(keyboard::RepeatIntervalMs(99), 33);
    EXPECT_EQ(Control<ui::Label>("repeat_delay_time_label1")->GetText(), "Repeat_Delay_Time1000ms");
    const Json::Value stages = Profile()["Device"][0]["SystemStages"];
    EXPECT_EQ(stages["RepeatDelay"].asInt(), 3);
    EXPECT_EQ(stages["Repeat"].asInt(), 31);
    device_->ResetRepeat();
    EXPECT_EQ(device_->System().repeat, 20);
    EXPECT_EQ(device_->System().repeatDelay, 1);
    device_->Disconnected();
    EXPECT_EQ(repeat_.restored, 1);
}

}  // namespace
