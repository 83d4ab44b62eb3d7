#include "app/UpdateCheck.h"

#include <utility>

#include "app/DeviceList.h"
#include "base/CaseBlind.h"
#include "devices/USBDevice.h"
#include "panels/DeviceOption.h"
#include "platform/Diagnostics.h"
#include "ui/Names.h"
#include "ui/WindowBase.h"

namespace app {
namespace {

// Stands in when no service is configured; the client then never sends.
class NoTransport : public update::IHttpTransport {
  public:
    update::HttpResult Perform(const update::HttpRequest&, update::IHttpSink&, update::StopSignal*) override {
        return {update::HttpOutcome::NotSent, 0, "no update service is configured"};
    }
};

update::IHttpTransport& TransportOrNone(const std::shared_ptr<update::IHttpTransport>& transport) {
    static NoTransport none;
    return transport ? *transport : none;
}

// A null transport clears even a given URL, so HasService turns false and the worker never asks
// the window for a list.
update::UpdateClientConfig WithoutServiceIfNoTransport(
    update::UpdateClientConfig config, const std::shared_ptr<update::IHttpTransport>& transport) {
    if (!transport) {
        config.serviceUrl.clear();
    }
    return config;
}

}  // namespace

std::vector<EntryVersion> ReadEntryVersions(const DeviceList* list) {
    std::vector<EntryVersion> entries;
    if (list == nullptr) {
        return entries;
    }
    // One result per entry in order; an entry without a USB device keeps kind None and no version.
    for (int k = 0; k < list->EntryCount(); ++k) {
        EntryVersion entry;
        const CDeviceOptionUI* option = list->Entry(k);
        auto* device = option != nullptr ? dynamic_cast<CHalvenorUSBDevice*>(option->GetDevice()) : nullptr;
        if (device != nullptr) {
            entry.kind = device->GetKind();
            // Read only while the command channel is open; otherwise the version stays nullopt and
            // the row builder ignores the entry.
            if (device->IsCommandChannelOpen()) {
                entry.version = device->Command().Channel().Attributes().versionNumber;
            }
        }
        entries.push_back(entry);
    }
    return entries;
}

std::vector<update::UpdateProductRow> BuildUpdateQueryList(std::span<const EntryVersion> entries,
                                                           int installedVersion) {
    const auto& table = update::UpdateProductTable();
    std::vector<update::UpdateProductRow> rows(table.begin(), table.end());
    // The first open entry of a kind wins: entries {A,5} then {A,7} leave row A at 5.
    std::vector<bool> taken(rows.size(), false);
    for (const EntryVersion& entry : entries) {
        const int row = update::UpdateRowOfDeviceKind(entry.kind);
        // Unknown kinds, the application row and entries without a version leave their row at the
        // table's value.
        if (row < 0 || static_cast<size_t>(row) == update::kApplicationRow || !entry.version ||
            taken[static_cast<size_t>(row)]) {
            continue;
        }
        rows[static_cast<size_t>(row)].currentVersion = *entry.version;
        taken[static_cast<size_t>(row)] = true;
    }
    rows[update::kApplicationRow].currentVersion = installedVersion;
    return rows;
}

std::optional<std::vector<update::UpdateProductRow>> RequestUpdateQueryList(ui::WindowBase& window,
                                                                            std::stop_token stop) {
    std::vector<update::UpdateProductRow> rows;
    // The vector on this thread's stack is filled through the pointer in lParam; only an answer of
    // 1 means it was.
    const std::optional<intptr_t> answer =
        window.SendMessage(kMsgBuildUpdateList, 0, reinterpret_cast<intptr_t>(&rows), std::move(stop));
    if (!answer || *answer != 1) {
        return std::nullopt;
    }
    return rows;
}

intptr_t AnswerUpdateQueryList(intptr_t lParam, const DeviceList* list) {
    // A null pointer answers 0, which the worker reads as no list.
    auto* rows = reinterpret_cast<std::vector<update::UpdateProductRow>*>(lParam);
    if (rows == nullptr) {
        return 0;
    }
    *rows = BuildUpdateQueryList(ReadEntryVersions(list), update::GetInstalledVersion());
    return 1;
}

CheckRunResult RunUpdateCheck(const update::UpdateClient& client,
                              std::span<const update::UpdateProductRow> rows, update::StopSignal* stop) {
    CheckRunResult result;
    for (size_t i = 0; i < rows.size(); ++i) {
        const update::UpdateProductRow& row = rows[i];
        // Rows at version 0 make no request and do not count in asked.
        if (row.currentVersion == 0) {
            continue;
        }
        if (stop != nullptr && stop->Requested()) {
            result.outcome = CheckRunResult::Outcome::Stopped;
            return result;
        }
        update::UpdateInfo info =
            client.CheckForUpdate(update::BuildAppKey(row), row.currentVersion, row.productType != 0, stop);
        ++result.asked;
        // A stopped request reads as an empty answer; it must not count as "up to date".
        if (stop != nullptr && stop->Requested()) {
            result.outcome = CheckRunResult::Outcome::Stopped;
            return result;
        }
        // Empty or up-to-date answers move on to the next row; rows after the first update are
        // never asked.
        if (info.name.empty() || info.status == update::kStatusUpToDate) {
            continue;
        }
        // The no-link answer, matched ignoring case, ends the pass without asking the remaining
        // rows.
        if (base::EqualsNoCase(info.name, update::kNoLinkServer)) {
            result.outcome = CheckRunResult::Outcome::NoLink;
            return result;
        }
        result.outcome = CheckRunResult::Outcome::Update;
        result.row = i;
        result.info = std::move(info);
        return result;
    }
    return result;
}

// client_ is built from transport_, not from the moved-from parameter, which relies on transport_
// being declared first.
UpdateChecker::UpdateChecker(std::shared_ptr<update::IHttpTransport> transport,
                             update::UpdateClientConfig config, Hooks hooks, Options options)
    : transport_(std::move(transport)),
      client_(TransportOrNone(transport_), WithoutServiceIfNoTransport(std::move(config), transport_)),
      hooks_(std::move(hooks)),
      options_(options) {}

std::unique_ptr<UpdateChecker> UpdateChecker::FromSettings(const update::UpdateSettings& settings,
                                                           Hooks hooks) {
    if (!settings.problem.empty()) {
        diag::Write(settings.problem);
    }
    update::UpdateClientConfig config;
    config.serviceUrl = settings.serviceUrl;
    config.extraCaFile = settings.extraCaFile;
    std::shared_ptr<update::IHttpTransport> transport;
    if (!config.serviceUrl.empty()) {
        transport = update::MakeCurlHttpTransport();
    }
    Options options;
    options.checkAtStart = settings.autoCheck;
    return std::make_unique<UpdateChecker>(std::move(transport), std::move(config), std::move(hooks),
                                           options);
}

// The flag stays set while a pass runs, so the next wait's predicate returns at once.
void UpdateChecker::CheckAgain() {
    {
        std::lock_guard lock(mutex_);
        checkAgain_ = true;
    }
    wake_.notify_all();
}

UpdateChecker::Next UpdateChecker::CheckOnce(std::stop_token stop, update::StopSignal& signal) {
    CheckRunResult result;
    // Without a service every answer would be "NO_LINK_SERVER": the window need not be asked.
    if (HasService()) {
        std::optional<std::vector<update::UpdateProductRow>> rows =
            hooks_.buildList ? hooks_.buildList(stop) : std::nullopt;
        // No buildList hook, no answer from the window, or a stop all end the worker.
        if (!rows || stop.stop_requested()) {
            return Next::Stop;
        }
        result = RunUpdateCheck(client_, *rows, &signal);
    } else {
        result.outcome = CheckRunResult::Outcome::NoLink;
    }
    switch (result.outcome) {
        case CheckRunResult::Outcome::Stopped:
            return Next::Stop;
        case CheckRunResult::Outcome::Update:
            if (hooks_.found) {
                hooks_.found(Found{result.row, std::move(result.info)});
            }
            return Next::End;
        case CheckRunResult::Outcome::NoUpdate:
        case CheckRunResult::Outcome::NoLink:
            break;
    }
    if (hooks_.noUpdate) {
        hooks_.noUpdate();
    }
    return Next::Wait;
}

void UpdateChecker::Run(std::stop_token stop) {
    update::StopSignal signal;
    // Ends a request in flight as soon as the worker is asked to stop.
    const std::stop_callback bridge(stop, [&signal] { signal.Request(); });
    bool due = options_.checkAtStart;
    while (!stop.stop_requested()) {
        if (due) {
            const Next next = CheckOnce(stop, signal);
            if (next == Next::End) {
                // A found update returns here, so the exit diagnostic is written only after a
                // stop.
                return;
            }
            if (next == Next::Stop) {
                break;
            }
        }
        std::unique_lock lock(mutex_);
        const auto requested = [this] { return checkAgain_; };
        // Without a service a periodic run would only say again that there is none.
        if (options_.checkAtStart && HasService()) {
            // Up to recheckPeriod, 24 hours by default, unless CheckAgain or a stop comes first; a
            // timeout also makes the next pass due.
            wake_.wait_for(lock, stop, options_.recheckPeriod, requested);
        } else {
            wake_.wait(lock, stop, requested);
        }
        // Several CheckAgain calls before here collapse into one pass; after a stop the loop test
        // exits before any pass.
        checkAgain_ = false;
        due = true;
    }
    diag::Write("获取更新线程退出");
}

}  // namespace app
