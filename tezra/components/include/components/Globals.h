#pragma once

// The module's view of KVOR's globals, in the module's own types. Each call
// reads or writes one global whole and is thread-safe; nothing makes a
// sequence of calls atomic. The per-thread globals (GlobalRequest,
// GlobalResponse, VCRRequest) are always the calling thread's copy.

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/Text.h"

namespace components {

// GLO:BOTON: character 1 docks the tree window, character 34 asks for the
// reduced menu.
rt::FixedText<40> gloBoton();
// GLO:TIPOPLT, cut or blank-padded to its 20 characters.
void setGloTipoplt(std::string_view text);

rt::FixedText<12> kobAplicacion();
rt::FixedText<4> kobGrupo();
// KOB:USUARIO, unpadded, up to its NUL.
std::string kobUsuario();
rt::FixedText<25> kobProceso();
void setKobProceso(std::string_view procedure);
rt::FixedText<60> kobCnfopcion();
// KOB:OCULTAARBOL, up to its NUL.
std::string kobOcultaArbol();

// KOB:A_ADI, KOB:A_MOD, KOB:A_BOR and KOB:A_VERONLY, as O_VERIFI left them.
struct AccessRights {
    std::uint8_t add = 0;
    std::uint8_t change = 0;
    std::uint8_t remove = 0;
    std::uint8_t viewOnly = 0;
};
AccessRights accessRights();

std::uint8_t globalRequest();
void setGlobalRequest(std::uint8_t value);
std::uint8_t globalResponse();
void setGlobalResponse(std::uint8_t value);
// The calling thread's VCR request variable; it lives as long as the thread.
std::uint8_t* vcrRequest();

// The window-request number of GLO:QVARIA; 0 = none.
std::int32_t windowRequestNumber();

}  // namespace components
