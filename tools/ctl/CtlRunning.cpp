/*
 * Sends one request to the running program over its instance channel and turns the reply into
 * either the text after "ok" or a single error line. It finds the instance folder, checks that the
 * lock is held, and only then sends the request with a timeout argument. Each failure prints its
 * own line on err and yields nullopt.
 */
#include "tools/ctl/CtlRunning.h"

#include <fmt/format.h>

#include <algorithm>
#include <ostream>
#include <string_view>

#include "platform/linux/SingleInstance.h"
#include "tools/ctl/Ctl.h"

namespace ctl {

std::optional<std::string> AskRunningProgram(const std::vector<std::string>& request, std::ostream& err,
                                             std::vector<std::string>* list) {
    constexpr std::string_view kOk = "ok";
    constexpr std::string_view kError = "error ";
    std::string error;
    const auto folder = platform::InstanceFolder(&error);
    if (!folder) {
        PrintError(err, fmt::format("cannot find the running program: {}", error));
        return std::nullopt;
    }
    if (!platform::IsInstanceRunning(*folder)) {
        PrintError(err,
                   fmt::format("mousesorvek is not running (no program holds {}/mousesorvek.lock)", *folder));
        return std::nullopt;
    }
    const auto reply = platform::RequestInstanceReply(*folder, request, &error, 5000, list);
    if (!reply) {
        PrintError(err, fmt::format("no answer from the running mousesorvek: {}", error));
        return std::nullopt;
    }
    // A bare "ok" gives an empty string and "ok 3" gives "3"; std::min keeps substr within the
    // string in the bare case. A reply such as "okay" does not count as success.
    if (*reply == kOk || reply->starts_with(std::string(kOk) + ' ')) {
        return reply->substr(std::min(reply->size(), kOk.size() + 1));
    }
    if (reply->starts_with(kError)) {
        PrintError(err, reply->substr(kError.size()));
    } else {
        PrintError(err, fmt::format("unexpected answer from the running mousesorvek: {}", *reply));
    }
    return std::nullopt;
}

}  // namespace ctl
