#pragma once

// The tree routines of the window: the model's build and expansion over the
// call's queue, with the suite's answers and what the window shows. All of
// it runs on the tree window's thread and works on that call's data.

#include "MenuEntry.h"

struct ProcedureData;

// Appends the catalogue's rows to the (empty) queue, then numbers and
// colours them. The reduced menu (character 34 of GLO:BOTON "S" or "s")
// leaves out the policy definition and the "Informes" and "Registro"
// folders; with procedure security on, each help row is added only when the
// security library allows its procedure.
void BuildMenuTree(ProcedureData& data);
// The same build for a caller without a tree window: each help row's
// question leaves KOB:A_* alone.
void BuildOfferedMenuTree(MenuQueue& rows, bool filterHelpRows);

// Every row followed by a deeper one ends collapsed, every other expanded;
// then row 1 is current and loaded, and the window redisplayed.
void CollapseAll(ProcedureData& data);
// Every row expanded; row 1 current and loaded; the window redisplayed.
void ExpandAll(ProcedureData& data);
// Every row expanded, row n loaded and selected in the tree list. The
// current row and the rest of the window are left alone.
void ExpandAllAndSelect(ProcedureData& data, int n);
// Opens the tree at the remembered procedure's row, when one has that key.
void SelectRememberedProcedure(ProcedureData& data);
