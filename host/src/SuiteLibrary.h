#pragma once

// libtezra.so, loaded by path with dlopen so that its load and unload hooks
// run, and the neighbours it brings in (KVOR, KOBLIB), reached only through
// the symbols of the loaded library. The host links none of them, so closing
// the library unloads them all.
//
// Not thread-safe: the host's first thread opens, initialises, kills and
// closes it. The entry points it hands out may be called from the threads the
// suite allows; the globals' accessors are thread-safe (KVOR says so).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "koblib.h"
#include "kvor.h"
#include "runtime/Thread.h"
#include "tezra.h"

class ErrorClass;
class INIClass;

// One row of the user's menu as a module offers it; texts Windows-1252.
struct OfferedRow {
    std::string caption;
    std::string key;
    std::string procedure;  // empty for a folder
    int depth = 0;
    std::vector<std::string> folders;  // outermost first
    bool starts = false;
};

class SuiteLibrary {
  public:
    SuiteLibrary() = default;
    ~SuiteLibrary();  // closes the library if it is still open
    SuiteLibrary(const SuiteLibrary&) = delete;
    SuiteLibrary& operator=(const SuiteLibrary&) = delete;

    // False, with error() saying why, when the library cannot be loaded or
    // lacks an entry point the host needs; it is then not left loaded.
    bool open(const std::string& path);
    bool isOpen() const { return handle_ != nullptr; }
    const std::string& error() const { return error_; }

    // Each writes its journal line, then calls the entry point.
    void init(ErrorClass* errors, INIClass* ini);
    void kill();
    // TEZRA_TREEAPP followed by the menu's end in the journal, with the
    // answer it left in GlobalResponse and the KOB:PROCESO it leaves, read on
    // its own thread: the module writes no line of its own. To start on a
    // thread of its own; one library at a time may hand it out, and it must
    // stay open until the threads have ended.
    rt::Procedure menu() const;

    // KVOR's globals. Texts are Windows-1252.
    std::size_t textWidth(KvorText global) const;
    void setText(KvorText global, std::string_view text);
    void setWindowRequest(std::int32_t number);
    // KOBLIB's group of the user; nullopt when the store knows none, cannot
    // be used, or the library offers no such call.
    std::optional<std::string> userGroup(std::string_view user) const;
    // The suite user a server store's role answers for (KOBLIB_ServerUser);
    // none on a file store, or with an older KOBLIB.
    std::optional<std::string> serverUser() const;

    // KOBLIB's favourites and recent starts of the user in the application,
    // as keys; nullopt when the store could not answer or the library has no
    // such calls. They ask the store: never on the GUI thread.
    std::optional<std::vector<std::string>> favourites(std::string_view application,
                                                       std::string_view user) const;
    std::optional<std::vector<std::string>> recentStarts(std::string_view application,
                                                         std::string_view user) const;
    // False when the store did not take it, or there is no such call.
    bool setFavourite(std::string_view application, std::string_view user, std::string_view key,
                      bool favourite) const;
    bool recordStart(std::string_view application, std::string_view user,
                     std::string_view key) const;

    // The module's offer beside the tree (TEZRA_MENUROWS, TEZRA_STARTROW);
    // a module without it offers nothing. On the calling thread, which asks
    // the security library: never the GUI's.
    bool offersRows() const { return menuRows_ && startRow_; }
    std::vector<OfferedRow> menuRows() const;
    // False when the row was refused or did not start, or nothing is offered.
    bool startRow(std::string_view key) const;

    // Unloads the library. False, with error() saying why, when it stayed in
    // memory: then its unload hook has not run.
    bool close();

  private:
    // Null when the library lacks it; resolve() then also says so in error().
    template <class F>
    void resolveIfThere(F*& entry, const char* name);
    template <class F>
    bool resolve(F*& entry, const char* name);

    void* handle_ = nullptr;
    std::string path_;
    std::string error_;
    void (*init_)(ErrorClass*, INIClass*) = nullptr;
    void (*kill_)() = nullptr;
    rt::Procedure treeApp_ = nullptr;
    std::size_t (*textWidth_)(int) = nullptr;
    void (*setText_)(int, const char*, std::size_t) = nullptr;
    void (*setWindowRequest_)(std::int32_t) = nullptr;
    KobAnswer (*userGroup_)(KobText) = nullptr;
    std::uint8_t (*getByte_)(int) = nullptr;
    std::size_t (*getText_)(int, char*, std::size_t) = nullptr;
    decltype(&::TEZRA_MENUROWS) menuRows_ = nullptr;
    decltype(&::TEZRA_STARTROW) startRow_ = nullptr;
    decltype(&::KOBLIB_Favourites) favourites_ = nullptr;
    decltype(&::KOBLIB_SetFavourite) setFavourite_ = nullptr;
    decltype(&::KOBLIB_RecentStarts) recentStarts_ = nullptr;
    decltype(&::KOBLIB_RecordStart) recordStart_ = nullptr;

    static void runMenu();
    std::size_t (*serverUser_)(char*, std::size_t) = nullptr;
};
