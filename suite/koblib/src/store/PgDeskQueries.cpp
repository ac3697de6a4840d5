/*
 * Supplies the fixed set of function calls that a desk sends instead of queries on the tables.
 */
#include "PgDeskQueries.h"

namespace koblib {

const ReadTexts& deskTexts() {
    // The texts fill ReadTexts by position, so their order must follow its members, and each $n
    // must keep the argument order of the SQL function it calls.
    static const ReadTexts texts{
        "SELECT * FROM koblib_desk_grants($1, $2, $3)",
        "SELECT * FROM koblib_desk_secured($1, $2)",
        "SELECT * FROM koblib_desk_control($1, $2, $3, $4)",
        "SELECT * FROM koblib_desk_group($1)",
        "SELECT koblib_desk_record($1, $2, $3, $4, $5)",
        "SELECT * FROM koblib_desk_groups()",
        "SELECT * FROM koblib_desk_control_rules($1, $2)",
        "SELECT * FROM koblib_desk_company_reach($1)",
        "SELECT * FROM koblib_desk_favourites($1, $2)",
        "SELECT koblib_desk_add_favourite($1, $2, $3)",
        "SELECT koblib_desk_remove_favourite($1, $2, $3)",
        "SELECT * FROM koblib_desk_recent_starts($1, $2)",
        "SELECT koblib_desk_record_start($1, $2, $3)",
    };
    return texts;
}

}  // namespace koblib
