#include "components/Procedures.h"

#include <string>

#include "koblib.h"
#include "quvo.h"
#include "xotab.h"
#include "zafiron.h"
#include "zur.h"

namespace components {
namespace {

// The exported name goes to the journal with the start.
struct Target {
    const char* name;
    rt::Procedure plain;
    rt::TextProcedure withText;
};

Target target(Procedure procedure) {
    switch (procedure) {
        case Procedure::TPOL_BRWPLT:
            return {"TPOL_BRWPLT", TPOL_BRWPLT, nullptr};
        case Procedure::TPOL_CONFIG:
            return {"TPOL_CONFIG", TPOL_CONFIG, nullptr};
        case Procedure::TPOL_RPTSTRUC:
            return {"TPOL_RPTSTRUC", TPOL_RPTSTRUC, nullptr};
        case Procedure::QUV_WINMNUCATLOGA:
            return {"QUV_WINMNUCATLOGA", QUV_WINMNUCATLOGA, nullptr};
        case Procedure::COMUN_GRBWAD:
            return {"COMUN_GRBWAD", COMUN_GRBWAD, nullptr};
        case Procedure::XOTAB_BRWVSV:
            return {"XOTAB_BRWVSV", XOTAB_BRWVSV, nullptr};
        case Procedure::XOTAB_BRWBAT:
            return {"XOTAB_BRWBAT", XOTAB_BRWBAT, nullptr};
        case Procedure::KOB070:
            return {"KOB070", KOB070, nullptr};
        case Procedure::ZUR_BRWTHY:
            return {"ZUR_BRWTHY", nullptr, ZUR_BRWTHY};
        case Procedure::ZUR_TREEAYUDA:
            return {"ZUR_TREEAYUDA", nullptr, ZUR_TREEAYUDA};
    }
    return {"", nullptr, nullptr};
}

}  // namespace

rt::ThreadNumber start(Procedure procedure, std::size_t stackSize) {
    const Target t = target(procedure);
    return t.plain ? rt::startThread(t.plain, stackSize, t.name) : 0;
}

rt::ThreadNumber start(Procedure procedure, std::size_t stackSize, std::string_view argument) {
    const Target t = target(procedure);
    return t.withText ? rt::startThread(t.withText, stackSize, argument, t.name) : 0;
}

void generateHelp(std::string_view title, std::string_view caller, rt::QueueBase& entries) {
    // ZUR takes NUL-terminated texts.
    ZUR_GENAYUDA(std::string(title).c_str(), std::string(caller).c_str(), &entries);
}

}  // namespace components
