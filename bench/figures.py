#!/usr/bin/env python3
"""Prints the benchmarks' figures as one Markdown table.

usage: figures.py RESULTS_FOLDER [--cores N] [--date YYYY-MM-DD]

The folder holds what bench/run-all.sh leaves there: Google Benchmark's
JSON output of each program (NAME.json) and the Qt comparison's summary
(qt.json). A part whose file is missing, or whose benchmark reported an
error, shows as not measured, with the reason when one was given.
"""

import argparse
import json
import os
import statistics
import sys

UNIT_US = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
SIZES = (100, 1000, 10000, 100000)


class Missing(Exception):
    """A figure that the run did not give, with why."""


class Results:
    """One program's JSON output."""

    def __init__(self, folder, name):
        path = os.path.join(folder, name + ".json")
        if not os.path.exists(path):
            raise Missing(f"not measured: {name} did not run (see {name}.log)")
        try:
            with open(path) as f:
                self.benchmarks = json.load(f)["benchmarks"]
        except (ValueError, KeyError):
            raise Missing(f"not measured: {name}.json is incomplete (see {name}.log)")

    def runs(self, run_name):
        """The runs of one benchmark: its name as registered, without the
        suffixes that Google Benchmark adds (/real_time, /iterations:N...)."""
        found = [b for b in self.benchmarks
                 if b.get("run_name", b["name"]) == run_name
                 or b.get("run_name", b["name"]).startswith(run_name + "/")]
        if not found:
            raise Missing(f"not measured: no {run_name}")
        for b in found:
            if b.get("error_occurred"):
                raise Missing("skipped: " + b.get("error_message", "an error"))
        return found

    def value(self, run_name, field="real_time"):
        """The median of the field over the repetitions, in microseconds
        for times; counters as they are."""
        runs = self.runs(run_name)
        medians = [b for b in runs if b.get("aggregate_name") == "median"]
        chosen = medians or [b for b in runs if b.get("run_type", "iteration") == "iteration"]
        values = [b[field] for b in chosen if field in b]
        if not values:
            raise Missing(f"not measured: {run_name} has no {field}")
        value = statistics.median(values)
        if field in ("real_time", "cpu_time"):
            value *= UNIT_US[chosen[0].get("time_unit", "ns")]
        return value

    def aggregate(self, name):
        for b in self.benchmarks:
            if b["name"] == name:
                return b
        raise Missing(f"not measured: no {name}")


def us(value):
    if value >= 1000:
        return f"{value / 1000:.2f} ms"
    if value >= 100:
        return f"{value:.0f} µs"
    if value >= 10:
        return f"{value:.1f} µs"
    return f"{value:.2f} µs"


def span(values, digits=2):
    low, high = min(values), max(values)
    if f"{low:.{digits}f}" == f"{high:.{digits}f}":
        return f"{low:.{digits}f}"
    return f"{low:.{digits}f}–{high:.{digits}f}"


class Table:
    def __init__(self, folder):
        self.folder = folder
        self.rows = []
        self.cache = {}

    def results(self, name):
        if name not in self.cache:
            try:
                self.cache[name] = Results(self.folder, name)
            except Missing as why:
                self.cache[name] = why
        found = self.cache[name]
        if isinstance(found, Missing):
            raise found
        return found

    def row(self, what, target, source, measure):
        """measure() gives (figure, met); a Missing becomes the figure."""
        try:
            figure, met = measure()
            verdict = "yes" if met else "**no**"
        except Missing as why:
            figure, verdict = str(why), "—"
        self.rows.append((what, figure, target, verdict, source))

    def markdown(self):
        lines = ["| What | Figure | Target | Met | From |", "|---|---|---|---|---|"]
        lines += ["| " + " | ".join(r) + " |" for r in self.rows]
        return "\n".join(lines)


def event_rows(t):
    def wake():
        r = t.results("event_wake")
        ours = r.value("BM_RuntimePostRoundTrip")
        bare = r.value("BM_BareConditionVariableRoundTrip")
        ratio = ours / bare
        return (f"{us(ours)} vs {us(bare)} bare condition variable ({ratio:.2f}×)",
                ratio <= 1.5 and ours / 2 < 15)

    def idle():
        r = t.results("event_wake")
        cpu = r.value("BM_IdleLoopCpu", "cpu_us_per_200ms_idle")
        sleeps = r.value("BM_IdleLoopCpu", "sleeps_per_200ms_idle")
        # The CPU is the start of the wait and the wake-up that ends it; a
        # loop that polled would go to sleep again and again.
        return (f"{us(cpu)} CPU per 200 ms waiting (its start and the wake-up that ends it), "
                f"{sleeps:.0f} sleep", sleeps <= 1)

    t.row("event posted to a waiting loop (round trip)", "≤ 1.5× the bare one, one way < 15 µs",
          "bench_event_wake", wake)
    t.row("idle event loop", "0: one sleep for the whole wait, no polling", "bench_event_wake",
          idle)


