/*
 * Sets diagnostics from the environment, then runs ctl::Main on the arguments after the program
 * name.
 */
#include <iostream>
#include <string>
#include <vector>

#include "platform/Diagnostics.h"
#include "tools/ctl/Ctl.h"

int main(int argc, char** argv) {
    diag::ConfigureFromEnvironment();
    std::vector<std::string> args(argv + 1, argv + argc);
    return ctl::Main(args, std::cout, std::cerr);
}
