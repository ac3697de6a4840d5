#include "Launch.h"

#include "ProcedureData.h"
#include "components/Globals.h"
#include "components/Procedures.h"
#include "runtime/Thread.h"
#include "tezra_protocol.h"

namespace {

using tezra::kMenuProcedure;

// A field matches a name when, without trailing blanks, both are equal in
// upper case. Leading blanks are kept.
template <std::size_t N>
bool matches(const rt::FixedText<N>& field, std::string_view name) {
    return rt::upper(field.trimmed()) == rt::upper(name);
}

struct Launch {
    const char* name;
    components::Procedure procedure;
};

constexpr Launch kPoliticas[] = {
    {"Tpol:BrwPLT", components::Procedure::TPOL_BRWPLT},
    {"Comun:GRBWAD", components::Procedure::COMUN_GRBWAD},
    {"Tpol:Config", components::Procedure::TPOL_CONFIG},
    {"Tpol:Rptstruc", components::Procedure::TPOL_RPTSTRUC},
    {"Xotab:BrwVsv", components::Procedure::XOTAB_BRWVSV},
    {"kob070", components::Procedure::KOB070},
    {"Quv:WinMnuCatloga", components::Procedure::QUV_WINMNUCATLOGA},
};

}  // namespace

void DispatchRow(ProcedureData& data) {
    const auto& branch = data.QPRC.buffer().MODULO;
    if (matches(branch, "Politicas"))
        LaunchPoliticasRow(data);
    else if (matches(branch, "Ayuda"))
        LaunchAyudaRow(data);
}

void LaunchPoliticasRow(ProcedureData& data) {
    data.startedThread = 0;
    components::setGloTipoplt("");
    const auto& key = data.QPRC.buffer().PROCEDIMIENTO;
    for (const auto& l : kPoliticas) {
        if (!matches(key, l.name)) continue;
        data.startedThread = components::start(l.procedure, kLaunchStack);
        break;
    }
    if (data.startedThread != 0 && data.hideTree.at(1) == '1') {
        data.window->setHidden(true);
        rt::notify(tezra::kApplicationThread, tezra::kMenuHiddenNotification, data.startedThread);
    }
}

void LaunchAyudaRow(ProcedureData& data) {
    const auto& key = data.QPRC.buffer().PROCEDIMIENTO;
    if (matches(key, "Zur:BrwTHY")) {
        data.startedThread =
            components::start(components::Procedure::ZUR_BRWTHY, kLaunchStack, kMenuProcedure);
    } else if (matches(key, "Zur:TreeAyuda")) {
        data.startedThread =
            components::start(components::Procedure::ZUR_TREEAYUDA, kLaunchStack, kMenuProcedure);
    } else if (matches(key, "Zur:GenAyuda")) {
        components::generateHelp(
            "M\xF3"
            "dulo de Politicas",
            kMenuProcedure, data.QPRC);
    }
}
