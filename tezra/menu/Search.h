#pragma once

// The tree search: forward from the row after the selection to the last row,
// whole caption ("Exactamente") or anywhere in it, with an offer to go on
// from the beginning when nothing is left.

struct ProcedureData;

void SearchTree(ProcedureData& data);
