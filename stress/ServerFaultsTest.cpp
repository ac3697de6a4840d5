// A PostgreSQL store whose server fails while the menu is open and other
// threads keep asking the security calls: killed (SIGKILL of the postmaster,
// as a crash or the OOM killer would) and started again, or frozen (every
// server process stopped, as a server stuck on its disk or swapped out
// would be) and let go. While it is away every answer is the fail-closed
// one and no call waits past the timeouts; once it is back the answers are
// right again, in the same process, and every procedure that O_TRAERTF
// said it recorded meanwhile is in the store.
//
// It stops the server of KOBLIB_TEST_PG_RESTART_URI, which KOBLIB_TEST_PG_CTL
// controls; CTest runs it beside servers of its own (see CMakeLists.txt).

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "AdminRun.h"
#include "MenuOverStore.h"
#include "testsupport/ChildProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kConnectTimeoutMs = 1000;
constexpr int kStatementTimeoutMs = 1000;
constexpr int kCallers = 3;
constexpr int kAnswersPerPhase = 20;  // telling answers each phase waits for

std::string environmentOr(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The word of pg_ctl's command line that ends with `end`, or follows `flag`.
std::string controlWord(const std::string& flag, const std::string& end = "") {
    std::istringstream words(environmentOr("KOBLIB_TEST_PG_CTL"));
    for (std::string word; words >> word;) {
        if (!end.empty() && word.ends_with(end)) return word;
        if (!flag.empty() && word == flag && words >> word) return word;
    }
    return "";
}

// True when the shell ran the command to its end and it succeeded.
bool shell(const std::string& command) {
    return testsupport::ChildProcess::run({"/bin/sh", "-c", command},
                                          {.timeout = std::chrono::seconds(120)})
               .exit == 0;
}

bool controlServer(const std::string& action) {
    // The server started keeps the shell's output, so it gets none.
    return shell(environmentOr("KOBLIB_TEST_PG_CTL") + " " + action + " >/dev/null 2>&1");
}

// Makes a database of that name (made of letters and _ here) on the server.
bool makeDatabase(const std::string& name) {
    std::string psql = controlWord("", "/pg_ctl");
    psql.replace(psql.size() - 6, 6, "psql");
    return shell(psql + " -q -d '" + environmentOr("KOBLIB_TEST_PG_RESTART_URI") +
                 "' -c 'CREATE DATABASE " + name + "'");
}

// The server's processes: the postmaster first, then those it started.
std::vector<pid_t> serverProcesses() {
    std::ifstream lock(controlWord("-D") + "/postmaster.pid");
    pid_t postmaster = 0;
    if (!(lock >> postmaster) || postmaster <= 0) return {};
    std::vector<pid_t> processes{postmaster};
    std::ifstream children("/proc/" + std::to_string(postmaster) + "/task/" +
                           std::to_string(postmaster) + "/children");
    for (pid_t child = 0; children >> child;) processes.push_back(child);
    return processes;
}

// A process that is not our child, waited for through a pidfd.
class Watched {
  public:
    explicit Watched(pid_t pid) : fd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}
    ~Watched() {
        if (fd_ >= 0) ::close(fd_);
    }
    Watched(Watched&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Watched(const Watched&) = delete;
    Watched& operator=(const Watched&) = delete;
    // True once it has ended (or had ended before it was watched).
    bool waitForEnd(Clock::time_point deadline) const {
        if (fd_ < 0) return true;
        pollfd ended{fd_, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        return left.count() > 0 && ::poll(&ended, 1, static_cast<int>(left.count())) == 1;
    }

  private:
    int fd_;
};

// Kills the postmaster with SIGKILL and waits until it and the server
// processes it had started are gone, so that a new one may start.
bool killServer() {
    const auto processes = serverProcesses();
    if (processes.empty()) return false;
    std::vector<Watched> watched;
    for (pid_t pid : processes) watched.emplace_back(pid);
    if (::kill(processes.front(), SIGKILL) != 0) return false;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    for (const auto& process : watched)
        if (!process.waitForEnd(deadline)) return false;
    return true;
}

// Starts the server again. The dead postmaster's number stays taken until
// init reaps it, which nothing announces, and a new server refuses to start
// while it is; so a refused start is tried again until a deadline.
bool restartServer() {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!controlServer("start"))
        if (Clock::now() > deadline) return false;
    return true;
}

// Stops every server process, the postmaster first so that it starts no
// more, and lets them all go on again when it ends, or after `atMost` in
// any case, so that a call that hangs on the frozen server fails the test
// instead of hanging it.
class Freeze {
  public:
    explicit Freeze(std::chrono::seconds atMost) {
        if (const auto processes = serverProcesses(); !processes.empty()) {
            ::kill(processes.front(), SIGSTOP);
            stopped_ = serverProcesses();
            for (pid_t pid : stopped_) ::kill(pid, SIGSTOP);
        }
        guard_ = std::thread([this, atMost] {
            std::unique_lock lock(mutex_);
            ended_.wait_for(lock, atMost, [&] { return ending_; });
            for (pid_t pid : stopped_) ::kill(pid, SIGCONT);
        });
    }
    ~Freeze() {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
            ended_.notify_all();
        }
        guard_.join();
    }
    Freeze(const Freeze&) = delete;
    Freeze& operator=(const Freeze&) = delete;
    bool frozen() const { return stopped_.size() > 1; }

  private:
    std::vector<pid_t> stopped_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool ending_ = false;
    std::thread guard_;
};

