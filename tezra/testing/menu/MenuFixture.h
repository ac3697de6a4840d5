#pragma once

// A tree window's procedure data with its window, the headless backend, the
// recording security library and the suite's globals as a host would set
// them. For tests of the menu's routines and of the whole menu procedure.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeProcedures.h"
#include "FakeSecurity.h"
#include "kvor.h"
#include "runtime/HeadlessBackend.h"
#include "treewindow/ProcedureData.h"
#include "treewindow/layout/Controls.h"
#include "treewindow/layout/TreeWindowLayout.h"

namespace fake {

inline void setText(int global, std::string_view text) {
    KVOR_SetText(global, text.data(), text.size());
}

inline std::string text(int global) {
    char out[300] = {};
    const std::size_t n = KVOR_GetText(global, out, sizeof out - 1);
    return std::string(out, KVOR_TextWidth(global) ? KVOR_TextWidth(global) : n);
}

class MenuFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        rt::setBackend(&backend);
        resetSecurity();
        resetProcedures();
        setText(KOB_APLICACION, "APP");
        setText(KOB_USUARIO, "usuario");
        setText(KOB_GRUPO, "G1");
        setText(GLO_BOTON, "");
        setText(KOB_PROCESO, "");
        setText(KOB_CNFOPCION, "");
        setText(KOB_OCULTAARBOL, "");
        KVOR_SetByte(GlobalRequest, 0);
        KVOR_SetQvariaWindowRequest(0);
    }
    void TearDown() override { rt::setBackend(nullptr); }

    // Procedure data bound to a window, as the menu procedure makes them.
    void makeData() {
        data = std::make_unique<ProcedureData>();
        window = std::make_unique<rt::Window>(TreeWindowLayout());
        window->bindQueue(LIST1, data->QPRC, kCaptionWidth);
        window->bindQueue(LIST2, data->QPRC, kCaptionWidth);
        window->bindByte(LOC_EXACT, &data->loc_exact);
        window->bindText(LOC_FIND, data->loc_find.bytes, sizeof data->loc_find.bytes);
        data->window = window.get();
    }

    std::vector<std::string> captions() const {
        std::vector<std::string> out;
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

}  // namespace fake
