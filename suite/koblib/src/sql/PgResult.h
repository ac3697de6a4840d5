#pragma once

// The rows a PostgreSQL statement gave back, in libpq's text format (UTF-8).
// Not thread-safe, like the connection it came from; it may outlive it.

#include <libpq-fe.h>

#include <memory>
#include <string>

namespace koblib {

class PgResult {
  public:
    explicit PgResult(PGresult* result) : result_(result) {}

    int rows() const { return PQntuples(result_.get()); }
    int columns() const { return PQnfields(result_.get()); }
    bool isNull(int row, int column) const { return PQgetisnull(result_.get(), row, column) == 1; }
    // An empty text for NULL; ask isNull to tell them apart.
    std::string text(int row, int column) const;
    // The rows a change touched.
    long changed() const;

  private:
    struct Clear {
        void operator()(PGresult* result) const { PQclear(result); }
    };
    std::unique_ptr<PGresult, Clear> result_;
};

}  // namespace koblib
