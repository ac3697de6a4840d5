#pragma once

// ZAFIRON, the sibling module of the generic tables. Its procedure opens a
// small window titled with its name and returns when that window closes.

class ErrorClass;
class INIClass;

extern "C" {
void ZAFIRON_INIT(ErrorClass* errors, INIClass* ini);
void ZAFIRON_KILL();

void COMUN_GRBWAD();
}
