// A PostgreSQL store whose server is killed (SIGKILL of the postmaster, as a
// crash or the OOM killer would) and started again while the menu is open
// and other threads keep asking the security calls. While it is down every
// answer is the fail-closed one, and no call waits past the timeouts; once
// it is back the answers are right again, in the same process.
//
// It kills the server of KOBLIB_TEST_PG_RESTART_URI, which KOBLIB_TEST_PG_CTL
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
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "MenuOverStore.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kConnectTimeoutMs = 1000;
constexpr int kStatementTimeoutMs = 1000;
constexpr int kCallers = 3;
constexpr int kAnswersPerPhase = 20;  // distinguishable answers each phase waits for

std::string environmentOr(const char* name, const std::string& fallback = "") {
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

// The data folder pg_ctl is given, from the command line the tests get.
std::string dataFolder() {
    std::istringstream words(environmentOr("KOBLIB_TEST_PG_CTL"));
    for (std::string word; words >> word;)
        if (word == "-D" && words >> word) return word;
    return "";
}

bool controlServer(const std::string& action) {
    return std::system(
               (environmentOr("KOBLIB_TEST_PG_CTL") + " " + action + " >/dev/null 2>&1").c_str()) ==
           0;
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
    std::ifstream lock(dataFolder() + "/postmaster.pid");
    pid_t postmaster = 0;
    if (!(lock >> postmaster) || postmaster <= 0) return false;
    std::vector<Watched> processes;
    processes.emplace_back(postmaster);
    std::ifstream children("/proc/" + std::to_string(postmaster) + "/task/" +
                           std::to_string(postmaster) + "/children");
    for (pid_t child = 0; children >> child;) processes.emplace_back(child);
    if (::kill(postmaster, SIGKILL) != 0) return false;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    for (const auto& process : processes)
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

// The callers' tally, and waits on it that fail on a deadline.
class Tally {
  public:
    // One answer of a question whose right answer is not the fail-closed one
    // (`telling`), or is (then it only has to be that).
    void add(bool right, bool closed, bool telling, Clock::duration took, const std::string& what) {
        std::lock_guard lock(mutex_);
        if (!right && !closed) wrong_.push_back(what);
        if (telling && right) ++right_;
        if (telling && closed && !right) ++closed_;
        longest_ = std::max(longest_, took);
        changed_.notify_all();
    }
    // Waits until `count` more right (or fail-closed) answers than now came in.
    bool waitForMore(bool right, int count, std::chrono::seconds within) {
        std::unique_lock lock(mutex_);
        const long target = (right ? right_ : closed_) + count;
        return changed_.wait_for(lock, within,
                                 [&] { return (right ? right_ : closed_) >= target; });
    }
    void stop() {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    // Paces a caller, so that a down server's quick refusals do not starve
    // the server's restart on a small machine. False once stopping.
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
    long right_ = 0;
    long closed_ = 0;
    std::vector<std::string> wrong_;
    Clock::duration longest_{};
    bool stopping_ = false;
};

class ServerKill : public MenuOverStore {
  protected:
    // Asks each question in turn until stopped, tallying every answer.
    void call(Tally& tally) const {
        const Answers right = Answers::stored(), closed = Answers::closed();
        for (int turn = 0; tally.pace(); turn = (turn + 1) % 5) {
            const auto start = Clock::now();
            std::string answer, rightOne, closedOne;
            switch (turn) {
                case 0:
                    answer =
                        std::to_string(security_->verify("Tezra:TreeApp", kApplication, "ana"));
                    rightOne = std::to_string(right.ana), closedOne = std::to_string(closed.ana);
                    break;
                case 1:
                    answer =
                        std::to_string(security_->verify("Tezra:TreeApp", kApplication, "luis"));
                    rightOne = std::to_string(right.luis), closedOne = std::to_string(closed.luis);
                    break;
                case 2:
                    answer = security_->procedureSecurity("KOB045", kApplication);
                    rightOne = right.kob045Defined, closedOne = closed.kob045Defined;
                    break;
                case 3:
                    answer =
                        security_->controlSecurity("G", "?Button4", "Tezra:TreeApp", kApplication);
                    rightOne = right.button4, closedOne = closed.button4;
                    break;
                default:
                    answer =
                        security_->controlSecurity("G", "?Button3", "Tezra:TreeApp", kApplication);
                    rightOne = right.button3, closedOne = closed.button3;
                    break;
            }
            tally.add(answer == rightOne, answer == closedOne, rightOne != closedOne,
                      Clock::now() - start,
                      "question " + std::to_string(turn) + " answered '" + answer + "'");
        }
    }
};

TEST_F(ServerKill, KilledAndRestartedUnderLoad) {
    const std::string uri = environmentOr("KOBLIB_TEST_PG_RESTART_URI");
    if (uri.empty() || dataFolder().empty())
        GTEST_SKIP() << "KOBLIB_TEST_PG_RESTART_URI and KOBLIB_TEST_PG_CTL are not set: run it "
                        "under suite/koblib/tests/pg/start-server.sh";
    makeStore(uri);
    environment_.set("KOBLIB_CONNECT_TIMEOUT", std::to_string(kConnectTimeoutMs));
    environment_.set("KOBLIB_STATEMENT_TIMEOUT", std::to_string(kStatementTimeoutMs));
    environment_.set("KOBLIB_POOL_SIZE", "2");
    load(uri);

    Tally tally;
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i) callers.emplace_back([&] { call(tally); });
    struct Stop {
        Tally& tally;
        std::vector<std::thread>& callers;
        ~Stop() {
            tally.stop();
            for (auto& t : callers) t.join();
        }
    } stopAtTheEnd{tally, callers};

    Answers menuUp, menuDown, menuBack;
    bool killed = false, sawClosed = false;
    backend_.then([&](rt::HeadlessUser&) {
        menuUp = ask();
        ::testing::internal::CaptureStderr();
        killed = killServer();
        sawClosed = killed && tally.waitForMore(false, kAnswersPerPhase, std::chrono::seconds(30));
        menuDown = ask();
    });
    openMenu();
    ASSERT_TRUE(killed);
    EXPECT_TRUE(sawClosed) << "the callers never met the server down";
    // A menu opened while the server is down is refused.
    openMenu();
    EXPECT_EQ(backend_.opened(), 1);

    ASSERT_TRUE(restartServer());
    // Right again within the pool's back-off, without a new process.
    EXPECT_TRUE(tally.waitForMore(true, kAnswersPerPhase, std::chrono::seconds(30)));
    backend_.then([&](rt::HeadlessUser&) { menuBack = ask(); });
    openMenu();
    EXPECT_EQ(backend_.opened(), 2);
    const std::string said = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(menuUp, Answers::stored());
    EXPECT_EQ(menuDown, Answers::closed());
    EXPECT_EQ(menuBack, Answers::stored());
    EXPECT_EQ(tally.wrong(), std::vector<std::string>{});
    EXPECT_LT(tally.longest(),
              std::chrono::milliseconds(2 * (kConnectTimeoutMs + kStatementTimeoutMs)) +
                  std::chrono::seconds(5))
        << "a call waited past the timeouts";
    // Why, once per reason, on standard error and in the journal alike.
    std::istringstream lines(said);
    std::set<std::string> reasons;
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("koblib: store")) {
            reasons.insert(line);
            ++count;
        }
    EXPECT_GE(count, 1u) << said;
    EXPECT_EQ(count, reasons.size()) << "a reason said twice:\n" << said;
    EXPECT_EQ(problemsSaid("koblib: store"), count);
}

}  // namespace
