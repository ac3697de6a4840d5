/*
 * Fills the tree's queue through its single record buffer: a routine sets fields there and appends
 * the record. The Politicas branch goes in first, then Ayuda, with rows left out by the reduced
 * menu or by the security library. Numbering and colours come in a second pass, when the final row
 * count is known.
 */
#include <cstdio>

#include "MenuTree.h"
#include "ProcedureData.h"
#include "components/Globals.h"
#include "components/Security.h"

namespace {

constexpr std::int32_t kBlack = 0;
constexpr std::int32_t kNoColour = -1;
constexpr std::int32_t kWhite = 0xFFFFFF;
constexpr std::int32_t kAmber = 0x2FAAFB;  // red 251, green 170, blue 47

// Character 34 of GLO:BOTON, read afresh at each test.
bool reducedMenu() {
    return rt::upper1252(components::gloBoton().at(34)) == 'S';
}

// Leaves MODULO as it stands in the buffer, so a branch sets it once and the rows appended
// afterwards carry it. It must be set before the branch's first append.
void setRow(ProcedureData& data, std::string_view caption, std::string_view key,
            std::string_view process, std::int32_t level) {
    MenuEntry& row = data.QPRC.buffer();
    row.TEXTO.set(caption);
    row.PROCEDIMIENTO.set(key);
    row.PROCESO.set(process);
    row.LEVEL = level;
}

}  // namespace

void BuildMenuTree(ProcedureData& data) {
    AddPoliticasBranch(data);
    AddAyudaBranch(data);
    const int rows = data.QPRC.count();
    for (int n = 1; n <= rows; ++n) {
        data.QPRC.load(n);
        char number[8];
        // Row 7 gets "007". The remainder keeps the number to three digits, so row 1000 would get
        // "000".
        std::snprintf(number, sizeof number, "%03d", n % 1000);
        data.QPRC.buffer().ORDEN.set(number);
        SetRowColors(data);
        data.QPRC.writeBack();
    }
}

void AddPoliticasBranch(ProcedureData& data) {
    data.QPRC.buffer().MODULO.set("Politicas");
    // The size of LEVEL is the depth and a negative sign means collapsed: -1 is a collapsed row at
    // depth 1.
    setRow(data, "Politicas", "?POLITICAS", "Mpol", -1);
    data.QPRC.append();
    setRow(data, "Transacciones", "?TRANSACCIONESITEM1", "Mpol", 2);
    data.QPRC.append();
    AddTransaccionesItems(data);
    setRow(data, "Grabaci\xF3n de Tablas Gen\xE9ricas", "COMUN:GRBWAD", "Mpol", 3);
    data.QPRC.append();
    AddInformesRegistroItems(data);
}

void AddTransaccionesItems(ProcedureData& data) {
    if (reducedMenu()) return;
    setRow(data, "Definicion de Politicas", "TPOL:BRWPLT", "Mpol", 3);
    data.QPRC.append();
}

void AddInformesRegistroItems(ProcedureData& data) {
    // The full branch has eleven rows; the reduced menu skips these seven and "Definicion de
    // Politicas", leaving three.
    if (reducedMenu()) return;
    struct Row {
        const char* caption;
        const char* key;
        std::int32_t level;
    };
    // Order matters: a row belongs to the nearest shallower row before it, so "Estructuras de
    // Archivos" at 3 falls under "Informes" at 2.
    static constexpr Row rows[] = {
        {"Informes", "?INFORMES", 2},
        {"Estructuras de Archivos", "TPOL:RPTSTRUC", 3},
        {"Registro", "?CONFIGURACIN", 2},
        {"De Archivos del Sistema", "TPOL:CONFIG", 3},
        {"Base del Conocimiento", "QUV:WINMNUCATLOGA", 3},
        {"De Variables de Usuario", "XOTAB:BRWVSV", 3},
        {"Compa\xF1ias de Acceso", "KOB070", 3},
    };
    for (const auto& r : rows) {
        setRow(data, r.caption, r.key, "Mpol", r.level);
        data.QPRC.append();
    }
}

void AddAyudaBranch(ProcedureData& data) {
    data.QPRC.buffer().MODULO.set("Ayuda");
    // At level 2 this folder sits below "Politicas" in the tree; MODULO, not depth, is what sets
    // its branch apart.
    setRow(data, "Ayuda", "AYUDASDELSISTEMA", "MO", 2);
    AddIfPermitted(data);
    setRow(data, "Registro", "ZUR:BRWTHY", "MO", 3);
    AddIfPermitted(data);
    setRow(data, "Buscar Ayuda sobre...", "ZUR:TREEAYUDA", "MO", 3);
    AddIfPermitted(data);
    setRow(data, "Generar Ayuda sobre...", "ZUR:GENAYUDA", "MO", 3);
    AddIfPermitted(data);
}

void AddIfPermitted(ProcedureData& data) {
    // The library is asked only when the flag is "1". Each row is judged alone, so refusing the
    // folder row does not hold back the rows after it.
    if (data.procedureSecurity.at(1) == '1' &&
        !components::verify(data.QPRC.buffer().PROCEDIMIENTO.trimmed()))
        return;
    data.QPRC.append();
}

void SetRowColors(ProcedureData& data) {
    MenuEntry& row = data.QPRC.buffer();
    row.NORMALFG = kBlack;
    row.NORMALBG = kNoColour;
    row.SELECTEDFG = kWhite;
    row.SELECTEDBG = kAmber;
}
