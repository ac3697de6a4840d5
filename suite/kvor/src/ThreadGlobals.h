#pragma once

// The per-thread globals of KVOR: the request and response bytes, the VCR
// request and the thread's file managers. Each thread has its own copy in a
// runtime thread slot, made the first time the thread asks and destroyed when
// the thread ends or the library unloads.
//
// install() and remove() run from the library's load and unload hooks.
// current() and the members of the copy it returns belong to the calling
// thread alone: no other thread reads or writes them.

#include <array>
#include <cstdint>
#include <optional>

#include "FileLabels.h"
#include "classlib/FileManager.h"

namespace kvor {

class ThreadGlobals {
  public:
    // Allocates the thread slot; false when the runtime has none left.
    static bool install();
    static void remove();
    // The calling thread's copy; null when install() failed.
    static ThreadGlobals* current();

    std::uint8_t request = 0;
    std::uint8_t response = 0;
    std::uint8_t vcrRequest = 0;

    // Made on first use, labelled with its file's label, kept until the
    // thread ends.
    FileManager* file(FileIndex index);

  private:
    // In place rather than one allocation each: binding all 350 is on the
    // module's INIT path.
    std::array<std::optional<FileManager>, kFileCount> files_;
};

}  // namespace kvor
