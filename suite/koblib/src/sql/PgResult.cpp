/*
 * Copies cells and the change count out of a libpq result.
 */
#include "PgResult.h"

#include <cstdlib>

namespace koblib {

std::string PgResult::text(int row, int column) const {
    const char* value = PQgetvalue(result_.get(), row, column);
    return std::string(value, static_cast<std::size_t>(PQgetlength(result_.get(), row, column)));
}

long PgResult::changed() const {
    // The count is empty for statements that have none, which reads as 0.
    return std::strtol(PQcmdTuples(result_.get()), nullptr, 10);
}

}  // namespace koblib
