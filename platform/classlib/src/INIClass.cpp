#include "classlib/INIClass.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "runtime/Text.h"

namespace {

std::string_view trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool sameName(std::string_view a, std::string_view b) {
    return rt::upper(a) == rt::upper(b);
}

}  // namespace

void INIClass::Init(std::string_view file, unsigned char mode, unsigned char flags) {
    file_ = file;
    mode_ = mode;
    flags_ = flags;
    initialised_ = true;
    Load();
}

void INIClass::Kill() {
    initialised_ = false;
    sections_.clear();
    problems_.clear();
}

void INIClass::Load() {
    sections_.clear();
    problems_.clear();
    std::ifstream in(file_, std::ios::binary);
    if (!in) return;  // a missing file is an empty one
    std::string line;
    int number = 0;
    std::vector<std::pair<std::string, std::string>>* section = nullptr;
    while (std::getline(in, line)) {
        ++number;
        const std::string_view t = trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t.front() == '[') {
            // A section needs a name: "[ ]" could not be written back.
            if (t.back() != ']' || trim(t.substr(1, t.size() - 2)).empty()) {
                problems_.push_back("line " + std::to_string(number) + ": " + std::string(t));
                section = nullptr;
                continue;
            }
            sections_.emplace_back(std::string(trim(t.substr(1, t.size() - 2))),
                                   std::vector<std::pair<std::string, std::string>>{});
            section = &sections_.back().second;
            continue;
        }
        const auto eq = t.find('=');
        if (eq == std::string_view::npos || eq == 0 || !section) {
            problems_.push_back("line " + std::to_string(number) + ": " + std::string(t));
            continue;
        }
        section->emplace_back(std::string(trim(t.substr(0, eq))),
                              std::string(trim(t.substr(eq + 1))));
    }
    if (in.bad()) problems_.push_back("the file could not be read to its end");
    for (const auto& p : problems_)
        std::fprintf(stderr, "%s: skipped %s\n", file_.c_str(), p.c_str());
}

std::string INIClass::Fetch(std::string_view section, std::string_view key,
                            std::string_view fallback) const {
    for (const auto& [name, entries] : sections_) {
        if (!sameName(name, section)) continue;
        for (const auto& [k, v] : entries)
            if (sameName(k, key)) return v;
    }
    return std::string(fallback);
}

bool INIClass::Update(std::string_view section, std::string_view key, std::string_view value) {
    // The value Fetch reads is the one to change: the first of the key in any
    // section of that name; a new key goes into the first such section.
    decltype(sections_)::value_type* first = nullptr;
    for (auto& s : sections_) {
        if (!sameName(s.first, section)) continue;
        if (!first) first = &s;
        for (auto& [k, v] : s.second) {
            if (sameName(k, key)) {
                v = value;
                return Save();
            }
        }
    }
    if (!first) {
        sections_.emplace_back(std::string(section),
                               std::vector<std::pair<std::string, std::string>>{});
        first = &sections_.back();
    }
    first->second.emplace_back(std::string(key), std::string(value));
    return Save();
}

bool INIClass::Save() const {
    if (file_.empty()) return false;
    std::ostringstream out;
    for (const auto& [name, entries] : sections_) {
        out << '[' << name << "]\n";
        for (const auto& [k, v] : entries) out << k << '=' << v << '\n';
    }
    // Write beside the file and rename, so a failed write never leaves half a file.
    const std::string temporary = file_ + ".tmp";
    {
        std::ofstream f(temporary, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        f << out.str();
        f.flush();
        if (!f) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), file_.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