def module_rows(t):
    def init():
        r = t.results("module_init")
        host = r.value("TezraInit")
        fresh = r.value("TezraInitOnAFreshThread")
        return (f"{us(host)} on the host's thread, {us(fresh)} on a fresh thread",
                max(host, fresh) < 20)

    t.row("`TEZRA_INIT` (350 bindings, 5 chain calls)", "< 20 µs", "bench_module_init", init)


def menu_rows(t):
    def init():
        value = t.results("menu").value("BM_TreeWindowInit")
        return us(value), value < 50

    t.row("tree window `Init`", "< 50 µs", "bench_menu", init)

    def growth(routine, limit):
        def measure():
            r = t.results("menu")
            ours = [r.value(f"{routine}/{n}") for n in SIZES]
            copy = [r.value(f"BM_PlainCopyOfEveryRow/{n}") for n in SIZES]
            ratios = [o / c for o, c in zip(ours, copy)]
            big_o = r.aggregate(routine + "_BigO")
            rms = r.aggregate(routine + "_RMS")
            grew = ours[-1] / ours[0]
            copy_grew = copy[-1] / copy[0]
            figure = (f"{span(ratios)}× of a row-by-row copy; 100 → 100,000 rows: "
                      f"{us(ours[0])} → {us(ours[-1])} (×{grew:.0f}, the copy ×{copy_grew:.0f}); "
                      f"O({big_o['big_o']}), RMS {rms['rms'] * 100:.0f}%")
            return figure, max(ratios) <= limit
        return measure

    for routine, name, limit in (("BM_CollapseAll", "`CollapseAll`", 3),
                                 ("BM_ExpandAll", "`ExpandAll`", 3),
                                 ("BM_ExpandAllAndSelect", "`ExpandAllAndSelect`", 3),
                                 ("BM_SearchTree", "`SearchTree`", 2)):
        t.row(f"{name}, 100–100,000 rows", f"≤ {limit}× the copy at every size", "bench_menu",
              growth(routine, limit))

    def help_growth():
        r = t.results("help")
        times = [r.value(f"BM_GenerateHelp/{n}") for n in SIZES]
        big_o = r.aggregate("BM_GenerateHelp_BigO")["big_o"]
        rms = r.aggregate("BM_GenerateHelp_RMS")["rms"]
        # Past 10,000 rows the call's fixed part (the file, the window) is
        # lost in the walk, so ten times the rows should take ten times as long.
        last = times[-1] / times[-2]
        figure = (f"100 → 100,000 rows: {us(times[0])} → {us(times[-1])} "
                  f"(×{times[-1] / times[0]:.0f}; 10,000 → 100,000: ×{last:.1f}), "
                  f"{us(times[-1] / SIZES[-1])} a row; O({big_o}), RMS {rms * 100:.0f}%")
        return figure, last <= 15

    t.row("help generation (`ZUR_GENAYUDA`, the document written), 100–100,000 rows",
          "linear: 10× the rows ≤ 15× the time", "bench_help", help_growth)

    def palette():
        r = t.results("palette")
        parts, ok = [], True
        for n, limit in ((10000, 1000), (100000, 10000)):
            worst = max(r.value(f"BM_PaletteRank/{q}/{n}")
                        for q in ("words", "typo", "oneLetter", "key", "noMatch"))
            scan = r.value(f"BM_PlainScan/{n}")
            parts.append(f"{n:,} rows: {us(worst)} ({worst / scan:.0f}× a plain scan)")
            ok = ok and worst < limit
        return "; ".join(parts), ok

    t.row("palette ranking, one keystroke (20 rows shown), the slowest of five queries",
          "< 1 ms at 10,000 rows, < 10 ms at 100,000", "bench_palette", palette)

    def palette_open():
        r = t.results("palette_open")
        listed = r.value("BM_OpenPalette", "listed_p50_us")
        first = r.value("BM_OpenPalette", "first_frame_p50_us")
        rows = r.value("BM_OpenPalette", "listed_rows")
        return (f"{us(listed)} to the list of {rows:.0f} favourites and recent ones "
                f"(p99 {us(r.value('BM_OpenPalette', 'listed_p99_us'))}); "
                f"first frame {us(first)}"), listed < 16000 and rows > 0

    t.row("opening the palette, warm: to the frame listing favourites and recent starts",
          "< 16 ms", "bench_palette_open", palette_open)

    def events():
        r = t.results("menu")
        selection = r.value("BM_NewSelectionEvent")
        accepted = r.value("BM_AcceptedEventOnAFolder")
        return f"{us(selection)} / {us(accepted)}", max(selection, accepted) < 5

    t.row("new-selection / accepted event", "< 5 µs", "bench_menu", events)


