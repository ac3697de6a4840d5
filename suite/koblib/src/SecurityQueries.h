#pragma once

// What the exported security calls ask of a store, whichever backend holds
// it (Store.h for an SQLite file, PgStore.h for a PostgreSQL server). Texts
// are Windows-1252. Whether a call is thread-safe is the backend's to say.

#include <optional>
#include <string>
#include <string_view>

#include "Outcome.h"
#include "StoreRows.h"

namespace koblib {

class SecurityQueries {
  public:
    virtual ~SecurityQueries() = default;

    // O_VERIFI's grant: the union of the most specific grant of the user,
    // of the user's group and of everyone; no value when none applies.
    virtual Outcome<std::optional<Rights>> grantFor(std::string_view procedure,
                                                    std::string_view application,
                                                    std::string_view user) = 0;
    // LEERSPR.
    virtual Outcome<bool> securityDefined(std::string_view procedure,
                                          std::string_view application) = 0;
    // LEERSCC: the two characters stored for the control, if any.
    virtual Outcome<std::optional<std::string>> controlSetting(std::string_view group,
                                                               std::string_view control,
                                                               std::string_view procedure,
                                                               std::string_view application) = 0;
    // The group the user belongs to, if any.
    virtual Outcome<std::optional<std::string>> groupOf(std::string_view user) = 0;
    // O_TRAERTF: records a procedure once; recording it again changes nothing.
    virtual Outcome<Done> recordProcedure(std::string_view procedure, std::string_view module,
                                          std::string_view application,
                                          std::string_view underscoreName) = 0;
};

}  // namespace koblib
