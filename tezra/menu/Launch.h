#pragma once

// Starting the procedure behind a chosen row of the tree: by its branch
// (MODULO) and key (PROCEDIMIENTO), nearly always on a thread of its own.

struct ProcedureData;

// Expects the chosen row in the record buffer.
void DispatchRow(ProcedureData& data);
void LaunchPoliticasRow(ProcedureData& data);
void LaunchAyudaRow(ProcedureData& data);

// Every procedure the menu starts asks for this stack.
inline constexpr unsigned kLaunchStack = 25000;
