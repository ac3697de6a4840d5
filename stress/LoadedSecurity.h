#pragma once

// KOBLIB's security calls as the loaded menu reaches them: the libkoblib.so
// that libtezra.so pulled in, found without loading it again. Texts are
// passed and answered as the module passes them. Release it before the menu
// is unloaded, so that nothing of KOBLIB's is held past that. The calls are
// KOBLIB's own and as thread-safe as they are; making and releasing it is
// not.

#include <cstdint>
#include <string>
#include <string_view>

#include "koblib.h"

class LoadedSecurity {
  public:
    LoadedSecurity();  // the library must already be loaded
    ~LoadedSecurity();
    LoadedSecurity(const LoadedSecurity&) = delete;
    LoadedSecurity& operator=(const LoadedSecurity&) = delete;

    // True when every call below was found.
    bool found() const;

    std::uint8_t verify(std::string_view procedure, std::string_view application,
                        std::string_view user) const;
    std::string procedureSecurity(std::string_view procedure, std::string_view application) const;
    std::string controlSecurity(std::string_view group, std::string_view control,
                                std::string_view procedure, std::string_view application) const;
    void record(std::string_view procedure, std::string_view module, std::string_view application,
                std::string_view underscoreName) const;

  private:
    void* handle_ = nullptr;
    decltype(&::O_VERIFI) verify_ = nullptr;
    decltype(&::LEERSPR) procedureSecurity_ = nullptr;
    decltype(&::LEERSCC) controlSecurity_ = nullptr;
    decltype(&::O_TRAERTF) record_ = nullptr;
};
