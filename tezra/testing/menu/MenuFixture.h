#pragma once

// A tree window's procedure data with its window, on the headless backend,
// over the recording fakes of the neighbours, with the module loaded and the
// suite's globals set as a host would set them. For tests of the menu's
// routines and of the whole menu procedure.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ProcedureData.h"
#include "TreeWindow.h"
#include "kvor.h"
#include "module/ModuleState.h"
#include "runtime/HeadlessBackend.h"
#include "testing/Fakes.h"
#include "tezra_protocol.h"

namespace menutest {

using Lines = std::vector<std::string>;

inline void setText(int global, std::string_view text) {
    KVOR_SetText(global, text.data(), text.size());
}

// A global as stored: a fixed-width one with its padding.
inline std::string text(int global) {
    char out[300] = {};
    const std::size_t n = KVOR_GetText(global, out, sizeof out - 1);
    return std::string(out, n);
}

// The calls of the log that begin with one of the names.
inline Lines callsTo(std::initializer_list<std::string_view> names) {
    Lines out;
    for (const auto& line : fakes::calls().lines())
        for (auto name : names)
            if (line.rfind(std::string(name) + " ", 0) == 0) out.push_back(line);
    return out;
}

inline Lines securityCalls() {
    return callsTo({"O_VERIFI", "KOBLIB_MayRun", "LEERSPR", "LEERSCC", "O_TRAERTF", "KOB045"});
}

class MenuFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        module::load();
        fakes::reset();
        rt::setBackend(&backend);
        setText(KOB_APLICACION, "APP");
        setText(KOB_USUARIO, "usuario");
        setText(KOB_GRUPO, "G1");
    }
    void TearDown() override {
        rt::setBackend(nullptr);
        module::unload();
    }

    // Procedure data bound to a window, as the menu procedure makes them.
    void makeData() {
        window.reset();
        data = std::make_unique<ProcedureData>();
        window = CreateTreeWindow(*data);
    }

    Lines captions() const {
        Lines out;
        for (int n = 1; n <= data->QPRC.count(); ++n)
            out.emplace_back(data->QPRC.row(n).TEXTO.trimmed());
        return out;
    }
    std::vector<int> levels() const {
        std::vector<int> out;
        for (int n = 1; n <= data->QPRC.count(); ++n) out.push_back(data->QPRC.row(n).LEVEL);
        return out;
    }

    rt::HeadlessBackend backend;
    std::unique_ptr<ProcedureData> data;
    std::unique_ptr<rt::Window> window;
};

}  // namespace menutest
