#include "runtime/Journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>

#include "runtime/Text.h"
#include "runtime/Thread.h"

namespace rt {
namespace {

struct JournalState {
    std::mutex mutex;
    int fd = -1;
    std::string path;
    bool failed = false;
    bool versionPending = false;  // the first line after opening names the build
    std::function<void(const std::string&)> onFailure;
    std::shared_ptr<const JournalContext> context;  // replaced whole, never changed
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

// Appends the whole line or nothing. Written straight to the file, with no
// buffer that a later close could flush half of; a write cut short (a full
// disk, a size limit) is taken back, so a reader never finds half a line.
bool writeLine(int fd, const std::string& line) {
    const off_t start = ::lseek(fd, 0, SEEK_END);
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // The journal has one writer per process, so the end it had is
            // where this line began. A pipe or a device cannot be cut, and
            // keeps nothing to take back.
            if (done > 0 && start >= 0) {
                [[maybe_unused]] const int cut = ::ftruncate(fd, start);
            }
            return false;
        }
    }
    return true;
}

// The journal is appended to and never replaced, so a link planted at its
// path is refused rather than followed. Not blocking to open, so that a pipe
// nobody reads fails here instead of holding the caller.
int openAppending(const std::string& path) {
    constexpr int kFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    // Made here, it lists every user's rights: its owner's alone, whatever
    // the umask (which can only take bits away from the 0600 asked for).
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (const int made = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0600); made >= 0) {
            ::fchmod(made, 0600);
            return made;
        }
        if (errno != EEXIST) return -1;
        if (const int existing = ::open(path.c_str(), kFlags); existing >= 0 || errno != ENOENT)
            return existing;
        // Removed between the two opens: make it again.
    }
    return -1;
}

void addText(std::string& line, std::string_view name, std::string_view cp1252) {
    line += ',' + jsonQuote(toUtf8(name)) + ':' + jsonQuote(toUtf8(rtrim(cp1252)));
}

std::string lineOf(std::string_view entry, std::initializer_list<JournalField> fields,
                   const JournalContext* context) {
    std::string line = "{\"time\":" + jsonQuote(timestamp()) +
                       ",\"thread\":" + std::to_string(currentThread()) +
                       ",\"pid\":" + std::to_string(::getpid());
    if (context) {
        addText(line, "session", context->session);
        addText(line, "machine", context->machine);
        addText(line, "osUser", context->osUser);
        addText(line, "suiteUser", context->suiteUser);
    }
    line += ",\"entry\":" + jsonQuote(toUtf8(entry));
    for (const auto& f : fields) {
        if (const auto* text = std::get_if<std::string>(&f.value)) {
            addText(line, f.name, *text);
            continue;
        }
        line += ',' + jsonQuote(toUtf8(f.name)) + ':';
        if (const auto* number = std::get_if<std::int64_t>(&f.value))
            line += std::to_string(*number);
        else
            line += std::get<bool>(f.value) ? "true" : "false";
    }
    return line + "}\n";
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
    if (s.fd >= 0) ::close(s.fd);
    s.fd = openAppending(path);
    // Blocking to write, as a file is.
    if (s.fd >= 0) ::fcntl(s.fd, F_SETFL, ::fcntl(s.fd, F_GETFL) & ~O_NONBLOCK);
    s.path = path;
    s.failed = false;
    s.versionPending = true;
    return s.fd >= 0;
}

void closeJournal() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.fd >= 0) ::close(s.fd);
    s.fd = -1;
}

bool journalOpen() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.fd >= 0;
}

void setJournalFailureHandler(std::function<void(const std::string&)> handler) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.onFailure = std::move(handler);
}

void setJournalContext(JournalContext context) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.context = std::make_shared<const JournalContext>(std::move(context));
}

void journal(std::string_view entry, std::initializer_list<JournalField> fields) {
    tryJournal(entry, fields);
}

JournalWrite tryJournal(std::string_view entry, std::initializer_list<JournalField> fields) {
    auto& s = state();
    std::shared_ptr<const JournalContext> context;
    {
        std::lock_guard lock(s.mutex);
        if (s.fd < 0) return JournalWrite::Off;
        if (s.failed) return JournalWrite::Failed;
        context = s.context;
    }
    std::string line = lineOf(entry, fields, context.get());

    std::function<void(const std::string&)> report;
    std::string reason;
    {
        std::lock_guard lock(s.mutex);
        if (s.fd < 0) return JournalWrite::Off;
        if (s.failed) return JournalWrite::Failed;
        // Claimed here, under the lock that orders the lines, so that it goes
        // on the line that really is first.
        if (s.versionPending)
            line.insert(line.find(',', line.find("\"pid\":")),
                        ",\"version\":\"" TEZRA_VERSION "\"");
        if (writeLine(s.fd, line)) {
            s.versionPending = false;
            return JournalWrite::Written;
        }
        s.failed = true;
        reason = "the journal " + s.path + " can no longer be written";
        report = s.onFailure;
    }
    if (report) report(reason);
    return JournalWrite::Failed;
}

}  // namespace rt
