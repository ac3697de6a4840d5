#pragma once

// The manager of one data file of the suite, per thread. Errors on the file
// are reported through the error manager it is given.

#include <string>
#include <string_view>

class ErrorClass;

class FileManager {
  public:
    explicit FileManager(std::string_view label) : label_(label) {}
    virtual ~FileManager() = default;
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    virtual void SetErrors(ErrorClass* errors) { errors_ = errors; }
    ErrorClass* Errors() const { return errors_; }
    const std::string& Label() const { return label_; }

  private:
    std::string label_;
    ErrorClass* errors_ = nullptr;
};
