#pragma once

// The module's calls to KOBLIB, the security library. Each passes the
// application code, user and group from KVOR's globals as they stand at the
// call (KOB:APLICACION and KOB:GRUPO blank-padded, KOB:USUARIO unpadded) and
// procedure names without trailing blanks. Every call runs on the caller's
// thread and is thread-safe.

#include <string>
#include <string_view>

namespace rt {
class QueueBase;
}

namespace components {

// O_VERIFI: may the current user run the procedure? Also sets the four
// access rights that accessRights() reads.
bool verify(std::string_view procedure);
// KOBLIB_MayRun: what verify() answers, leaving the four rights alone.
bool mayRun(std::string_view procedure);
// LEERSPR: "1" first when security is defined for the procedure.
std::string procedureSecurity(std::string_view procedure);
// LEERSCC for one control of a procedure and the current group: two
// characters, restriction and view.
std::string controlSecurity(std::string_view control, std::string_view procedure);
// O_TRAERTF: makes the procedure known to the administration tools.
void recordProcedure(std::string_view procedure, std::string_view module,
                     std::string_view underscoreName);
// KOB045: defines the security of the procedure named in KOB:PROCESO and
// returns when its window closes. Both queues are the caller's.
void defineSecurity(rt::QueueBase& controls, rt::QueueBase& fields);

}  // namespace components
