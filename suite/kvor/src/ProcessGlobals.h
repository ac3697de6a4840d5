#pragma once

// The process-wide globals of KVOR: the text globals, the four rights bytes
// and GLO:QVARIA, with the error and INI managers KVOR_INIT handed over.
//
// Every member is thread-safe, and each read or write of one global is whole:
// a reader sees the value of one write, never parts of two.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "kvor.h"

namespace kvor {

class ProcessGlobals {
  public:
    static ProcessGlobals& instance();

    std::size_t getText(int global, char* out, std::size_t capacity);
    void setText(int global, const char* data, std::size_t length);

    // The four rights; an unknown global reads 0 and is not written.
    std::uint8_t getRight(int global) const;
    void setRight(int global, std::uint8_t value);

    std::size_t getQvaria(void* out, std::size_t capacity);
    void setQvaria(const void* data, std::size_t length);
    std::int32_t qvariaWindowRequest();
    void setQvariaWindowRequest(std::int32_t number);

    void adopt(ErrorClass* errors, INIClass* ini);
    ErrorClass* errors() const { return errors_.load(); }
    INIClass* ini() const { return ini_.load(); }

  private:
    static constexpr int kTextCount = KOB_OCULTAARBOL + 1;
    static constexpr int kRightCount = KOB_A_VERONLY + 1;

    struct Text {
        std::mutex mutex;
        std::size_t length = 0;  // NUL-terminated globals only
        std::array<char, kKvorNulTextCapacity> bytes{};
    };

    ProcessGlobals();

    std::array<Text, kTextCount> texts_;
    std::array<std::atomic<std::uint8_t>, kRightCount> rights_{};
    std::mutex qvariaMutex_;
    std::array<unsigned char, kQvariaSize> qvaria_{};
    std::atomic<ErrorClass*> errors_{nullptr};
    std::atomic<INIClass*> ini_{nullptr};
};

}  // namespace kvor
