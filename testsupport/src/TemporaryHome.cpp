/*
 * Makes the home's folders and passes them on in one of two ways: as a list of variables for a
 * child, or by changing this process's environment through a ScopedEnvironment. childEnvironment()
 * and enter() share personal() and variables(), so both drop the same settings and put in the same
 * new ones.
 */
#include "testsupport/TemporaryHome.h"

#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace {

std::string nameOf(std::string_view variable) {
    return std::string(variable.substr(0, variable.find('=')));
}

// The person's own settings: where their files are and how the suite is set up.
bool personal(const std::string& name) {
    return name == "HOME" || name.starts_with("XDG_") || name.starts_with("KOBLIB_") ||
           name.starts_with("ZUR_");
}

bool display(const std::string& name) {
    return name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "QT_QPA_PLATFORM";
}

}  // namespace

TemporaryHome::TemporaryHome(HomeFor use) {
    for (const auto& folder : {home(), config(), data(), runtime()})
        std::filesystem::create_directory(folder);
    // The runtime folder must be its owner's alone, or Qt complains.
    std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    if (use == HomeFor::ThisProcess) enter();
}

std::vector<std::string> TemporaryHome::variables() const {
    return {"HOME=" + home().string(), "XDG_CONFIG_HOME=" + config().string(),
            "XDG_DATA_HOME=" + data().string(), "XDG_RUNTIME_DIR=" + runtime().string()};
}

std::vector<std::string> TemporaryHome::childEnvironment() const {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string name = nameOf(*e);
        if (!personal(name) && !display(name)) env.emplace_back(*e);
    }
    // The old HOME and XDG entries were left out above, so these do not become second entries of
    // the same name.
    for (auto& v : variables()) env.push_back(std::move(v));
    return env;
}

void TemporaryHome::enter() {
    auto& environment = entered_.emplace();
    // Names are gathered before anything is unset: unsetenv changes the array that `environ`
    // walks, and entries could be skipped.
    std::vector<std::string> names;
    for (char** e = environ; *e; ++e)
        if (personal(nameOf(*e))) names.push_back(nameOf(*e));
    for (const auto& name : names) environment.unset(name);
    for (const auto& v : variables()) {
        // Splits at the first "=", so a path that itself contains one stays whole.
        const auto equals = v.find('=');
        environment.set(v.substr(0, equals), v.substr(equals + 1));
    }
}

}  // namespace testsupport
