#pragma once

// The palette's questions put to the suite's loaded modules and to the
// security store, each run on the host's background queue, one after
// another, and answered on the GUI thread through the host's hand-over.
// The rows are every offering module's, in module order; the favourites and
// recent starts are the store's (KOBLIB, reached through the first module).
//
// The modules must stay open until the queue has stopped.

#include <functional>
#include <string>
#include <vector>

#include "BackgroundQueue.h"
#include "PaletteSource.h"

class SuiteLibrary;

// Where a start by key was asked, for the journal.
enum class StartedFrom { Palette, Favourite };

enum class StartOutcome {
    Started,
    NotOffered,   // no module's menu for this user has the row now
    NoRows,       // no menu at all: no right to it, or no answer from the store
    DidNotStart,  // offered, but its procedure did not start
};

class PaletteSuiteSource final : public PaletteSource {
  public:
    using ToGui = std::function<void(std::function<void()>)>;

    // `application` and `user` as the suite holds them (KOB:APLICACION,
    // KOB:USUARIO). The queue is the host's, shared with its other questions
    // to the store, and must outlive the source.
    PaletteSuiteSource(std::vector<const SuiteLibrary*> modules, std::string application,
                       std::string user, BackgroundQueue& queue, ToGui toGui);

    void ask(std::function<void(PaletteOffer)> answer) override;
    void setFavourite(const std::string& key, bool favourite,
                      std::function<void(bool)> answer) override;

    // Starts the row by its key through the first module whose menu offers
    // it, journalling where the start was asked; a start is then recorded
    // among the user's recent ones.
    void start(const std::string& key, StartedFrom from, std::function<void(StartOutcome)> answer);

  private:
    PaletteOffer offer() const;
    StartOutcome startOnce(const std::string& key, StartedFrom from) const;
    // Runs `work` on the background thread and hands its result to `answer`
    // on the GUI thread.
    template <class Result>
    void run(std::function<Result()> work, std::function<void(Result)> answer);

    std::vector<const SuiteLibrary*> modules_;
    std::string application_;
    std::string user_;
    ToGui toGui_;
    BackgroundQueue& queue_;
};
