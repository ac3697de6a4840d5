/*
 * Converts between tree rows and their text form. parseTree() cuts the text into lines, skips
 * blank ones and strips the indentation before parseLine() reads each; treeString() writes the
 * rows back. tree() does both in turn, so texts that differ only in layout come out equal.
 */
#include "testsupport/TreeString.h"

#include <algorithm>
#include <stdexcept>

namespace testsupport {
namespace {

std::string_view trimRight(std::string_view s) {
    const std::size_t end = s.find_last_not_of(" \t\r");
    return end == std::string_view::npos ? std::string_view{} : s.substr(0, end + 1);
}

TreeRow parseLine(std::string_view line) {
    TreeRow row;
    if (!line.empty() && line.front() == '>') {
        row.current = true;
        line.remove_prefix(1);
    }
    // The index just past the depth, searched from behind the sign; a line that ends with its
    // depth gives its length. "+12 Abc" gives 3, so the depth is the 2 characters from index 1.
    // Below 2 there is no digit at all.
    const std::size_t digits = std::min(line.find_first_not_of("0123456789", 1), line.size());
    if (line.size() < 2 || (line[0] != '+' && line[0] != '-') || digits < 2 ||
        (digits < line.size() && line[digits] != ' '))
        throw std::invalid_argument("not a tree row: " + std::string(line));
    const int depth = std::stoi(std::string(line.substr(1, digits - 1)));
    row.level = line[0] == '-' ? -depth : depth;
    if (digits < line.size()) row.caption = std::string(trimRight(line.substr(digits + 1)));
    return row;
}

}  // namespace

std::string treeString(const std::vector<TreeRow>& rows) {
    std::string out;
    for (const TreeRow& r : rows) {
        if (!out.empty()) out += '\n';
        if (r.current) out += '>';
        out += r.level < 0 ? '-' : '+';
        out += std::to_string(r.level < 0 ? -r.level : r.level);
        if (!r.caption.empty()) out += ' ' + r.caption;
    }
    return out;
}

std::vector<TreeRow> parseTree(std::string_view written) {
    std::vector<TreeRow> rows;
    while (!written.empty()) {
        const std::size_t end = written.find('\n');
        const std::string_view line = written.substr(0, end);
        written = end == std::string_view::npos ? std::string_view{} : written.substr(end + 1);
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos) continue;
        // Trimming the right end also drops the carriage return of a line that ends in CR LF.
        rows.push_back(parseLine(trimRight(line.substr(start))));
    }
    return rows;
}

std::string tree(std::string_view written) {
    return treeString(parseTree(written));
}

}  // namespace testsupport
