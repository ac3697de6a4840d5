// The exported entry points of KVOR and its load and unload hooks.

#include "kvor.h"

#include <cstdio>

#include "FileLabels.h"
#include "ProcessGlobals.h"
#include "ThreadGlobals.h"
#include "kvor_widths.h"
#include "runtime/Journal.h"
#include "suite/InitJournal.h"

namespace {

using kvor::ProcessGlobals;
using kvor::ThreadGlobals;

// Runs at load, before a caller can look up an entry point. A failure is only reported and the
// library stays loaded: the request and response bytes then read 0, writes to them are dropped,
// and the ACCESS_ functions return null.
__attribute__((constructor)) void loadKvor() {
    if (!ThreadGlobals::install())
        std::fputs(
            "KVOR: the runtime has no thread slot left; per-thread globals are unavailable\n",
            stderr);
}

// Frees every thread's copy, so that nothing of KVOR outlives dlclose.
__attribute__((destructor)) void unloadKvor() {
    ThreadGlobals::remove();
}

FileManager* fileManager(kvor::FileIndex index) {
    ThreadGlobals* mine = ThreadGlobals::current();
    return mine ? mine->file(index) : nullptr;
}

}  // namespace

extern "C" {

// Stores the pointers as given, null included, and never deletes them, so the caller must keep the
// managers alive until KVOR_KILL or another KVOR_INIT.
void KVOR_INIT(ErrorClass* errors, INIClass* ini) {
    suite::journalInit("KVOR_INIT", errors, ini);
    ProcessGlobals::instance().adopt(errors, ini);
}

// Forgets the managers only; texts, rights, GLO:QVARIA and the per-thread copies keep their
// values. A repeated call is harmless.
void KVOR_KILL() {
    rt::journal("KVOR_KILL");
    ProcessGlobals::instance().adopt(nullptr, nullptr);
}

ErrorClass* KVOR_Errors() {
    return ProcessGlobals::instance().errors();
}
INIClass* KVOR_INI() {
    return ProcessGlobals::instance().ini();
}

// A width of 0 means a NUL-terminated or an unknown global, not an empty text.
std::size_t KVOR_TextWidth(int global) {
    return kvorTextWidth(global);
}

std::size_t KVOR_GetText(int global, char* out, std::size_t capacity) {
    return ProcessGlobals::instance().getText(global, out, capacity);
}

void KVOR_SetText(int global, const char* data, std::size_t length) {
    ProcessGlobals::instance().setText(global, data, length);
}

// Two numbers go to the calling thread's copy; all others go to the shared rights, where an
// unknown one reads 0.
std::uint8_t KVOR_GetByte(int global) {
    if (global != GlobalRequest && global != GlobalResponse)
        return ProcessGlobals::instance().getRight(global);
    ThreadGlobals* mine = ThreadGlobals::current();
    if (!mine) return 0;
    return global == GlobalRequest ? mine->request : mine->response;
}

void KVOR_SetByte(int global, std::uint8_t value) {
    if (global != GlobalRequest && global != GlobalResponse) {
        ProcessGlobals::instance().setRight(global, value);
        return;
    }
    if (ThreadGlobals* mine = ThreadGlobals::current())
        (global == GlobalRequest ? mine->request : mine->response) = value;
}

// The address points into the calling thread's copy, so it dies with that thread or with the
// library and must not be handed to other threads.
std::uint8_t* KVOR_VCRRequest() {
    ThreadGlobals* mine = ThreadGlobals::current();
    return mine ? &mine->vcrRequest : nullptr;
}

std::size_t KVOR_GetQvaria(void* out, std::size_t capacity) {
    return ProcessGlobals::instance().getQvaria(out, capacity);
}

void KVOR_SetQvaria(const void* data, std::size_t length) {
    ProcessGlobals::instance().setQvaria(data, length);
}

std::int32_t KVOR_QvariaWindowRequest() {
    return ProcessGlobals::instance().qvariaWindowRequest();
}

void KVOR_SetQvariaWindowRequest(std::int32_t number) {
    ProcessGlobals::instance().setQvariaWindowRequest(number);
}

// The macro defines functions, so there is no expression to parenthesise.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define KVOR_DEFINE_ACCESS(label)                \
    FileManager* ACCESS_##label() {              \
        return fileManager(kvor::kFile_##label); \
    }
// NOLINTEND(bugprone-macro-parentheses)
KVOR_FILE_LABELS(KVOR_DEFINE_ACCESS)
#undef KVOR_DEFINE_ACCESS

}  // extern "C"
