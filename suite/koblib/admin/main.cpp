// koblib-admin: see AdminTool.h and --help.

#include <iostream>
#include <string>
#include <vector>

#include "AdminTool.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return koblib::AdminTool(std::cout, std::cerr).run(arguments);
}
