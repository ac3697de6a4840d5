#pragma once

// A file store copied whole, by koblib-admin, into a database of its own on
// the server that KOBLIB_TEST_PG_URI names (as under
// suite/koblib/tests/pg/start-server.sh), dropped with the object. Without
// that variable nothing is made and uri() is empty. Any other failure ends
// the program with the reason.
//
// Not thread-safe: make it before the timing starts.

#include <string>
#include <vector>

namespace benchstore {

class LargePgStore {
  public:
    explicit LargePgStore(const std::string& sqlitePath);
    ~LargePgStore();
    LargePgStore(const LargePgStore&) = delete;
    LargePgStore& operator=(const LargePgStore&) = delete;

    // The copy's URI: the server's with the copy's database; empty when no
    // server is named.
    const std::string& uri() const { return uri_; }
    // The URI of a new desk's role that answers for the suite user.
    std::string deskUri(const std::string& user);

  private:
    void admin(const std::string& sql) const;

    std::string serverUri_, name_, uri_;
    std::vector<std::string> roles_;  // the desks', then the store's group roles
};

}  // namespace benchstore
