// Opening the menu on a new thread, as a host does it, with KOBLIB on the
// administration benchmark's store (LargeStore.h) in a file and on a
// PostgreSQL server, side by side in one run.
//
// libtezra.so is loaded by path as a host loads it, once per store, with
// KOBLIB_STORE naming that store (KOBLIB reads its settings when it loads,
// and unloads with the menu's library). The menu procedure is secured, so an
// open makes every security call a real one: O_VERIFI for the menu and for
// each guarded row, LEERSPR, and LEERSCC for each of the five guarded
// controls, all through KOBLIB's pool when the store is on the server. One
// open before the timing warms the store and the pool.
//
// Each iteration starts TEZRA_TREEAPP on a new thread and ends when its
// window first waits for a person, on the headless backend; the window is
// then closed outside the timing. What the window shows is checked every
// time: a row the user's group may not run is missing, a hidden and a
// disabled control are so. The median and the 99th percentile of single
// opens are counters (p50_us, p99_us).
//
// Beside them, one user's menu 50 ms from the server through a delaying
// proxy, with KOBLIB keeping answers and asking every time.
//
// The server side needs KOBLIB_TEST_PG_URI, as under
// suite/koblib/tests/pg/start-server.sh, and is skipped, saying so, without.

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DelayProxy.h"
#include "LargePgStore.h"
#include "LargeStore.h"
#include "classlib/ErrorClass.h"
#include "classlib/INIClass.h"
#include "koblib.h"
#include "kvor.h"
#include "runtime/HeadlessBackend.h"
#include "runtime/Thread.h"
#include "tezra_protocol.h"

namespace {

using namespace benchstore;
using Clock = std::chrono::steady_clock;

// The stack the demo host asks for; the runtime raises it to its floor.
constexpr std::size_t kMenuStack = 25000;
constexpr const char* kMenuProcedure = "Tezra:TreeApp";
// The help rows the menu guards; every group may run all but the last.
constexpr const char* kHelpRows[] = {"AYUDASDELSISTEMA", "ZUR:BRWTHY", "ZUR:TREEAYUDA",
                                     "ZUR:GENAYUDA"};
constexpr int kGrantedHelpRows = 3;
constexpr const char* kRefusedCaption = "Generar Ayuda sobre...";
constexpr const char* kGrantedCaption = "Buscar Ayuda sobre...";

// What the menu asks about, added to the large store: the menu secured and
// open to everyone, its help rows granted to every group but one row, and
// for every group ?Button4 disabled and ?Button3 hidden.
std::vector<std::string> menuSecurity() {
    const std::string app = quoted(kApplication), menu = quoted(kMenuProcedure);
    std::vector<std::string> lines{
        "security " + app + " " + menu,
        "grant everyone " + app + " " + menu + " add,change,delete,view-only"};
    for (int g = 0; g < kGroups; ++g) {
        const std::string code = quoted(group(g));
        for (int r = 0; r < kGrantedHelpRows; ++r)
            lines.push_back("grant group " + code + " " + app + " " + quoted(kHelpRows[r]) +
                            " view-only");
        lines.push_back("control " + app + " " + code + " " + menu + " \"?Button4\" disabled");
        lines.push_back("control " + app + " " + code + " " + menu + " \"?Button3\" hidden");
    }
    return lines;
}

struct Stores {
    Stores() : file("bench_menu_open", menuSecurity()), server(file.path()) {
        const auto home = file.folder();
        std::filesystem::create_directories(home / "config");
        std::filesystem::create_directories(home / "data");
        // Nothing of the person running it reaches KOBLIB's settings.
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        unsetenv("KOBLIB_POOL_SIZE");
        unsetenv("KOBLIB_TIMEOUT");
    }

    LargeStore file;
    LargePgStore server;
};

Stores& stores() {
    static Stores s;
    return s;
}

std::filesystem::path libraryFolder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "lib" /
           "tezra";
}

