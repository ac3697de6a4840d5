// The help generator ZUR_GENAYUDA on any queue bytes: the input gives the
// title, the caller's name and a queue of 443-byte records (now and then of
// another size). The document goes to a temporary ZUR_HELP_DIR; the window
// that says where it went is closed by the headless user. Whatever the
// bytes, the generator writes one well-formed UTF-8 page, with every row of
// the queue in it, under a safe name inside the help folder, and nothing
// anywhere else.

#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "runtime/HeadlessBackend.h"
#include "runtime/Queue.h"
#include "zur.h"

namespace {

namespace fs = std::filesystem;
using fuzz::require;

constexpr std::size_t kRecord = 443;

template <std::size_t N>
struct Raw {
    // Bytes need no alignment, so the record is exactly N bytes long with no padding.
    unsigned char bytes[N];
};

rt::HeadlessBackend backend;
fs::path root;
fs::path helpFolder;

// A file that cannot be opened reads as empty, which wellFormed then refuses for its missing
// doctype.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Needs at least one character before ".html". Dots and slashes are not in the allowed set, so
// neither "../a.html" nor "a.b.html" passes.
bool safeName(const std::string& name) {
    const std::string suffix = ".html";
    if (name.size() <= suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix))
        return false;
    return std::all_of(name.begin(), name.end() - suffix.size(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_';
    });
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Tags closed in the order opened, no '<' or '>' in text, every '&' an
// entity, no control character but the line feed.
bool wellFormed(const std::string& html) {
    const std::string doctype = "<!DOCTYPE html>\n";
    if (html.rfind(doctype, 0) != 0) return false;
    std::vector<std::string> open;
    for (std::size_t i = doctype.size(); i < html.size();) {
        const char c = html[i];
        // The cast matters where char is signed: the bytes of a UTF-8 letter would be negative and
        // look like control characters.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n') return false;
        // Tags are skipped whole further down, so a '>' met here stands in text.
        if (c == '>') return false;
        if (c == '&') {
            // Takes everything up to the next semicolon, so a bare ampersand fails too: "& b;" is
            // not one of the five entities.
            const auto end = html.find(';', i);
            if (end == std::string::npos) return false;
            const std::string entity = html.substr(i, end - i + 1);
            if (entity != "&amp;" && entity != "&lt;" && entity != "&gt;" && entity != "&quot;" &&
                entity != "&#39;")
                return false;
            i = end + 1;
            continue;
        }
        if (c != '<') {
            ++i;
            continue;
        }
        const auto close = html.find('>', i);
        if (close == std::string::npos) return false;
        const std::string tag = html.substr(i + 1, close - i - 1);
        // A '<' before the closing '>' means that the earlier tag was never closed.
        if (tag.empty() || tag.find('<') != std::string::npos) return false;
        i = close + 1;
        // Drops the attributes: `strong class="texto"` becomes `strong`. Without a space the whole
        // tag is the name.
        const std::string name = tag.substr(0, tag.find(' '));
        // The one element accepted without an end tag; any other would stay in `open` and fail the
        // page.
        if (name == "meta") continue;
        if (name[0] == '/') {
            // In "<b><i></b>" the last open name is "i", so "/b" is refused.
            if (open.empty() || open.back() != name.substr(1)) return false;
            open.pop_back();
        } else {
            open.push_back(name);
        }
    }
    return open.empty();
}

// Cuts the bytes into rows of N, runs the generator once and checks what it left on disk. With N =
// 443, 1000 bytes make three rows, the last with 114 bytes and 329 zeros; no bytes make an empty
// queue, which must still give a page.
template <std::size_t N>
void generate(const std::string& title, const std::string& caller, const std::string& records) {
    rt::Queue<Raw<N>> queue;
    for (std::size_t at = 0; at < records.size(); at += N) {
        auto& buffer = queue.buffer();
        std::memset(buffer.bytes, 0, N);
        std::memcpy(buffer.bytes, records.data() + at, std::min(N, records.size() - at));
        queue.append();
    }
    // Set up before the call, because the window has to open and close inside it: both counts are
    // checked as soon as it returns.
    backend.then([](rt::HeadlessUser& user) { user.close(); });
    ZUR_GENAYUDA(title.c_str(), caller.c_str(), &queue);
    require(backend.opened() == 1 && backend.closed() == 1,
            "one window says where the help went, and closes");

    std::vector<fs::path> written;
    // Throws if the folder is not there, so the generator has to have created it.
    for (const auto& e : fs::directory_iterator(helpFolder)) written.push_back(e.path());
    require(written.size() == 1, "one document, nothing beside it");
    require(fs::is_regular_file(written[0]), "the document is a file");
    require(safeName(written[0].filename().string()), "the caller cannot name a path");
    std::size_t inRoot = 0;
    for (const auto& e : fs::directory_iterator(root)) inRoot += e.path() != helpFolder;
    require(inRoot == 0, "nothing is written outside the help folder");

    const std::string html = readAll(written[0]);
    require(fuzz::validUtf8(html), "the page is UTF-8");
    require(wellFormed(html), "the page is well formed");
    // The row count is only required for records of the expected size; with the other size the
    // page must still be well formed.
    if (N == kRecord)
        require(occurrences(html, "<strong class=\"texto\">") ==
                    static_cast<std::size_t>(queue.count()),
                "every row of the queue is in the page once");
    // Leaves the folder empty, or the next input would find two documents and fail the check
    // above.
    fs::remove(written[0]);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    root = fuzz::temporaryFolder("help");
    // Only named here, not created, so that making the folder is part of what is tested.
    helpFolder = root / "help";
    ::setenv("ZUR_HELP_DIR", helpFolder.c_str(), 1);
    rt::setBackend(&backend);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider in(bytes, size);
    // One byte value in 256 picks records one byte short. An exhausted input yields 0 here, so the
    // empty input runs with the normal size.
    const bool otherSize = in.ConsumeIntegral<std::uint8_t>() == 0xFF;
    const std::string title = in.ConsumeRandomLengthString(120);
    const std::string caller = in.ConsumeRandomLengthString(80);
    const std::string records = in.ConsumeRemainingBytesAsString();
    if (otherSize)
        generate<kRecord - 1>(title, caller, records);
    else
        generate<kRecord>(title, caller, records);
    // The backend is shared by all inputs, and generate expects its window counts to be exactly
    // one each time.
    backend.reset();
    return 0;
}
