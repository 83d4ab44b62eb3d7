// The desktop program. Its window arrives with the toolkit; until then it reports the supported
// devices it finds, the same way the window's device list will find them.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/Diagnostics.h"
#include "tools/ctl/Ctl.h"

int main(int argc, char** argv) {
    diag::ConfigureFromEnvironment();
    std::vector<std::string> args(argv + 1, argv + argc);
    args.push_back("list");
    std::cout << "MouseSorvek " << MOUSESORVEK_VERSION
              << ": the window is not built yet; supported devices:\n";
    return ctl::Main(args, std::cout, std::cerr);
}
