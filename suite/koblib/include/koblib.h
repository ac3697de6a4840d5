#pragma once

// KOBLIB, the suite's security library. It answers from its store (SQLite by
// default) and fails closed: when the store cannot be opened, read or
// trusted, O_VERIFI answers 0 and clears the four rights, LEERSPR answers
// "1", LEERSCC answers "1 ", O_TRAERTF records nothing and a user's lists
// give nothing and keep nothing; it says why on standard error and in the
// journal. The administration tool koblib-admin changes what the store says.
//
// A user belongs to one group at most; grants go to a user, a group or
// everyone, and a user's rights are those of the user's, the group's and
// everyone's grants together (of one grantee's grants, the one naming the
// procedure counts before one for every procedure, then the one naming the
// application before one for every application).
//
// Texts are passed by value as (pointer, length) in Windows-1252; a null
// pointer is an empty text. Application codes (12 characters) and groups (4)
// are compared without their padding, users exactly up to a NUL, procedure
// and control names without trailing blanks and in the runtime's upper case.
// A name longer than its field matches nothing, and is refused rather than
// cut when it would be stored. Every call is synchronous on the caller's
// thread and thread-safe.
//
// Settings, read when the library loads: the store a host handed over in
// memory (runtime/HandOver.h), else KOBLIB_STORE (a path), or the key
// "store" of section [koblib] in $XDG_CONFIG_HOME/tezra/koblib.ini
// (~/.config when unset). With neither, the per-user default store
// $XDG_DATA_HOME/tezra/koblib.sqlite is created on first use with rights that
// let the person running it use the whole menu. A store named by a setting
// must exist. KOBLIB_TIMEOUT or the key "timeout" gives, in milliseconds, how
// long a call waits for a store another program has locked (2000 unless set).
//
// The store may instead be a PostgreSQL database that a whole office shares,
// named by a postgresql:// (or postgres://) URI; its password comes from the
// URI, PGPASSFILE or PGPASSWORD and is never shown. Every call asks the
// server, through a pool of KOBLIB_POOL_SIZE or "pool_size" connections (4),
// waiting KOBLIB_CONNECT_TIMEOUT or "connect_timeout" (3000) and
// KOBLIB_STATEMENT_TIMEOUT or "statement_timeout" (5000) milliseconds at
// most. A server out of reach gets the fail-closed answers and is tried again
// a second later. KOBLIB's own windows work on either store.

#include <cstddef>
#include <cstdint>

namespace rt {
class QueueBase;
}

struct KobText {
    const char* data;
    std::size_t size;
};

// A text answer; only its first `size` bytes count.
struct KobAnswer {
    char text[16];
    std::size_t size;
};

// LEERSCC's optional byte, when the caller leaves it out.
inline constexpr int kKobNoOption = -1;

// The record of the controls queue handed to KOB045.
struct KobControlRecord {
    char NOMBRECONTROL[41];
};
// The record of the fields queue handed to KOB045.
struct KobFieldRecord {
    char NOMBRECAMPO[41];
    char ARCHIVO[41];
};

extern "C" {

// May the user run the procedure in the application? Sets KOB:A_ADI,
// KOB:A_MOD, KOB:A_BOR and KOB:A_VERONLY in KVOR from the grant when it
// allows, clears them when it refuses.
std::uint8_t O_VERIFI(KobText procedure, KobText application, KobText user);

// What O_VERIFI answers, without touching KVOR: for a caller asking about
// many procedures while a menu on another thread may be between its own
// O_VERIFI and its use of the four rights.
std::uint8_t KOBLIB_MayRun(KobText procedure, KobText application, KobText user);

// "1" when security is defined for the procedure in the application.
KobAnswer LEERSPR(KobText procedure, KobText application);

// Two characters for one control of a procedure and a group: the first "1"
// (restricted: second "D" disabled, otherwise hidden) or "2" (disabled when
// the window runs with request 2), anything else unrestricted.
KobAnswer LEERSCC(KobText group, KobText control, KobText procedure, KobText application,
                  int option);

// Records a procedure in the store so the administration tools know it;
// recording it again changes nothing.
void O_TRAERTF(KobText procedure, KobText module, KobText application, KobText underscoreName);

// Defines the security of the procedure named in KOB:PROCESO in the
// application KOB:APLICACION: a window modal to the caller's window, on the
// caller's thread, that switches procedure security and sets, per user
// group, each control of the controls queue (unrestricted, hidden, disabled,
// or disabled with request 2); returns when it closes. Saving writes what
// LEERSPR and LEERSCC then answer; cancelling changes nothing. The queues
// are read, never changed.
void KOB045(rt::QueueBase* controls, rt::QueueBase* fields);

// "Compañias de Acceso": the companies of the store and which KOB:USUARIO
// may reach, changeable by a user whose grant for "KOB070" carries the
// change right. Started on a thread of its own; it leaves KOB:A_* alone.
void KOB070();

// The user's group as KOB:GRUPO holds it: 4 characters, blank-padded. Size 0
// when the store knows no group for the user or cannot be used. Hosts call it
// to set KOB:GRUPO for the user they run as.
KobAnswer KOBLIB_UserGroup(KobText user);

// On a server store, the suite user the role the server authenticated
// answers for, written to `out` (at most `capacity` bytes, Windows-1252, no
// NUL); returns its size. 0 on a file store, or when the server names no
// one. A host sets KOB:USUARIO from it, so that the server says who the
// user is, not the desk.
std::size_t KOBLIB_ServerUser(char* out, std::size_t capacity);

// A user's favourite procedures and the last ten the user started, kept per
// user and application in the store, so that on a server store they follow
// the person to every desk. On a server store a desk reads and writes only
// the rows of the user its role answers for (KOBLIB_ServerUser): asking for
// anyone else fails. Keys are the menu's row keys ("TPOL:CONFIG"), compared
// exactly without trailing blanks, 1 to 128 characters. These writes leave
// the change counter alone, so no kept answer is dropped for them. Each call
// answers 1 when the store answered and 0 when it could not; a list that
// fails gives no key at all. A key, user or application that cannot be
// stored is refused (0), and standard error and the journal say why; a
// file store this process may only read gives its lists and keeps nothing.
using KobKeySink = void (*)(KobText key, void* context);

// The user's favourites, oldest first.
std::uint8_t KOBLIB_Favourites(KobText application, KobText user, KobKeySink each, void* context);
// Adds (`favourite` 1) or removes (0) one; doing it twice changes nothing.
std::uint8_t KOBLIB_SetFavourite(KobText application, KobText user, KobText key,
                                 std::uint8_t favourite);
// The last ten procedures the user started, the last one first, each once.
std::uint8_t KOBLIB_RecentStarts(KobText application, KobText user, KobKeySink each, void* context);
// Puts a start at the front of the recent ones, dropping the eleventh.
std::uint8_t KOBLIB_RecordStart(KobText application, KobText user, KobText key);

}  // extern "C"