def koblib_rows(t, cores):
    def sqlite():
        r = t.results("koblib")
        verify = [r.value(f"BM_Verify/asking:{a}") for a in (0, 1, 2)]
        control = [r.value(f"BM_ControlSecurity/stored:{s}") for s in (1, 0)]
        return (f"{span(verify, 1)} µs / {span(control, 1)} µs median",
                max(verify + control) < 20)

    t.row("`O_VERIFI` / `LEERSCC`, 10,000 users (SQLite)", "< 20 µs", "bench_koblib", sqlite)

    def server():
        # As desks' roles, the owner's role beside.
        r = t.results("koblib")

        def figures(desk):
            names = [f"BM_PgVerify/asking:{a}/desk:{desk}" for a in (0, 1, 2)]
            controls = [f"BM_PgControlSecurity/stored:{s}/desk:{desk}" for s in (1, 0)]
            p50v = [r.value(n, "p50_us") for n in names]
            p50c = [r.value(n, "p50_us") for n in controls]
            p99 = max(r.value(n, "p99_us") for n in names + controls)
            return p50v, p50c, p99

        p50v, p50c, p99 = figures(1)
        ov, oc, op99 = figures(0)
        return (f"desks {span(p50v, 0)} µs / {span(p50c, 0)} µs median, p99 ≤ {us(p99)}; "
                f"owner {span(ov, 0)} µs / {span(oc, 0)} µs, p99 ≤ {us(op99)}",
                max(p50v + p50c) < 150 and p99 < 1000)

    t.row("`O_VERIFI` / `LEERSCC` query (PostgreSQL, loopback, warm pool)",
          "median < 150 µs, p99 < 1 ms", "bench_koblib", server)

    def kept():
        r = t.results("koblib")
        calls = [r.value(f"BM_PgDeskCall/kept:1/leerscc:{c}", "p50_us") for c in (0, 1)]
        asked = [r.value(f"BM_PgDeskCall/kept:0/leerscc:{c}", "p50_us") for c in (0, 1)]
        sqlite = r.value("BM_Verify/asking:0")
        return (f"kept {us(calls[0])} / {us(calls[1])} median; asked {us(asked[0])} / "
                f"{us(asked[1])}; file store's O_VERIFI {us(sqlite)}",
                max(calls) < 5 and max(calls) < sqlite)

    t.row("`O_VERIFI` / `LEERSCC` kept at a desk (PostgreSQL)",
          "median < 5 µs, under the file store's", "bench_koblib", kept)

    def seen():
        r = t.results("koblib")
        p99 = r.value("BM_PgChangeSeen", "p99_ms")
        return (f"p50 {r.value('BM_PgChangeSeen', 'p50_ms'):.1f} ms, p99 {p99:.1f} ms; "
                f"heartbeat {r.value('BM_PgChangeSeen', 'heartbeat_ms'):.0f} ms",
                p99 < 100)

    t.row("a commit seen by another desk's kept answers (loopback)", "p99 < 100 ms",
          "bench_koblib", seen)

    def far():
        r = t.results("koblib")
        name = "BM_PgMenuOpenAtDistance/kept:{}/rtt_ms:{}"
        near = r.value(name.format(1, 0), "p50_us")
        later = r.value(name.format(1, 50), "p50_us")
        first = r.value(name.format(1, 50), "first_ms")
        asked = r.value(name.format(0, 50), "p50_us")
        return (f"later opens +{us(later - near)} over loopback; first {first:.0f} ms; "
                f"asked every time {asked / 1000:.0f} ms",
                later - near < 5000)

    t.row("a menu's twelve questions 50 ms from the server", "later opens add < 5 ms",
          "bench_koblib", far)

    def failover():
        r = t.results("koblib_failover")
        seconds = r.value("BM_PgFailover", "seconds")
        return (f"{seconds:.1f} s, the promotion {r.value('BM_PgFailover', 'promotion_s'):.1f} s "
                f"of it", seconds < 10)

    t.row("from the primary's death to a menu with rights on the standby", "< 10 s",
          "bench_koblib", failover)

    def load():
        r = t.results("koblib_load")
        name = "BM_PgLoad64/desk:1"
        p99 = r.value(name, "p99_us")
        errors = r.value(name, "errors")
        wrong = r.value(name, "wrong")
        calls = r.value(name, "calls")
        owner = r.value("BM_PgLoad64/desk:0", "p99_us")
        return (f"desks p99 {us(p99)}, {calls / 1e6:.2f} million calls, {errors:.0f} errors, "
                f"{wrong:.0f} wrong answers ({cores} cores); owner p99 {us(owner)}",
                p99 < 5000 and errors == 0 and wrong == 0)

    t.row("64 clients (8 processes × 8 threads) on one server, 30 s",
          "no error or wrong answer, p99 < 5 ms", "bench_koblib", load)

    def menu_open():
        r = t.results("menu_open")
        base = "BM_OpenMenu/server:{}"
        file = r.value(base.format(0), "p50_us")
        pg = r.value(base.format(1), "p50_us")
        return (f"{us(file)} SQLite, {us(pg)} PostgreSQL: +{us(pg - file)}",
                pg - file < 2000)

    t.row("opening the menu on a new thread, warm pool (PostgreSQL vs SQLite)",
          "adds < 2 ms", "bench_menu_open", menu_open)

    def menu_far():
        r = t.results("menu_open")
        name = "BM_OpenMenuAtDistance/kept:{}/rtt_ms:{}"
        near = r.value(name.format(1, 0), "p50_us")
        far = r.value(name.format(1, 50), "p50_us")
        first = r.value(name.format(1, 50), "first_ms")
        asked = r.value(name.format(0, 50), "p50_us")
        return (f"kept: later opens {us(far)}, +{us(far - near)} over loopback; first "
                f"{first:.0f} ms; asked every time {asked / 1000:.0f} ms", far - near < 5000)

    t.row("opening the menu 50 ms from the server", "later opens add < 5 ms",
          "bench_menu_open", menu_far)


