// The language list, the remembered choice in the settings file, and applying a language to a running
// window: fonts, texts, the open windows that are told, and what is remembered.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/FontTable.h"
#include "app/LanguageList.h"
#include "app/LanguageManager.h"
#include "app/SettingsFile.h"
#include "platform/Folders.h"
#include "profile_test_support.h"
#include "ui/Label.h"
#include "ui_test_support.h"

namespace {

namespace fs = std::filesystem;

// This is the list shipped in the default data folder, not the temporary folder, so these tests
// read the real languages.
std::string ShippedList() {
    return folders::DefaultDataFolder() + app::kLanguageListFileName;
}

// What a renderer would be told; "nothing happened" is an empty record.
class ObserverLog : public ui::IRenderObserver {
  public:
    // Changes and invalidations are counted apart, so a test can require both or require their sum
    // to be zero.
    void ControlChanged(ui::Control*) override { ++changed; }
    void ControlInvalidated(ui::Control*) override { ++invalidated; }
    int changed = 0;
    int invalidated = 0;
};

class LanguageTest : public profiletest::TempFolder {
  protected:
    // The root is a single label whose text is the language key msg_cancel_btn, so every reload of
    // the language shows up in caption's text.
    void SetUp() override {
        TempFolder::SetUp();
        resources.SetSkinFolder(folders::DataFolder() + "skin/");
        ASSERT_TRUE(resources.LoadIndex());
        window.SetResources(&resources);
        window.SetRenderObserver(&log);
        auto label = std::make_unique<ui::Label>();
        label->SetName("caption");
        label->SetResourceText(true);
        label->SetText("msg_cancel_btn");
        caption = label.get();
        window.AttachRoot(std::move(label));
    }
    void TearDown() override {
        window.SetRenderObserver(nullptr);
        TempFolder::TearDown();
    }

    // The manager defaults to the shipped list and always uses settings.json in the temporary
    // folder, so each Make reads what earlier managers stored there.
    app::LanguageManager Make(std::optional<std::string> list = std::nullopt) {
        return app::LanguageManager(window, resources, list.value_or(ShippedList()),
                                    app::SettingsFile(Path("settings.json")));
    }
    Json::Value Stored() const { return app::SettingsFile(Path("settings.json")).ReadMember("language"); }

