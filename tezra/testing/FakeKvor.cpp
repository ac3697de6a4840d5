// A fake KVOR: its globals as a plain store, its entry pair and its per-thread
// file managers recorded in the call log.

#include "testing/FakeKvor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "classlib/FileManager.h"
#include "kvor.h"
#include "kvor_widths.h"
#include "testing/Fakes.h"

namespace fakes {
namespace {

// This enum, the labels below and the ACCESS_ functions at the end all come from the same list, so
// a label has the same index in each. kFileCount comes last and so equals the number of files.
enum FileIndex : int {
#define TEZRA_FAKE_INDEX(label) k##label,
    KVOR_FILE_LABELS(TEZRA_FAKE_INDEX)
#undef TEZRA_FAKE_INDEX
        kFileCount
};

constexpr const char* kFileLabels[kFileCount] = {
#define TEZRA_FAKE_LABEL(label) #label,
    KVOR_FILE_LABELS(TEZRA_FAKE_LABEL)
#undef TEZRA_FAKE_LABEL
};

// Logs each change of error manager under the file's label, then passes it on so that the base
// class really holds it.
class RecordingFileManager : public FileManager {
  public:
    using FileManager::FileManager;
    void SetErrors(ErrorClass* errors) override {
        calls().record(Label() + ".SetErrors " + calls().nameOf(errors));
        FileManager::SetErrors(errors);
    }
};

// The part of KVOR that all threads share, guarded by its mutex. Texts and bytes are indexed
// directly by the numbers of their globals, so the range checks in the accessors also protect
// these arrays.
struct Store {
    std::mutex mutex;
    std::array<std::string, 8> texts;
    std::array<std::uint8_t, 4> bytes{};
    std::array<unsigned char, kQvariaSize> qvaria{};
    std::set<std::string, std::less<>> failing;
    ErrorClass* errors = nullptr;
    INIClass* ini = nullptr;
};

Store& store() {
    static Store s;
    return s;
}

// A test program is never unloaded, so thread_locals are fine here.
thread_local std::array<std::unique_ptr<RecordingFileManager>, kFileCount> tFiles;
// Each thread has its own request and response, so a value set on one thread is not seen on
// another.
thread_local std::uint8_t tRequest = 0, tResponse = 0, tVcrRequest = 0;

bool knownText(int global) {
    return global >= GLO_BOTON && global <= KOB_OCULTAARBOL;
}

// The failing set is checked on every call, before the thread's manager is looked up, so a label
// that starts to fail answers null even where its manager already exists. The lock covers only the
// shared set; tFiles belongs to the calling thread.
FileManager* access(FileIndex index) {
    {
        Store& s = store();
        std::lock_guard lock(s.mutex);
        if (s.failing.count(kFileLabels[index])) return nullptr;
    }
    auto& file = tFiles[index];
    if (!file) file = std::make_unique<RecordingFileManager>(kFileLabels[index]);
    return file.get();
}

}  // namespace

void failFileManager(std::string_view label) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    s.failing.emplace(label);
}

FileManager* fileManager(std::string_view label) {
    const auto* end = kFileLabels + kFileCount;
    const auto* it = std::find(kFileLabels, end, label);
    // The distance from the start of the label array is the FileIndex. An unknown label gives
    // null.
    return it == end ? nullptr : access(static_cast<FileIndex>(it - kFileLabels));
}

void resetKvor() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    // Fixed-width texts become all blanks; those of width 0 become empty.
    for (int g = GLO_BOTON; g <= KOB_OCULTAARBOL; ++g) s.texts[g].assign(kvorTextWidth(g), ' ');
    s.bytes.fill(0);
    s.qvaria.fill(0);
    s.failing.clear();
    s.errors = nullptr;
    s.ini = nullptr;
    // These and the file managers are reset for the calling thread only. Another thread keeps its
    // own until it ends.
    tRequest = tResponse = tVcrRequest = 0;
    for (auto& file : tFiles) file.reset();
}

}  // namespace fakes

using namespace fakes;

