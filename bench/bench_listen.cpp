// The main window's two lists on 50,000 positions of one settlement: the database's own
// positionen, the full refresh as the main window runs it (fresh positionen read, dealer list,
// table rebuilt with a tree view attached), the two list rebuilds alone, and one search keystroke.
// The refresh should stay within 1.5 times positionen, a keystroke within a fifth of it.
// Run: build/bench/bench_listen (offscreen; no display needed)
#include <kelvaro/db.h>
#include <kelvaro/gui/app/haendler_modell.h>
#include <kelvaro/gui/app/listen.h>
#include <kelvaro/gui/app/positionen_modell.h>
#include <kelvaro/gui/win95.h>

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QTreeView>

#include <filesystem>
#include <memory>
#include <random>

namespace {

namespace fs = std::filesystem;
using namespace kelvaro;
using namespace kelvaro::gui;

constexpr int ANZAHL = 50000;

ImportErgebnis daten() {
    ImportErgebnis e;
    e.datei = "freenet.csv";
    e.sha256 = std::string(64, 'a');
    e.format = "freenet";
    std::mt19937 zufall(4711);
    const char* arten[] = {"Aktivierung", "Verlängerung", "Jahresbonus 2026", "Airtime",
                           "Gutschrift"};
    const char* vornamen[] = {"Ute", "Jörg", "Ömer", "Anna", "Kai"};
    for (int i = 0; i < ANZAHL; ++i) {
        Position p;
        p.anbieter = i % 7 == 0 ? "vodafone" : "freenet";
        p.zeitraum = i % 2 ? "2026.10.01-2026.10.07" : "2026.10.08-2026.10.14";
        p.provisionsart = arten[i % 5];
        // 250 dealers' identifiers, 10 unknown ones, 2 own ones.
        p.kennung = std::to_string(1000 + i % 262);
        p.datum = std::chrono::year{2026} / 10 / (1 + i % 28);
        p.rufnummer = "0151" + std::to_string(1000000 + zufall() % 9000000);
        p.imei = "35" + std::to_string(100000000000ULL + zufall() % 900000000000ULL);
        p.geraet = "Apple iPhone 15";
        p.vorname = vornamen[i % 5];
        p.name = "Kranz " + std::to_string(i % 997);
        p.tarif = "Allnet Flat";
        p.betrag_cent = static_cast<Cent>(zufall() % 30000) - 5000;
        p.quelle = e.datei;
        e.positionen.push_back(std::move(p));
    }
    return e;
}

struct Bestand {
    fs::path pfad = fs::temp_directory_path() / "kelvaro-bench-listen.db";
    std::unique_ptr<Datenbank> db;
    std::int64_t aid = 0;

    Bestand() {
        fs::remove(pfad);
        db = std::make_unique<Datenbank>(pfad);
        for (int i = 0; i < 250; ++i) {
            Haendler h;
            h.name = "Händler " + std::to_string(i);
            h.standard_prozent = 80;
            h.aktiv = i % 10 != 0;
            db->haendler_speichern(
                h, {{"freenet", std::to_string(1000 + i)}, {"vodafone", std::to_string(1000 + i)}});
        }
        db->eigene_setzen("freenet", "1260");
        db->eigene_setzen("freenet", "1261");
        aid = db->abrechnung_neu("Oktober");
        db->importieren(aid, daten());
    }
    ~Bestand() {
        db.reset();
        fs::remove(pfad);
    }
};

Bestand& bestand() {
    static Bestand b;
    return b;
}

// The main window's lists: a dealer list and a position table, each in a tree view.
struct Listen {
    HaendlerModell hmodell;
    PositionenModell pmodell;
    QTreeView htree, ptree;
    Listen() {
        htree.setModel(&hmodell);
        ptree.setModel(&pmodell);
        ptree.setUniformRowHeights(true);
        ptree.resize(900, 600);
    }

    // The rows are handed to the table, which keeps them (positionen() gives them back).
    void aktualisieren(Datenbank& db, std::int64_t aid) {
        auto positionen = db.positionen(aid);
        neu_aufbauen(db.haendler_liste(), std::move(positionen));
    }

    void neu_aufbauen(const std::vector<Haendler>& haendler,
                      std::vector<PositionZeile> positionen) {
        hmodell.setzen(haendler_zeilen(positionen, haendler));
        auto stand = klappstand(ptree);
        pmodell.setzen(std::move(positionen), haendler_namen(haendler), ALLE, {});
        klappen_herstellen(ptree, stand);
    }

    void suchen(const QString& text) {
        auto stand = klappstand(ptree);
        pmodell.suche_setzen(text);
        klappen_herstellen(ptree, stand);
    }
};

void BM_positionen(benchmark::State& state) {
    auto& b = bestand();
    for (auto _ : state) benchmark::DoNotOptimize(b.db->positionen(b.aid));
}

void BM_aktualisieren(benchmark::State& state) {
    auto& b = bestand();
    Listen l;
    for (auto _ : state) l.aktualisieren(*b.db, b.aid);
    state.counters["gruppen"] = static_cast<double>(l.pmodell.rowCount());
}

// The two list rebuilds from positions already read, once with the rows moved into the table and
// once with a copy (a caller that keeps its own vector pays for the copy).
void BM_listen_ohne_lesen(benchmark::State& state) {
    auto& b = bestand();
    auto haendler = b.db->haendler_liste();
    const auto positionen = b.db->positionen(b.aid);
    const bool kopie = state.range(0) == 1;
    Listen l;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<PositionZeile> zeilen;
        if (!kopie) zeilen = positionen;
        state.ResumeTiming();
        l.neu_aufbauen(haendler, kopie ? positionen : std::move(zeilen));
    }
}

// One keystroke after the first: the search texts are made, only filtering and grouping remain.
void BM_suche_tastendruck(benchmark::State& state) {
    auto& b = bestand();
    Listen l;
    l.aktualisieren(*b.db, b.aid);
    l.suchen(QStringLiteral("kranz 1"));
    bool wechsel = false;
    for (auto _ : state) {
        l.suchen(wechsel ? QStringLiteral("kranz 12") : QStringLiteral("kranz 1"));
        wechsel = !wechsel;
    }
    state.counters["treffer"] = static_cast<double>(l.pmodell.gesamt().anzahl);
}

// The first keystroke over freshly read rows, which also lowers the search texts.
void BM_suche_erster_tastendruck(benchmark::State& state) {
    auto& b = bestand();
    Listen l;
    for (auto _ : state) {
        state.PauseTiming();
        l.aktualisieren(*b.db, b.aid);
        state.ResumeTiming();
        l.suchen(QStringLiteral("k"));
    }
}

}  // namespace

BENCHMARK(BM_positionen)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_aktualisieren)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_listen_ohne_lesen)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->ArgName("kopie")
    ->Arg(0)
    ->Arg(1);
BENCHMARK(BM_suche_tastendruck)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_suche_erster_tastendruck)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    design_setzen(QStringLiteral("modern"));
    apply(app);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
