// The security store (SQLite) on any names, through KOBLIB's public calls.
// KOBLIB reads its settings when it loads, so the target loads it itself:
// once with HOME and the XDG folders in a temporary folder, which creates
// the per-user default store there; then again with KOBLIB_STORE naming
// that store. The store grants everyone everything and defines no security.
//
// For each input the names are cut from the bytes; now and then the store
// is moved away for the input's calls. Whatever the names, a refusal clears
// the four rights and an allowance sets exactly the one grant; the answers
// ignore case and trailing blanks; a usable store answers "0" and "  ";
// a missing one fails closed ("1", "1 ", nothing allowed) and is not made
// again; and once it is back, the store answers as before.

#include <dlfcn.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "koblib.h"
#include "kvor.h"
#include "runtime/Text.h"

namespace {

namespace fs = std::filesystem;
using fuzz::require;

struct Koblib {
    void* handle = nullptr;
    decltype(&::O_VERIFI) verify = nullptr;
    decltype(&::LEERSPR) procedureSecurity = nullptr;
    decltype(&::LEERSCC) controlSecurity = nullptr;
    decltype(&::O_TRAERTF) record = nullptr;
};

Koblib koblib;
fs::path store;
fs::path storeAway;

Koblib load() {
    Koblib k;
    k.handle = dlopen(KOBLIB_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    require(k.handle != nullptr, "libkoblib.so loads");
    k.verify = reinterpret_cast<decltype(k.verify)>(dlsym(k.handle, "O_VERIFI"));
    k.procedureSecurity =
        reinterpret_cast<decltype(k.procedureSecurity)>(dlsym(k.handle, "LEERSPR"));
    k.controlSecurity = reinterpret_cast<decltype(k.controlSecurity)>(dlsym(k.handle, "LEERSCC"));
    k.record = reinterpret_cast<decltype(k.record)>(dlsym(k.handle, "O_TRAERTF"));
    require(k.verify && k.procedureSecurity && k.controlSecurity && k.record, "KOBLIB's calls");
    return k;
}

KobText text(const std::string& s) {
    return {s.data(), s.size()};
}

std::string said(const KobAnswer& a) {
    require(a.size <= sizeof a.text, "an answer fits its buffer");
    return {a.text, a.size};
}

struct Rights {
    int add, change, remove, viewOnly;
    bool operator==(const Rights&) const = default;
};

Rights rights() {
    return {KVOR_GetByte(KOB_A_ADI), KVOR_GetByte(KOB_A_MOD), KVOR_GetByte(KOB_A_BOR),
            KVOR_GetByte(KOB_A_VERONLY)};
}

// O_VERIFI with the invariants of its answer checked.
std::uint8_t verify(const std::string& procedure, const std::string& application,
                    const std::string& user) {
    // Rights left over from the call before must not pass as this call's.
    for (int r : {KOB_A_ADI, KOB_A_MOD, KOB_A_BOR, KOB_A_VERONLY}) KVOR_SetByte(r, 7);
    const std::uint8_t answer = koblib.verify(text(procedure), text(application), text(user));
    require(answer == 0 || answer == 1, "O_VERIFI answers 0 or 1");
    if (answer)
        require(rights() == Rights{1, 1, 1, 0}, "an allowance sets the one grant's rights");
    else
        require(rights() == Rights{0, 0, 0, 0}, "a refusal clears the four rights");
    return answer;
}

bool storeAnswers() {
    return verify("Tezra:TreeApp", "APP", "usuario") == 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const fs::path home = fuzz::temporaryFolder("store");
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        ::setenv(name, home.c_str(), 1);
    ::unsetenv("KOBLIB_STORE");
    ::unsetenv("KOBLIB_TIMEOUT");

    // First run: the default store is made where the XDG folders say.
    Koblib first = load();
    koblib = first;
    require(storeAnswers(), "the default store lets everyone in");
    dlclose(first.handle);
    store = home / "tezra" / "koblib.sqlite";
    storeAway = home / "away.sqlite";
    require(fs::exists(store), "the default store was made");

    ::setenv("KOBLIB_STORE", store.c_str(), 1);
    koblib = load();
    require(storeAnswers(), "the store named by KOBLIB_STORE answers");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider in(bytes, size);
    const std::uint8_t mode = in.ConsumeIntegral<std::uint8_t>();
    const bool missing = (mode & 0x0F) == 0x0F;
    const bool recordIt = (mode & 0x30) == 0x30;
    const std::string procedure = in.ConsumeRandomLengthString(300);
    const std::string application = in.ConsumeRandomLengthString(20);
    const std::string user = in.ConsumeRandomLengthString(300);
    const std::string group = in.ConsumeRandomLengthString(8);
    const std::string control = in.ConsumeRandomLengthString(60);
    const std::string module = in.ConsumeRandomLengthString(50);
    const std::string underscore = in.ConsumeRandomLengthString(300);

    if (missing) fs::rename(store, storeAway);

    const std::uint8_t allowed = verify(procedure, application, user);
    require(verify(rt::upper(procedure), application, user) == allowed,
            "procedure names are compared without regard to case");
    require(verify(procedure + "   ", application, user) == allowed,
            "trailing blanks of a procedure name do not count");
    const std::string defined = said(koblib.procedureSecurity(text(procedure), text(application)));
    const std::string setting = said(koblib.controlSecurity(
        text(group), text(control), text(procedure), text(application), mode % 3 - 1));
    if (recordIt) koblib.record(text(procedure), text(module), text(application), text(underscore));

    if (missing) {
        require(!allowed, "a missing store lets nobody in");
        require(defined == "1", "a missing store answers LEERSPR \"1\"");
        require(setting == "1 ", "a missing store answers LEERSCC \"1 \"");
        require(!fs::exists(store), "a store once opened is not made again");
        fs::rename(storeAway, store);
    } else {
        require(defined == "0", "no name makes security appear in the store");
        require(setting == "  ", "no name makes a control setting appear in the store");
    }
    require(storeAnswers(), "the store answers as before, whatever the names");
    return 0;
}
