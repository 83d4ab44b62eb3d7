/*
 * Runs the update client from the command line. "check" asks the update service either about one
 * given app key and version, or about every installed product it can find: the application plus
 * the first connected device of each kind the product table lists. It prints one tab-separated row
 * per answer. "download" fetches one address into a file, shows progress on err, and turns Ctrl-C
 * or SIGTERM into a stop request. RunUpdate picks the subcommand and passes on the rest of the
 * arguments; both subcommands load the update settings from the user folder and build a
 * curl-backed client before any request.
 */
#include "tools/ctl/CtlUpdate.h"

#include <fmt/format.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <optional>
#include <ostream>

#include "base/CaseBlind.h"
#include "device/HidTransport.h"
#include "platform/Folders.h"
#include "tools/ctl/CtlDevices.h"
#include "update/UpdateClient.h"
#include "update/UpdateSettings.h"

namespace ctl {
namespace {

constexpr const char* kUsage =
    "  update check                                    the application and each connected device\n"
    "  update check --app-key KEY --version N [--hex]  one request as given (N decimal or 0x-hex)\n"
    "  update download URL FILE                        fetch an https address into FILE";

// Every usage error here is printed together with the update usage text above.
int Usage(std::ostream& err, std::string_view message) {
    return PrintUsageError(err, message, kUsage);
}

// Only the service address and the extra CA file carry over from the settings; every other config
// field keeps its default.
update::UpdateClientConfig ClientConfig(const update::UpdateSettings& settings) {
    update::UpdateClientConfig config;
    config.serviceUrl = settings.serviceUrl;
    config.extraCaFile = settings.extraCaFile;
    return config;
}

// One request to the service: the app key, the current version, and whether the version is sent in
// hexadecimal.
struct Question {
    std::string label;  // the list's name for the row; empty: the service's name
    std::string appKey;
    int version = 0;
    bool hexadecimal = false;
};

// One line per answer; false when a question got no usable answer. The first "not reachable" ends
// the run, as in the program's own check loop.
int Ask(const update::UpdateClient& client, const std::vector<Question>& questions, std::ostream& out,
        std::ostream& err) {
    // Stays kExitOk unless some question gets no usable answer; such a question turns the result
    // into kExitDevice, but the loop goes on to the next one.
    int code = kExitOk;
    for (const Question& question : questions) {
        update::HttpExchange exchange;
        const update::UpdateInfo info = client.CheckForUpdate(question.appKey, question.version,
                                                              question.hexadecimal, nullptr, &exchange);
        // A name equal, ignoring case, to kNoLinkServer means the service itself was not reached.
        // The run then ends at once with kExitUsage and skips the questions left.
        if (base::EqualsNoCase(info.name, update::kNoLinkServer)) {
            PrintError(err, fmt::format("update service not reachable: {}", exchange.error));
            return kExitUsage;
        }
        // An empty name means the answer was no update record. The reason is the exchange's error
        // if it has one; otherwise it comes from the byte count, for example 0 bytes gives "the
        // answer was empty", and from the HTTP status.
        if (info.name.empty()) {
            std::string why = exchange.error;
            if (why.empty()) {
                why = exchange.count == 0
                          ? "the answer was empty"
                          : fmt::format("the answer (status {}) is not an update record", exchange.status);
            }
            PrintError(err, fmt::format("no usable answer for {}: {}",
                                        question.label.empty() ? question.appKey : question.label, why));
            code = kExitDevice;
            continue;
        }
        // The row has the label or the service's name, the current version text, the new version
        // text, the status and the download address, separated by tabs.
        out << fmt::format("{}\t{}\t{}\t{}\t{}\n", question.label.empty() ? info.name : question.label,
                           info.currentVersionText, info.newVersionText, info.status, info.downloadAddress);
    }
    return code;
}

// The HID version of the first connected device of each kind that the product table lists.
std::vector<Question> TableQuestions(const CtlContext& context) {
    // Indexed by product-table row. A value of 0 means no version has been found yet, so the first
    // device per row wins, and rows still at 0 are skipped below.
    std::vector<int> versions(update::kUpdateProductCount, 0);
    for (const auto& item : FindSupportedInterfaces(context.bus, context.simulated)) {
        const int row = update::UpdateRowOfDeviceKind(item.kind);
        // Counts only command-channel interfaces of a kind that has a row, and only the first such
        // interface per row.
        if (item.role != ChannelRole::Command || row < 0 || versions[static_cast<size_t>(row)] != 0) {
            continue;
        }
        CHidTransport channel(context.bus);
        // A device that fails to open leaves its row at 0, so it is left out of the questions.
        if (channel.Open(item.path, true, false, true, false)) {
            versions[static_cast<size_t>(row)] = channel.Attributes().versionNumber;
            channel.Close();
        }
    }
    // The application row takes the installed version whatever devices were found; it is still
    // skipped below if that version is 0.
    versions[update::kApplicationRow] = update::GetInstalledVersion();

    std::vector<Question> questions;
    for (size_t i = 0; i < update::kUpdateProductCount; ++i) {
        // A copy of the table row, so currentVersion is set on the copy handed to BuildAppKey, not
        // on the table.
        update::UpdateProductRow row = update::UpdateProductTable()[i];
        row.currentVersion = versions[i];
        if (row.currentVersion == 0) {
            continue;
        }
        // A row whose firmwareCode is "ALL" in any case is labelled "AP"; other rows use their
        // display name. A non-zero productType asks for the hexadecimal form.
        const std::string label = base::EqualsNoCase(row.firmwareCode, "ALL") ? "AP" : row.displayName;
        questions.push_back({label, update::BuildAppKey(row), row.currentVersion, row.productType != 0});
    }
    return questions;
}

int RunCheck(const std::vector<std::string>& args, const CtlContext& context, std::ostream& out,
             std::ostream& err) {
    std::optional<std::string> appKey;
    std::optional<uint32_t> version;
    bool hexadecimal = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--hex") {
            hexadecimal = true;
        } else if (args[i] == "--app-key" || args[i] == "--version") {
            if (i + 1 >= args.size()) {
                return Usage(err, fmt::format("{} needs a value", args[i]));
            }
            // Takes the value and moves i onto it, so args[i - 1] is the option name again.
            const std::string& value = args[++i];
            if (args[i - 1] == "--app-key") {
                appKey = value;
            } else if (!(version = ParseNumber(value, 0x7FFFFFFF))) {
                return Usage(err, fmt::format("bad version '{}': give a decimal or 0x-hex number", value));
            }
        } else {
            return Usage(err, fmt::format("unknown argument '{}' for update check", args[i]));
        }
    }
    // Rejects "--app-key K" alone, "--version 5" alone, and "--hex" without both of them.
    if (appKey.has_value() != version.has_value() || (hexadecimal && !appKey)) {
        return Usage(err, "--app-key and --version go together (and --hex with them)");
    }

