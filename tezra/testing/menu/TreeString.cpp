#include "TreeString.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace menutest {
namespace {

struct Row {
    std::string caption;  // UTF-8
    int level = 0;
    bool current = false;
};

std::string render(const std::vector<Row>& rows) {
    std::string out;
    for (const Row& r : rows) {
        if (!out.empty()) out += '\n';
        if (r.current) out += '>';
        out += r.level < 0 ? '-' : '+';
        out += std::to_string(r.level < 0 ? -r.level : r.level);
        if (!r.caption.empty()) out += ' ' + r.caption;
    }
    return out;
}

Row parseLine(std::string_view line) {
    Row row;
    if (!line.empty() && line.front() == '>') {
        row.current = true;
        line.remove_prefix(1);
    }
    const std::size_t digits = std::min(line.find_first_not_of("0123456789", 1), line.size());
    if (line.size() < 2 || (line[0] != '+' && line[0] != '-') || digits < 2 ||
        (digits < line.size() && line[digits] != ' '))
        throw std::invalid_argument("not a tree row: " + std::string(line));
    const int depth = std::stoi(std::string(line.substr(1, digits - 1)));
    row.level = line[0] == '-' ? -depth : depth;
    if (digits < line.size()) row.caption = std::string(rt::rtrim(line.substr(digits + 1)));
    return row;
}

std::vector<Row> parse(std::string_view written) {
    std::vector<Row> rows;
    while (!written.empty()) {
        const std::size_t end = written.find('\n');
        std::string_view line = written.substr(0, end);
        written = end == std::string_view::npos ? std::string_view{} : written.substr(end + 1);
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos) continue;
        rows.push_back(parseLine(rt::rtrim(line.substr(start))));
    }
    return rows;
}

}  // namespace

std::string treeString(const MenuQueue& queue) {
    std::vector<Row> rows;
    for (int n = 1; n <= queue.count(); ++n) {
        const MenuEntry e = queue.row(n);
        rows.push_back({rt::toUtf8(e.TEXTO.trimmed()), e.LEVEL, n == queue.position()});
    }
    return render(rows);
}

std::string treeString(const rt::ControlSnapshot& list) {
    std::vector<Row> rows;
    for (std::size_t i = 0; i < list.rows.size(); ++i)
        rows.push_back({rt::toUtf8(list.rows[i].text), list.rows[i].level,
                        static_cast<int>(i) + 1 == list.selected});
    return render(rows);
}

std::string tree(std::string_view written) {
    return render(parse(written));
}

void fillQueue(MenuQueue& queue, std::string_view written) {
    queue.empty();
    int current = 0;
    for (const Row& r : parse(written)) {
        MenuEntry& e = queue.buffer();
        std::memset(static_cast<void*>(&e), 0, sizeof e);
        e.PROCEDIMIENTO.set("");
        e.ORDEN.set("");
        e.PROCESO.set("");
        e.MODULO.set("");
        e.TEXTO.set(rt::fromUtf8(r.caption));
        e.LEVEL = r.level;
        queue.append();
        if (r.current) current = queue.count();
    }
    if (current) queue.load(current);
}

}  // namespace menutest
