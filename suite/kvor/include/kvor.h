#pragma once

// KVOR, the suite's shared data library: its globals and the file managers of
// its 350 data files, one per label per thread.
//
// Every accessor is safe to call from several threads at once: each read or
// write of a global is whole (never half old, half new), but nothing makes a
// sequence of calls atomic. Texts are Windows-1252. A fixed-width global is
// blank-padded: a longer text set is cut to the field, a shorter one padded.
// A NUL-terminated global keeps what it is given up to the first NUL.

#include <cstddef>
#include <cstdint>

#include "kvor_files.h"

class ErrorClass;
class INIClass;
class FileManager;

// Text globals. Process-wide.
enum KvorText : int {
    GLO_BOTON,        // 40, blank-padded; character 1 docking, 34 reduced menu
    GLO_TIPOPLT,      // 20
    KOB_APLICACION,   // 12
    KOB_GRUPO,        // 4
    KOB_PROCESO,      // 25
    KOB_CNFOPCION,    // 60
    KOB_USUARIO,      // NUL-terminated
    KOB_OCULTAARBOL,  // NUL-terminated
};

// Byte globals. The first four are process-wide, the last two per thread.
enum KvorByte : int {
    KOB_A_ADI,
    KOB_A_MOD,
    KOB_A_BOR,
    KOB_A_VERONLY,
    GlobalRequest,
    GlobalResponse,
};

inline constexpr std::size_t kKvorNulTextCapacity = 255;
inline constexpr std::size_t kQvariaSize = 512;
inline constexpr std::size_t kQvariaWindowRequestOffset = 317;

extern "C" {

// KVOR_INIT keeps the host's managers (either may be null) until KVOR_KILL,
// which forgets them. Each writes a journal line.
void KVOR_INIT(ErrorClass* errors, INIClass* ini);
void KVOR_KILL();
// The managers KVOR_INIT kept; null before it and after KVOR_KILL.
ErrorClass* KVOR_Errors();
INIClass* KVOR_INI();

// Width of a fixed-width text global; 0 for a NUL-terminated one.
std::size_t KVOR_TextWidth(int global);
// Copies the global into `out`. Fixed width: min(width, capacity) bytes, the
// padding included. NUL-terminated: the text and a NUL, cut to fit. Returns
// the number of text bytes copied (without the NUL). An unknown global copies
// nothing and returns 0.
std::size_t KVOR_GetText(int global, char* out, std::size_t capacity);
void KVOR_SetText(int global, const char* data, std::size_t length);

std::uint8_t KVOR_GetByte(int global);
void KVOR_SetByte(int global, std::uint8_t value);

// The calling thread's VCR request variable.
std::uint8_t* KVOR_VCRRequest();

// GLO:QVARIA, a record of kQvariaSize bytes. Its signed 32-bit little-endian
// field at byte offset 317 is the window-request number (0 = none).
std::size_t KVOR_GetQvaria(void* out, std::size_t capacity);
void KVOR_SetQvaria(const void* data, std::size_t length);
std::int32_t KVOR_QvariaWindowRequest();
void KVOR_SetQvariaWindowRequest(std::int32_t number);

// ACCESS_<LABEL>(): the calling thread's file manager of that data file.
#define KVOR_DECLARE_ACCESS(label) FileManager* ACCESS_##label();
KVOR_FILE_LABELS(KVOR_DECLARE_ACCESS)
#undef KVOR_DECLARE_ACCESS

}  // extern "C"