    const update::UpdateSettings settings = update::LoadUpdateSettings(folders::UserFolder());
    // A problem in the settings is reported as an unreachable service, with kExitUsage, before any
    // request is sent.
    if (!settings.problem.empty()) {
        PrintError(err, fmt::format("update service not reachable: {}", settings.problem));
        return kExitUsage;
    }
    const auto transport = update::MakeCurlHttpTransport();
    const update::UpdateClient client(*transport, ClientConfig(settings));
    if (appKey) {
        // One question with an empty label, so its row shows the service's own name.
        return Ask(client, {{"", *appKey, static_cast<int>(*version), hexadecimal}}, out, err);
    }
    return Ask(client, TableQuestions(context), out, err);
}

// Points at the running download's StopSignal only while an InterruptStops object lives; the
// signal handler reads it.
update::StopSignal* g_downloadStop = nullptr;

// Has C linkage so it can serve as a sigaction handler. It does nothing when no download has
// registered a StopSignal.
extern "C" void StopDownload(int) {
    if (g_downloadStop != nullptr) {
        g_downloadStop->RequestFromSignalHandler();
    }
}

// Ends the download on Ctrl-C or SIGTERM, so its temporary file is removed; the old handlers come
// back afterwards.
class InterruptStops {
  public:
    explicit InterruptStops(update::StopSignal& stop) {
        g_downloadStop = &stop;
        // The zeroed struct leaves sa_flags at 0, so only the handler and an empty mask are set.
        struct sigaction action {};
        action.sa_handler = &StopDownload;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
    }
    // Puts the saved handlers back before clearing g_downloadStop, so StopDownload is no longer
    // installed once the pointer becomes null.
    ~InterruptStops() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
        g_downloadStop = nullptr;
    }
    InterruptStops(const InterruptStops&) = delete;
    InterruptStops& operator=(const InterruptStops&) = delete;

  private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

