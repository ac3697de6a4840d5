/*
 * Gathers the host's settings from the command line, the settings file and, for the store alone,
 * the environment; a lookup takes the first of these that has the setting, in that order. One
 * table, kDefinitions, drives the flag matching, the keys fetched from the file, the names given
 * as sources and the option list of the usage text. Lookups depend on parse having run: it clears
 * the results of an earlier run, then reads the flags before the file, since a flag may name that
 * file. The sources stay in separate members so that sourceOf can tell them apart.
 */
#include "Settings.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>

#include "classlib/INIClass.h"

namespace {

// Only Value takes the argument that follows. Optional looks at =VALUE alone, so in "--hide-tree
// 0" the 0 is refused as an unexpected argument.
enum class Form : std::uint8_t {
    Value,     // --flag VALUE or --flag=VALUE
    Switch,    // --flag
    Optional,  // --flag (meaning 1) or --flag=VALUE
};

struct Definition {
    Setting setting;
    std::string_view flag;
    std::string_view key;  // in [host]; empty for a flag alone
    Form form;
    std::string_view argument;
    std::string_view help;
};

constexpr std::string_view kSection = "host";

// Usage prints the options in this order. A new row is picked up by flags, file and option list
// alike, but the list of file keys that closes the usage text is written by hand.
constexpr std::array kDefinitions{
    Definition{Setting::Config, "--config", "", Form::Value, "FILE",
               "settings file (default: $XDG_CONFIG_HOME/tezra/host.ini)"},
    Definition{Setting::Application, "--application", "application", Form::Value, "CODE",
               "application code, KOB:APLICACION (12 characters; default TEZRA)"},
    Definition{Setting::User, "--user", "user", Form::Value, "NAME",
               "user the suite runs as, KOB:USUARIO (default: the login name)"},
    Definition{Setting::Group, "--group", "group", Form::Value, "CODE",
               "user group, KOB:GRUPO (4 characters; default: the user's group in the "
               "security store)"},
    Definition{Setting::Boton, "--boton", "boton", Form::Value, "TEXT",
               "GLO:BOTON: character 1 \"S\" lets the menu dock, character 34 \"S\" gives "
               "the reduced menu"},
    Definition{Setting::HideTree, "--hide-tree", "hide-tree", Form::Optional, "[=VALUE]",
               "KOB:OCULTAARBOL: \"1\" hides the menu once it has started a procedure "
               "(--hide-tree alone means 1)"},
    Definition{Setting::Proceso, "--proceso", "proceso", Form::Value, "NAME",
               "KOB:PROCESO at start: the menu opens at that procedure's row"},
    Definition{Setting::VersionText, "--version-text", "version-text", Form::Value, "TEXT",
               "KOB:CNFOPCION, shown after \" VERSION \" in the security box"},
    Definition{Setting::Store, "--store", "store", Form::Value, "PATH",
               "security store, handed to KOBLIB in memory, never through the environment "
               "(default: KOBLIB_STORE, else KOBLIB's own settings, else the per-user store)"},
    Definition{Setting::HelpDir, "--help-dir", "help-dir", Form::Value, "DIR",
               "where help documents go, handed to ZUR as ZUR_HELP_DIR"},
    Definition{Setting::Journal, "--journal", "journal", Form::Value, "FILE",
               "audit journal (JSON Lines), appended to"},
    Definition{Setting::NoMenu, "--no-menu", "", Form::Switch, "",
               "start without opening the menu"},
    Definition{Setting::Screenshot, "--screenshot", "", Form::Value, "FILE",
               "save a PNG once the menu is open and idle, then shut down; without a "
               "display it runs offscreen"},
    Definition{Setting::Library, "--library", "library", Form::Value, "PATH",
               "the libtezra.so to load (default: ../lib/tezra/ beside the program)"},
    Definition{Setting::Help, "--help", "", Form::Switch, "", "show this text"},
    Definition{Setting::Version, "--version", "", Form::Switch, "", "show the version"},
};

// Matches whole names, so a shortened flag finds nothing. The pointer leads into the static table
// and stays valid.
const Definition* definitionOf(std::string_view flag) {
    for (const auto& d : kDefinitions)
        if (d.flag == flag) return &d;
    return nullptr;
}

// An unset variable and an empty one look the same to callers.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// One pair of double quotes around a value keeps the blanks inside it.
std::string unquoted(std::string_view value) {
    // The size test keeps a lone quote from counting as both ends of a pair.
    if (value.size() >= 2 && value.starts_with('"') && value.ends_with('"'))
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

}  // namespace

// Stops at the first bad argument with error_ set; flags read before it stay in flags_.
Settings::Outcome Settings::readFlags(std::span<const std::string> arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!argument.starts_with("-")) {
            error_ = "unexpected argument '" + argument + "'";
            return Outcome::BadFlag;
        }
        // Only the first equals sign splits, so --version-text=a=b gives "a=b"; without one,
        // substr takes the whole argument as the name.
        const auto equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const Definition* d = definitionOf(name);
        if (!d) {
            error_ = "unknown option " + name;
            return Outcome::BadFlag;
        }
        // What a Switch stores, and an Optional given without a value.
        std::string value = "1";
        if (equals != std::string::npos) {
            if (d->form == Form::Switch) {
                error_ = name + " takes no value";
                return Outcome::BadFlag;
            }
            // May be empty: "--journal=" stores an empty text, which still overrides the file.
            value = argument.substr(equals + 1);
        } else if (d->form == Form::Value) {
            // Two leading dashes mean the next flag, so a value that begins with them has to be
            // joined with "="; one leading dash is accepted.
            if (i + 1 >= arguments.size() || arguments[i + 1].starts_with("--")) {
                error_ = name + " needs a value (" + std::string(d->argument) + ")";
                return Outcome::BadFlag;
            }
            value = arguments[++i];
        }
        // A repeated flag overwrites, so the last one counts.
        flags_[d->setting] = value;
    }
    return Outcome::Run;
}

