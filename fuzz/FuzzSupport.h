#pragma once

// What the fuzz targets share. A broken property aborts with a message, which
// libFuzzer reports as a crash and saves with the input that caused it.
// Temporary folders live in memory (/dev/shm) where there is such a place,
// else under $TMPDIR, and go when the process exits.

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

inline void require(bool holds, std::string_view what) {
    if (holds) return;
    std::fprintf(stderr, "broken: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

// A new empty folder, removed at exit with everything in it.
inline std::filesystem::path temporaryFolder(std::string_view tag) {
    static std::vector<std::filesystem::path> made;
    // The targets' files are flushed to disk as every whole file is; in memory
    // that costs nothing, and many times more inputs are tried.
    const std::filesystem::path base = ::access("/dev/shm", W_OK | X_OK) == 0
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / ("tezra-fuzz-" + std::string(tag) + "-XXXXXX")).string();
    require(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    if (made.empty())
        std::atexit([] {
            std::error_code ignored;
            for (const auto& folder : made) std::filesystem::remove_all(folder, ignored);
        });
    made.emplace_back(pattern);
    return made.back();
}

// Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
inline bool validUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t length;
        char32_t point;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c >> 5) == 0x6) {
            length = 2;
            point = c & 0x1F;
        } else if ((c >> 4) == 0xE) {
            length = 3;
            point = c & 0x0F;
        } else if ((c >> 3) == 0x1E) {
            length = 4;
            point = c & 0x07;
        } else {
            return false;
        }
        if (i + length > s.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            if ((next >> 6) != 0x2) return false;
            point = (point << 6) | (next & 0x3F);
        }
        const char32_t shortest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (point < shortest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

}  // namespace fuzz
