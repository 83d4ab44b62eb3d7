// Key changes on the real mouse page that are not yet written to the simulated mouse: the picture's
// mark, the key panel's buttons, and the question before the profile is left.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>

#include "app/MainWnd.h"
#include "app/MessageKeys.h"
#include "panels/KeyButtons.h"
#include "panels/KeySetControlUI.h"
#include "tests/app_routes_fixture.h"
#include "ui/Edit.h"
#include "ui/List.h"

namespace {

using namespace windowtest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const Bytes kProfileSwitch{kBegin, kWriteMem, kWriteMem, kEnd, kInfo, kInfo, kBegin, kWriteKeys, kEnd};
const std::array<uint8_t, 3> kVolumeUp{0x30, 0xE9, 0x00};
constexpr int kWheel = 2;

class KeyRoutesTest : public RoutesTest {
  protected:
    // The wheel button made Volume up (or another media row) on the Keys tab, as a user does it.
    void EditWheelKey(int mediaRow = 6) {
        Find("key_Op_tab")->Click();
        Find("key_2")->Click();
        auto* keySet = Find<CKeySetControlUI>("KeySetControlItem");
        Find<ui::Combo>("keyset_function_combo")->SelectItem(keySet->FindFunctionEntry(keyset::kPageMedia));
        Find<ui::Combo>("keyset_media_combo")->SelectItem(mediaRow);
        ASSERT_EQ(mouse->Keys()[kWheel].assignment[0], 0x30);
    }
    // The keys whose picture button carries the unwritten mark.
    std::vector<int> MarkedKeys() {
        std::vector<int> marked;
        for (int k = 0; k < 8; ++k) {
            if (Find<CDeviceKeyButtonUI>(fmt::format("key_{}", k))->IsUnwrittenMarkShown()) {
                marked.push_back(k);
            }
        }
        return marked;
    }
    // Which of Save, Cancel and Apply can be pressed.
    std::array<bool, 3> Buttons() {
        return {Find("key_butt_keysave")->IsEnabled(), Find("key_butt_keycancel")->IsEnabled(),
                Find("key_butt_prosave")->IsEnabled()};
    }
    size_t Count(uint8_t command) const {
        const Bytes commands = Commands();
        return static_cast<size_t>(std::count(commands.begin(), commands.end(), command));
    }
    std::string Question() const { return resources.GetText(app::kMessageKeysUnwritten).value(); }
    Json::Value SavedKeys(const std::string& path) const {
        return CJsonFile().ReadJsonFile(path)["Device"][0]["KeyList"];
    }
};

TEST_F(KeyRoutesTest, MarkShowsUntilTheMouseTakesTheKeys) {
    Connect();
    Find("key_Op_tab")->Click();
    Find("key_2")->Click();
    EXPECT_THAT(MarkedKeys(), IsEmpty());
    EXPECT_EQ(Buttons(), (std::array{false, false, false})) << "nothing to save, cancel or apply";

    EditWheelKey();
    EXPECT_EQ(mouse->Keys()[kWheel].assignment, kVolumeUp);
    EXPECT_THAT(MarkedKeys(), ElementsAre(kWheel));
    EXPECT_EQ(Buttons(), (std::array{false, true, true}));
    EXPECT_THAT(Commands(), IsEmpty());

    // A number typed and not yet kept gives Save its work, until it is kept.
    Find<ui::Combo>("keyset_function_combo")
        ->SelectItem(Find<CKeySetControlUI>("KeySetControlItem")->FindFunctionEntry(keyset::kPageFire));
    auto* interval = Find<ui::Edit>("keyset_mousefire_interval_edit");
    interval->SetFocus();
    interval->SetTextAsUser("40");
    EXPECT_TRUE(Find("key_butt_keysave")->IsEnabled());
    Find("key_butt_keysave")->Click();
    EXPECT_EQ(mouse->Keys()[kWheel].assignment[0], 0x14);
    EXPECT_EQ(mouse->Keys()[kWheel].assignment[1], 40);
    EXPECT_EQ(Buttons(), (std::array{false, true, true}));
    Find<ui::Combo>("keyset_function_combo")
        ->SelectItem(Find<CKeySetControlUI>("KeySetControlItem")->FindFunctionEntry(keyset::kPageMedia));
    Find<ui::Combo>("keyset_media_combo")->SelectItem(6);

    // Refused: said, and still marked, with Apply there to try again.
    firmware->InjectFault(sim::Fault::Status(0xFE, kWriteKeys));
    Find("key_butt_prosave")->Click();
    ASSERT_EQ(boxes_->shown.size(), 1u);
    EXPECT_EQ(boxes_->shown[0], resources.GetText(app::kMessageDeviceWriteFailed).value());
    EXPECT_THAT(MarkedKeys(), ElementsAre(kWheel));
    EXPECT_TRUE(Find("key_butt_prosave")->IsEnabled());

    firmware->ClearFaults();
    Find("key_butt_prosave")->Click();
    const Bytes table = firmware->KeyAssignments();
    EXPECT_EQ(Bytes(table.begin() + 3 * kWheel, table.begin() + 3 * kWheel + 3),
              Bytes(kVolumeUp.begin(), kVolumeUp.end()));
    EXPECT_THAT(MarkedKeys(), IsEmpty());
    EXPECT_EQ(Buttons()[2], false);
    EXPECT_EQ(boxes_->shown.size(), 1u) << "a write the mouse took says nothing";

    // A key changed back to what the mouse has is no longer marked, and Cancel has nothing to undo.
    Find("key_3")->Click();
    Find<ui::Combo>("keyset_function_combo")
        ->SelectItem(Find<CKeySetControlUI>("KeySetControlItem")->FindFunctionEntry(keyset::kPageMedia));
    Find<ui::Combo>("keyset_media_combo")->SelectItem(7);
    EXPECT_THAT(MarkedKeys(), ElementsAre(3));
    Find("key_butt_keycancel")->Click();
    EXPECT_THAT(MarkedKeys(), IsEmpty());
    EXPECT_EQ(Buttons(), (std::array{false, false, false}));
}

// Leaving a profile with keys not yet written asks first: Cancel stays, No goes on and writes nothing,
// Yes writes as Apply does and goes on.
TEST_F(KeyRoutesTest, ProfileSwitchAsksAboutUnwrittenKeys) {
    Connect();
    ProfileButton("device_add_btn")->Click();
    auto* combo = Find<ui::Combo>("device_profile_combo");
    ASSERT_EQ(combo->GetCount(), 2);
    const std::string added = mouse->GetProfileBaseName();
    const std::string addedPath = mouse->ProfilePath();
    const Json::Value addedKeys = SavedKeys(addedPath);
    EditWheelKey();
    firmware->ClearTranscript();
    const auto pick = [&](int row) {
        combo->SelectItem(row);
        loop.Advance(app::DeviceRoutes::kProfileSwitchDelayMs);
    };

    boxes_->answers = {"cancel_btn"};
    pick(0);
    ASSERT_EQ(boxes_->shown.size(), 1u);
    EXPECT_EQ(boxes_->shown[0], Question());
    EXPECT_THAT(Commands(), IsEmpty());
    EXPECT_EQ(mouse->GetProfileBaseName(), added);
    EXPECT_EQ(combo->GetCurSel(), 1) << "the pick is undone";
    EXPECT_EQ(panel->GetCurrentProfileId(), added);
    EXPECT_THAT(MarkedKeys(), ElementsAre(kWheel));

    boxes_->answers = {"no_btn"};
    pick(0);
    EXPECT_EQ(boxes_->shown.size(), 2u);
    EXPECT_EQ(Commands(), kProfileSwitch) << "only the other profile goes out";
    EXPECT_NE(mouse->GetProfileBaseName(), added);
    EXPECT_EQ(SavedKeys(addedPath), addedKeys) << "the profile left is as it was";
    EXPECT_THAT(MarkedKeys(), IsEmpty());

    // Back without a question: nothing is unwritten.
    pick(1);
    EXPECT_EQ(boxes_->shown.size(), 2u);
    EXPECT_EQ(mouse->GetProfileBaseName(), added);
    EXPECT_NE(mouse->Keys()[kWheel].assignment, kVolumeUp);
    EditWheelKey();
    firmware->ClearTranscript();
    boxes_->answers = {"confirm_btn"};
    pick(0);
    EXPECT_EQ(boxes_->shown.size(), 3u);
    EXPECT_EQ(Count(kWriteKeys), 2u) << "the keys, then the other profile";
    EXPECT_NE(mouse->GetProfileBaseName(), added);
    EXPECT_EQ(SavedKeys(addedPath)[kWheel]["Assignment"].asInt(), 0x30E900);

    // Yes with a table the mouse refuses: said, and the user stays where the keys are.
    pick(1);
    EditWheelKey(7);
    firmware->InjectFault(sim::Fault::Status(0xFE, kWriteKeys));
    boxes_->answers = {"confirm_btn"};
    pick(0);
    ASSERT_EQ(boxes_->shown.size(), 5u);
    EXPECT_EQ(boxes_->shown[4], resources.GetText(app::kMessageDeviceWriteFailed).value());
    EXPECT_EQ(mouse->GetProfileBaseName(), added);
    EXPECT_THAT(MarkedKeys(), ElementsAre(kWheel));
}

// Exit from the menus or the window manager asks as a switch does; SIGTERM's close asks nothing.
TEST_F(KeyRoutesTest, ExitAsksButAnUnaskedCloseWritesNothing) {
    Connect();
    EditWheelKey();
    const std::string path = mouse->ProfilePath();
    const Json::Value saved = SavedKeys(path);
    firmware->ClearTranscript();

    boxes_->answers = {"cancel_btn"};
    window->Close();
    EXPECT_FALSE(window->IsDestroyed());
    EXPECT_EQ(boxes_->shown, std::vector<std::string>{Question()});
    EXPECT_THAT(boxes_->layoutFaults, IsEmpty()) << "yes, no and cancel fit the box";

    window->Close(CMainWnd::kCloseUnasked);
    EXPECT_TRUE(window->IsDestroyed());
    EXPECT_EQ(boxes_->shown.size(), 1u);
    EXPECT_THAT(Commands(), IsEmpty());
    EXPECT_EQ(SavedKeys(path), saved);
}

}  // namespace
