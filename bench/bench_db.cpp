// The database on 50,000 positions of one file: importieren, positionen and neu_berechnen,
// against the floor of a bare prepared insert of the same rows in one transaction and a bare
// SELECT * of them. Run: build/bench/bench_db
#include <kelvaro/db.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

namespace {

namespace fs = std::filesystem;
using namespace kelvaro;

constexpr int ANZAHL = 50000;

const ImportErgebnis& daten() {
    static const ImportErgebnis erg = [] {
        ImportErgebnis e;
        e.datei = "freenet.csv";
        e.sha256 = std::string(64, 'a');
        e.format = "freenet";
        std::mt19937 zufall(4711);
        const char* arten[] = {"Aktivierung", "Verlängerung", "Jahresbonus 2026", "Airtime",
                               "Gutschrift"};
        for (int i = 0; i < ANZAHL; ++i) {
            Position p;
            p.anbieter = "freenet";
            p.zeitraum = "2026.10.01-2026.10.07";
            p.provisionsart = arten[i % 5];
            p.kennung = std::to_string(1000 + i % 250);
            p.datum = std::chrono::year{2026} / 1 / 1;
            p.rufnummer = "0151" + std::to_string(1000000 + zufall() % 9000000);
            p.imei = "35" + std::to_string(100000000000ULL + zufall() % 900000000000ULL);
            p.geraet = "Apple iPhone 15";
            p.vorname = "Ute";
            p.name = "Kranz " + std::to_string(i % 997);
            p.tarif = "Allnet Flat";
            p.betrag_cent = static_cast<Cent>(zufall() % 30000) - 5000;
            p.netz = "D2";
            p.dienst = "Mobil";
            p.quelle = e.datei;
            p.roh = "{\"Zeitraum\": \"2026.10.01-2026.10.07\", \"Verguetungsart\": \"" +
                    p.provisionsart + "\", \"Unterhaendler\": \"" + p.kennung +
                    "\", \"Betrag\": " + std::to_string(p.betrag_cent / 100.0) + "}";
            e.positionen.push_back(std::move(p));
        }
        return e;
    }();
    return erg;
}

fs::path frischer_pfad() {
    fs::path p = fs::temp_directory_path() / "kelvaro-bench.db";
    fs::remove(p);
    return p;
}

// A database with the dealers of the generated identifiers (every 10th one inactive).
std::unique_ptr<Datenbank> mit_haendlern(const fs::path& pfad) {
    auto db = std::make_unique<Datenbank>(pfad);
    for (int i = 0; i < 250; ++i) {
        Haendler h;
        h.name = "Händler " + std::to_string(i);
        h.standard_prozent = 80;
        h.airtime_prozent = 10;
        h.aktiv = i % 10 != 0;
        auto hid = db->haendler_speichern(h, {{"freenet", std::to_string(1000 + i)}});
        if (i % 3 == 0) db->regel_setzen(hid, "Verlängerung", 50);
    }
    return db;
}

void BM_importieren(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto pfad = frischer_pfad();
        auto db = mit_haendlern(pfad);
        auto aid = db->abrechnung_neu("Oktober");
        state.ResumeTiming();
        db->importieren(aid, daten());
    }
}

void BM_bare_insert(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto pfad = frischer_pfad();
        {
            Datenbank db(pfad);
            db.abrechnung_neu("Oktober");
        }
        SQLite::Database d(pfad.string(), SQLite::OPEN_READWRITE);
        state.ResumeTiming();
        SQLite::Transaction t(d);
        SQLite::Statement s(d,
                            "INSERT INTO position (abrechnung_id, datei_id, reihenfolge, anbieter, "
                            "zeitraum, provisionsart, kennung, datum, rufnummer, imei, geraet, "
                            "vorname, name, tarif, netz, dienst, aktionscode, quelle, betrag_orig, "
                            "betrag, prozent, manuell, roh, fp) VALUES (1, NULL, ?, ?, ?, ?, ?, ?, "
                            "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 100, 0, ?, ?)");
        std::int64_t n = 0;
        for (const auto& p : daten().positionen) {
            s.reset();
            int i = 1;
            s.bind(i++, ++n);
            for (const std::string* t : {&p.anbieter, &p.zeitraum, &p.provisionsart, &p.kennung})
                s.bindNoCopy(i++, *t);
            s.bind(i++, "2026-01-01");
            for (const std::string* t : {&p.rufnummer, &p.imei, &p.geraet, &p.vorname, &p.name,
                                         &p.tarif, &p.netz, &p.dienst, &p.aktionscode, &p.quelle})
                s.bindNoCopy(i++, *t);
            s.bind(i++, p.betrag_cent);
            s.bind(i++, p.betrag_cent);
            s.bindNoCopy(i++, p.roh);
            s.bind(i++, std::to_string(n));
            s.exec();
        }
        t.commit();
    }
}

// One database with the imported file, shared by the reading benchmarks.
Datenbank& befuellt() {
    static auto db = [] {
        auto d = mit_haendlern(frischer_pfad());
        d->importieren(d->abrechnung_neu("Oktober"), daten());
        return d;
    }();
    return *db;
}

void BM_positionen(benchmark::State& state) {
    auto& db = befuellt();
    for (auto _ : state) benchmark::DoNotOptimize(db.positionen(1));
}

void BM_neu_berechnen(benchmark::State& state) {
    auto& db = befuellt();
    for (auto _ : state) benchmark::DoNotOptimize(db.neu_berechnen(1, true));
}

void BM_bare_select(benchmark::State& state) {
    befuellt();
    SQLite::Database d((fs::temp_directory_path() / "kelvaro-bench.db").string());
    for (auto _ : state) {
        SQLite::Statement q(d, "SELECT * FROM position WHERE abrechnung_id = 1");
        std::size_t summe = 0;
        while (q.executeStep()) {
            for (int i = 0; i < q.getColumnCount(); ++i) {
                auto c = q.getColumn(i);
                if (c.isInteger())
                    summe += static_cast<std::size_t>(c.getInt64());
                else if (c.isFloat())
                    summe += static_cast<std::size_t>(c.getDouble());
                else if (c.isText())
                    summe += c.getString().size();
            }
        }
        benchmark::DoNotOptimize(summe);
    }
}

}  // namespace

BENCHMARK(BM_bare_insert)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_importieren)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_bare_select)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_positionen)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_neu_berechnen)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
