#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string_view>
#include <vector>

#include "device/DeviceIdentity.h"
#include "update/UpdateClient.h"
#include "update/UpdateSettings.h"

namespace ui {
class WindowBase;
}

namespace app {

class DeviceList;

// The update worker's messages to the main window. The list rebuild is sent with a pointer to a
// std::vector<update::UpdateProductRow> in lParam and answers 1 once the vector is filled.
inline constexpr uint32_t kMsgBuildUpdateList = 0xC10;
inline constexpr uint32_t kMsgUpdateFound = 0xC14;  // show the new-version badge on "setbtn"
inline constexpr uint32_t kMsgOpenSettings = 0xC15;
inline constexpr uint32_t kMsgClearUpdateBadge = 0xC16;
inline constexpr std::string_view kUpdateBadgeImage = "file='sysbtn/haveNewInfo.png'";
inline constexpr int kUpdateWorkerSlot = 2;

// One selector entry as the query list needs it.
struct EntryVersion {
    DeviceKind kind = DeviceKind::None;
    std::optional<uint16_t> version;  // the HID version number; nullopt while the command channel is closed
};

// UI thread: every selector entry of the list in order; none for a null list.
std::vector<EntryVersion> ReadEntryVersions(const DeviceList* list);

// One row per product of the update table with its current version filled in: a device row takes the
// version of the first entry of its kind whose channel is open (rows are matched by kind, so an entry
// missing from the selector cannot shift another product's version onto the wrong row), the last row
// the installed application version.
std::vector<update::UpdateProductRow> BuildUpdateQueryList(std::span<const EntryVersion> entries,
                                                           int installedVersion);

// Worker side of kMsgBuildUpdateList: the list rebuilt on the window's thread; nullopt when the stop
// came first or the window did not answer.
std::optional<std::vector<update::UpdateProductRow>> RequestUpdateQueryList(ui::WindowBase& window,
                                                                            std::stop_token stop);
// Window side: fills the vector lParam points to from the device list and answers 1.
intptr_t AnswerUpdateQueryList(intptr_t lParam, const DeviceList* list);

// How one pass over the query list ended.
struct CheckRunResult {
    enum class Outcome { NoUpdate, Update, NoLink, Stopped };
    Outcome outcome = Outcome::NoUpdate;
    size_t row = 0;  // the row with the update
    update::UpdateInfo info;
    int asked = 0;  // requests made
};

// Asks the service about each row with a non-zero version in order, until one answer decides.
CheckRunResult RunUpdateCheck(const update::UpdateClient& client,
                              std::span<const update::UpdateProductRow> rows, update::StopSignal* stop);

// The main window's update worker. It sleeps on its stop token between runs and never polls.
// Re-check rule: after a run without an update the next run is due kRecheckPeriod later (running time:
// a suspended system does not count), or at once on CheckAgain. With autoCheck off there is neither the
// run at start nor the periodic one; CheckAgain still runs. Without a service nothing is periodic either.
// A found update ends the worker.
class UpdateChecker {
  public:
    static constexpr std::chrono::hours kRecheckPeriod{24};

    struct Found {
        size_t row = 0;
        update::UpdateInfo info;
    };
    // All run on the worker thread.
    struct Hooks {
        // The query list rebuilt on the UI thread; nullopt when the window cannot answer (stop, closing).
        std::function<std::optional<std::vector<update::UpdateProductRow>>(std::stop_token)> buildList;
        std::function<void(const Found&)> found;
        std::function<void()> noUpdate;
    };
    struct Options {
        bool checkAtStart = true;
        std::chrono::milliseconds recheckPeriod = kRecheckPeriod;
    };

    // `transport` may be null when no service is configured.
    UpdateChecker(std::shared_ptr<update::IHttpTransport> transport, update::UpdateClientConfig config,
                  Hooks hooks, Options options);
    UpdateChecker(const UpdateChecker&) = delete;
    UpdateChecker& operator=(const UpdateChecker&) = delete;

    // The HTTP stack is set up only when a service is configured.
    static std::unique_ptr<UpdateChecker> FromSettings(const update::UpdateSettings& settings, Hooks hooks);

    // The worker's body: returns on stop or after reporting an update.
    void Run(std::stop_token stop);
    // Any thread: a run as soon as the worker is free; nothing once it has ended.
    void CheckAgain();

    bool HasService() const { return !client_.Config().serviceUrl.empty(); }

  private:
    enum class Next { Wait, Stop, End };
    Next CheckOnce(std::stop_token stop, update::StopSignal& signal);

    std::shared_ptr<update::IHttpTransport> transport_;
    update::UpdateClient client_;
    Hooks hooks_;
    Options options_;
    std::mutex mutex_;  // guards checkAgain_
    std::condition_variable_any wake_;
    bool checkAgain_ = false;
};

}  // namespace app
