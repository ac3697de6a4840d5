#pragma once

// The tree window of one call, not shown yet, with its bindings: both lists
// show the entry queue, the check box edits loc:exact and the entry loc:find.

#include <memory>

#include "runtime/Window.h"

struct ProcedureData;

std::unique_ptr<rt::Window> CreateTreeWindow(ProcedureData& data);