// The text of a field of a journal line, as written (no escapes in ours).
std::string textField(const std::string& line, const std::string& field) {
    const std::string tag = "\"" + field + "\":\"";
    const auto start = line.find(tag);
    if (start == std::string::npos) return "";
    const auto from = start + tag.size();
    return line.substr(from, line.find('"', from) - from);
}

enum class Verdict { Right, Closed };

// The callers' tally, and waits on it that fail on a deadline.
class Tally {
  public:
    // One answer, asked at `asked`, against the right one and the
    // fail-closed one. Only an answer where the two differ tells which it was.
    void add(const std::string& answer, const std::string& right, const std::string& closed,
             Clock::time_point asked, const std::string& question) {
        const auto took = Clock::now() - asked;
        std::lock_guard lock(mutex_);
        if (answer != right && answer != closed)
            wrong_.push_back(question + " answered '" + answer + "'");
        else if (right != closed)
            ++seen_[answer == right ? 0 : 1];
        longest_ = std::max(longest_, took);
        changed_.notify_all();
    }
    // Waits until `count` more answers of that verdict than now came in.
    bool waitForMore(Verdict verdict, int count, std::chrono::seconds within) {
        const int index = verdict == Verdict::Right ? 0 : 1;
        std::unique_lock lock(mutex_);
        const long target = seen_[index] + count;
        return changed_.wait_for(lock, within, [&] { return seen_[index] >= target; });
    }
    void stop() {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    // Paces a caller, so that an absent server's quick refusals do not
    // starve the server's restart on a small machine. False once stopping.
    bool pace() {
        std::unique_lock lock(mutex_);
        return !changed_.wait_for(lock, std::chrono::milliseconds(1), [&] { return stopping_; });
    }
    std::vector<std::string> wrong() const {
        std::lock_guard lock(mutex_);
        return wrong_;
    }
    Clock::duration longest() const {
        std::lock_guard lock(mutex_);
        return longest_;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    long seen_[2] = {0, 0};
    std::vector<std::string> wrong_;
    Clock::duration longest_{};
    bool stopping_ = false;
};

// What one run under load saw.
struct Outcome {
    bool faulted = false;  // the fault was made, and undone
    bool sawClosed = false, sawRight = false;
    Answers up, away, back;  // the menu thread's, before, during and after
    int menusOpened = 0;     // the first, one while away, one after
    std::string said;        // standard error, from the fault on
};

class ServerFaults : public MenuOverStore {
  protected:
    void SetUp() override {
        if (environmentOr("KOBLIB_TEST_PG_RESTART_URI").empty() || controlWord("-D").empty())
            GTEST_SKIP() << "KOBLIB_TEST_PG_RESTART_URI and KOBLIB_TEST_PG_CTL are not set: run "
                            "it under suite/koblib/tests/pg/start-server.sh";
    }

    // The cases' store in a database of its own, and the menu loaded over it.
    void loadOnServer(const std::string& database) {
        const std::string server = environmentOr("KOBLIB_TEST_PG_RESTART_URI");
        ASSERT_TRUE(makeDatabase(database));
        uri_ = server.substr(0, server.rfind('/') + 1) + database;
        const std::string& uri = uri_;
        makeStore(uri);
        environment_.set("KOBLIB_CONNECT_TIMEOUT", std::to_string(kConnectTimeoutMs));
        environment_.set("KOBLIB_STATEMENT_TIMEOUT", std::to_string(kStatementTimeoutMs));
        environment_.set("KOBLIB_POOL_SIZE", "2");
        load(uri);
    }

    // With callers asking all along: opens the menu, makes the fault in it,
    // waits for fail-closed answers, closes it and opens another, undoes the
    // fault, waits for right answers and opens a last menu.
    Outcome underLoad(const std::function<bool()>& fault, const std::function<bool()>& undo) {
        Tally tally;
        std::vector<std::thread> callers;
        for (int i = 0; i < kCallers; ++i) callers.emplace_back([&] { call(tally); });
        callers.emplace_back([&] { record(tally); });
        Outcome run;
        bool made = false;
        backend_.then([&](rt::HeadlessUser&) {
            run.up = ask();
            ::testing::internal::CaptureStderr();
            made = fault();
            run.sawClosed = made && tally.waitForMore(Verdict::Closed, kAnswersPerPhase,
                                                      std::chrono::seconds(30));
            run.away = ask();
        });
        openMenu();
        openMenu();  // refused while the server is away
        run.faulted = made && undo();
        run.sawRight =
            tally.waitForMore(Verdict::Right, kAnswersPerPhase, std::chrono::seconds(30));
        backend_.then([&](rt::HeadlessUser&) { run.back = ask(); });
        openMenu();
        run.menusOpened = backend_.opened();
        run.said = ::testing::internal::GetCapturedStderr();
        tally.stop();
        for (auto& t : callers) t.join();
        EXPECT_EQ(tally.wrong(), std::vector<std::string>{});
        EXPECT_LT(tally.longest(),
                  std::chrono::milliseconds(2 * (kConnectTimeoutMs + kStatementTimeoutMs)) +
                      std::chrono::seconds(5))
            << "a call waited past the timeouts";
        return run;
    }

    // Checks what every run must show.
    void expectFailedClosedAndCameBack(const Outcome& run) const {
        EXPECT_TRUE(run.faulted);
        EXPECT_TRUE(run.sawClosed) << "the callers never met the server away";
        EXPECT_TRUE(run.sawRight) << "the answers never came back";
        EXPECT_EQ(run.up, Answers::stored());
        EXPECT_EQ(run.away, Answers::closed());
        EXPECT_EQ(run.back, Answers::stored());
        EXPECT_EQ(run.menusOpened, 2) << "the menu opened while the server was away";
        // Why, once per reason, on standard error and in the journal alike.
        std::istringstream lines(run.said);
        std::set<std::string> reasons;
        std::size_t count = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("koblib: ")) {
                reasons.insert(line);
                ++count;
            }
        }
        EXPECT_GE(count, 1u) << run.said;
        EXPECT_EQ(count, reasons.size()) << "a reason said twice:\n" << run.said;
        EXPECT_EQ(problemsSaid("koblib: "), count);

        // Every procedure O_TRAERTF said it recorded is in the store: a
        // change the server lost with its crash would have been told as made.
        std::set<std::string> recorded, stored;
        for (const auto& line : journalLines("O_TRAERTF"))
            if (line.find("\"recorded\":true") != std::string::npos)
                recorded.insert(textField(line, "procedure"));
        const auto listed = koblib::testing::runAdmin({"--store", uri_, "list"});
        ASSERT_EQ(listed.status, 0) << listed.err;
        std::istringstream listing(listed.out);
        const std::string prefix = "procedure \"" + std::string(kApplication) + "\" \"";
        for (std::string line; std::getline(listing, line);)
            if (line.starts_with(prefix))
                stored.insert(
                    line.substr(prefix.size(), line.find('"', prefix.size()) - prefix.size()));
        EXPECT_GT(recorded.size(), 0u);
        for (const auto& procedure : recorded) EXPECT_EQ(stored.count(procedure), 1u) << procedure;
    }

