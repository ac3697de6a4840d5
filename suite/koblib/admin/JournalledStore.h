#pragma once

// A store whose every change writes the tool's journal line inside its
// transaction, after the change's own work and before the commit, so that a
// journal that cannot take the line rolls the change back. Reads pass
// through.

#include "AdminJournal.h"
#include "StoreBackend.h"

namespace koblib {

class JournalledStore : public StoreBackend {
  public:
    // Both must outlive this store.
    JournalledStore(StoreBackend& store, AdminJournal& journal)
        : store_(store), journal_(journal) {}

    using StoreBackend::use;
    Outcome<Done> use(Access access,
                      const std::function<Outcome<Done>(StoreOperations&)>& work) override {
        if (access != Access::Changing) return store_.use(access, work);
        return store_.use(access, [&](StoreOperations& operations) -> Outcome<Done> {
            if (auto done = work(operations); !done.ok()) return done;
            return journal_.beforeCommit();
        });
    }
    bool readOnly() const override { return store_.readOnly(); }

  private:
    StoreBackend& store_;
    AdminJournal& journal_;
};

}  // namespace koblib
