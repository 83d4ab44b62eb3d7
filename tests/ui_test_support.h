/*
 * Helpers shared by the UI tests. TempSkin gives each test its own skin folder and points a
 * ResourceManager at it. Recorder and TestWindow turn each notification into a "type:sender"
 * string that a test can later take and compare. TestWindow also logs every custom message and
 * lets a test plug in callbacks for notifications, messages and control creation. RectText and
 * WindowXml build the strings tests compare against or load as layouts.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/Control.h"
#include "ui/DeterministicEventLoop.h"
#include "ui/LayoutBuilder.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"
#include "ui/WindowBase.h"

namespace uitest {

namespace fs = std::filesystem;

// A skin folder of the test's own, removed afterwards.
class TempSkin {
  public:
    TempSkin() {
        // The folder name joins the process id, suite name and test name, so concurrent test
        // processes and different tests get separate folders. Anything left there by an earlier
        // run is removed before the folder is created afresh.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("ms_ui_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        resources.SetSkinFolder(dir_.string());
    }
    ~TempSkin() { fs::remove_all(dir_); }

    // Creates any folders on the way, so a relative path such as "a/b.xml" works. Binary mode
    // writes the text byte for byte, with no newline translation.
    void Write(const std::string& relative, const std::string& text) const {
        const fs::path path = dir_ / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // With no argument this gives the folder itself, since appending an empty path leaves the
    // folder path with a trailing separator.
    std::string Path(const std::string& relative = "") const { return (dir_ / relative).string(); }

    ui::ResourceManager resources;

  private:
    fs::path dir_;
};

// Every notification, as "type:sender" (sender name, "-" for none).
class Recorder : public ui::INotifyListener {
  public:
    // Registers with the manager on construction and unregisters on destruction, so a Recorder
    // must not outlive the manager it was given.
    explicit Recorder(ui::PaintManager& manager) : manager_(manager) { manager_.AddNotifier(this); }
    ~Recorder() { manager_.RemoveNotifier(this); }
    void Notify(ui::Notification& n) override {
        // A missing sender, or a sender with an empty name, is written as "-". For example, a
        // notification of type T from a control named ok gives "T:ok".
        seen.push_back(n.type + ":" +
                       (n.sender != nullptr && !n.sender->GetName().empty() ? n.sender->GetName() : "-"));
        // Holds the most recent notification for tests that need more than its string.
        last = n;
    }
    // Hands back everything recorded and leaves the list empty, so each call returns only what
    // arrived since the previous one.
    std::vector<std::string> Take() { return std::exchange(seen, {}); }

    std::vector<std::string> seen;
    ui::Notification last;

  private:
    ui::PaintManager& manager_;
};

// A window on a layout file, recording its notifications and messages.
class TestWindow : public ui::WindowBase {
  public:
    explicit TestWindow(std::string skin) : skin_(std::move(skin)) {}
    std::string GetSkinFile() override { return skin_; }
    // Counts calls, so a test can check how often the window was initialised.
    void InitWindow() override { ++initCalls; }
    void Notify(ui::Notification& n) override {
        notes.push_back(n.type + ":" +
                        (n.sender != nullptr && !n.sender->GetName().empty() ? n.sender->GetName() : "-"));
        // onNotify runs only after the note is stored, so the callback already sees its own
        // notification in notes.
        if (onNotify) {
            onNotify(n);
        }
    }
    intptr_t HandleCustomMessage(uint32_t message, uintptr_t wParam, intptr_t lParam,
                                 bool& handled) override {
        // Every message is logged first. Without onMessage the window marks it unhandled and
        // returns 0.
        messages.push_back({message, wParam, lParam});
        if (onMessage) {
            return onMessage(message, wParam, lParam, handled);
        }
        handled = false;
        return 0;
    }
    std::unique_ptr<ui::Control> CreateControl(std::string_view element) override {
        // Without onCreate this returns nullptr for every element.
        return onCreate ? onCreate(element) : nullptr;
    }

    // A control of the window by name and class; a test failure when there is none.
    template <typename T>
    T* Find(const char* name) {
        // dynamic_cast gives null both when no control has the name and when the control is of
        // another type. Either case fails the expectation, but the test goes on, so callers still
        // get a null pointer back.
        auto* control = dynamic_cast<T*>(FindControl(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // The notifications seen since the last call.
    std::vector<std::string> TakeNotes() { return std::exchange(notes, {}); }

    struct Message {
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
    };
    int initCalls = 0;
    std::vector<std::string> notes;
    std::vector<Message> messages;
    std::function<void(ui::Notification&)> onNotify;
    std::function<intptr_t(uint32_t, uintptr_t, intptr_t, bool&)> onMessage;
    std::function<std::unique_ptr<ui::Control>(std::string_view)> onCreate;

  private:
    std::string skin_;
};

// Formats as "x,y,w,h". For example, a rect at 10,20 with width 30 and height 40 gives
// "10,20,30,40".
inline std::string RectText(const ui::Rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," +
           std::to_string(r.h);
}

// A <Window> of the given size around one root element.
inline std::string WindowXml(const std::string& size, const std::string& body) {
    // The size goes verbatim into the Window's size attribute, and the body goes between the tags
    // on its own line.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Window size=\"" + size + "\">\n" + body +
           "\n</Window>\n";
}

}  // namespace uitest
