#pragma once

// The module loaded over the recording fakes, with a host's two managers
// that record what is done to them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/ErrorClass.h"
#include "classlib/INIClass.h"
#include "module/ModuleState.h"
#include "testing/Fakes.h"

class HostErrors : public ErrorClass {
  public:
    void Init(ErrorStatusClass& status) override {
        fakes::calls().record("HostErrors.Init");
        ErrorClass::Init(status);
    }
};

class HostIni : public INIClass {
  public:
    void Init(std::string_view file, unsigned char mode, unsigned char flags) override {
        fakes::calls().record("HostIni.Init");
        INIClass::Init(file, mode, flags);
    }
    void Kill() override {
        fakes::calls().record("HostIni.Kill");
        INIClass::Kill();
    }
};

class ModuleTest : public ::testing::Test {
  protected:
    void SetUp() override { reload(); }
    void TearDown() override {
        module::unload();
        fakes::reset();
    }

    // A fresh load, with the objects named for the call lines.
    void reload() {
        module::unload();
        fakes::reset();
        module::load();
        fakes::calls().name(module::ModuleErrors(), "ModuleErrors");
        fakes::calls().name(module::ModuleIniManager(), "ModuleIniManager");
        fakes::calls().name(&hostErrors, "hostErrors");
        fakes::calls().name(&hostIni, "hostIni");
        fakes::calls().name(&otherErrors, "otherErrors");
        fakes::calls().name(&otherIni, "otherIni");
    }

    static std::vector<std::string> calls() { return fakes::calls().lines(); }

    HostErrors hostErrors, otherErrors;
    HostIni hostIni, otherIni;
};

// The 350 data files in the order the suite binds them.
std::vector<std::string> fileLabels();