Settings::Outcome Settings::parse(std::span<const std::string> arguments,
                                  const std::string& defaultConfig, INIClass& ini) {
    flags_.clear();
    file_.clear();
    problems_.clear();
    error_.clear();
    readEnvironment();
    if (const Outcome o = readFlags(arguments); o != Outcome::Run) return o;
    // Answered before the file is touched, so a broken settings file cannot keep the help or the
    // version from showing. A bad flag anywhere in the arguments still comes first.
    if (given(Setting::Help)) return Outcome::ShowHelp;
    if (given(Setting::Version)) return Outcome::ShowVersion;

    const bool named = flags_.contains(Setting::Config);
    config_ = named ? flags_[Setting::Config] : defaultConfig;
    // Empty when the caller has no default path or for "--config="; the run then goes on without a
    // file, and ini is not initialised here.
    if (config_.empty()) return Outcome::Run;
    std::error_code failed;
    // The error_code form does not throw; when the check itself fails it returns false, and the
    // file is treated as missing.
    const bool exists = std::filesystem::exists(config_, failed);
    // A file asked for by name must exist, while the default one may be missing.
    if (!exists && named) {
        error_ = "the settings file " + config_ + " does not exist";
        return Outcome::BadConfig;
    }
    if (!exists) {
        // The host's INI manager still knows its file, empty for now.
        ini.Init(config_);
        return Outcome::Run;
    }
    ini.Init(config_);
    // A refusal ends the parse; problems are only kept, and the run goes on.
    if (!ini.Refusal().empty()) {
        error_ = "the settings file " + config_ + " cannot be read: " + ini.Refusal();
        return Outcome::BadConfig;
    }
    problems_ = ini.Problems();
    // Fetch gives the fallback for a missing key; this one no file can hold.
    constexpr std::string_view absent = "\n";
    for (const auto& d : kDefinitions) {
        if (d.key.empty()) continue;
        const std::string v = ini.Fetch(kSection, d.key, absent);
        // Whatever differs from the marker is stored, an empty text included, and then counts as
        // set.
        if (v != absent) file_[d.setting] = unquoted(v);
    }
    return Outcome::Run;
}

