#pragma once

// The five guarded controls of the tree window: their names always go to the
// controls queue (for the security definition); when security is defined for
// the menu each is hidden or disabled by the answer for the user's group.

#include <cstdint>

struct ProcedureData;

void ApplyControlSecurity(ProcedureData& data, std::uint8_t request);
