// The exported calls of koblib.h, answered by the process's Security, which
// the load hook makes from the settings and the unload hook destroys.

#include <algorithm>

#include "CompaniesWindow.h"
#include "DefinitionWindow.h"
#include "Names.h"
#include "Security.h"
#include "ServerStores.h"
#include "Settings.h"
#include "koblib.h"
#include "kvor.h"
#include "runtime/Journal.h"
#include "runtime/Text.h"

namespace {

// Set by load and cleared by unload. The calls below use it without a null check, so they are
// valid only between the two.
koblib::Security* security = nullptr;

// Runs as the library is loaded, before the host can call an export. The settings are read this
// once, so a later change to them needs a new load.
__attribute__((constructor)) void load() {
    security = new koblib::Security(koblib::readSettings());
}

// The Security is destroyed before the server stores are released; keep that order.
__attribute__((destructor)) void unload() {
    delete security;
    security = nullptr;
    koblib::releaseServerStores();
}

// A null pointer gives an empty view whatever size says. Otherwise the view borrows the caller's
// bytes, so it must not be kept after the call returns.
std::string_view view(KobText text) {
    return text.data ? std::string_view(text.data, text.size) : std::string_view();
}

// Text beyond the 16 bytes of the answer is cut. A text of exactly 16 bytes leaves no NUL behind
// it, so readers must go by size.
KobAnswer answer(std::string_view text) {
    KobAnswer a{};
    a.size = std::min(text.size(), sizeof a.text);
    text.copy(a.text, a.size);
    return a;
}

// Hands each key to the caller's sink; a list that failed gives none.
std::uint8_t give(const std::optional<std::vector<std::string>>& keys, KobKeySink each,
                  void* context) {
    // No list means the store could not answer, which differs from an empty list: that one gives
    // no keys but still answers 1.
    if (!keys) return 0;
    // A null sink is accepted, and the answer is still 1. The key handed over points into this
    // list, so a sink that wants to keep it must copy it.
    if (each)
        for (const std::string& key : *keys) each({key.data(), key.size()}, context);
    return 1;
}

// The buffer has one byte more than the longest text, for the NUL. The returned size, not the NUL,
// sets the string's length, so trailing blanks survive.
std::string global(KvorText which) {
    char text[kKvorNulTextCapacity + 1];
    const std::size_t size = KVOR_GetText(which, text, sizeof text);
    return std::string(text, size);
}

}  // namespace

extern "C" {

std::uint8_t O_VERIFI(KobText procedure, KobText application, KobText user) {
    return security->verify(view(procedure), view(application), view(user));
}

std::uint8_t KOBLIB_MayRun(KobText procedure, KobText application, KobText user) {
    // No procedure is named: there is nothing a grant could allow.
    const bool named = !koblib::plainName(view(procedure)).empty();
    // A name made of blanks alone becomes empty and skips the store. It counts as a plain refusal,
    // not a failure, so the journal shows failClosed as 0.
    const auto grant = named ? security->rightsOf(view(procedure), view(application), view(user))
                             : koblib::Outcome<std::optional<koblib::Rights>>(std::nullopt);
    // What counts is that a grant exists, not what it carries: a grant with all four rights off
    // still answers 1. A failed lookup and a missing grant both answer 0, and only the journal's
    // failClosed tells them apart.
    const bool allowed = grant.ok() && grant.value();
    rt::journal("KOBLIB_MayRun", {{"procedure", view(procedure)},
                                  {"application", view(application)},
                                  {"user", view(user)},
                                  {"answer", allowed ? 1 : 0},
                                  {"failClosed", !grant.ok()}});
    return allowed ? 1 : 0;
}

KobAnswer LEERSPR(KobText procedure, KobText application) {
    return answer(security->procedureSecurity(view(procedure), view(application)));
}

KobAnswer LEERSCC(KobText group, KobText control, KobText procedure, KobText application,
                  int option) {
    return answer(security->controlSecurity(view(group), view(control), view(procedure),
                                            view(application), option));
}

void O_TRAERTF(KobText procedure, KobText module, KobText application, KobText underscoreName) {
    security->record(view(procedure), view(module), view(application), view(underscoreName));
}

void KOB045(rt::QueueBase* controls, rt::QueueBase* fields) {
    // The procedure loses its padding here because it is shown and journalled as text; the
    // application is passed on as KVOR holds it.
    const std::string procedure(rt::rtrim(global(KOB_PROCESO)));
    const std::string application = global(KOB_APLICACION);
    koblib::DefinitionWindow window(*security, global(KOB_USUARIO), procedure, application,
                                    controls, fields);
    // Written before run, which blocks until the window closes. The counts are the window's own.
    rt::journal("KOB045", {{"procedure", procedure},
                           {"application", application},
                           {"controls", window.controlCount()},
                           {"fields", window.fieldCount()}});
    window.run();
}

void KOB070() {
    const std::string user = global(KOB_USUARIO);
    const std::string application = global(KOB_APLICACION);
    koblib::CompaniesWindow window(*security, user, application);
    rt::journal("KOB070", {{"user", user}, {"application", application}});
    window.run();
}

// A name longer than capacity is cut to fit without notice, and no NUL is added.
std::size_t KOBLIB_ServerUser(char* out, std::size_t capacity) {
    const auto user = security->serverUser();
    if (!user || !out) return 0;
    const std::size_t size = std::min(user->size(), capacity);
    user->copy(out, size);
    return size;
}

// A user without a group becomes an empty text, and so an answer of size 0.
KobAnswer KOBLIB_UserGroup(KobText user) {
    return answer(security->userGroup(view(user)).value_or(""));
}

std::uint8_t KOBLIB_Favourites(KobText application, KobText user, KobKeySink each, void* context) {
    return give(security->favourites(view(application), view(user)), each, context);
}

std::uint8_t KOBLIB_SetFavourite(KobText application, KobText user, KobText key,
                                 std::uint8_t favourite) {
    // Any value but 0 adds the favourite.
    return security->setFavourite(view(application), view(user), view(key), favourite != 0) ? 1 : 0;
}

std::uint8_t KOBLIB_RecentStarts(KobText application, KobText user, KobKeySink each,
                                 void* context) {
    return give(security->recentStarts(view(application), view(user)), each, context);
}

std::uint8_t KOBLIB_RecordStart(KobText application, KobText user, KobText key) {
    return security->recordStart(view(application), view(user), view(key)) ? 1 : 0;
}

}  // extern "C"
