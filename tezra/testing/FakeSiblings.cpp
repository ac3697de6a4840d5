// Fakes of the sibling modules QUVO, ZAFIRON, XOTAB and ZUR: their entry
// pairs, and their procedures with the thread each ran on.

#include <string>

#include "quvo.h"
#include "runtime/Queue.h"
#include "runtime/Text.h"
#include "runtime/Thread.h"
#include "testing/Captures.h"
#include "testing/Fakes.h"
#include "xotab.h"
#include "zafiron.h"
#include "zur.h"

using namespace fakes;

namespace {

// Shows the managers by the names the test gave them, so a line tells whether the module passed on
// the host's own objects: "QUVO_INIT errors ini", with "null" or "?" for a missing or unnamed one.
void entry(const char* name, ErrorClass* errors, INIClass* ini) {
    calls().record(std::string(name) + " " + calls().nameOf(errors) + " " + calls().nameOf(ini));
}

// The thread number lets a test tell a procedure started on a thread of its own from one run on
// the caller's.
void procedure(const char* name) {
    calls().record(std::string(name) + " thread " + std::to_string(rt::currentThread()));
}

// The quotes keep an empty argument visible, as in "ZUR_BRWTHY '' thread 2". The argument must not
// be null, since a string_view is built from it.
void procedure(const char* name, const char* argument) {
    calls().record(std::string(name) + " " + quoted(argument) + " thread " +
                   std::to_string(rt::currentThread()));
}

}  // namespace

extern "C" {

void QUVO_INIT(ErrorClass* errors, INIClass* ini) {
    entry("QUVO_INIT", errors, ini);
}
void QUVO_KILL() {
    calls().record("QUVO_KILL");
}
void TPOL_BRWPLT() {
    procedure("TPOL_BRWPLT");
}
void TPOL_CONFIG() {
    procedure("TPOL_CONFIG");
}
void TPOL_RPTSTRUC() {
    procedure("TPOL_RPTSTRUC");
}
void QUV_WINMNUCATLOGA() {
    procedure("QUV_WINMNUCATLOGA");
}

void ZAFIRON_INIT(ErrorClass* errors, INIClass* ini) {
    entry("ZAFIRON_INIT", errors, ini);
}
void ZAFIRON_KILL() {
    calls().record("ZAFIRON_KILL");
}
void COMUN_GRBWAD() {
    procedure("COMUN_GRBWAD");
}

void XOTAB_INIT(ErrorClass* errors, INIClass* ini) {
    entry("XOTAB_INIT", errors, ini);
}
void XOTAB_KILL() {
    calls().record("XOTAB_KILL");
}
void XOTAB_BRWVSV() {
    procedure("XOTAB_BRWVSV");
}
void XOTAB_BRWBAT() {
    procedure("XOTAB_BRWBAT");
}

void ZUR_INIT(ErrorClass* errors, INIClass* ini) {
    entry("ZUR_INIT", errors, ini);
}
void ZUR_KILL() {
    calls().record("ZUR_KILL");
}
void ZUR_BRWTHY(const char* caller) {
    procedure("ZUR_BRWTHY", caller);
}
void ZUR_TREEAYUDA(const char* caller) {
    procedure("ZUR_TREEAYUDA", caller);
}
void ZUR_GENAYUDA(const char* title, const char* caller, rt::QueueBase* entries) {
    std::vector<std::string> captions;
    // Rows count from 1, and the caption is taken from the first 100 bytes of each, so the rows
    // must be at least that long. A null queue gives an empty list, which is still kept, so there
    // is one entry per call.
    for (int n = 1; entries && n <= entries->count(); ++n)
        captions.emplace_back(
            rt::rtrim({reinterpret_cast<const char*>(entries->rowBytes(n)), 100}));
    // Kept before the line is recorded, so an action set on ZUR_GENAYUDA already finds the
    // captions in helpQueues().
    recordHelpQueue(std::move(captions));
    calls().record("ZUR_GENAYUDA " + quoted(title) + " " + quoted(caller) + " " +
                   calls().nameOf(entries) + " thread " + std::to_string(rt::currentThread()));
}

}  // extern "C"
