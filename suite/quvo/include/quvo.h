#pragma once

// QUVO, the sibling module of policy tables and the knowledge base. Each
// procedure opens a small window titled with its name that shows the
// arguments it received, and returns when that window closes.

class ErrorClass;
class INIClass;

extern "C" {
void QUVO_INIT(ErrorClass* errors, INIClass* ini);
void QUVO_KILL();

void TPOL_BRWPLT();
void TPOL_CONFIG();
void TPOL_RPTSTRUC();
void QUV_WINMNUCATLOGA();
}
