#include "runtime/Journal.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "runtime/Text.h"
#include "runtime/Thread.h"

namespace rt {
namespace {

struct JournalState {
    std::mutex mutex;
    std::FILE* file = nullptr;
    std::string path;
    bool failed = false;
    std::function<void(const std::string&)> onFailure;
};

JournalState& state() {
    static auto* s = new JournalState;  // used by threads that may outlive statics
    return *s;
}

std::string timestamp() {
    const auto now = std::chrono::system_clock::now();
    const auto t = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char out[64];
    std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ms));
    return out;
}

}  // namespace

std::string jsonQuote(std::string_view utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (b < 0x20) {
                    char esc[8];
                    std::snprintf(esc, sizeof esc, "\\u%04x", b);
                    out += esc;
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
    return out;
}

bool openJournal(const std::string& path) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = std::fopen(path.c_str(), "a");
    s.path = path;
    s.failed = false;
    return s.file != nullptr;
}

void closeJournal() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
}

bool journalOpen() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.file != nullptr;
}

void setJournalFailureHandler(std::function<void(const std::string&)> handler) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.onFailure = std::move(handler);
}

void journal(std::string_view entry, std::initializer_list<JournalField> fields) {
    auto& s = state();
    {
        std::lock_guard lock(s.mutex);
        if (!s.file || s.failed) return;
    }
    std::string line = "{\"time\":" + jsonQuote(timestamp()) +
                       ",\"thread\":" + std::to_string(currentThread()) +
                       ",\"entry\":" + jsonQuote(toUtf8(entry));
    for (const auto& f : fields) {
        line += ',' + jsonQuote(toUtf8(f.name)) + ':';
        if (const auto* text = std::get_if<std::string>(&f.value))
            line += jsonQuote(toUtf8(*text));
        else if (const auto* number = std::get_if<std::int64_t>(&f.value))
            line += std::to_string(*number);
        else
            line += std::get<bool>(f.value) ? "true" : "false";
    }
    line += "}\n";

    std::function<void(const std::string&)> report;
    std::string reason;
    {
        std::lock_guard lock(s.mutex);
        if (!s.file || s.failed) return;
        const bool ok = std::fwrite(line.data(), 1, line.size(), s.file) == line.size() &&
                        std::fflush(s.file) == 0;
        if (!ok) {
            s.failed = true;
            reason = "the journal " + s.path + " can no longer be written";
            report = s.onFailure;
        }
    }
    if (report) report(reason);
}

}  // namespace rt
