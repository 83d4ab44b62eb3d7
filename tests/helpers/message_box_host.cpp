// The program's message box on its own, shown the way the program shows it (the Qt desktop, the shipped
// skin, the user's saved language), for the GUI tests and scripts/screenshot: nothing in the program
// opens one yet. Not installed.
//
// usage: mousesorvek-message-box [--ok] [KEY]
//   KEY: the message's language key (default: the restore-defaults question); --ok: an OK button only
// The exit code is the box's answer: 1 when confirmed, 0 otherwise; 2 when it cannot be shown.
#include <QApplication>
#include <iostream>
#include <string>

#include "app/LanguageManager.h"
#include "app/MessageKeys.h"
#include "app/MsgWnd.h"
#include "app/SettingsFile.h"
#include "panels/CustomControls.h"
#include "platform/Folders.h"
#include "ui/Desktop.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"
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
    const int answer = app::ShowMessage(loop, resources, nullptr, "", key, 96, true, buttons);
    ui::SetWindowPresenter(nullptr);
    return answer;
}
