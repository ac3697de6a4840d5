#pragma once

// An ordered in-memory queue of fixed-size records with one record buffer.
// Rows are copied into the buffer and written back from it; nothing hands out
// a reference into the rows. A queue belongs to one thread: none of its calls
// are thread-safe. Windows read it only on the owner thread, when they build a
// snapshot.

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

namespace rt {

class QueueBase {
  public:
    // `buffer` is the record buffer, `recordSize` bytes, owned by the caller
    // (usually a member of the typed queue below).
    QueueBase(void* buffer, std::size_t recordSize) : buffer_(buffer), size_(recordSize) {}
    QueueBase(const QueueBase&) = delete;
    QueueBase& operator=(const QueueBase&) = delete;
    virtual ~QueueBase() = default;

    std::size_t recordSize() const { return size_; }
    int count() const { return static_cast<int>(rows_.size() / size_); }

    // Adds a copy of the buffer as the new last row.
    void append();
    // Copies row n (1-based) into the buffer. On no row n it returns false,
    // sets the error status and leaves the buffer and position alone.
    bool load(int n);
    // Copies the buffer over the row last loaded; false when there is none.
    bool writeBack();
    // Loads the first row whose bytes [offset, offset+width) equal the
    // buffer's (whole-field, case-sensitive). False when there is none.
    bool loadByKey(std::size_t offset, std::size_t width);
    // Number of the row last loaded, 0 when none.
    int position() const { return position_; }
    // Removes every row; the buffer keeps its contents.
    void empty();
    // True when the last load, write back or load by key failed.
    bool failed() const { return failed_; }

    const std::byte* rowBytes(int n) const { return rows_.data() + (n - 1) * size_; }
    std::byte* rowBytesForUpdate(int n) { return rows_.data() + (n - 1) * size_; }
    const void* bufferBytes() const { return buffer_; }

  private:
    void* buffer_;
    std::size_t size_;
    std::vector<std::byte> rows_;
    int position_ = 0;
    bool failed_ = false;
};

// A queue of records of one type. The record must be trivially copyable: it
// is moved around as bytes, exactly as other libraries of the suite read it.
template <class Record>
class Queue : public QueueBase {
    static_assert(std::is_trivially_copyable_v<Record>);

  public:
    Queue() : QueueBase(&buffer_, sizeof(Record)) {}

    Record& buffer() { return buffer_; }
    const Record& buffer() const { return buffer_; }

    template <class Field>
    bool loadByKey(Field Record::*field) {
        const auto offset =
            static_cast<std::size_t>(reinterpret_cast<const char*>(&(buffer_.*field)) -
                                     reinterpret_cast<const char*>(&buffer_));
        return QueueBase::loadByKey(offset, sizeof(Field));
    }

    Record row(int n) const {
        Record r;
        std::memcpy(static_cast<void*>(&r), rowBytes(n), sizeof(Record));
        return r;
    }

  private:
    Record buffer_{};
};

}  // namespace rt