QT_CASES = (
    ("FirstOpen", "ms", "opening the menu, first in the process, vs a bare Qt program",
     "≤ 1.10×"),
    ("LaterOpen", "ms", "opening the menu again, vs the bare program", "≤ 1.10×, < 16.7 ms"),
    ("Click", "ms", "a click on a row answered on screen", "≤ 1.5×, < 1 ms"),
    ("IdleTree", "cpu", "CPU while idle, 10 s (focus on the tree)", "0 (≤ 1 ms)"),
    ("IdleEntry", "cpu", "CPU while idle, 10 s (focus in the entry: the caret blinks)",
     "≤ the bare program (+10%)"),
    ("Memory", "mb", "resident memory with the menu open", "≤ the bare program + 5 MB"),
)
PLATFORM_NAMES = {"offscreen": "offscreen", "xvfb": "on Xvfb"}


def qt_rows(t):
    path = os.path.join(t.folder, "qt.json")
    summary = None
    if os.path.exists(path):
        with open(path) as f:
            summary = json.load(f)
    for case, quantity, what, target in QT_CASES:
        def measure(case=case, quantity=quantity):
            if summary is None:
                raise Missing("not measured: bench/qt/run.sh did not run (see qt.log)")
            found = [s for s in summary if s["case"] == case and s["quantity"] == quantity]
            if not found:
                raise Missing("not measured")
            parts = []
            for s in found:
                ours, bare = s["ours"], s["bare"]
                where = PLATFORM_NAMES.get(s["platform"], s["platform"])
                if quantity == "mb":
                    parts.append(f"+{ours - bare:.1f} MB ({ours:.1f} vs {bare:.1f}) {where}")
                elif quantity == "cpu":
                    parts.append(f"{ours:.2f} ms (bare {bare:.2f}) {where}")
                else:
                    parts.append(f"{ours:.2f} ms ({ours / bare:.2f}×) {where}")
            return "; ".join(parts), all(s["met"] for s in found)

        t.row(what, target, "bench/qt/run.sh", measure)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--cores", default=str(os.cpu_count()))
    parser.add_argument("--date", default="")
    parser.add_argument("--load", nargs=2, metavar=("START", "END"),
                        help="the machine's load average when the run started and ended")
    args = parser.parse_args()

    t = Table(args.folder)
    event_rows(t)
    module_rows(t)
    menu_rows(t)
    koblib_rows(t, args.cores)
    qt_rows(t)
    when = f" on {args.date}" if args.date else ""
    load = ""
    if args.load:
        # Other work on the machine slows every figure; say how much there was.
        load = f" (load average {args.load[0]} at the start, {args.load[1]} at the end)"
    print(f"Measured{when} on a machine of {args.cores} cores{load} with the default build; "
          "`bash bench/run-all.sh` reproduces the table.\n")
    print(t.markdown())
    return 0


if __name__ == "__main__":
    sys.exit(main())
