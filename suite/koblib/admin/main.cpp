// koblib-admin: see AdminTool.h and --help.

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "AdminTool.h"

int main(int argc, char** argv) {
    // Past a file size limit a write then fails and is reported, with the
    // store left as it was, as on a full disk, instead of the signal killing
    // the tool without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return koblib::AdminTool(std::cout, std::cerr).run(arguments);
}
