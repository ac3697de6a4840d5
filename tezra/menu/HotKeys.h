#pragma once

// The tree window's two alert keys: Alt+F11 records the menu procedure with
// the security library, Alt+F12 lets an entitled user define its security.

#include <cstdint>

struct ProcedureData;

// Handles an alert key after the base handling. Returns the notify level
// when the event is to end with it, otherwise `baseResult`.
std::uint8_t TakeHotKey(ProcedureData& data, int key, std::uint8_t baseResult);
