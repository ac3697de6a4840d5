#pragma once

// XOTAB, the sibling module of user variables and user-defined procedures.
// Each procedure opens a small window titled with its name and returns when
// that window closes.

class ErrorClass;
class INIClass;

extern "C" {
void XOTAB_INIT(ErrorClass* errors, INIClass* ini);
void XOTAB_KILL();

void XOTAB_BRWVSV();
void XOTAB_BRWBAT();
}
