#pragma once

// An error manager: where the data files and windows of a procedure report
// their errors. It knows the procedure currently in charge, set with
// SetProcedureName. Its calls are thread-safe (several menus on several
// threads set and clear the procedure name of the one manager in use).

#include <mutex>
#include <string>
#include <string_view>

class ErrorStatusClass;

class ErrorClass {
  public:
    ErrorClass() = default;
    virtual ~ErrorClass() = default;
    ErrorClass(const ErrorClass&) = delete;
    ErrorClass& operator=(const ErrorClass&) = delete;

    virtual void Init(ErrorStatusClass& status);
    virtual void SetProcedureName(std::string_view name);
    // Without a name: clears it.
    virtual void SetProcedureName();

    std::string ProcedureName() const;
    ErrorStatusClass* Status() const;
    // Reports an error of a data file or procedure on standard error, naming
    // the procedure in charge, and keeps it in the status.
    virtual void Throw(int code, std::string_view message);

  private:
    mutable std::mutex mutex_;
    ErrorStatusClass* status_ = nullptr;
    std::string procedure_;
};