void Settings::readEnvironment() {
    // Reset first, so that a second parse does not keep a store the environment no longer names.
    environmentStore_.reset();
    if (std::string store = environment("KOBLIB_STORE"); !store.empty())
        environmentStore_ = std::move(store);
}

// Presence decides, not content: after "--store=" the result is an empty text, and neither the
// file nor KOBLIB_STORE is looked at.
std::optional<std::string> Settings::value(Setting setting) const {
    if (auto it = flags_.find(setting); it != flags_.end()) return it->second;
    if (auto it = file_.find(setting); it != file_.end()) return it->second;
    if (setting == Setting::Store) return environmentStore_;
    return std::nullopt;
}

// Tests the sources in the same order as value, and the two must stay in step or a message would
// blame the wrong one. With nothing set it names the flag.
std::string Settings::sourceOf(Setting setting) const {
    for (const auto& d : kDefinitions) {
        if (d.setting != setting) continue;
        if (flags_.contains(setting)) return std::string(d.flag);
        if (file_.contains(setting)) return std::string(d.key) + " in " + config_;
        if (setting == Setting::Store && environmentStore_) return "KOBLIB_STORE";
        return std::string(d.flag);
    }
    return {};
}

// The fallback stands in only for a setting found nowhere, not for one set to an empty text.
std::string Settings::valueOr(Setting setting, std::string_view fallback) const {
    auto v = value(setting);
    return v ? *v : std::string(fallback);
}

std::string Settings::usage() {
    std::string text =
        "usage: tezra-host [OPTION]...\n"
        "The suite's frame with the policies menu (libtezra.so).\n\n";
    // Options on the left, their help wrapped at 80 columns beside them.
    constexpr std::size_t indent = 24, width = 79;
    for (const auto& d : kDefinitions) {
        std::string line = "  " + std::string(d.flag);
        if (!d.argument.empty())
            line += (d.form == Form::Optional ? "" : " ") + std::string(d.argument);
        // At least two blanks part option and help: "  --user NAME" has 13 characters and is
        // padded to 24, while an option over 22 would push its first help line to the right.
        line.resize(std::max(line.size() + 2, indent), ' ');
        std::string_view help = d.help;
        while (!help.empty()) {
            std::size_t take = help.size();
            if (line.size() + take > width) {
                // After the 24 columns of indent, 55 remain, so the break is the last blank at or
                // before position 55 of the remaining help.
                take = help.rfind(' ', width - line.size());
                // With no blank to break at, the rest goes out on one overlong line; a take of 0
                // would add nothing but a line break.
                if (take == std::string_view::npos || take == 0) take = help.size();
            }
            text += line + std::string(help.substr(0, take)) + "\n";
            // The extra one drops the blank at the break; min covers the last piece, which has
            // none after it.
            help.remove_prefix(std::min(help.size(), take + 1));
            line.assign(indent, ' ');
        }
    }
    text +=
        "\nThe settings file may give the same values in its [host] section, as\n"
        "key=value lines named after the options without their dashes (application,\n"
        "user, group, boton, hide-tree, proceso, version-text, store, help-dir,\n"
        "journal, library); double quotes keep a value's blanks. Options override\n"
        "the file. Texts are UTF-8; the suite receives them in Windows-1252.\n"
        "Without a display, run with --screenshot or QT_QPA_PLATFORM=offscreen.\n";
    return text;
}

std::string Settings::defaultConfigPath() {
    namespace fs = std::filesystem;
    // The XDG folder counts only when absolute, as the base directory rules say.
    if (const std::string config = environment("XDG_CONFIG_HOME");
        !config.empty() && fs::path(config).is_absolute())
        return (fs::path(config) / "tezra" / "host.ini").string();
    std::string home = environment("HOME");
    // The account database is asked only when HOME is unset or empty; its entry may be missing,
    // hence the checks before copying the folder.
    if (home.empty())
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    // An empty path tells parse, when handed on as its default, to run without a settings file.
    if (home.empty()) return {};
    return (fs::path(home) / ".config" / "tezra" / "host.ini").string();
}
