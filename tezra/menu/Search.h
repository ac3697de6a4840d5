#pragma once

// The tree search: forward from the row after the selection to the last row,
// whole caption ("Exactamente") or anywhere in it, with an offer to go on
// from the beginning when nothing is left.

#include <string>
#include <string_view>

struct ProcedureData;

// The search's own folding, applied to both sides alike: every Windows-1252
// letter with a diacritic to its plain capital (á→A, ñ→N, ç→C, ...), every
// other letter to its capital. Keys and dispatch do not use it.
std::string searchFold(std::string_view text);

void SearchTree(ProcedureData& data);
