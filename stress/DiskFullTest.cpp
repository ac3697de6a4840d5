// A disk that fills while the menu is open. A size limit on files stands for
// the full disk (SIGXFSZ ignored, so a write past it fails as ENOSPC would,
// with no mount needed); it holds for the whole process, so the desk runs in
// a child of its own and hands back its journal and what it said through
// pipes, which no size limit reaches (the journal's a named one, as the
// journal opens no link, which /dev/fd/N is).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>

#include "MenuOverStore.h"
#include "OtherProgram.h"
#include "runtime/Event.h"
#include "runtime/Journal.h"

namespace {

// Everything the store holds, one row a line.
constexpr const char* kEveryRow =
    "SELECT 'user', name, group_code FROM users"
    " UNION ALL SELECT 'grant', grantee, procedure FROM grants"
    " UNION ALL SELECT 'security', application, procedure FROM procedure_security"
    " UNION ALL SELECT 'control', group_code, control || ' ' || setting FROM control_security"
    " ORDER BY 1, 2, 3";

bool limitFileSize(rlim_t bytes) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
    limit.rlim_cur = bytes;
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// Reads each pipe to its end, or until the deadline: a desk that hangs
// fails the test instead of hanging it.
bool readAll(std::vector<std::pair<int, std::string*>> pipes,
             std::chrono::steady_clock::time_point deadline) {
    while (!pipes.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        std::vector<pollfd> waiting;
        for (const auto& [fd, out] : pipes) waiting.push_back({fd, POLLIN, 0});
        if (::poll(waiting.data(), waiting.size(), static_cast<int>(left.count())) < 0)
            return false;
        for (std::size_t i = waiting.size(); i-- > 0;) {
            if (!waiting[i].revents) continue;
            char buffer[4096];
            const ssize_t n = ::read(pipes[i].first, buffer, sizeof buffer);
            if (n > 0) {
                pipes[i].second->append(buffer, static_cast<std::size_t>(n));
            } else {
                ::close(pipes[i].first);
                pipes.erase(pipes.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    return true;
}

// What the desk in the child did.
struct Desk {
    bool ended = false;  // it exited by itself, and well
    std::string reported, journal, said;
};

// The size limit each case sets: a write that is cut short, as on a full
// disk, and one that cannot write a byte.
class DiskFull : public MenuOverStore, public ::testing::WithParamInterface<rlim_t> {
  protected:
    // The desk, in the child: opens the menu, fills the disk under it, works
    // it, frees the disk and works it again. Writes one line per round of
    // questions to `report`; its journal and standard error go to the others.
    void runDesk(const std::string& journal, int errors, int report) {
        load(storePath());
        rt::closeJournal();
        if (!rt::openJournal(journal) || ::dup2(errors, 2) < 0) ::_exit(3);
        std::ostringstream answered;
        ::signal(SIGXFSZ, SIG_IGN);
        backend_.then([&](rt::HeadlessUser& u) {
            answered << "before " << ask() << "\n";
            if (!limitFileSize(GetParam())) ::_exit(4);
            u.pressKey(rt::keys::AltF11);
        });
        backend_.then([&](rt::HeadlessUser& u) {
            answered << "full " << ask() << "\n";
            security_->record("Otro:Proc", "TEZRA", kApplication, "Otro_Proc");
            answered << "full " << ask() << "\n";
            if (!limitFileSize(RLIM_INFINITY)) ::_exit(5);
            u.pressKey(rt::keys::AltF11);
        });
        backend_.then([&](rt::HeadlessUser&) {
            security_->record("Otro:Proc", "TEZRA", kApplication, "Otro_Proc");
            answered << "after " << ask() << "\n";
        });
        openMenu();
        rt::closeJournal();
        const std::string text = answered.str();
        if (::write(report, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            ::_exit(6);
        // The parent's test goes on; the child leaves without its teardown.
        ::_exit(backend_.opened() == 1 ? 0 : 7);
    }
    // Runs the desk in a child process and waits for it, a minute at most.
    Desk runDeskInChild();
};

Desk DiskFull::runDeskInChild() {
    Desk desk;
    const std::string fifo = (home_.path() / "journal.fifo").string();
    int errors[2], report[2];
    if (::mkfifo(fifo.c_str(), 0600) != 0 || ::pipe(errors) != 0 || ::pipe(report) != 0)
        return desk;
    // Open to read before the desk opens it to write, which would fail
    // without a reader; it reads as ended only once the desk has closed it.
    const int journal = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (journal < 0 || ::fcntl(journal, F_SETFL, 0) != 0) return desk;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return desk;
    if (child == 0) {
        for (int fd : {journal, errors[0], report[0]}) ::close(fd);
        runDesk(fifo, errors[1], report[1]);
    }
    for (int fd : {errors[1], report[1]}) ::close(fd);
    const bool read =
        readAll({{journal, &desk.journal}, {errors[0], &desk.said}, {report[0], &desk.reported}},
                std::chrono::steady_clock::now() + std::chrono::seconds(60));
    if (!read) ::kill(child, SIGKILL);
    int status = 0;
    desk.ended = ::waitpid(child, &status, 0) == child && read && WIFEXITED(status) &&
                 WEXITSTATUS(status) == 0;
    return desk;
}

std::string rounds(std::initializer_list<std::pair<const char*, Answers>> answers) {
    std::ostringstream out;
    for (const auto& [when, a] : answers) out << when << " " << a << "\n";
    return out.str();
}

TEST_P(DiskFull, ChangesFailCleanlyReadsGoOnAndNothingIsLost) {
    makeStore(storePath());
    const auto rowsBefore = OtherProgram(storePath()).rows(kEveryRow);
    ASSERT_GT(rowsBefore.size(), 5u);
    const Desk desk = runDeskInChild();
    ASSERT_TRUE(desk.ended) << desk.said;

    EXPECT_EQ(desk.reported, rounds({{"before", Answers::stored()},
                                     {"full", Answers::stored()},
                                     {"full", Answers::stored()},
                                     {"after", Answers::stored()}}))
        << desk.said;
    std::vector<bool> records;
    std::size_t problems = 0;
    std::istringstream lines(desk.journal);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("\"entry\":\"O_TRAERTF\"") != std::string::npos)
            records.push_back(line.find("\"recorded\":true") != std::string::npos);
        problems += line.find("\"entry\":\"KOBLIB\"") != std::string::npos;
    }
    EXPECT_EQ(records, (std::vector<bool>{false, false, true, true}));
    // Said once, however many changes fail.
    EXPECT_EQ(linesWith(desk.said, "koblib: store " + storePath()), 1u) << desk.said;
    EXPECT_EQ(problems, 1u);

    EXPECT_EQ(integrityOf(storePath()), "ok");
    EXPECT_EQ(OtherProgram(storePath()).rows(kEveryRow), rowsBefore);
    EXPECT_EQ(OtherProgram(storePath()).rows("SELECT name FROM procedures ORDER BY name"),
              (std::vector<std::string>{"Otro:Proc", "Tezra:TreeApp"}));
}

INSTANTIATE_TEST_SUITE_P(Limits, DiskFull, ::testing::Values(rlim_t{1}, rlim_t{0}),
                         [](const auto& limit) { return std::to_string(limit.param) + "_bytes"; });

}  // namespace