// libtezra.so loaded by path with KOBLIB on `store`, initialised as a host
// initialises it; unloaded, and checked to have taken KOBLIB with it, at the end.
class LoadedMenu {
  public:
    explicit LoadedMenu(const std::string& store) {
        setenv("KOBLIB_STORE", store.c_str(), 1);
        handle_ = dlopen((libraryFolder() / "libtezra.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) fail(std::string("cannot load the menu: ") + dlerror());
        auto init = reinterpret_cast<void (*)(ErrorClass*, INIClass*)>(symbol("TEZRA_INIT"));
        treeApp = reinterpret_cast<void (*)()>(symbol("TEZRA_TREEAPP"));
        kill_ = reinterpret_cast<void (*)()>(symbol("TEZRA_KILL"));
        setText_ =
            reinterpret_cast<void (*)(int, const char*, std::size_t)>(symbol("KVOR_SetText"));
        userGroup_ = reinterpret_cast<KobAnswer (*)(KobText)>(symbol("KOBLIB_UserGroup"));
        ini_.Init((stores().file.folder() / "suite.ini").string());
        init(&errors_, &ini_);
        setText_(KOB_APLICACION, "TEZRA", 5);
    }
    ~LoadedMenu() {
        kill_();
        dlclose(handle_);
        if (void* still = dlopen("libkoblib.so", RTLD_NOW | RTLD_NOLOAD)) {
            dlclose(still);
            fail("KOBLIB stayed loaded after the menu's library was unloaded");
        }
    }
    LoadedMenu(const LoadedMenu&) = delete;
    LoadedMenu& operator=(const LoadedMenu&) = delete;

    // The user and the group the store gives, as the host sets them.
    void setUser(const std::string& name) {
        setText_(KOB_USUARIO, name.data(), name.size());
        const KobAnswer g = userGroup_(KobText{name.data(), name.size()});
        if (g.size == 0 || g.size > sizeof g.text) fail("the store knows no group for " + name);
        setText_(KOB_GRUPO, g.text, g.size);
    }

    void (*treeApp)() = nullptr;

  private:
    void* symbol(const char* name) {
        void* found = dlsym(handle_, name);
        if (!found) fail(std::string("libtezra.so lacks ") + name);
        return found;
    }

    void* handle_ = nullptr;
    void (*kill_)() = nullptr;
    void (*setText_)(int, const char*, std::size_t) = nullptr;
    KobAnswer (*userGroup_)(KobText) = nullptr;
    ErrorClass errors_;
    INIClass ini_;
};

// Why the window shown is not what the store says, or empty.
std::string wrongWindow(const rt::WindowSnapshot& seen) {
    if (seen.title != "Politicas") return "the menu did not open (window \"" + seen.title + "\")";
    const rt::ControlSnapshot* list = seen.control(LIST1);
    const rt::ControlSnapshot* hidden = seen.control(BUTTON3);
    const rt::ControlSnapshot* disabled = seen.control(BUTTON4);
    if (!list || !hidden || !disabled) return "the menu lacks its controls";
    const auto shows = [&](const char* caption) {
        return std::any_of(list->rows.begin(), list->rows.end(),
                           [&](const rt::RowSnapshot& r) { return r.text == caption; });
    };
    if (!shows(kGrantedCaption)) return "a granted row is missing";
    if (shows(kRefusedCaption)) return "a refused row is shown";
    if (!hidden->hidden) return "?Button3 is not hidden";
    if (!disabled->disabled || disabled->hidden) return "?Button4 is not disabled";
    return {};
}

// One open on a new thread: from the start of the thread to the window's
// first wait. Empty `wrong` when the window was right.
struct Open {
    double micros = 0;
    std::string wrong;
};

Open openOnce(rt::HeadlessBackend& backend, LoadedMenu& menu) {
    Open open;
    Clock::time_point shown{};
    bool waited = false;
    backend.reset();
    backend.addStep([&](rt::HeadlessUser& person) {
        shown = Clock::now();
        waited = true;
        open.wrong = wrongWindow(person.seen());
        person.close();
        return rt::IdleAction::Acted;
    });
    const auto start = Clock::now();
    if (rt::startThread(menu.treeApp, kMenuStack, "TEZRA_TREEAPP") == 0)
        fail("cannot start the menu's thread");
    if (!rt::waitForThreads(std::chrono::seconds(30))) fail("the menu's thread did not end");
    while (rt::takeNotification()) {
    }
    if (!waited) open.wrong = "the menu never waited for a person (refused?)";
    open.micros = std::chrono::duration<double, std::micro>(shown - start).count();
    return open;
}

enum StoreKind { File = 0, Server = 1 };

void BM_OpenMenu(benchmark::State& state) {
    auto& s = stores();
    const auto kind = static_cast<StoreKind>(state.range(0));
    if (kind == Server && s.server.uri().empty()) {
        state.SkipWithError("KOBLIB_TEST_PG_URI is not set: no server to open the menu on");
        return;
    }
    rt::HeadlessBackend backend;
    rt::setBackend(&backend);
    {
        LoadedMenu menu(kind == Server ? s.server.uri() : s.file.path());
        menu.setUser(user(0));
        if (const Open warm = openOnce(backend, menu); !warm.wrong.empty()) {
            state.SkipWithError(warm.wrong.c_str());
        } else {
            std::vector<double> micros;
            int n = 0;
            for (auto _ : state) {
                menu.setUser(user(++n * 37 % kUsers));
                const Open open = openOnce(backend, menu);
                if (!open.wrong.empty()) {
                    state.SkipWithError(open.wrong.c_str());
                    break;
                }
                state.SetIterationTime(open.micros / 1e6);
                micros.push_back(open.micros);
            }
            std::sort(micros.begin(), micros.end());
            if (!micros.empty()) {
                state.counters["p50_us"] = micros[micros.size() / 2];
                state.counters["p99_us"] = micros[micros.size() * 99 / 100];
            }
        }
    }
    rt::setBackend(nullptr);
}
BENCHMARK(BM_OpenMenu)
    ->ArgName("server")
    ->Arg(File)
    ->Arg(Server)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(400);

// The menu of one user opened at a desk `rtt_ms` from the server (through
// a delaying proxy on loopback), with KOBLIB keeping answers or asking every
// time: the first open as a counter, later ones timed.
void BM_OpenMenuAtDistance(benchmark::State& state) {
    auto& s = stores();
    if (s.server.uri().empty()) {
        state.SkipWithError("KOBLIB_TEST_PG_URI is not set: no server to open the menu on");
        return;
    }
    const bool kept = state.range(0) == 1;
    const auto roundTrip = std::chrono::milliseconds(state.range(1));
    koblib::testing::DelayProxy proxy(koblib::testing::portOf(s.server.uri()), roundTrip);
    setenv("KOBLIB_CACHE", kept ? "1" : "0", 1);
    rt::HeadlessBackend backend;
    rt::setBackend(&backend);
    {
        LoadedMenu menu(koblib::testing::withPort(s.server.uri(), proxy.port()));
        menu.setUser(user(0));
        const Open first = openOnce(backend, menu);
        state.counters["first_ms"] = first.micros / 1000;
        if (!first.wrong.empty()) {
            state.SkipWithError(first.wrong.c_str());
        } else {
            std::vector<double> micros;
            for (auto _ : state) {
                const Open open = openOnce(backend, menu);
                if (!open.wrong.empty()) {
                    state.SkipWithError(open.wrong.c_str());
                    break;
                }
                state.SetIterationTime(open.micros / 1e6);
                micros.push_back(open.micros);
            }
            std::sort(micros.begin(), micros.end());
            if (!micros.empty()) state.counters["p50_us"] = micros[micros.size() / 2];
        }
    }
    rt::setBackend(nullptr);
    unsetenv("KOBLIB_CACHE");
}
BENCHMARK(BM_OpenMenuAtDistance)
    ->ArgNames({"kept", "rtt_ms"})
    ->ArgsProduct({{1, 0}, {0, 50}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