    ui::ResourceManager resources;
    ui::PaintManager window;
    ObserverLog log;
    ui::Control* caption = nullptr;
};

TEST_F(LanguageTest, ShippedListOffersEnglishThenChineseWithFilesThatLoad) {
    const auto languages = app::ReadLanguageList(ShippedList());
    ASSERT_EQ(languages.size(), 2u);
    EXPECT_EQ(languages[0].file, "lan_en.xml");
    EXPECT_EQ(languages[1].file, "lan_cn.xml");
    for (const auto& language : languages) {
        std::string error;
        EXPECT_TRUE(resources.LoadLanguage(language.file, &error)) << error;
        EXPECT_FALSE(language.name.empty());
        EXPECT_FALSE(language.text.empty());
        ASSERT_TRUE(language.id.has_value()) << language.file;
        // The index found by id must be the entry's own position in the list.
        EXPECT_EQ(app::FindLanguageById(languages, *language.id), &language - languages.data());
    }
}

TEST_F(LanguageTest, BrokenListsReadAsNothingOrKeepThePositionsOfGoodEntries) {
    struct Case {
        const char* content;   // null: no file
        const char* expected;  // per entry "name|file|id;"
    };
    // A file that is missing, not JSON, or has no Language array reads as empty. A bad entry
    // inside the array still takes its slot as an empty entry with no id, so later entries keep
    // their indices.
    const Case cases[] = {
        {nullptr, ""},
        {"not json", ""},
        {R"([1, 2])", ""},
        {R"({"Language": {"Language_name": "English"}})", ""},
        {R"({"Language": []})", ""},
        {R"({"Language": [7, {"Language_name": "B", "Language_file": "b.xml", "Language_ID": 2}]})",
         "||-;B|b.xml|2;"},
        {R"({"Language": [{"Language_name": 3, "Language_file": ["x"], "Language_ID": "9"}]})", "||-;"},
    };
    for (const Case& c : cases) {
        fs::remove(Path("list.config"));
        if (c.content != nullptr) {
            WriteText("list.config", c.content);
        }
        std::string seen;
        for (const auto& e : app::ReadLanguageList(Path("list.config"))) {
            seen += e.name + "|" + e.file + "|" + (e.id ? std::to_string(*e.id) : "-") + ";";
        }
        EXPECT_EQ(seen, c.expected) << (c.content ? c.content : "(no file)");
    }
}

TEST_F(LanguageTest, ChosenLanguageComesBackAtTheNextStartAndOtherSettingsStay) {
    // Writing the language must keep the members it does not own, such as update.autoCheck.
    WriteText("settings.json", R"({ "update" : { "autoCheck" : false } })");
    {
        auto language = Make();
        EXPECT_EQ(language.ReadSavedLanguage(), 0);
        ASSERT_TRUE(language.ApplyLanguage(1));
    }
    // Index 1 is stored as its id, 2052, not as the index; index 0 is stored as 1033.
    EXPECT_EQ(Stored(), Json::Value(2052));
    EXPECT_EQ(app::SettingsFile(Path("settings.json")).ReadMember("update")["autoCheck"], Json::Value(false));
    {
        auto language = Make();
        EXPECT_EQ(language.ReadSavedLanguage(), 1);
        ASSERT_TRUE(language.ApplyLanguage(language.ReadSavedLanguage()));
        EXPECT_TRUE(language.ApplyLanguage(0));
    }
    EXPECT_EQ(Make().ReadSavedLanguage(), 0);
    EXPECT_EQ(Stored(), Json::Value(1033));
}

TEST_F(LanguageTest, NothingUsableRememberedStartsInTheFirstListedLanguage) {
    struct Case {
        const char* settings;  // null: no settings file
        bool listPresent;
    };
    // A missing file, a missing member, an id the list lacks, a string, a fraction or broken JSON
    // all give index 0. So does a valid 2052 when the list itself is missing.
    const Case cases[] = {
        {nullptr, true},
        {R"({})", true},
        {R"({"language": 999})", true},
        {R"({"language": "2052"})", true},
        {R"({"language": 2052.5})", true},
        {"{ broken", true},
        {R"({"language": 2052})", false},
    };
    for (const Case& c : cases) {
        fs::remove(Path("settings.json"));
        if (c.settings != nullptr) {
            WriteText("settings.json", c.settings);
        }
        auto language = Make(c.listPresent ? ShippedList() : Path("missing.config"));
        EXPECT_EQ(language.ReadSavedLanguage(), 0)
            << (c.settings ? c.settings : "(no file)") << c.listPresent;
    }
}

TEST_F(LanguageTest, SettingsFileIsCreatedWhenMissingAndAMalformedOneIsLeftAlone) {
    const app::SettingsFile nested(Path("sub/dir/settings.json"));
    EXPECT_TRUE(nested.WriteMember("language", 1033));
    EXPECT_EQ(nested.ReadMember("language"), Json::Value(1033));
    // The same value again is not written: every start stores the language it applied.
    const auto inode = [&] {
        struct stat info {};
        stat(Path("sub/dir/settings.json").c_str(), &info);
        return info.st_ino;
    };
    const auto before = inode();
    EXPECT_TRUE(nested.WriteMember("language", 1033));
    EXPECT_EQ(inode(), before);
    EXPECT_TRUE(nested.WriteMember("language", 2052));
    EXPECT_NE(inode(), before);

    // A file whose content is not a JSON object makes WriteMember return false and is left byte
    // for byte as it was.
    for (const char* content : {"{ broken", "[1, 2]", "\"text\""}) {
        WriteText("settings.json", content);
        EXPECT_FALSE(app::SettingsFile(Path("settings.json")).WriteMember("language", 2052)) << content;
        EXPECT_EQ(ReadText("settings.json"), content);
    }
    // An empty file is not treated as malformed and is written normally.
    WriteText("settings.json", "");
    EXPECT_TRUE(app::SettingsFile(Path("settings.json")).WriteMember("language", 2052));
    EXPECT_EQ(Stored(), Json::Value(2052));
}

TEST_F(LanguageTest, ApplyingTheCurrentLanguageDoesNothingAtAll) {
    ui::DeterministicEventLoop loop;
    uitest::TestWindow about("XML_ABOUT");
    ASSERT_TRUE(about.Create(loop, resources));
    auto language = Make();
    // This is the baseline: applying a new language sends the About window exactly one message.
    ASSERT_TRUE(language.ApplyLanguage(1, {&about}));
    EXPECT_EQ(about.messages.size(), 1u);

    fs::remove(Path("settings.json"));
    // The settings file is removed and font 99 is added as markers, so a repeated apply that wrote
    // settings or rebuilt fonts would be seen.
    window.AddFont(99, ui::FontInfo{});
    log = {};
    about.messages.clear();
    EXPECT_FALSE(language.ApplyLanguage(1, {&about}));
    EXPECT_EQ(log.changed + log.invalidated, 0);
    EXPECT_TRUE(about.messages.empty());
    EXPECT_FALSE(fs::exists(Path("settings.json")));
    EXPECT_EQ(window.GetFonts().count(99), 1u);
    EXPECT_EQ(language.GetCurrentIndex(), 1);
}

TEST(LanguageFonts, RebuiltAtTheFirstLanguageAndWhenEitherIndexIs0Or2Or15) {
    struct Case {
        int current;
        int next;
        bool rebuilds;
    };
    // Fonts are rebuilt when current is -1, meaning nothing applied yet, or when either index is
    // 0, 2 or 15. For example, 1 to 3 and 14 to 16 keep the fonts, while 15 to 1 rebuilds them.
    const Case cases[] = {
        {-1, 1, true}, {-1, 7, true}, {0, 1, true},  {1, 0, true},  {1, 2, true},    {2, 3, true},
        {15, 1, true}, {1, 15, true}, {1, 3, false}, {3, 4, false}, {14, 16, false}, {16, 1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::LanguageChangeRebuildsFonts(c.current, c.next), c.rebuilds)
            << c.current << "->" << c.next;
    }
}

TEST_F(LanguageTest, FontSetIsTheTableInTheProgramsFamilyAndStaysWhenNoRebuildIsDue) {
    auto language = Make();
    ASSERT_TRUE(language.ApplyLanguage(1));
    std::string table;
    for (const auto& [id, font] : window.GetFonts()) {
        EXPECT_EQ(font.family, app::kFontFamily);
        EXPECT_FALSE(font.italic);
        table += std::to_string(id) + ":" + std::to_string(font.size) + (font.bold ? "b" : "") +
                 (font.underline ? "u" : "") + " ";
    }
    // Ids 0 to 11 and 50 form the table; only id 1 is underlined and only 50 is bold.
    EXPECT_EQ(table, "0:15 1:14u 2:18 3:30 4:16 5:20 6:22 7:14 8:12 9:11 10:10 11:28 50:18b ");
    EXPECT_EQ(window.GetDefaultFont().size, 15);
    EXPECT_EQ(window.GetDefaultFont().family, app::kFontFamily);

    // 1 -> 3 is no rebuild (and 3 is past the list's end); 3 -> 0 is.
    window.AddFont(99, ui::FontInfo{});
    // An index past the end of the list still returns true, and font 99 survives because 1 to 3 is
    // no rebuild.
    EXPECT_TRUE(language.ApplyLanguage(3));
    EXPECT_EQ(window.GetFonts().count(99), 1u);
    EXPECT_TRUE(language.ApplyLanguage(0));
    EXPECT_EQ(window.GetFonts().count(99), 0u);
}

TEST_F(LanguageTest, ApplyingReloadsTheTextsAndTellsTheOpenWindows) {
    ui::DeterministicEventLoop loop;
    uitest::TestWindow settings("XML_MSG");
    uitest::TestWindow about("XML_ABOUT");
    uitest::TestWindow closed("XML_MSG");
    ASSERT_TRUE(settings.Create(loop, resources));
    ASSERT_TRUE(about.Create(loop, resources));
    ASSERT_TRUE(closed.Create(loop, resources));
    closed.Close();
    auto language = Make();
    ASSERT_TRUE(language.LoadInitialLanguage());
    const std::string chinese = caption->GetText();

    // The null pointer and the already closed window are skipped, so only the two open windows get
    // the message.
    ASSERT_TRUE(language.ApplyLanguage(0, {&settings, nullptr, &about, &closed}));
    EXPECT_EQ(caption->GetText(), "Cancel");
    EXPECT_NE(chinese, "Cancel");
    EXPECT_EQ(resources.GetLanguage(), "English");
    EXPECT_GT(log.changed, 0);
    EXPECT_GT(log.invalidated, 0);
    for (auto* told : {&settings, &about}) {
        ASSERT_EQ(told->messages.size(), 1u);
        EXPECT_EQ(told->messages[0].message, app::kMsgLanguageChanged);
        EXPECT_EQ(told->messages[0].wParam, 0u);
    }
    EXPECT_TRUE(std::none_of(closed.messages.begin(), closed.messages.end(),
                             [](const auto& m) { return m.message == app::kMsgLanguageChanged; }));

    // Returning to index 1 restores exactly the caption text held before the switch.
    ASSERT_TRUE(language.ApplyLanguage(1));
    EXPECT_EQ(caption->GetText(), chinese);
}

TEST_F(LanguageTest, AnIndexTheListLacksLoadsAndRemembersNothing) {
    auto shipped = Make();
    ASSERT_TRUE(shipped.ApplyLanguage(0));
    fs::remove(Path("settings.json"));
    // Index 9 is past the shipped list's end, so the English texts stay and nothing is stored, yet
    // the current index still becomes 9. Index -1 is refused and leaves it at 9.
    EXPECT_TRUE(shipped.ApplyLanguage(9));
    EXPECT_EQ(caption->GetText(), "Cancel");
    EXPECT_EQ(shipped.GetCurrentIndex(), 9);
    EXPECT_FALSE(fs::exists(Path("settings.json")));
    EXPECT_FALSE(shipped.ApplyLanguage(-1));
    EXPECT_EQ(shipped.GetCurrentIndex(), 9);

    // Without a list the initial language stays, and the fonts are still built.
    auto unlisted = Make(Path("missing.config"));
    ASSERT_TRUE(unlisted.LoadInitialLanguage());
    const std::string initial = caption->GetText();
    window.RemoveAllFonts();
    // With no list there is no file for index 0, so the initial texts stay. Index 0 still forces a
    // rebuild, so the whole font table comes back.
    EXPECT_TRUE(unlisted.ApplyLanguage(0));
    EXPECT_EQ(caption->GetText(), initial);
    EXPECT_EQ(window.GetFonts().size(), app::FontTable().size());
    EXPECT_FALSE(fs::exists(Path("settings.json")));
}

}  // namespace
