#pragma once

// An INI file manager: sections of "key=value" lines. A missing file reads as
// empty and every Fetch gives its default. Only a regular file of at most
// kMaxFileBytes is read: a folder, a FIFO, a device, a larger or unreadable
// file is refused (Refusal says why, once on standard error too) and reads
// as empty, without waiting on a FIFO or reading a device; Update
// then keeps values in memory and answers false, so the file is never
// replaced by what little was known of it. An unwritable file does the same.
// Malformed lines are skipped and reported once on standard error with their
// line number, their control characters escaped (\xHH). Saving writes a new
// file, owner-only, and renames it over the old one.
// Not thread-safe: one manager is used by one thread at a time.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class INIClass {
  public:
    INIClass() = default;
    virtual ~INIClass() = default;
    INIClass(const INIClass&) = delete;
    INIClass& operator=(const INIClass&) = delete;

    // `file` is a path; a relative one is taken from the current directory.
    // The two numbers are kept for callers that ask (Mode, Flags); they change
    // nothing here.
    virtual void Init(std::string_view file, unsigned char mode = 0, unsigned char flags = 0);
    virtual void Kill();

    std::string Fetch(std::string_view section, std::string_view key,
                      std::string_view fallback = {}) const;
    // Writes the value and saves the file; false when it cannot be saved.
    bool Update(std::string_view section, std::string_view key, std::string_view value);

    const std::string& FileName() const { return file_; }
    bool Initialised() const { return initialised_; }
    unsigned char Mode() const { return mode_; }
    unsigned char Flags() const { return flags_; }
    // Far more than any settings file holds, and little enough to read at once.
    static constexpr std::size_t kMaxFileBytes = 1 << 20;

    // "line N: text" of each line that could not be read, its control
    // characters escaped.
    const std::vector<std::string>& Problems() const { return problems_; }
    // Why the file that is there was not read ("it is a folder"); empty when
    // it was read or is missing.
    const std::string& Refusal() const { return refusal_; }

  private:
    void Load();
    bool Save() const;

    std::string file_;
    bool initialised_ = false;
    unsigned char mode_ = 0, flags_ = 0;
    // Sections and keys keep their order of first appearance.
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> sections_;
    std::vector<std::string> problems_;
    std::string refusal_;
};
