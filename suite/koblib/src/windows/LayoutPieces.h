#pragma once

// Small pieces shared by KOBLIB's windows: a control of a layout, and a
// list row's text. Pure and thread-safe.

#include <cstring>
#include <string>
#include <string_view>

#include "runtime/Layout.h"
#include "runtime/Text.h"

namespace koblib {

rt::ControlLayout control(int number, const char* name, rt::ControlKind kind, int x, int y,
                          int width, int height, std::string text = {});

// Writes `text` into a fixed field, cut to it and blank-padded.
template <std::size_t N>
void setText(char (&field)[N], std::string_view text) {
    const rt::FixedText<N> fixed(text);
    std::memcpy(field, fixed.bytes, N);
}

}  // namespace koblib
