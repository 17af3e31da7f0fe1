// Reading a large statement file with lies_datei. The file comes from KELVARO_BENCH_DATEI
// (see bench/import_vergleich.sh, which generates it and runs the reference readers);
// peak memory of the whole process is reported as the counter "spitze_mb".
#include <kelvaro/importer.h>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>

namespace {

void BM_lies_datei(benchmark::State& state) {
    const char* datei = std::getenv("KELVARO_BENCH_DATEI");
    if (!datei) {
        state.SkipWithError("KELVARO_BENCH_DATEI nicht gesetzt");
        return;
    }
    std::size_t positionen = 0;
    for (auto _ : state) {
        auto erg = kelvaro::lies_datei(datei);
        positionen = erg.positionen.size();
        benchmark::DoNotOptimize(erg);
    }
    rusage nutzung{};
    getrusage(RUSAGE_SELF, &nutzung);
    state.counters["positionen"] = static_cast<double>(positionen);
    state.counters["spitze_mb"] = static_cast<double>(nutzung.ru_maxrss) / 1024.0;
}

}  // namespace

BENCHMARK(BM_lies_datei)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
