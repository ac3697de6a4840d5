/*
 * Loads the suite's library at run time and forwards calls to it through function pointers. open()
 * looks the entry points up by name: the required ones must all be there, while an optional one
 * stays null and its wrapper then answers nullopt, false or no rows. init() and kill() belong
 * between open() and close(), and menu() hands out a plain function that finds its object through
 * menuLibrary. close() forgets the pointers and then checks that the library has really left
 * memory.
 */
#include "SuiteLibrary.h"

#include <dlfcn.h>

#include "runtime/Journal.h"
#include "runtime/Text.h"

namespace {

// The open library whose menu runMenu() runs: a thread starts a plain
// function. Set before any menu thread starts, cleared once they have ended.
const SuiteLibrary* menuLibrary = nullptr;

}  // namespace

SuiteLibrary::~SuiteLibrary() {
    close();
}

template <class F>
void SuiteLibrary::resolveIfThere(F*& entry, const char* name) {
    // A handle's lookup covers the libraries it depends on, which is how the
    // host reaches KVOR and KOBLIB without linking them.
    entry = reinterpret_cast<F*>(dlsym(handle_, name));
}

template <class F>
bool SuiteLibrary::resolve(F*& entry, const char* name) {
    resolveIfThere(entry, name);
    if (!entry) error_ = path_ + " has no entry point " + name;
    return entry != nullptr;
}

bool SuiteLibrary::open(const std::string& path) {
    // Closing comes before the clearing: close() may leave its own message in error_, which must
    // not pass for a failure of this load.
    close();
    error_.clear();
    path_ = path;
    // RTLD_NOW binds every function at once, so an unresolved one fails here and not in the middle
    // of a later call; RTLD_LOCAL keeps the symbols out of the global scope.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        error_ = "cannot load " + path + ": " + (why ? why : "unknown reason");
        return false;
    }
    // The chain stops at the first missing name, so error_ names that one alone.
    if (!resolve(init_, "TEZRA_INIT") || !resolve(kill_, "TEZRA_KILL") ||
        !resolve(treeApp_, "TEZRA_TREEAPP") || !resolve(textWidth_, "KVOR_TextWidth") ||
        !resolve(setText_, "KVOR_SetText") || !resolve(getText_, "KVOR_GetText") ||
        !resolve(getByte_, "KVOR_GetByte") ||
        !resolve(setWindowRequest_, "KVOR_SetQvariaWindowRequest")) {
        // Kept aside because close() can put an unload failure in error_, and the caller needs to
        // learn which entry point was missing.
        const std::string missing = error_;
        close();
        error_ = missing;
        return false;
    }
    // Optional: an older KOBLIB has no such call, and then the group comes
    // from the settings alone.
    resolveIfThere(userGroup_, "KOBLIB_UserGroup");
    // The last library opened wins: if a second object opens, menu() of the first returns null
    // from then on.
    menuLibrary = this;
    resolveIfThere(serverUser_, "KOBLIB_ServerUser");
    // Optional: a module may offer its rows to the palette, or not.
    resolveIfThere(menuRows_, "TEZRA_MENUROWS");
    resolveIfThere(startRow_, "TEZRA_STARTROW");
    // Optional: an older KOBLIB keeps no favourites.
    resolveIfThere(favourites_, "KOBLIB_Favourites");
    resolveIfThere(setFavourite_, "KOBLIB_SetFavourite");
    resolveIfThere(recentStarts_, "KOBLIB_RecentStarts");
    resolveIfThere(recordStart_, "KOBLIB_RecordStart");
    return true;
}

std::vector<OfferedRow> SuiteLibrary::menuRows() const {
    std::vector<OfferedRow> rows;
    if (!offersRows()) return rows;
    // The lambda captures nothing, so it can pass as a plain function pointer; the vector travels
    // through the untyped `out` argument instead.
    menuRows_(
        [](const TezraMenuRow& row, void* out) {
            auto text = [](TezraText t) { return t.data ? std::string(t.data, t.size) : ""; };
            OfferedRow o{text(row.caption), text(row.key), text(row.procedure), row.depth, {},
                         row.starts != 0};
            for (std::size_t i = 0; i < row.folderCount; ++i)
                o.folders.push_back(text(row.folders[i]));
            static_cast<std::vector<OfferedRow>*>(out)->push_back(std::move(o));
        },
        &rows);
    return rows;
}

namespace {

KobText kobText(std::string_view text) {
    return {text.data(), text.size()};
}

// Keeps two answers apart: an empty vector means the call succeeded and listed no key, nullopt
// that there was no call or that it returned 0. Keys already collected before a 0 are dropped.
std::optional<std::vector<std::string>> keysFrom(decltype(&::KOBLIB_Favourites) list,
                                                 std::string_view application,
                                                 std::string_view user) {
    if (!list) return std::nullopt;
    std::vector<std::string> keys;
    const auto each = [](KobText key, void* out) {
        static_cast<std::vector<std::string>*>(out)->emplace_back(key.data ? key.data : "",
                                                                  key.size);
    };
    if (list(kobText(application), kobText(user), each, &keys) == 0) return std::nullopt;
    return keys;
}

}  // namespace

