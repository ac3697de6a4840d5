/*
 * Reads and writes KVOR's globals by label and turns them into the module's types. Fixed-width
 * texts go through fixedText(), which takes its size from KVOR's width table at compile time;
 * NUL-terminated ones go through nulText() and keep their actual length. Nothing is cached here,
 * so each getter asks KVOR again.
 */
#include "components/Globals.h"

#include "kvor.h"
#include "kvor_widths.h"

namespace components {
namespace {

// The width comes from KVOR's table; a header that declares another one no
// longer compiles, since texts of two widths do not convert.
template <KvorText Global>
rt::FixedText<kvorTextWidth(Global)> fixedText() {
    // A width of 0 marks a global without a fixed width, which has to be read with nulText()
    // instead.
    static_assert(kvorTextWidth(Global) != 0, "not a fixed-width text global");
    rt::FixedText<kvorTextWidth(Global)> text;
    KVOR_GetText(Global, text.bytes, text.width);
    return text;
}

std::string nulText(KvorText global) {
    // One byte more than the longest text, for the NUL. The returned size then sets the string's
    // length, so trailing blanks survive.
    char buffer[kKvorNulTextCapacity + 1];
    const std::size_t size = KVOR_GetText(global, buffer, sizeof buffer);
    return std::string(buffer, size);
}

void setText(KvorText global, std::string_view text) {
    KVOR_SetText(global, text.data(), text.size());
}

}  // namespace

rt::FixedText<40> gloBoton() {
    return fixedText<GLO_BOTON>();
}
void setGloTipoplt(std::string_view text) {
    setText(GLO_TIPOPLT, text);
}

rt::FixedText<12> kobAplicacion() {
    return fixedText<KOB_APLICACION>();
}
rt::FixedText<4> kobGrupo() {
    return fixedText<KOB_GRUPO>();
}
std::string kobUsuario() {
    return nulText(KOB_USUARIO);
}
rt::FixedText<25> kobProceso() {
    return fixedText<KOB_PROCESO>();
}
void setKobProceso(std::string_view procedure) {
    setText(KOB_PROCESO, procedure);
}
rt::FixedText<60> kobCnfopcion() {
    return fixedText<KOB_CNFOPCION>();
}
std::string kobOcultaArbol() {
    return nulText(KOB_OCULTAARBOL);
}

AccessRights accessRights() {
    // The values fill the struct by position: add, change, remove, viewOnly. Swapping two calls
    // would still compile.
    return {KVOR_GetByte(KOB_A_ADI), KVOR_GetByte(KOB_A_MOD), KVOR_GetByte(KOB_A_BOR),
            KVOR_GetByte(KOB_A_VERONLY)};
}

std::uint8_t globalRequest() {
    return KVOR_GetByte(GlobalRequest);
}
void setGlobalRequest(std::uint8_t value) {
    KVOR_SetByte(GlobalRequest, value);
}
std::uint8_t globalResponse() {
    return KVOR_GetByte(GlobalResponse);
}
void setGlobalResponse(std::uint8_t value) {
    KVOR_SetByte(GlobalResponse, value);
}
std::uint8_t* vcrRequest() {
    return KVOR_VCRRequest();
}

std::int32_t windowRequestNumber() {
    return KVOR_QvariaWindowRequest();
}

}  // namespace components
