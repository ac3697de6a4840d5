// One keystroke's ranking in the palette over generated catalogues of 10,000
// and 100,000 rows with captions and keys like the suite's, as the palette
// asks it (the rows a screen shows, and how many match) and with every match
// marked, beside a plain scan that only compares every caption once with the
// typed text.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "PaletteRank.h"

namespace {

// Captions of three to five words drawn from the suite's vocabulary; keys of
// the suite's modules and kinds of procedure, numbered to keep them apart.
std::vector<palette::Candidate> generatedRows(std::size_t count) {
    static const char* const words[] = {
        "Grabaci\xF3n", "Tablas",    "Gen\xE9ricas", "Archivos",  "Sistema",      "Definici\xF3n",
        "Pol\xEDticas", "Informes",  "Registro",     "Variables", "Usuario",      "Compa\xF1ias",
        "Acceso",       "Ayuda",     "Consulta",     "Clientes",  "Facturas",     "Proveedores",
        "Movimientos",  "Saldos",    "Cuentas",      "Asientos",  "Diario",       "Mayor",
        "Balance",      "Impuestos", "Retenciones",  "Stock",     "Dep\xF3sitos", "Precios"};
    static const char* const joins[] = {"de", "del", "por", "y"};
    static const char* const modules[] = {"TPOL", "COMUN", "ZUR", "XOTAB", "QUV", "KOB"};
    static const char* const kinds[] = {"BRW", "RPT", "GRB", "CON", "UPD", "WIN"};
    std::mt19937 random(17);
    auto pick = [&](auto& from) { return from[random() % std::size(from)]; };
    std::vector<palette::Candidate> rows;
    rows.reserve(count);
    for (std::size_t n = 0; n < count; ++n) {
        std::string caption = pick(words);
        const int more = 2 + static_cast<int>(random() % 3);
        for (int i = 0; i < more; ++i) {
            caption += ' ';
            caption += i % 2 == 0 ? pick(joins) : pick(words);
        }
        caption += ' ';
        caption += pick(words);
        const std::string module = pick(modules);
        const std::string name = pick(kinds) + std::to_string(n);
        rows.push_back({caption, module + ":" + name, module + "_" + name});
    }
    return rows;
}

const palette::PaletteRank& rankOf(std::size_t count) {
    static const palette::PaletteRank small(generatedRows(10'000));
    static const palette::PaletteRank large(generatedRows(100'000));
    return count == 10'000 ? small : large;
}

// A keystroke as the palette asks it: the rows a screen shows, best first and
// marked, and how many match in all.
constexpr std::size_t kShown = 20;

void BM_PaletteRank(benchmark::State& state, const char* typed) {
    const auto& rank = rankOf(static_cast<std::size_t>(state.range(0)));
    std::size_t found = 0;
    for (auto _ : state) {
        const auto ranking = rank.rank(typed, kShown);
        found = ranking.matched;
        benchmark::DoNotOptimize(ranking.best.data());
    }
    state.counters["matches"] = static_cast<double>(found);
}

// Every row that matches, best first, each marked.
void BM_PaletteRankEvery(benchmark::State& state, const char* typed) {
    const auto& rank = rankOf(static_cast<std::size_t>(state.range(0)));
    std::size_t found = 0;
    for (auto _ : state) {
        const auto ranked = rank.rank(typed);
        found = ranked.size();
        benchmark::DoNotOptimize(ranked.data());
    }
    state.counters["matches"] = static_cast<double>(found);
}

// Every caption compared once with the typed text, nothing more.
void BM_PlainScan(benchmark::State& state) {
    const auto& rows = rankOf(static_cast<std::size_t>(state.range(0))).candidates();
    const std::string typed = "arch sis";
    for (auto _ : state) {
        std::size_t same = 0;
        for (const auto& row : rows)
            same += row.caption.size() >= typed.size() &&
                    std::memcmp(row.caption.data(), typed.data(), typed.size()) == 0;
        benchmark::DoNotOptimize(same);
    }
}

// What a person types: word starts, a typo, one letter, a key, and a word the
// catalogue does not hold.
constexpr struct {
    const char* name;
    const char* typed;
} kQueries[] = {
    {"words", "arch sis"}, {"typo", "gnericas"},     {"oneLetter", "g"},
    {"key", "tpol:con"},   {"noMatch", "n\xF3mina"},
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    using Bench = void (*)(benchmark::State&, const char*);
    const std::pair<Bench, std::string> kinds[] = {{BM_PaletteRank, "BM_PaletteRank/"},
                                                   {BM_PaletteRankEvery, "BM_PaletteRankEvery/"}};
    for (const auto& [bench, name] : kinds)
        for (const auto& q : kQueries)
            benchmark::RegisterBenchmark((name + q.name).c_str(), bench, q.typed)
                ->Arg(10'000)
                ->Arg(100'000)
                ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_PlainScan", BM_PlainScan)
        ->Arg(10'000)
        ->Arg(100'000)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
