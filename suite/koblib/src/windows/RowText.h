#pragma once

// A list row's text, as KOBLIB's windows write it. Pure and thread-safe.

#include <cstring>
#include <string_view>

#include "runtime/Text.h"

namespace koblib {

// Writes `text` into a fixed field, cut to it and blank-padded.
template <std::size_t N>
void setText(char (&field)[N], std::string_view text) {
    const rt::FixedText<N> fixed(text);
    std::memcpy(field, fixed.bytes, N);
}

}  // namespace koblib
