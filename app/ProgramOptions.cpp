/*
 * Parses the command line into ProgramOptions and supplies the usage text. Each argument is
 * matched whole, and the first problem stops parsing with its message in error.
 */
#include "app/ProgramOptions.h"

#include "sim/SimBus.h"

namespace app {

std::optional<ProgramOptions> ParseProgramOptions(const std::vector<std::string>& args, std::string& error) {
    ProgramOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--virtual") {
            // --virtual as the last argument has no list to read.
            if (i + 1 >= args.size()) {
                error = "--virtual needs a list of device kinds (mouse,keyboard,mousepad,headset)";
                return std::nullopt;
            }
            std::vector<DeviceKind> kinds;
            // The list is only checked here and the parsed kinds are discarded; the text is kept,
            // so "--virtual mouse,headset" stores "mouse,headset". A repeated --virtual keeps the
            // last list.
            if (!sim::ParseVirtualKinds(args[++i], kinds, error)) {
                return std::nullopt;
            }
            options.virtualKinds = args[i];
        } else if (arg == "--gallery") {
            options.gallery = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else {
            error = "unknown option '" + arg + "'";
            return std::nullopt;
        }
    }
    return options;
}

std::string ProgramUsage() {
    return "usage: mousesorvek [--virtual KINDS] [--gallery]\n"
           "\n"
           "  --virtual KINDS   attach simulated devices: mouse,keyboard,mousepad,headset\n"
           "                    (MOUSESORVEK_VIRTUAL_DEVICES=KINDS does the same)\n"
           "  --gallery         show every control of the skin in one window, for skin authors\n"
           "  --version         print the version and exit\n"
           "  --help            print this and exit\n"
           "\n"
           "A second start brings the running window to the front and exits.\n";
}

}  // namespace app
