/*
 * Runs the control tool's "debug layout" command in a child process and checks the text it prints
 * and its exit code. Each test gets a fresh temporary folder, named after the process and the
 * test, which holds the files a case writes and is removed afterwards. The printed tree has one
 * line per control, indented two spaces per level, with the control's type, name, rectangle, a
 * flag and a last column. The flag is 0 for the unselected page_1, and "-" stands for an empty
 * value.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include "tests/ctl_runner.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

using ctltest::CtlRun;
using ctltest::ReadAll;

class UiCtlLayout : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep parallel runs and different tests from sharing a
        // folder.
        dir_ = fs::temp_directory_path() / ("ms_uictl_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left by an earlier run that stopped before TearDown.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Adds the subcommand, so each test passes only the layout arguments.
    CtlRun Layout(const std::string& args) const { return ctltest::RunCtl(dir_, "debug layout " + args); }

    fs::path dir_;
};

TEST_F(UiCtlLayout, PrintsTheTreeOfASkinLayout) {
    // page_1 is the unselected tab page, so it has an empty rectangle, and float_btn inside it is
    // not laid out either.
    const std::string expected =
        "VerticalLayout root 0,0,400,300 1 -\n"
        "  Label title 8,8,384,32 1 sample_title\n"
        "  HorizontalLayout row 8,44,384,40 1 -\n"
        "    Button ok_btn 8,44,80,24 1 sample_ok\n"
        "    Option mode_option_0 96,44,60,40 1 -\n"
        "    Option mode_option_1 164,44,60,40 1 -\n"
        "    Option check 236,44,156,40 1 -\n"
        "  Slider DPI_slider_3 8,88,384,20 1 -\n"
        "  Combo mode_combo 8,112,384,24 1 -\n"
        "    ListLabelElement combo_item_0 8,136,384,30 1 -\n"
        "    ListLabelElement combo_item_1 8,166,384,30 1 -\n"
        "  TabLayout pages 8,140,384,60 1 -\n"
        "    Container page_0 8,140,384,60 1 -\n"
        "    Container page_1 0,0,0,0 0 -\n"
        "      Button float_btn 0,0,0,0 1 -\n"
        "  HorizontalLayout included_row 8,204,384,88 1 -\n"
        "    Edit value_edit 8,204,100,88 1 -\n"
        "    Label value_label 108,204,284,88 1 -\n";
    // A resource name and a path with backslash separators must give the same tree.
    for (const std::string target : {"XML_SAMPLE", "XML\\\\Sample\\\\sample.xml"}) {
        const CtlRun run = Layout(target);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.out, expected) << target;
    }
    // At 144 dpi every size is 1.5 times its 96 dpi value: 400,300 becomes 600,450 and title
    // 8,8,384,32 becomes 12,12,576,48. Only the first two lines are compared.
    const CtlRun scaled = Layout("--dpi 144 XML_SAMPLE");
    EXPECT_EQ(scaled.out.substr(0, scaled.out.find('\n', scaled.out.find('\n') + 1) + 1),
              "VerticalLayout root 0,0,600,450 1 -\n  Label title 12,12,576,48 1 sample_title\n");
}

// A relative FILE is looked for in the current folder, then in the skin folder, and only then taken as a
// name of res.xml: each case runs in a folder that holds, or does not hold, a file of that path.
TEST_F(UiCtlLayout, ARelativeFileIsTheCurrentFoldersBeforeTheSkinsAndANameComesLast) {
    // The folder two levels above the tool's binary is the one whose data/skin holds the sample
    // skin.
    const fs::path root = fs::canonical(fs::path(MS_CTL_BINARY).parent_path() / ".." / "..");
    const std::string own = "<Window size=\"10,10\"><VerticalLayout name=\"own\"/></Window>";
    fs::create_directories(dir_ / "XML" / "Sample");
    // Both targets also exist under dir_ as a different 10 by 10 tree, so the first output line
    // tells which file was read.
    std::ofstream(dir_ / "XML" / "Sample" / "sample.xml") << own;
    std::ofstream(dir_ / "XML_SAMPLE") << own;
    const fs::path elsewhere = dir_ / "empty";
    fs::create_directories(elsewhere);
    const std::string ownTree = "VerticalLayout own 0,0,10,10 1 -\n";
    const std::string skinTree = "VerticalLayout root 0,0,400,300 1 -\n";
    struct Case {
        fs::path folder;
        std::string target;
        std::string firstLine;
    };
    // Each target is tried from dir_, where the own copy exists, and from the empty folder, where
    // only the skin's file or the res.xml name can match.
    const std::vector<Case> cases = {
        {root, "data/skin/XML/Sample/sample.xml", skinTree},
        {root, "data\\\\skin\\\\XML\\\\Sample\\\\sample.xml", skinTree},
        {dir_, "XML/Sample/sample.xml", ownTree},
        {elsewhere, "XML/Sample/sample.xml", skinTree},
        {dir_, "XML_SAMPLE", ownTree},
        {elsewhere, "XML_SAMPLE", skinTree},
    };
    for (const auto& c : cases) {
        // The extra argument runs the command with c.folder as its current folder.
        const CtlRun run = ctltest::RunCtl(dir_, "debug layout " + c.target, "--chdir=" + c.folder.string());
        EXPECT_EQ(run.code, 0) << c.folder << " " << c.target << ": " << run.err;
        EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), c.firstLine) << c.folder << " " << c.target;
    }
}

TEST_F(UiCtlLayout, RejectsABrokenLayoutAsAUsageError) {
    std::ofstream(dir_ / "broken.xml")
        << "<Window size=\"10,10\">\n<VerticalLayout>\n<Lable/>\n</VerticalLayout></Window>";
    std::ofstream(dir_ / "custom.xml")
        << "<Window size=\"10,10\"><VerticalLayout><DeviceKeyButton lightimage=\"x\"/>"
           "</VerticalLayout></Window>";
    struct Case {
        std::string args;
        int code;
        std::string out;
        std::string err;
    };
    // Usage errors exit with code 2 and print only a message. A broken file is named with the line
    // of its bad element, an unknown name is reported as a missing file in the skin folder, and a
    // missing target prints the usage. With --placeholders, an unknown element is laid out under
    // its tag name instead of failing.
    const std::vector<Case> cases = {
        {(dir_ / "broken.xml").string(), 2, "",
         "mousesorvekctl: error: " + (dir_ / "broken.xml").string() + ":3: unknown element <Lable>\n"},
        {"NO_SUCH_NAME", 2, "",
         "mousesorvekctl: error: " +
             fs::canonical(fs::path(MS_CTL_BINARY).parent_path() / ".." / ".." / "data").string() +
             "/skin/NO_SUCH_NAME: cannot open the file\n"},
        {"", 2, "",
         "mousesorvekctl: error: a layout file or resource name is needed (usage: debug layout "
         "[--dpi N] [--placeholders] FILE|NAME)\n"},
        {"--placeholders " + (dir_ / "custom.xml").string(), 0,
         "VerticalLayout - 0,0,10,10 1 -\n  DeviceKeyButton - 0,0,10,10 1 -\n", ""},
    };
    for (const auto& c : cases) {
        const CtlRun run = Layout(c.args);
        EXPECT_EQ(run.code, c.code) << c.args;
        EXPECT_EQ(run.out, c.out) << c.args;
        EXPECT_EQ(run.err, c.err) << c.args;
    }
}

}  // namespace
