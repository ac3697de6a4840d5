/*
 * Reads the journal anew on each call and picks its lines apart by plain text search, without
 * parsing JSON. lines() feeds linesOf() and entries(), and entriesOf() filters what entries()
 * gives. Both filters build the same quoted prefix and test it with isOf(), so they choose the
 * same lines, in file order.
 */
#include "testsupport/JournalReader.h"

#include <fstream>

namespace testsupport {

namespace {

constexpr std::string_view kEntry = "\"entry\":";

// The journal's own quoting, for the names entry points have.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

// From "entry" on, without the closing brace; the line itself when it has none.
std::string entryPart(const std::string& line) {
    const auto at = line.find(kEntry);
    if (at == std::string::npos) return line;
    // For {"t":1,"entry":"A"} the line has 19 characters and `at` is 7, so 19 - 7 - 1 = 11 are
    // kept: "entry":"A".
    return line.substr(at, line.size() - at - (line.ends_with('}') ? 1 : 0));
}

// The prefix ends with the name's closing quote, so a longer name already fails the first test;
// after it only a comma or the end will do.
bool isOf(const std::string& entry, const std::string& prefix) {
    return entry.starts_with(prefix) &&
           (entry.size() == prefix.size() || entry[prefix.size()] == ',');
}

}  // namespace

JournalReader::JournalReader(std::filesystem::path file) : file_(std::move(file)) {}

std::vector<std::string> JournalReader::lines() const {
    std::vector<std::string> out;
    std::ifstream in(file_);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::vector<std::string> JournalReader::linesOf(std::string_view entry) const {
    const std::string prefix = std::string(kEntry) + quoted(entry);
    std::vector<std::string> out;
    for (auto& line : lines())
        if (isOf(entryPart(line), prefix)) out.push_back(std::move(line));
    return out;
}

std::vector<std::string> JournalReader::entries() const {
    std::vector<std::string> out;
    for (const auto& line : lines()) out.push_back(entryPart(line));
    return out;
}

std::vector<std::string> JournalReader::entriesOf(std::string_view entry) const {
    const std::string prefix = std::string(kEntry) + quoted(entry);
    std::vector<std::string> out;
    for (auto& e : entries())
        if (isOf(e, prefix)) out.push_back(std::move(e));
    return out;
}

}  // namespace testsupport
