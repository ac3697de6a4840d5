#pragma once

// The menu's fixed catalogue: every fact of every row, in build order. The
// tree build, the launching and the procedures the module can start all read
// this one table, so a row is added, moved or changed here alone.

#include <cstdint>
#include <string_view>

#include "tezra_protocol.h"

namespace menu {

// A row's branch gives its MODULO and PROCESO.
enum class Branch : std::uint8_t { Politicas, Ayuda };

struct BranchFacts {
    std::string_view modulo;   // MODULO, also what the launch compares
    std::string_view proceso;  // PROCESO
};
inline constexpr BranchFacts kBranches[] = {{"Politicas", "Mpol"}, {"Ayuda", "MO"}};

constexpr const BranchFacts& factsOf(Branch branch) {
    return kBranches[static_cast<int>(branch)];
}

// The reduced menu leaves out two groups, each after its own look at the
// setting: the policy definition, then the folders "Informes" and "Registro"
// with their leaves.
enum class Reduced : std::uint8_t { Kept, DefinitionGroup, InformesRegistroGroup };

// How a leaf's procedure runs: on a thread of its own, or called on the
// menu's thread, which waits for it.
enum class Start : std::uint8_t { Nothing, NewThread, OnMenuThread };

struct CatalogueRow {
    std::string_view caption;  // TEXTO, Windows-1252
    // A leaf's procedure name as the launch compares it, or a folder's key;
    // PROCEDIMIENTO holds it upper-cased.
    std::string_view name;
    std::int32_t level;  // LEVEL as built
    Branch branch;
    Reduced reduced;
    // Help rows are asked about one by one when procedure security is on.
    bool throughFilter;
    // Leaves only: the exported entry point, how it runs, and the texts it
    // is given; one called on the menu's thread also gets the entry queue.
    std::string_view procedure = {};
    Start start = Start::Nothing;
    std::string_view firstText = {};
    std::string_view secondText = {};
};

// Captions and texts are Windows-1252: \xF3 is ó, \xE9 é, \xF1 ñ.
inline constexpr CatalogueRow kCatalogue[] = {
    {"Politicas", "?Politicas", -1, Branch::Politicas, Reduced::Kept, false},
    {"Transacciones", "?TransaccionesItem1", 2, Branch::Politicas, Reduced::Kept, false},
    {"Definicion de Politicas", "Tpol:BrwPLT", 3, Branch::Politicas, Reduced::DefinitionGroup,
     false, "TPOL_BRWPLT", Start::NewThread},
    {"Grabaci\xF3n de Tablas Gen\xE9ricas", "Comun:GRBWAD", 3, Branch::Politicas, Reduced::Kept,
     false, "COMUN_GRBWAD", Start::NewThread},
    {"Informes", "?Informes", 2, Branch::Politicas, Reduced::InformesRegistroGroup, false},
    {"Estructuras de Archivos", "Tpol:Rptstruc", 3, Branch::Politicas,
     Reduced::InformesRegistroGroup, false, "TPOL_RPTSTRUC", Start::NewThread},
    {"Registro", "?Configuracin", 2, Branch::Politicas, Reduced::InformesRegistroGroup, false},
    {"De Archivos del Sistema", "Tpol:Config", 3, Branch::Politicas, Reduced::InformesRegistroGroup,
     false, "TPOL_CONFIG", Start::NewThread},
    {"Base del Conocimiento", "Quv:WinMnuCatloga", 3, Branch::Politicas,
     Reduced::InformesRegistroGroup, false, "QUV_WINMNUCATLOGA", Start::NewThread},
    {"De Variables de Usuario", "Xotab:BrwVsv", 3, Branch::Politicas,
     Reduced::InformesRegistroGroup, false, "XOTAB_BRWVSV", Start::NewThread},
    {"Compa\xF1ias de Acceso", "kob070", 3, Branch::Politicas, Reduced::InformesRegistroGroup,
     false, "KOB070", Start::NewThread},
    {"Ayuda", "AyudasdelSistema", 2, Branch::Ayuda, Reduced::Kept, true},
    {"Registro", "Zur:BrwTHY", 3, Branch::Ayuda, Reduced::Kept, true, "ZUR_BRWTHY",
     Start::NewThread, tezra::kMenuProcedure},
    {"Buscar Ayuda sobre...", "Zur:TreeAyuda", 3, Branch::Ayuda, Reduced::Kept, true,
     "ZUR_TREEAYUDA", Start::NewThread, tezra::kMenuProcedure},
    {"Generar Ayuda sobre...", "Zur:GenAyuda", 3, Branch::Ayuda, Reduced::Kept, true,
     "ZUR_GENAYUDA", Start::OnMenuThread,
     "M\xF3"
     "dulo de Politicas",
     tezra::kMenuProcedure},
};

}  // namespace menu
