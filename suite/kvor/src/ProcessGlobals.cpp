/*
 * Holds the values that all threads of the process share, in one instance built on first use. Each
 * text has its own mutex, the record has another, and the rights and manager pointers are atomics,
 * so work on one global does not wait for another. Texts come in two kinds: fixed-width ones
 * padded with blanks, and counted ones that gain their NUL only when read. Global numbers index
 * the arrays directly, so the range checks must come before any access.
 */
#include "ProcessGlobals.h"

#include <algorithm>
#include <cstring>

#include "kvor_widths.h"

namespace kvor {
namespace {

bool knownText(int global) {
    return global >= GLO_BOTON && global <= KOB_OCULTAARBOL;
}

bool nulTerminated(int global) {
    return global == KOB_USUARIO || global == KOB_OCULTAARBOL;
}

bool knownRight(int global) {
    return global >= KOB_A_ADI && global <= KOB_A_VERONLY;
}

}  // namespace

ProcessGlobals& ProcessGlobals::instance() {
    static ProcessGlobals globals;
    return globals;
}

// Fixed-width texts start as blanks, the same state that setting an empty text leaves; the other
// two start with length 0.
ProcessGlobals::ProcessGlobals() {
    for (int g = GLO_BOTON; g <= KOB_OCULTAARBOL; ++g)
        if (!nulTerminated(g)) texts_[g].bytes.fill(' ');
}

std::size_t ProcessGlobals::getText(int global, char* out, std::size_t capacity) {
    if (!knownText(global) || !out) return 0;
    Text& text = texts_[global];
    std::lock_guard lock(text.mutex);
    if (!nulTerminated(global)) {
        const std::size_t n = std::min(kvorTextWidth(global), capacity);
        std::memcpy(out, text.bytes.data(), n);
        return n;
    }
    if (capacity == 0) return 0;
    // One byte is reserved for the terminator: a stored length of 10 with capacity 5 gives 4
    // characters and a NUL. The stored bytes may fill the array with no NUL, so the length alone
    // marks their end.
    const std::size_t n = std::min(text.length, capacity - 1);
    std::memcpy(out, text.bytes.data(), n);
    out[n] = '\0';
    return n;
}

void ProcessGlobals::setText(int global, const char* data, std::size_t length) {
    if (!knownText(global)) return;
    if (!data) length = 0;
    Text& text = texts_[global];
    std::lock_guard lock(text.mutex);
    if (!nulTerminated(global)) {
        // The width must not exceed the size of the bytes array, since both the copy and the
        // padding rely on it.
        const std::size_t w = kvorTextWidth(global);
        const std::size_t n = std::min(length, w);
        if (n) std::memcpy(text.bytes.data(), data, n);
        std::memset(text.bytes.data() + n, ' ', w - n);
        return;
    }
    // Stop at the first NUL within the given length: never read beyond it.
    const void* nul = length ? std::memchr(data, '\0', length) : nullptr;
    if (nul) length = static_cast<std::size_t>(static_cast<const char*>(nul) - data);
    text.length = std::min(length, text.bytes.size());
    if (text.length) std::memcpy(text.bytes.data(), data, text.length);
}

std::uint8_t ProcessGlobals::getRight(int global) const {
    return knownRight(global) ? rights_[global].load() : 0;
}

void ProcessGlobals::setRight(int global, std::uint8_t value) {
    if (knownRight(global)) rights_[global].store(value);
}

std::size_t ProcessGlobals::getQvaria(void* out, std::size_t capacity) {
    if (!out) return 0;
    std::lock_guard lock(qvariaMutex_);
    const std::size_t n = std::min(capacity, qvaria_.size());
    std::memcpy(out, qvaria_.data(), n);
    return n;
}

void ProcessGlobals::setQvaria(const void* data, std::size_t length) {
    if (!data) length = 0;
    std::lock_guard lock(qvariaMutex_);
    // A shorter record clears the rest, so no field keeps an older value.
    const std::size_t n = std::min(length, qvaria_.size());
    if (n) std::memcpy(qvaria_.data(), data, n);
    std::fill(qvaria_.begin() + n, qvaria_.end(), 0);
}

std::int32_t ProcessGlobals::qvariaWindowRequest() {
    std::lock_guard lock(qvariaMutex_);
    std::uint32_t value = 0;
    // Starts at the highest byte, so 78 56 34 12 in the record gives 0x12345678 whatever the
    // host's byte order.
    for (int i = 3; i >= 0; --i) value = value << 8 | qvaria_[kQvariaWindowRequestOffset + i];
    return static_cast<std::int32_t>(value);
}

void ProcessGlobals::setQvariaWindowRequest(std::int32_t number) {
    std::lock_guard lock(qvariaMutex_);
    auto value = static_cast<std::uint32_t>(number);
    for (int i = 0; i < 4; ++i, value >>= 8)
        qvaria_[kQvariaWindowRequestOffset + i] = static_cast<unsigned char>(value & 0xFF);
}

void ProcessGlobals::adopt(ErrorClass* errors, INIClass* ini) {
    errors_.store(errors);
    ini_.store(ini);
}

}  // namespace kvor
