/*
 * Records errors in a caller's status object and prints them to stderr under the current procedure
 * name. One mutex guards the name and the status pointer, and the status object must outlive its
 * use here.
 */
#include "classlib/ErrorClass.h"

#include <cstdio>
#include <string>

#include "classlib/ErrorStatusClass.h"

void ErrorClass::Init(ErrorStatusClass& status) {
    std::lock_guard lock(mutex_);
    status_ = &status;
}

void ErrorClass::SetProcedureName(std::string_view name) {
    std::lock_guard lock(mutex_);
    procedure_ = name;
}

void ErrorClass::SetProcedureName() {
    std::lock_guard lock(mutex_);
    procedure_.clear();
}

std::string ErrorClass::ProcedureName() const {
    std::lock_guard lock(mutex_);
    return procedure_;
}

ErrorStatusClass* ErrorClass::Status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

void ErrorClass::Throw(int code, std::string_view message) {
    std::string procedure;
    {
        // The name is copied under the lock so that printing can happen after it is released.
        std::lock_guard lock(mutex_);
        procedure = procedure_;
        if (status_) status_->Set(code, std::string(message));
    }
    std::fprintf(stderr, "%s%s%.*s (error %d)\n", procedure.c_str(), procedure.empty() ? "" : ": ",
                 static_cast<int>(message.size()), message.data(), code);
}