extern "C" {

void KVOR_INIT(ErrorClass* errors, INIClass* ini) {
    {
        Store& s = store();
        std::lock_guard lock(s.mutex);
        s.errors = errors;
        s.ini = ini;
    }
    // Recorded after the lock is released, because an action tied to this call may use the KVOR
    // accessors, which take the same mutex. It already finds the new managers in place.
    calls().record("KVOR_INIT " + calls().nameOf(errors) + " " + calls().nameOf(ini));
}

void KVOR_KILL() {
    {
        Store& s = store();
        std::lock_guard lock(s.mutex);
        s.errors = nullptr;
        s.ini = nullptr;
    }
    calls().record("KVOR_KILL");
}

ErrorClass* KVOR_Errors() {
    std::lock_guard lock(store().mutex);
    return store().errors;
}

INIClass* KVOR_INI() {
    std::lock_guard lock(store().mutex);
    return store().ini;
}

std::size_t KVOR_TextWidth(int global) {
    return kvorTextWidth(global);
}

// A fixed-width text is copied with its padding and without a NUL. A text of width 0 always gets a
// NUL within the capacity: "abc" into 3 bytes gives "ab" and returns 2. An unknown global or no
// capacity returns 0 and leaves out untouched.
std::size_t KVOR_GetText(int global, char* out, std::size_t capacity) {
    if (!knownText(global) || capacity == 0) return 0;
    Store& s = store();
    std::lock_guard lock(s.mutex);
    const std::string& text = s.texts[global];
    if (kvorTextWidth(global) != 0) {
        const std::size_t n = std::min(text.size(), capacity);
        std::memcpy(out, text.data(), n);
        return n;
    }
    const std::size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return n;
}

// Pads or cuts a fixed-width text: at width 5, "ab" is stored as "ab" and three blanks. Other
// texts end at their first NUL or at kKvorNulTextCapacity, whichever comes first. Null data stores
// blanks or an empty text.
void KVOR_SetText(int global, const char* data, std::size_t length) {
    if (!knownText(global)) return;
    std::string text(data ? data : "", data ? length : 0);
    if (const std::size_t width = kvorTextWidth(global)) {
        text.resize(width, ' ');
    } else {
        text = text.substr(0, std::min(text.find('\0'), kKvorNulTextCapacity));
    }
    Store& s = store();
    std::lock_guard lock(s.mutex);
    s.texts[global] = std::move(text);
}

// Request and response come from the calling thread, the four rights from the shared store. Any
// other number reads as 0.
std::uint8_t KVOR_GetByte(int global) {
    if (global == GlobalRequest) return tRequest;
    if (global == GlobalResponse) return tResponse;
    if (global < KOB_A_ADI || global > KOB_A_VERONLY) return 0;
    std::lock_guard lock(store().mutex);
    return store().bytes[global];
}

void KVOR_SetByte(int global, std::uint8_t value) {
    if (global == GlobalRequest) {
        tRequest = value;
    } else if (global == GlobalResponse) {
        tResponse = value;
    } else if (global >= KOB_A_ADI && global <= KOB_A_VERONLY) {
        std::lock_guard lock(store().mutex);
        store().bytes[global] = value;
    }
}

// Points into the calling thread's own storage, so the pointer is good only while that thread
// lives.
std::uint8_t* KVOR_VCRRequest() {
    return &tVcrRequest;
}

std::size_t KVOR_GetQvaria(void* out, std::size_t capacity) {
    std::lock_guard lock(store().mutex);
    const std::size_t n = std::min(capacity, kQvariaSize);
    std::memcpy(out, store().qvaria.data(), n);
    return n;
}

// A shorter block replaces only the front; the bytes after it keep their old values.
void KVOR_SetQvaria(const void* data, std::size_t length) {
    std::lock_guard lock(store().mutex);
    std::memcpy(store().qvaria.data(), data, std::min(length, kQvariaSize));
}

std::int32_t KVOR_QvariaWindowRequest() {
    std::lock_guard lock(store().mutex);
    std::int32_t number;
    // Copied bytewise, as nothing guarantees that this offset in a byte array is aligned for an
    // int32.
    std::memcpy(&number, store().qvaria.data() + kQvariaWindowRequestOffset, sizeof number);
    return number;
}

void KVOR_SetQvariaWindowRequest(std::int32_t number) {
    std::lock_guard lock(store().mutex);
    std::memcpy(store().qvaria.data() + kQvariaWindowRequestOffset, &number, sizeof number);
}

// The macro defines functions, so there is no expression to parenthesise.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define TEZRA_FAKE_ACCESS(label)    \
    FileManager* ACCESS_##label() { \
        return access(k##label);    \
    }
// NOLINTEND(bugprone-macro-parentheses)
KVOR_FILE_LABELS(TEZRA_FAKE_ACCESS)
#undef TEZRA_FAKE_ACCESS

}  // extern "C"
