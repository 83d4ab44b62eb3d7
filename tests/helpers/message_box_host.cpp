// The program's message box on its own, shown the way the program shows it (the Qt desktop, the shipped
// skin, the user's saved language), for the GUI tests and scripts/screenshot: nothing in the program
// opens one yet. Not installed.
//
// usage: mousesorvek-message-box [--ok] [KEY]
//   KEY: the message's language key (default: the restore-defaults question); --ok: an OK button only
// The exit code is the box's answer: 1 when confirmed, 0 otherwise; 2 when it cannot be shown. It answers
// "mousesorvekctl ui tree" as the program does.
#include <QApplication>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/LanguageManager.h"
#include "app/MessageKeys.h"
#include "app/MsgWnd.h"
#include "app/SettingsFile.h"
#include "panels/CustomControls.h"
#include "platform/Folders.h"
#include "platform/linux/SingleInstance.h"
#include "ui/Desktop.h"
#include "ui/LiveTree.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"
#include "ui/qt/LiveTree.h"
#include "ui/qt/QtDesktop.h"
#include "ui/qt/QtEventLoop.h"

int main(int argc, char** argv) {
    std::string key = app::kMessageRestoreDefaults;
    int buttons = CMsgWnd::kButtonsConfirmCancel;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--ok") {
            buttons = CMsgWnd::kButtonsOk;
        } else if (!arg.empty() && arg[0] != '-') {
            key = arg;
        } else {
            std::cerr << "usage: mousesorvek-message-box [--ok] [KEY]\n";
            return 2;
        }
    }

    ui::qt::PrepareEnvironment();
    QApplication application(argc, argv);
    ui::ResourceManager resources;
    resources.SetSkinFolder(folders::DataFolder() + "skin/");
    std::string error;
    if (!resources.LoadIndex(&error)) {
        std::cerr << "mousesorvek-message-box: " << error << "\n";
        return 2;
    }
    panels::RegisterCustomControls();

    // The language as the main window applies it; its font table is the box's own business.
    ui::PaintManager fonts;
    app::LanguageManager language(fonts, resources, app::LanguageManager::DefaultLanguageListPath(),
                                  app::SettingsFile::InUserFolder());
    language.LoadInitialLanguage();
    language.ApplyLanguage(language.ReadSavedLanguage());

    ui::qt::QtEventLoop loop;
    ui::qt::QtDesktop desktop(resources);
    ui::SetWindowPresenter(&desktop);
    std::unique_ptr<platform::InstanceServer> instance;
    std::vector<ui::IEventLoop::TimerId> watches;
    if (const auto folder = platform::InstanceFolder(&error)) {
        instance = platform::InstanceServer::Start(*folder, nullptr, &error);
    }
    if (!instance) {
        std::cerr << "mousesorvek-message-box: not answering ui tree: " << error << "\n";
    } else {
        instance->SetRequestHandler(ui::kUiRequestName, [&](const std::vector<std::string>& args) {
            if (args != std::vector<std::string>{"tree"}) {
                return platform::InstanceAnswer("error bad request: expected tree");
            }
            return platform::InstanceAnswer::List(ui::qt::DescribeShownWindows(desktop));
        });
        watches.push_back(loop.WatchReadable(instance->ListenFd(), [&] { instance->AcceptOne(); }));
        watches.push_back(loop.WatchReadable(instance->AnswerFd(), [&] { instance->ContinueAnswers(); }));
    }
    const int answer = app::ShowMessage(loop, resources, nullptr, "", key, 96, true, buttons);
    for (const auto watch : watches) {
        loop.Unwatch(watch);
    }
    ui::SetWindowPresenter(nullptr);
    return answer;
}
