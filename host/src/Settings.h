#pragma once

// The host's settings: the [host] section of an INI file, and command-line
// flags that override it; the store falls back on KOBLIB_STORE, since the
// host hands KOBLIB its store itself. Values are kept as the person wrote them (UTF-8);
// converting them for the suite is the caller's business. Not thread-safe:
// the host reads them once, on its first thread, before anything starts.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class INIClass;

enum class Setting : std::uint8_t {
    Config,
    Application,
    User,
    Group,
    Boton,
    HideTree,
    Proceso,
    VersionText,
    Store,
    HelpDir,
    Journal,
    Library,
    Screenshot,
    NoMenu,
    Help,
    Version,
};

class Settings {
  public:
    enum class Outcome : std::uint8_t { Run, ShowHelp, ShowVersion, BadFlag, BadConfig };

    // Reads the flags, then the INI file that --config names (or
    // `defaultConfig` when it does not) into `ini`, whose [host] values fill
    // in what no flag gave. A file named by --config must exist; the default
    // one may be missing. Lines of the file that cannot be read are skipped
    // (INIClass reports them) and listed in problems(). A value may be put in
    // double quotes to keep its leading or trailing blanks.
    Outcome parse(std::span<const std::string> arguments, const std::string& defaultConfig,
                  INIClass& ini);

    // What was wrong, naming the flag or the file, after BadFlag or BadConfig.
    const std::string& error() const { return error_; }
    const std::vector<std::string>& problems() const { return problems_; }

    // The value of a setting, from a flag or the file; nullopt when neither
    // gave it. A switch given reads "1".
    std::optional<std::string> value(Setting setting) const;
    std::string valueOr(Setting setting, std::string_view fallback) const;
    bool given(Setting setting) const { return value(setting).has_value(); }
    // Where a given setting came from: its flag ("--user"), or its key in the
    // file ("user in /home/ana/.config/tezra/host.ini").
    std::string sourceOf(Setting setting) const;
    // The file that was read (or would have been, when missing).
    const std::string& configPath() const { return config_; }

    // The text of --help.
    static std::string usage();
    // $XDG_CONFIG_HOME/tezra/host.ini, or ~/.config/tezra/host.ini; empty
    // when neither folder is known.
    static std::string defaultConfigPath();

  private:
    Outcome readFlags(std::span<const std::string> arguments);
    void readEnvironment();

    std::map<Setting, std::string> flags_;
    std::map<Setting, std::string> file_;
    std::optional<std::string> environmentStore_;  // KOBLIB_STORE, when set
    std::string config_;
    std::string error_;
    std::vector<std::string> problems_;
};
