#pragma once

// ZUR, the sibling module of help. ZUR_BRWTHY and ZUR_TREEAYUDA open a small
// window titled with their name that shows the calling procedure they were
// given (NUL-terminated), and return when it closes.

class ErrorClass;
class INIClass;

extern "C" {
void ZUR_INIT(ErrorClass* errors, INIClass* ini);
void ZUR_KILL();

void ZUR_BRWTHY(const char* caller);
void ZUR_TREEAYUDA(const char* caller);
}
