/*
 * Keeps rows back to back in one byte array, numbered from 1, and copies them to and from a single
 * caller-visible buffer. Loading sets the position that writeBack() later overwrites, while
 * append() leaves it alone.
 */
#include "runtime/Queue.h"

namespace rt {

void QueueBase::append() {
    const auto* bytes = static_cast<const std::byte*>(buffer_);
    rows_.insert(rows_.end(), bytes, bytes + size_);
    failed_ = false;
}

bool QueueBase::load(int n) {
    if (n < 1 || n > count()) {
        failed_ = true;
        return false;
    }
    std::memcpy(buffer_, rowBytes(n), size_);
    position_ = n;
    failed_ = false;
    return true;
}

bool QueueBase::writeBack() {
    if (position_ < 1 || position_ > count()) {
        failed_ = true;
        return false;
    }
    std::memcpy(rowBytesForUpdate(position_), buffer_, size_);
    failed_ = false;
    return true;
}

bool QueueBase::loadByKey(std::size_t offset, std::size_t width) {
    const auto* key = static_cast<const std::byte*>(buffer_) + offset;
    const int rows = count();
    for (int n = 1; n <= rows; ++n) {
        if (std::memcmp(rowBytes(n) + offset, key, width) == 0) return load(n);
    }
    // A miss leaves the buffer, with its key, and the position as they were; a match overwrites
    // the whole buffer.
    failed_ = true;
    return false;
}

void QueueBase::empty() {
    rows_.clear();
    position_ = 0;
    failed_ = false;
}

}  // namespace rt
