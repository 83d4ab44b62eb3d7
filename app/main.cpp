// The desktop program: start-up in the system's order, the loop, and a clean end on SIGTERM and SIGINT.
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/GalleryWnd.h"
// Registers the input hook's messages while static objects are made, before the instance message.
#include "app/HookMessages.h"
#include "app/MainWnd.h"
#include "app/ProgramOptions.h"
#include "app/QuitSignals.h"
#include "app/SimControl.h"
#include "app/StartupMessages.h"
#include "device/WireTrace.h"
#include "panels/CustomControls.h"
#include "panels/qt/CustomPainters.h"
#include "panels/qt/SkinImages.h"
#include "platform/Diagnostics.h"
#include "platform/Folders.h"
#include "platform/KeyRepeat.h"
#include "platform/linux/SingleInstance.h"
#include "platform/linux/X11InputCapture.h"
#include "sim/SimRequest.h"
#include "ui/Desktop.h"
#include "ui/LiveTree.h"
#include "ui/Messages.h"
#include "ui/ResourceManager.h"
#include "ui/qt/LiveTree.h"
#include "ui/qt/QtDesktop.h"
#include "ui/qt/QtEventLoop.h"
#include "ui/qt/SleepWatch.h"

namespace {

constexpr int kMainWidth = 800;
constexpr int kMainHeight = 572;

// Start-up cannot go on: said on stderr and, since the program is usually started from a menu where
// nobody sees stderr, in a dialog too.
int Fail(const std::string& what) {
    std::cerr << "mousesorvek: error: " << what << "\n";
    QMessageBox::critical(nullptr, app::kInstanceName, QString::fromStdString(what));
    return 1;
}

// The messages other processes may send over the instance socket, by their registered names.
bool AcceptedFromOutside(const std::string& name) {
    return name == app::kInstanceName || name == app::kLightControlName || name == app::kSettingsForwardName;
}

}  // namespace

