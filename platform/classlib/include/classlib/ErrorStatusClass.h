#pragma once

// The error status of one thread: the last error code and message that the
// thread's file operations left. One object per thread.

#include <string>

class ErrorStatusClass {
  public:
    ErrorStatusClass() = default;
    virtual ~ErrorStatusClass() = default;

    void Set(int code, std::string message) {
        code_ = code;
        message_ = std::move(message);
    }
    void Clear() { Set(0, {}); }
    int Code() const { return code_; }
    const std::string& Message() const { return message_; }

  private:
    int code_ = 0;
    std::string message_;
};
