// Reading a large statement file with lies_datei, and the same file through its reader alone
// with a receiver that drops every row (what reading, inflating, parsing and decoding cost
// without building positions). The file comes from KELVARO_BENCH_DATEI (see
// bench/import_vergleich.sh, which generates it and runs the reference readers); peak memory
// of the whole process is reported as the counter "spitze_mb". As in the program, memory freed by
// one read stays with the process for the next; "erster_ms" is the first read, on fresh pages.
#include <kelvaro/importer.h>
#include <kelvaro/importer/blatt.h>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

const char* bench_datei(benchmark::State& state) {
    const char* datei = std::getenv("KELVARO_BENCH_DATEI");
    if (!datei) state.SkipWithError("KELVARO_BENCH_DATEI nicht gesetzt");
    return datei;
}

void spitze_melden(benchmark::State& state) {
    rusage nutzung{};
    getrusage(RUSAGE_SELF, &nutzung);
    state.counters["spitze_mb"] = static_cast<double>(nutzung.ru_maxrss) / 1024.0;
}

void BM_lies_datei(benchmark::State& state) {
    const char* datei = bench_datei(state);
    if (!datei) return;
    // The first read in this process, timed alone: it pays for every page fresh, as the first
    // import of a session does; the later ones reuse the memory their predecessors freed.
    static const double erster_ms = [datei] {
        const auto anfang = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(kelvaro::lies_datei(datei));
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - anfang)
            .count();
    }();
    std::size_t positionen = 0;
    for (auto _ : state) {
        auto erg = kelvaro::lies_datei(datei);
        positionen = erg.positionen.size();
        benchmark::DoNotOptimize(erg);
    }
    state.counters["positionen"] = static_cast<double>(positionen);
    state.counters["erster_ms"] = erster_ms;
    spitze_melden(state);
}

class Verwerfen final : public kelvaro::importer::ZeilenEmpfaenger {
  public:
    std::uint64_t zellen = 0;
    void blatt(const std::string&) override {}
    bool zeile(std::uint64_t, kelvaro::importer::Zeile& zeile) override {
        zellen += zeile.size();
        return true;
    }
};

void BM_nur_lesen(benchmark::State& state) {
    const char* datei = bench_datei(state);
    if (!datei) return;
    const auto endung = std::filesystem::path(datei).extension();
    auto* lesen = endung == ".csv"   ? kelvaro::importer::lies_csv
                  : endung == ".xls" ? kelvaro::importer::lies_xls
                                     : kelvaro::importer::lies_xlsx;
    std::uint64_t zellen = 0;
    for (auto _ : state) {
        Verwerfen v;
        lesen(datei, v);
        zellen = v.zellen;
    }
    state.counters["zellen"] = static_cast<double>(zellen);
    spitze_melden(state);
}

// What merely making the result costs, whatever reads the file: the positions of one read
// copied into a new list (every text written into its store, as a reader writes it) and freed
// again. With the reader alone above it gives the floor of lies_datei.
void BM_positionen_kopieren(benchmark::State& state) {
    const char* datei = bench_datei(state);
    if (!datei) return;
    const auto vorlage = kelvaro::lies_datei(datei).positionen;
    for (auto _ : state) {
        kelvaro::Positionen kopie(vorlage);
        benchmark::DoNotOptimize(kopie);
    }
    spitze_melden(state);
}

}  // namespace

BENCHMARK(BM_lies_datei)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_nur_lesen)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_positionen_kopieren)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// As the program starts: memory freed by one read stays for the next.
int main(int argc, char** argv) {
    kelvaro::speicher_fuer_importe_behalten();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