int main(int argc, char** argv) {
    diag::ConfigureFromEnvironment();
    wiretrace::ConfigureFromEnvironment();
    std::string error;
    const auto options = app::ParseProgramOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::cerr << "mousesorvek: " << error << "\n\n" << app::ProgramUsage();
        return 2;
    }
    if (options->help) {
        std::cout << app::ProgramUsage();
        return 0;
    }
    if (options->version) {
        std::cout << "MouseSorvek " << MOUSESORVEK_VERSION << "\n";
        return 0;
    }
    if (options->virtualKinds) {
        // Before any thread exists; the device list reads the kinds from here.
        setenv("MOUSESORVEK_VIRTUAL_DEVICES", options->virtualKinds->c_str(), 1);
    }

    ui::qt::PrepareEnvironment();
    QApplication application(argc, argv);
    // The window hides to the notification area; only the model's "exit" ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // SIGTERM and SIGINT close the window as "exit" does (workers stopped, files written), but ask
    // nothing. Taken from here on, so one that comes during start-up waits for the loop.
    auto quitSignals = app::QuitSignals::Install();
    app::RegisterInstanceMessage();

    // One program per user: a second start hands the first the instance message and leaves.
    std::unique_ptr<platform::InstanceServer> instance;
    if (const auto folder = platform::InstanceFolder(&error)) {
        bool running = false;
        instance = platform::InstanceServer::Start(*folder, &running, &error);
        if (running) {
            if (!platform::SendInstanceMessage(*folder, {app::kInstanceName, 0, 1}, &error)) {
                std::cerr << "mousesorvek: already running, but it does not answer: " << error << "\n";
                return 1;
            }
            return 0;
        }
    }
    if (!instance) {
        std::cerr << "mousesorvek: warning: running without the single-instance guard: " << error << "\n";
    }

    ui::ResourceManager resources;
    resources.SetSkinFolder(folders::DataFolder() + "skin/");
    if (!resources.LoadIndex(&error)) {
        return Fail("the skin folder " + resources.GetSkinFolder() + " cannot be used: " + error);
    }
    panels::RegisterCustomControls();
    panels::qt::RegisterPainters();
    panels::qt::InstallImageSizeQuery(resources);
    app::RegisterGuidMessages();

    ui::qt::QtEventLoop loop;
    ui::qt::QtDesktop desktop(resources);
    ui::SetWindowPresenter(&desktop);
    QApplication::setWindowIcon(
        QIcon(QString::fromStdString(folders::DataFolder() + "icons/mousesorvek.svg")));

    // Before the window, which hands it to the keyboards: the desktop's own repeat comes back after them.
    const std::unique_ptr<platform::IKeyRepeat> keyRepeat = platform::MakeX11KeyRepeat();
    std::unique_ptr<ui::WindowBase> window;
    // The device list's bus, which "mousesorvekctl sim" plays from outside when it is simulated.
    app::SimControl simControl(nullptr);
    if (options->gallery) {
        window = std::make_unique<GalleryWnd>();
    } else {
        app::DeviceBus bus = app::DeviceBusFromEnvironment(error);
        if (!error.empty()) {
            diag::Write(error);
        }
        simControl = app::SimControl(bus.bus);
        auto mainWindow = std::make_unique<CMainWnd>(desktop);
        mainWindow->UseDeviceBus(std::move(bus));
        mainWindow->UseKeyRepeat(keyRepeat.get());
        mainWindow->UseInputCapture(std::make_unique<platform::X11InputCapture>(
            [&loop](std::function<void()> task) { loop.Post(std::move(task)); }));
        window = std::move(mainWindow);
    }
    if (instance) {
        instance->SetRequestHandler(sim::kSimRequestName, [&](const std::vector<std::string>& args) {
            return simControl.Handle(args);
        });
        instance->SetRequestHandler(ui::kUiRequestName, [&](const std::vector<std::string>& args) {
            if (args != std::vector<std::string>{"tree"}) {
                return platform::InstanceAnswer("error bad request: expected tree");
            }
            return platform::InstanceAnswer::List(ui::qt::DescribeShownWindows(desktop));
        });
    }
    if (!window->Create(loop, resources)) {
        ui::SetWindowPresenter(nullptr);
        return Fail("the skin in " + resources.GetSkinFolder() + " is broken: " + window->GetError());
    }
    if (!options->gallery) {
        const ui::PaintManager& manager = window->GetPaintManager();
        window->ResizeClient(manager.Scale(kMainWidth), manager.Scale(kMainHeight));
    }
    window->CenterWindow();
    window->ShowWindow(true);

    std::vector<ui::IEventLoop::TimerId> watches;
    if (instance) {
        watches.push_back(loop.WatchReadable(instance->ListenFd(), [&] {
            const auto message = instance->AcceptOne();
            if (message && AcceptedFromOutside(message->name)) {
                window->PostMessage(ui::MessageRegistry::Register(message->name),
                                    static_cast<uintptr_t>(message->wParam),
                                    static_cast<intptr_t>(message->lParam));
            }
        }));
        watches.push_back(loop.WatchReadable(instance->AnswerFd(), [&] { instance->ContinueAnswers(); }));
    }
    if (quitSignals) {
        watches.push_back(loop.WatchReadable(quitSignals->Fd(), [&] {
            quitSignals->Take();
            if (!window->IsDestroyed()) {
                // Nobody is there to answer a question: what is not written stays unwritten.
                window->Close(CMainWnd::kCloseUnasked);
            }
        }));
    }

    // The system's sleep and wake-up reach the window as the power broadcast.
    ui::qt::SleepWatch sleepWatch(QDBusConnection::systemBus(), [&](bool sleeping) {
        if (!window->IsDestroyed()) {
            window->PostMessage(ui::kMsgPowerBroadcast,
                                sleeping ? CMainWnd::kPowerSuspend : CMainWnd::kPowerResume);
        }
    });

    // The main window quits the loop when it goes; the gallery simply ends with its window.
    loop.RunUntil([&] { return window->IsDestroyed(); });

    for (const auto watch : watches) {
        loop.Unwatch(watch);
    }
    window.reset();
    ui::SetWindowPresenter(nullptr);
    wiretrace::Close();
    return 0;
}
