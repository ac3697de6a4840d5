/*
 * Wraps the security library's calls, turning views and fixed-width texts into KobText and its
 * text answers into strings. Each wrapper that passes the application, user or group reads it
 * through Globals afresh at every call.
 */
#include "components/Security.h"

#include <algorithm>

#include "components/Globals.h"
#include "koblib.h"

namespace components {
namespace {

KobText text(std::string_view t) {
    return {t.data(), t.size()};
}

// Points into t without copying, padding included, so the KobText must not outlive t; the wrappers
// hold each global in a local until the library call returns.
template <std::size_t N>
KobText text(const rt::FixedText<N>& t) {
    return {t.bytes, N};
}

KobText name(std::string_view procedure) {
    return text(rt::rtrim(procedure));
}

// The size is capped at the array's, so a larger reported size cannot read past a.text.
std::string answer(const KobAnswer& a) {
    return std::string(a.text, std::min(a.size, sizeof a.text));
}

}  // namespace

bool verify(std::string_view procedure) {
    const auto application = kobAplicacion();
    const std::string user = kobUsuario();
    return O_VERIFI(name(procedure), text(application), text(user)) != 0;
}

bool mayRun(std::string_view procedure) {
    const auto application = kobAplicacion();
    const std::string user = kobUsuario();
    return KOBLIB_MayRun(name(procedure), text(application), text(user)) != 0;
}

std::string procedureSecurity(std::string_view procedure) {
    const auto application = kobAplicacion();
    return answer(LEERSPR(name(procedure), text(application)));
}

std::string controlSecurity(std::string_view control, std::string_view procedure) {
    const auto group = kobGrupo();
    const auto application = kobAplicacion();
    // The optional byte is left out alike on every call.
    return answer(
        LEERSCC(text(group), text(control), name(procedure), text(application), kKobNoOption));
}

void recordProcedure(std::string_view procedure, std::string_view module,
                     std::string_view underscoreName) {
    const auto application = kobAplicacion();
    // Both procedure names lose their trailing blanks; module is passed as given.
    O_TRAERTF(name(procedure), text(module), text(application), name(underscoreName));
}

void defineSecurity(rt::QueueBase& controls, rt::QueueBase& fields) {
    KOB045(&controls, &fields);
}

}  // namespace components
