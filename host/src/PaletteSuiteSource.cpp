/*
 * Turns each palette question into a job on the background queue and carries its result back to
 * the GUI thread. The public calls only capture their arguments and post; the work that may block
 * sits in offer, startOnce and the store call of setFavourite, which run inside those jobs. They
 * read modules_, application_ and user_ without a lock, which holds because nothing here changes
 * these after construction. Each job keeps a bare this, so the source must still exist when a
 * queued job runs.
 */
#include "PaletteSuiteSource.h"

#include <algorithm>
#include <memory>

#include "SuiteLibrary.h"
#include "runtime/Journal.h"

namespace {

const char* fromName(StartedFrom from) {
    return from == StartedFrom::Favourite ? "favourite" : "palette";
}

}  // namespace

PaletteSuiteSource::PaletteSuiteSource(std::vector<const SuiteLibrary*> modules,
                                       std::string application, std::string user,
                                       BackgroundQueue& queue, ToGui toGui)
    : modules_(std::move(modules)),
      application_(std::move(application)),
      user_(std::move(user)),
      toGui_(std::move(toGui)),
      queue_(queue) {}

template <class Result>
void PaletteSuiteSource::run(std::function<Result()> work, std::function<void(Result)> answer) {
    // A job is good for one run: it moves answer on into the hand-over, which is why the lambda is
    // mutable.
    queue_.post([this, work = std::move(work), answer = std::move(answer)]() mutable {
        // Shared: the hand-over copies what it carries.
        auto result = std::make_shared<Result>(work());
        toGui_([answer = std::move(answer), result] { answer(std::move(*result)); });
    });
}

void PaletteSuiteSource::ask(std::function<void(PaletteOffer)> answer) {
    run<PaletteOffer>([this] { return offer(); }, std::move(answer));
}

void PaletteSuiteSource::setFavourite(const std::string& key, bool favourite,
                                      std::function<void(bool)> answer) {
    // The key is captured by value, since the caller's string may be gone when the job runs.
    run<bool>(
        [this, key, favourite] {
            return !modules_.empty() &&
                   modules_.front()->setFavourite(application_, user_, key, favourite);
        },
        std::move(answer));
}

void PaletteSuiteSource::start(const std::string& key, StartedFrom from,
                               std::function<void(StartOutcome)> answer) {
    run<StartOutcome>([this, key, from] { return startOnce(key, from); }, std::move(answer));
}

PaletteOffer PaletteSuiteSource::offer() const {
    PaletteOffer offer;
    for (const SuiteLibrary* module : modules_) {
        if (!module->offersRows()) continue;
        for (OfferedRow& row : module->menuRows())
            if (row.starts)
                offer.rows.push_back({std::move(row.caption), std::move(row.key),
                                      std::move(row.procedure), std::move(row.folders)});
    }
    // With no row to mark there is no need to ask the store, and listsRead stays true.
    if (modules_.empty() || offer.rows.empty()) return offer;
    // Failing closed: a store that cannot say lists none of either.
    auto favourites = modules_.front()->favourites(application_, user_);
    auto recent = modules_.front()->recentStarts(application_, user_);
    // Tests whether both answers came, not whether they hold keys: two empty lists still count as
    // read.
    offer.listsRead = favourites && recent;
    if (favourites) offer.favourites = std::move(*favourites);
    if (recent) offer.recent = std::move(*recent);
    return offer;
}

// Modules are tried in order until one starts the row, with a journal line for each attempt, so a
// start by the second offering module leaves two.
StartOutcome PaletteSuiteSource::startOnce(const std::string& key, StartedFrom from) const {
    for (const SuiteLibrary* module : modules_) {
        if (!module->offersRows()) continue;
        // Before the call, as for the host's other calls: the module's own
        // START line follows from this thread when the procedure starts.
        rt::journal("TEZRA_STARTROW", {{"key", key}, {"from", fromName(from)}});
        if (module->startRow(key)) {
            module->recordStart(application_, user_, key);
            return StartOutcome::Started;
        }
    }
    // Refused or failed: the fresh rows say which, in words a person knows.
    bool anyRow = false;
    // Rows that cannot be started set anyRow too, so a menu holding only such rows gives
    // NotOffered, not NoRows.
    for (const SuiteLibrary* module : modules_) {
        if (!module->offersRows()) continue;
        for (const OfferedRow& row : module->menuRows()) {
            anyRow = true;
            if (row.starts && row.key == key) return StartOutcome::DidNotStart;
        }
    }
    return anyRow ? StartOutcome::NotOffered : StartOutcome::NoRows;
}