// A bar on a terminal; otherwise one line per whole percent, so a log stays short.
class ProgressPrinter {
  public:
    ProgressPrinter(std::ostream& err, bool terminal) : err_(err), terminal_(terminal) {}

    // Takes the total and the bytes so far. A total of 0 or less ends a started terminal bar with
    // a newline and prints nothing else.
    void operator()(double total, double bytes) {
        if (total <= 0) {
            if (terminal_ && shown_ >= 0) {
                err_ << '\n';
            }
            return;
        }
        // For example, 1.5 MB of 6 MB gives 25; a call that repeats the last shown percent prints
        // nothing.
        const int percent = static_cast<int>(bytes * 100 / total);
        if (percent == shown_) {
            return;
        }
        shown_ = percent;
        if (!terminal_) {
            err_ << percent << "%\n";
            return;
        }
        // The bar is 30 cells wide: 25 percent fills 7 cells, since 750/100 truncates, and leaves
        // 23 blank.
        const int filled = percent * 30 / 100;
        err_ << fmt::format(
            "\r[{}{}] {:3}% {:.1f} of {:.1f} MB", std::string(static_cast<size_t>(filled), '#'),
            std::string(static_cast<size_t>(30 - filled), ' '), percent, bytes / 1e6, total / 1e6);
        // Ends the line once the download is complete, so later output starts on a fresh line.
        if (bytes >= total) {
            err_ << '\n';
        }
        err_.flush();
    }

  private:
    std::ostream& err_;
    bool terminal_;
    // Starts at -1, below any percent, so 0 percent is still shown once.
    int shown_ = -1;
};

int RunDownload(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2) {
        return Usage(err, "update download takes two arguments: URL FILE");
    }
    const update::UpdateSettings settings = update::LoadUpdateSettings(folders::UserFolder());
    const auto transport = update::MakeCurlHttpTransport();
    const update::UpdateClient client(*transport, ClientConfig(settings));
    // Draws the bar only when err is std::cerr and stderr is a terminal; any other stream gets one
    // percent line at a time.
    ProgressPrinter printer(err, &err == &std::cerr && ::isatty(STDERR_FILENO) == 1);
    update::StopSignal stop;
    update::DownloadResult result;
    {
        InterruptStops interrupts(stop);
        result = client.DownloadUpdateFile(
            args[0], args[1], [&printer](double total, double bytes) { printer(total, bytes); }, &stop);
    }
    // A failure gives kExitDevice with the client's error; a success prints the file name and the
    // byte count, separated by a tab.
    if (!result.complete) {
        PrintError(err, fmt::format("download failed: {}", result.error));
        return kExitDevice;
    }
    out << fmt::format("{}\t{} bytes\n", args[1], result.bytes);
    return kExitOk;
}

}  // namespace

int RunUpdate(const CtlOptions& options, const CtlContext& context, std::ostream& out, std::ostream& err) {
    if (options.args.empty()) {
        return Usage(err, "update needs a subcommand: check, download");
    }
    // The arguments after the subcommand word.
    const std::vector<std::string> rest(options.args.begin() + 1, options.args.end());
    if (options.args.front() == "check") {
        return RunCheck(rest, context, out, err);
    }
    if (options.args.front() == "download") {
        return RunDownload(rest, out, err);
    }
    return Usage(err, fmt::format("unknown update subcommand '{}'", options.args.front()));
}

}  // namespace ctl