std::optional<std::vector<std::string>> SuiteLibrary::favourites(std::string_view application,
                                                                 std::string_view user) const {
    return keysFrom(favourites_, application, user);
}

std::optional<std::vector<std::string>> SuiteLibrary::recentStarts(std::string_view application,
                                                                   std::string_view user) const {
    return keysFrom(recentStarts_, application, user);
}

bool SuiteLibrary::setFavourite(std::string_view application, std::string_view user,
                                std::string_view key, bool favourite) const {
    // A null entry point ends the expression before the call, so a missing function and a refused
    // change both read as false.
    return setFavourite_ &&
           setFavourite_(kobText(application), kobText(user), kobText(key), favourite ? 1 : 0) != 0;
}

bool SuiteLibrary::recordStart(std::string_view application, std::string_view user,
                               std::string_view key) const {
    return recordStart_ && recordStart_(kobText(application), kobText(user), kobText(key)) != 0;
}

bool SuiteLibrary::startRow(std::string_view key) const {
    return offersRows() && startRow_({key.data(), key.size()}) != 0;
}

rt::Procedure SuiteLibrary::menu() const {
    return handle_ && menuLibrary == this ? &SuiteLibrary::runMenu : nullptr;
}

void SuiteLibrary::runMenu() {
    const SuiteLibrary& suite = *menuLibrary;
    suite.treeApp_();
    char proceso[kKvorNulTextCapacity];
    const std::size_t size = suite.getText_(KOB_PROCESO, proceso, sizeof proceso);
    rt::journal("TEZRA_TREEAPP", {{"response", suite.getByte_(GlobalResponse)},
                                  {"proceso", std::string_view(proceso, size)}});
}

// Needs an open library: init_, like kill_ and the accessors of the globals below, is called with
// no null test, unlike the optional entries.
void SuiteLibrary::init(ErrorClass* errors, INIClass* ini) {
    rt::journal("TEZRA_INIT", {{"errors", errors != nullptr}, {"ini", ini != nullptr}});
    init_(errors, ini);
}

void SuiteLibrary::kill() {
    rt::journal("TEZRA_KILL");
    kill_();
}

std::size_t SuiteLibrary::textWidth(KvorText global) const {
    return textWidth_(global);
}

void SuiteLibrary::setText(KvorText global, std::string_view text) {
    setText_(global, text.data(), text.size());
}

void SuiteLibrary::setWindowRequest(std::int32_t number) {
    setWindowRequest_(number);
}

std::optional<std::string> SuiteLibrary::userGroup(std::string_view user) const {
    if (!userGroup_) return std::nullopt;
    const KobAnswer answer = userGroup_(KobText{user.data(), user.size()});
    // A size of 0 means no group. One larger than the answer's own buffer is refused too, since
    // building the string from it would read past the end of the array.
    if (answer.size == 0 || answer.size > sizeof answer.text) return std::nullopt;
    return std::string(answer.text, answer.size);
}

std::optional<std::string> SuiteLibrary::serverUser() const {
    if (!serverUser_) return std::nullopt;
    char text[kKvorNulTextCapacity];
    const std::size_t size = serverUser_(text, sizeof text);
    if (size == 0) return std::nullopt;
    return std::string(text, size);
}

bool SuiteLibrary::close() {
    if (!handle_) return true;
    const bool closed = dlclose(handle_) == 0;
    // Everything is reset even when dlclose failed, so no wrapper can call into code that may be
    // gone; the object then counts as closed, and another close() returns true.
    handle_ = nullptr;
    init_ = nullptr;
    kill_ = nullptr;
    treeApp_ = nullptr;
    textWidth_ = nullptr;
    setText_ = nullptr;
    setWindowRequest_ = nullptr;
    userGroup_ = nullptr;
    getByte_ = nullptr;
    getText_ = nullptr;
    // Leaves the pointer alone when another object has since taken it over.
    if (menuLibrary == this) menuLibrary = nullptr;
    serverUser_ = nullptr;
    menuRows_ = nullptr;
    startRow_ = nullptr;
    favourites_ = nullptr;
    setFavourite_ = nullptr;
    recentStarts_ = nullptr;
    recordStart_ = nullptr;
    if (!closed) {
        const char* why = dlerror();
        error_ = "cannot unload " + path_ + ": " + (why ? why : "unknown reason");
        return false;
    }
    // Something that pins the library (a unique symbol, a thread_local with
    // a destructor) keeps it loaded, and its unload hook silently never runs.
    if (void* still = dlopen(path_.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
        // A successful RTLD_NOLOAD lookup takes a reference of its own, which has to be given back
        // or the check itself would keep the library loaded.
        dlclose(still);
        error_ = path_ + " stayed loaded after it was closed; its unload hook did not run";
        return false;
    }
    return true;
}
