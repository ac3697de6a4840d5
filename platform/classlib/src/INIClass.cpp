#include "classlib/INIClass.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "runtime/ReplaceFile.h"
#include "runtime/Text.h"

namespace {

// The whole of a settings file, or why it was not read.
struct FileText {
    std::string text;
    std::string refusal;  // empty when read or missing
};

// Only a regular file is read: a folder, a device or a FIFO is refused
// without waiting (O_NONBLOCK: opening a FIFO no one writes would wait for a
// writer), and so is a file past the size limit, even one that grows while
// it is read.
FileText readSettingsFile(const std::string& path) {
    FileText read;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR) read.refusal = std::strerror(errno);
        return read;
    }
    struct stat facts {};
    if (::fstat(fd, &facts) != 0)
        read.refusal = std::strerror(errno);
    else if (S_ISDIR(facts.st_mode))
        read.refusal = "it is a folder";
    else if (!S_ISREG(facts.st_mode))
        read.refusal = "it is not a regular file (a FIFO, a device or a socket)";
    char buffer[16384];
    while (read.refusal.empty()) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            read.refusal = std::string("it could not be read to its end: ") + std::strerror(errno);
        if (n <= 0) break;
        if (read.text.size() + static_cast<std::size_t>(n) > INIClass::kMaxFileBytes)
            read.refusal =
                "it is larger than " + std::to_string(INIClass::kMaxFileBytes) + " bytes";
        else
            read.text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!read.refusal.empty()) read.text.clear();
    return read;
}

// A text as a terminal may show it: control characters (C0, DEL and the C1
// ones in UTF-8) and bytes that are no UTF-8 become \xHH, so no escape
// sequence in a file reaches the terminal.
std::string printable(std::string_view text) {
    std::string out;
    auto escape = [&](unsigned char byte) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7F)
                escape(byte);
            else
                out += static_cast<char>(byte);
            ++i;
            continue;
        }
        // A UTF-8 sequence is kept whole when it is well formed and is no C1 control.
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
        bool whole = length > 0 && byte <= 0xF4 && i + length <= text.size();
        for (std::size_t k = 1; whole && k < length; ++k)
            whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (whole) {
            // Overlong forms, surrogates, code points past U+10FFFF and C1 controls.
            const auto second = static_cast<unsigned char>(text[i + 1]);
            whole = !(byte == 0xE0 && second < 0xA0) && !(byte == 0xED && second > 0x9F) &&
                    !(byte == 0xF0 && second < 0x90) && !(byte == 0xF4 && second > 0x8F) &&
                    !(byte == 0xC2 && second < 0xA0);
        }
        if (!whole) {
            escape(byte);
            ++i;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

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
    refusal_.clear();
}

void INIClass::Load() {
    sections_.clear();
    problems_.clear();
    const FileText read = readSettingsFile(file_);
    refusal_ = read.refusal;
    if (!refusal_.empty()) {
        std::fprintf(stderr, "%s: not read: %s; every setting takes its default\n",
                     printable(file_).c_str(), refusal_.c_str());
        return;
    }
    std::istringstream in(read.text);
    std::string line;
    int number = 0;
    std::vector<std::pair<std::string, std::string>>* section = nullptr;
    auto skip = [&](std::string_view t) {
        problems_.push_back("line " + std::to_string(number) + ": " + printable(t));
    };
    while (std::getline(in, line)) {
        ++number;
        const std::string_view t = trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t.front() == '[') {
            // A section needs a name: "[ ]" could not be written back.
            if (t.back() != ']' || trim(t.substr(1, t.size() - 2)).empty()) {
                skip(t);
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
            skip(t);
            continue;
        }
        section->emplace_back(std::string(trim(t.substr(0, eq))),
                              std::string(trim(t.substr(eq + 1))));
    }
    for (const auto& p : problems_)
        std::fprintf(stderr, "%s: skipped %s\n", printable(file_).c_str(), p.c_str());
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
    // A file that was there but not read would lose what it holds.
    if (file_.empty() || !refusal_.empty()) return false;
    std::ostringstream out;
    for (const auto& [name, entries] : sections_) {
        out << '[' << name << "]\n";
        for (const auto& [k, v] : entries) out << k << '=' << v << '\n';
    }
    // Settings may name a store with its password: for their owner only.
    return rt::replaceFile(file_, out.str(), rt::FileMode::Private).empty();
}
