#pragma once

// The data files by index, in the order of KVOR_FILE_LABELS, and their labels.

#include <cstddef>

#include "kvor_files.h"

namespace kvor {

enum FileIndex : std::size_t {
#define KVOR_FILE_INDEX(label) kFile_##label,
    KVOR_FILE_LABELS(KVOR_FILE_INDEX)
#undef KVOR_FILE_INDEX
        kFileCount
};

inline constexpr const char* kFileLabels[kFileCount] = {
#define KVOR_FILE_NAME(label) #label,
    KVOR_FILE_LABELS(KVOR_FILE_NAME)
#undef KVOR_FILE_NAME
};

static_assert(kFileCount == 350, "the suite has 350 data files");

}  // namespace kvor
