#pragma once

// ZUR, the sibling module of help. ZUR_BRWTHY and ZUR_TREEAYUDA open a small
// window titled with their name that shows the calling procedure they were
// given (NUL-terminated), and return when it closes.
//
// ZUR_GENAYUDA writes a help document of a menu from the menu's entry queue,
// which it reads by the 443-byte record layout of the suite's menus. It runs
// on the caller's thread and returns once the person has closed the window
// that says where the document went; the caller's windows wait meanwhile.
// The queue is only read, and only during the call.
//
// Texts are NUL-terminated Windows-1252; a null text counts as empty. The
// entry points may be called from any thread, but one queue must not be used
// by another thread while it is lent here.

class ErrorClass;
class INIClass;
namespace rt {
class QueueBase;
}

extern "C" {
// Keeps the help folder setting of `ini` ([zur] help_dir) for ZUR_GENAYUDA;
// the manager itself is not kept.
void ZUR_INIT(ErrorClass* errors, INIClass* ini);
void ZUR_KILL();

void ZUR_BRWTHY(const char* caller);
void ZUR_TREEAYUDA(const char* caller);
void ZUR_GENAYUDA(const char* title, const char* caller, rt::QueueBase* entries);
}
