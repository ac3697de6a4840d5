/*
 * Translates between the typed values of the store's rows and the text that stands for them, in
 * both directions. Each table pairs values with their words, and reader and writer scan the same
 * table, so one new entry serves both; settingOf is the exception and tests the stored characters
 * itself. Readers differ on unknown input: kinds and stored settings fall back to a default, while
 * setting words and rights come back empty so that a caller can reject them.
 */
#include "StoreRows.h"

#include <utility>

#include "Names.h"

namespace koblib {
namespace {

// Each grantee kind with the word the store and the tool write for it.
constexpr std::pair<GranteeKind, std::string_view> kKindWords[] = {
    {GranteeKind::User, "user"},
    {GranteeKind::Group, "group"},
    {GranteeKind::Everyone, "everyone"}};

// Each setting's two stored characters and the tool's word for it.
struct SettingNames {
    ControlSetting setting;
    const char* text;
    std::string_view word;
};
constexpr SettingNames kSettingNames[] = {
    {ControlSetting::Unrestricted, "  ", "unrestricted"},
    {ControlSetting::Hidden, "1 ", "hidden"},
    {ControlSetting::Disabled, "1D", "disabled"},
    {ControlSetting::DisabledOnTwo, "2X", "request2"},
};

const SettingNames& namesOf(ControlSetting setting) {
    for (const auto& names : kSettingNames)
        if (names.setting == setting) return names;
    // Reached only by a value outside the table; a setting left out of it would be written as
    // unrestricted.
    return kSettingNames[0];
}

// Each right with its word, in the order rightsWords writes them.
constexpr std::pair<bool Rights::*, std::string_view> kRightWords[] = {
    {&Rights::add, "add"},
    {&Rights::change, "change"},
    {&Rights::remove, "delete"},
    {&Rights::viewOnly, "view-only"}};

}  // namespace

std::string_view kindWord(GranteeKind kind) {
    for (const auto& [known, word] : kKindWords)
        if (known == kind) return word;
    return "everyone";
}

GranteeKind kindFromWord(std::string_view word) {
    // The match is exact, so "User" with a capital falls through to everyone.
    for (const auto& [kind, known] : kKindWords)
        if (known == word) return kind;
    return GranteeKind::Everyone;
}

std::string describe(const Grantee& grantee) {
    if (grantee.kind == GranteeKind::Everyone) return "everyone";
    return std::string(kindWord(grantee.kind)) + " " + quoted(grantee.name);
}

std::string settingText(ControlSetting setting) {
    return namesOf(setting).text;
}

ControlSetting settingOf(std::string_view stored) {
    // Missing characters count as blanks, so "1" reads like "1 " and gives Hidden.
    const char noejec = stored.size() > 0 ? stored[0] : ' ';
    const char ver = stored.size() > 1 ? stored[1] : ' ';
    if (noejec == '1')
        return ver == 'D' || ver == 'd' ? ControlSetting::Disabled : ControlSetting::Hidden;
    // Any mark after the 2 will do, but "2 " falls through to Unrestricted.
    if (noejec == '2' && ver != ' ') return ControlSetting::DisabledOnTwo;
    return ControlSetting::Unrestricted;
}

std::string_view settingWord(ControlSetting setting) {
    return namesOf(setting).word;
}

std::optional<ControlSetting> settingFromWord(std::string_view word) {
    for (const auto& names : kSettingNames)
        if (names.word == word) return names.setting;
    return std::nullopt;
}

std::string rightsWords(const Rights& rights) {
    std::string words;
    for (const auto& [right, word] : kRightWords) {
        if (!(rights.*right)) continue;
        if (!words.empty()) words += ",";
        words += word;
    }
    return words.empty() ? "run" : words;
}

std::optional<Rights> rightsFromWords(std::string_view words, Repeats repeats) {
    Rights rights;
    if (words == "run") return rights;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = words.find(',', start);
        // For the last word comma is npos; substr cuts the huge count that results at the end of
        // the text.
        const std::string_view word = words.substr(start, comma - start);
        bool* named = nullptr;
        for (const auto& [right, known] : kRightWords)
            if (known == word) named = &(rights.*right);
        // An empty word matches no right, so "", "add," and "add,,change" are refused, as is "run"
        // beside another word.
        if (!named || (*named && repeats == Repeats::Refused)) return std::nullopt;
        *named = true;
        if (comma == std::string_view::npos) return rights;
        start = comma + 1;
    }
}

}  // namespace koblib