  private:
    // Records a new procedure each turn until stopped, as Alt+F11 would.
    void record(Tally& tally) const {
        for (int n = 1; tally.pace(); ++n) {
            const std::string name = "Carga:" + std::to_string(n);
            security_->record(name, "TEZRA", kApplication, "Carga_" + std::to_string(n));
        }
    }

    // Asks each question in turn until stopped, tallying every answer.
    void call(Tally& tally) const {
        const Answers right = Answers::stored(), closed = Answers::closed();
        for (int turn = 0; tally.pace(); turn = (turn + 1) % 5) {
            const auto start = Clock::now();
            switch (turn) {
                case 0:
                    tally.add(
                        std::to_string(security_->verify("Tezra:TreeApp", kApplication, "ana")),
                        std::to_string(right.ana), std::to_string(closed.ana), start, "ana's menu");
                    break;
                case 1:
                    tally.add(
                        std::to_string(security_->verify("Tezra:TreeApp", kApplication, "luis")),
                        std::to_string(right.luis), std::to_string(closed.luis), start,
                        "luis's menu");
                    break;
                case 2:
                    tally.add(security_->procedureSecurity("KOB045", kApplication),
                              right.kob045Defined, closed.kob045Defined, start,
                              "KOB045's security");
                    break;
                case 3:
                    tally.add(
                        security_->controlSecurity("G", "?Button4", "Tezra:TreeApp", kApplication),
                        right.button4, closed.button4, start, "?Button4");
                    break;
                default:
                    tally.add(
                        security_->controlSecurity("G", "?Button3", "Tezra:TreeApp", kApplication),
                        right.button3, closed.button3, start, "?Button3");
                    break;
            }
        }
    }

    std::string uri_;
};

TEST_F(ServerFaults, KilledAndRestartedUnderLoad) {
    loadOnServer("koblib_killed");
    expectFailedClosedAndCameBack(underLoad(killServer, restartServer));
}

TEST_F(ServerFaults, FrozenAndLetGoUnderLoad) {
    loadOnServer("koblib_frozen");
    std::optional<Freeze> freeze;
    expectFailedClosedAndCameBack(underLoad(
        [&] {
            freeze.emplace(std::chrono::seconds(45));
            return freeze->frozen();
        },
        [&] {
            freeze.reset();
            return true;
        }));
}

}  // namespace
