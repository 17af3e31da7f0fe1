// The database on 50,000 positions of one file: importieren, positionen and neu_berechnen,
// against the floor of a bare prepared insert of the same rows in one transaction and a bare
// SELECT * of them. Run: build/bench/bench_db
//
// With KELVARO_BENCH_PG set to a PostgreSQL URI of a maintenance database (for example the one
// scripts/pg-testserver prints), the same on a server database, against a bare COPY and a bare
// batched INSERT of the same rows and a bare SELECT * through libpq.
#include <kelvaro/db.h>

#include <kelvaro/text.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <filesystem>
#include <random>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using namespace kelvaro;

// Row count shared by every benchmark here. It divides evenly by the server batch size of 500,
// which BM_server_bare_insert needs: 100 batches of 500.
constexpr int ANZAHL = 50000;

const ImportErgebnis& daten() {
    // Built once, on the first call, and then shared by every benchmark. The fixed seed gives the
    // same numbers, identifiers and amounts on every run, so results stay comparable.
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
            // The identifiers cycle through 1000 to 1249, the same values mit_haendlern registers
            // for its 250 dealers, so every position finds a dealer.
            p.kennung = std::to_string(1000 + i % 250);
            p.datum = std::chrono::year{2026} / 1 / 1;
            // Seven random digits from 1000000 to 9999999 follow the prefix. The IMEI below takes
            // twelve digits from 100000000000 to 999999999999, making 14 characters.
            p.rufnummer = "0151" + std::to_string(1000000 + zufall() % 9000000);
            p.imei = "35" + std::to_string(100000000000ULL + zufall() % 900000000000ULL);
            p.geraet = "Apple iPhone 15";
            p.vorname = "Ute";
            p.name = "Kranz " + std::to_string(i % 997);
            p.tarif = "Allnet Flat";
            // Amounts run from -5000 to 24999 cents, so some rows are negative.
            p.betrag_cent = static_cast<Cent>(zufall() % 30000) - 5000;
            p.netz = "D2";
            p.dienst = "Mobil";
            p.quelle = e.datei;
            // A JSON object of the row, whose amount is written in euros with six decimals, for
            // example 1234 cents becomes 12.340000.
            p.roh = "{\"Zeitraum\": \"2026.10.01-2026.10.07\", \"Verguetungsart\": \"" +
                    p.provisionsart.str() + "\", \"Unterhaendler\": \"" + p.kennung.str() +
                    "\", \"Betrag\": " + std::to_string(p.betrag_cent / 100.0) + "}";
            e.positionen.push_back(std::move(p));
        }
        return e;
    }();
    return erg;
}

fs::path frischer_pfad() {
    // Every call uses the same file name in the temp directory. Removing it first means each
    // caller starts with an empty database, and BM_bare_select depends on finding the file at this
    // path.
    fs::path p = fs::temp_directory_path() / "kelvaro-bench.db";
    fs::remove(p);
    return p;
}

// A database with the dealers of the generated identifiers (every 10th one inactive).
std::unique_ptr<Datenbank> mit_haendlern(const fs::path& pfad) {
    // Dealer i gets identifier 1000+i. Every 10th dealer (25 of 250) is inactive, and every third
    // one gets a rule of 50 for "Verlängerung".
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

// ---- the server

struct PgSchliessen {
    // Lets unique_ptr close the connection with PQfinish however the scope is left, including when
    // pg throws.
    void operator()(PGconn* c) const { PQfinish(c); }
};
using PgVerbindung = std::unique_ptr<PGconn, PgSchliessen>;

PgVerbindung pg(const std::string& uri) {
    // PQconnectdb returns an object even when the connection fails, so it is owned before the
    // status is checked and freed by the throw.
    PgVerbindung c(PQconnectdb(uri.c_str()));
    if (PQstatus(c.get()) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(c.get()));
    return c;
}

void pg_exec(PGconn* c, const std::string& sql) {
    // Every result is freed before the status is checked, so a throw does not leak it.
    PGresult* r = PQexec(c, sql.c_str());
    const auto status = PQresultStatus(r);
    PQclear(r);
    // PGRES_COPY_IN counts as success because COPY … FROM STDIN answers with it and then expects
    // the data.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_COPY_IN)
        throw std::runtime_error(sql.substr(0, 60) + ": " + PQerrorMessage(c));
}

const std::string& server_basis() {
    // Read once. main treats an empty value as "no server" and registers no server benchmarks.
    static const std::string basis = text::umgebung("KELVARO_BENCH_PG");
    return basis;
}

// The URI of an empty database "kelvaro_bench" on the server (made anew each time).
fs::path frische_serverdatenbank() {
    auto c = pg(server_basis());
    // FORCE drops the database even while sessions from an earlier run are still connected to it.
    pg_exec(c.get(), "DROP DATABASE IF EXISTS kelvaro_bench WITH (FORCE)");
    // template0 is used because a database copied from template1 cannot choose a different
    // encoding.
    pg_exec(c.get(), "CREATE DATABASE kelvaro_bench TEMPLATE template0 ENCODING 'UTF8'");
    const std::string& b = server_basis();
    // Keeps everything up to and including the last '/' and swaps the database name, so
    // ".../postgres" becomes ".../kelvaro_bench" with the same host and credentials.
    return b.substr(0, b.rfind('/') + 1) + "kelvaro_bench";
}

// The row of one position in COPY's text form (the benchmark's texts need no escapes).
std::string copy_zeile(const Position& p, std::int64_t n) {
    // Fields in POSITION_SPALTEN order: settlement 1, a NULL datei_id written as \N, and n as
    // reihenfolge. The line ends with prozent 100, manuell 0, roh and n again as fp, giving 24
    // fields.
    std::string z = "1\t\\N\t" + std::to_string(n);
    for (const Feldtext* t : {&p.anbieter, &p.zeitraum, &p.provisionsart, &p.kennung})
        (z += "\t") += *t;
    z += "\t2026-01-01";
    for (const Feldtext* t : {&p.rufnummer, &p.imei, &p.geraet, &p.vorname, &p.name, &p.tarif,
                              &p.netz, &p.dienst, &p.aktionscode, &p.quelle})
        (z += "\t") += *t;
    z += "\t" + std::to_string(p.betrag_cent) + "\t" + std::to_string(p.betrag_cent) +
         "\t100\t0\t" + p.roh.str() + "\t" + std::to_string(n) + "\n";
    return z;
}

constexpr const char* POSITION_SPALTEN =
    "abrechnung_id, datei_id, reihenfolge, anbieter, zeitraum, provisionsart, kennung, datum, "
    "rufnummer, imei, geraet, vorname, name, tarif, netz, dienst, aktionscode, quelle, "
    "betrag_orig, betrag, prozent, manuell, roh, fp";

// A fresh server database with the tables and one settlement; the bare connection to it.
PgVerbindung server_mit_tabellen() {
    const auto uri = frische_serverdatenbank();
    {
        // Opening a Datenbank lays out the tables. Its scope closes before the bare connection
        // opens. The bare rows hard-code abrechnung_id 1, which relies on this being the first
        // settlement.
        Datenbank db(uri);
        db.abrechnung_neu("Oktober");
    }
    return pg(uri.string());
}

void BM_server_bare_copy(benchmark::State& state) {
    for (auto _ : state) {
        // Dropping and recreating the database stays out of the timing; only the load itself is
        // measured.
        state.PauseTiming();
        auto c = server_mit_tabellen();
        state.ResumeTiming();
        pg_exec(c.get(), "BEGIN");
        pg_exec(c.get(), std::string("COPY position (") + POSITION_SPALTEN + ") FROM STDIN");
        std::string puffer;
        std::int64_t n = 0;
        for (const auto& p : daten().positionen) {
            puffer += copy_zeile(p, ++n);
            // The buffer is flushed once it passes 1 MiB (1u << 20 bytes), which bounds its
            // memory. The remainder goes out after the loop.
            if (puffer.size() > (1u << 20)) {
                PQputCopyData(c.get(), puffer.data(), static_cast<int>(puffer.size()));
                puffer.clear();
            }
        }
        PQputCopyData(c.get(), puffer.data(), static_cast<int>(puffer.size()));
        PQputCopyEnd(c.get(), nullptr);
        while (PGresult* r = PQgetResult(c.get())) PQclear(r);
        pg_exec(c.get(), "COMMIT");
    }
}

// INSERT … VALUES (…), (…), … with 500 rows a statement, the values bound as text.
void BM_server_bare_insert(benchmark::State& state) {
    // SPALTEN counts the bound values of one row: reihenfolge, 4 texts, datum, 10 texts, two
    // amounts, roh and fp, which makes 20.
    constexpr int STAPEL = 500, SPALTEN = 20;
    // The values of reihenfolge … fp, without prozent and manuell, which are fixed.
    std::string sql = std::string("INSERT INTO position (") + POSITION_SPALTEN + ") VALUES ";
    for (int z = 0; z < STAPEL; ++z) {
        sql += z ? ", (1, NULL" : "(1, NULL";
        for (int s = 0; s < SPALTEN; ++s) {
            // Before roh (s == 18) the fixed prozent and manuell are written inline. The row still
            // binds 20 parameters, and row z = 1 starts at $21.
            if (s == 18) sql += ", 100, 0";
            sql += ", $" + std::to_string(z * SPALTEN + s + 1);
        }
        sql += ")";
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto c = server_mit_tabellen();
        state.ResumeTiming();
        pg_exec(c.get(), "BEGIN");
        // Prepared inside the timed part with 10000 parameters. With null types, the server infers
        // each parameter's type from its column.
        PGresult* r = PQprepare(c.get(), "stapel", sql.c_str(), STAPEL * SPALTEN, nullptr);
        const bool gut = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!gut) throw std::runtime_error(PQerrorMessage(c.get()));
        std::vector<std::string> werte;
        std::vector<const char*> zeiger;
        std::int64_t n = 0;
        const auto& alle = daten().positionen;
        for (std::size_t start = 0; start < alle.size(); start += STAPEL) {
            werte.clear();
            // Each batch takes exactly 500 rows because ANZAHL is a multiple of STAPEL.
            for (std::size_t i = start; i < start + STAPEL; ++i) {
                const auto& p = alle[i];
                werte.push_back(std::to_string(++n));
                for (const Feldtext* t : {&p.anbieter, &p.zeitraum, &p.provisionsart, &p.kennung})
                    werte.push_back(t->str());
                werte.push_back("2026-01-01");
                for (const Feldtext* t : {&p.rufnummer, &p.imei, &p.geraet, &p.vorname, &p.name,
                                          &p.tarif, &p.netz, &p.dienst, &p.aktionscode, &p.quelle})
                    werte.push_back(t->str());
                werte.push_back(std::to_string(p.betrag_cent));
                werte.push_back(std::to_string(p.betrag_cent));
                werte.push_back(p.roh.str());
                werte.push_back(std::to_string(n));
            }
            zeiger.clear();
            for (const auto& w : werte) zeiger.push_back(w.c_str());
            // Values go as text strings, with no lengths or formats, so the server parses each of
            // them.
            PGresult* e = PQexecPrepared(c.get(), "stapel", static_cast<int>(zeiger.size()),
                                         zeiger.data(), nullptr, nullptr, 0);
            if (PQresultStatus(e) != PGRES_COMMAND_OK)
                throw std::runtime_error(PQerrorMessage(c.get()));
            PQclear(e);
        }
        pg_exec(c.get(), "COMMIT");
    }
}

void BM_server_importieren(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto db = mit_haendlern(frische_serverdatenbank());
        auto aid = db->abrechnung_neu("Oktober");
        state.ResumeTiming();
        // Only the import is timed; the dealers and settlement were made with the clock paused.
        db->importieren(aid, daten());
    }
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
        // Opened after the Datenbank above has closed, so this bare connection is the only one on
        // the file.
        SQLite::Database d(pfad.string(), SQLite::OPEN_READWRITE);
        state.ResumeTiming();
        // All 50000 inserts share one transaction. Without it, SQLite would commit each row on its
        // own.
        SQLite::Transaction t(d);
        SQLite::Statement s(d,
                            "INSERT INTO position (abrechnung_id, datei_id, reihenfolge, anbieter, "
                            "zeitraum, provisionsart, kennung, datum, rufnummer, imei, geraet, "
                            "vorname, name, tarif, netz, dienst, aktionscode, quelle, betrag_orig, "
                            "betrag, prozent, manuell, roh, fp) VALUES (1, NULL, ?, ?, ?, ?, ?, ?, "
                            "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 100, 0, ?, ?)");
        std::int64_t n = 0;
        for (const auto& p : daten().positionen) {
            // The statement is reset before each row so it can be bound and run again. Indices
            // start at 1 and end at ?20.
            s.reset();
            int i = 1;
            s.bind(i++, ++n);
            for (const Feldtext* t : {&p.anbieter, &p.zeitraum, &p.provisionsart, &p.kennung})
                s.bind(i++, t->str());
            s.bind(i++, "2026-01-01");
            for (const Feldtext* t : {&p.rufnummer, &p.imei, &p.geraet, &p.vorname, &p.name,
                                      &p.tarif, &p.netz, &p.dienst, &p.aktionscode, &p.quelle})
                s.bind(i++, t->str());
            s.bind(i++, p.betrag_cent);
            s.bind(i++, p.betrag_cent);
            s.bind(i++, p.roh.str());
            s.bind(i++, std::to_string(n));
            s.exec();
        }
        // The commit is inside the timed part because writing out the transaction is part of the
        // floor being measured.
        t.commit();
    }
}

// A database at `pfad` with the dealers and the imported file.
std::unique_ptr<Datenbank> gefuellt(const fs::path& pfad) {
    auto d = mit_haendlern(pfad);
    d->importieren(d->abrechnung_neu("Oktober"), daten());
    return d;
}

// One database file, and one server database, shared by the reading benchmarks.
Datenbank& befuellt() {
    // Filled on first use, untimed relative to the loops, and kept for the life of the process.
    // Later frischer_pfad calls would remove this same file.
    static auto db = gefuellt(frischer_pfad());
    return *db;
}
Datenbank& server_befuellt() {
    static auto db = gefuellt(frische_serverdatenbank());
    return *db;
}

// The database comes from a function given as a template argument, so one body runs against the
// SQLite file and against the server.
template <Datenbank& (*Db)()>
void BM_positionen(benchmark::State& state) {
    auto& db = Db();
    // DoNotOptimize keeps the returned rows from being discarded unread.
    for (auto _ : state) benchmark::DoNotOptimize(db.positionen(1));
}

template <Datenbank& (*Db)()>
void BM_neu_berechnen(benchmark::State& state) {
    auto& db = Db();
    for (auto _ : state) benchmark::DoNotOptimize(db.neu_berechnen(1, true));
}

void BM_bare_select(benchmark::State& state) {
    // Called only to make sure the filled file exists before opening it directly by its path.
    befuellt();
    SQLite::Database d((fs::temp_directory_path() / "kelvaro-bench.db").string());
    for (auto _ : state) {
        // The statement is prepared in every iteration, so preparing is part of the measured cost.
        SQLite::Statement q(d, "SELECT * FROM position WHERE abrechnung_id = 1");
        std::size_t summe = 0;
        while (q.executeStep()) {
            for (int i = 0; i < q.getColumnCount(); ++i) {
                auto c = q.getColumn(i);
                // Each value is folded into a sum so the read cannot be optimized away. Integers
                // add their value, floats their truncated value, texts their length, and NULLs
                // nothing.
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

// Every value of every row read and turned into a number or a text, as the program does.
void BM_server_bare_select(benchmark::State& state) {
    auto& db = server_befuellt();
    // path() of the server database holds its URI, so a second, bare libpq connection reaches the
    // same data.
    auto c = pg(db.path().string());
    for (auto _ : state) {
        PGresult* r = PQexec(c.get(), "SELECT * FROM position WHERE abrechnung_id = 1");
        std::size_t summe = 0;
        const int zeilen = PQntuples(r), spalten = PQnfields(r);
        for (int z = 0; z < zeilen; ++z)
            for (int i = 0; i < spalten; ++i) {
                if (PQgetisnull(r, z, i)) continue;
                const Oid typ = PQftype(r, i);
                // Columns of type Oid 20 are parsed as integers with stoll; every other non-NULL
                // column counts its text length.
                if (typ == 20)
                    summe += static_cast<std::size_t>(std::stoll(PQgetvalue(r, z, i)));
                else
                    summe += std::string(PQgetvalue(r, z, i),
                                         static_cast<std::size_t>(PQgetlength(r, z, i)))
                                 .size();
            }
        PQclear(r);
        benchmark::DoNotOptimize(summe);
    }
}

}  // namespace

// Writing benchmarks get a fixed 5 iterations because each one rebuilds the database. Reading ones
// run for at least a second.
BENCHMARK(BM_bare_insert)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_importieren)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_bare_select)->Unit(benchmark::kMillisecond)->MinTime(1.0);
// Name drops the template argument from the reported name, so the SQLite results read as plain
// BM_positionen.
BENCHMARK(BM_positionen<befuellt>)
    ->Name("BM_positionen")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_neu_berechnen<befuellt>)
    ->Name("BM_neu_berechnen")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

int main(int argc, char** argv) {
    using Fall = std::pair<const char*, void (*)(benchmark::State&)>;
    // Server benchmarks are registered at run time, before Initialize, and only when the server
    // variable is set. Without it, only the SQLite ones above run.
    if (!server_basis().empty()) {
        for (auto [name, f] : {Fall{"BM_server_bare_copy", BM_server_bare_copy},
                               Fall{"BM_server_bare_insert", BM_server_bare_insert},
                               Fall{"BM_server_importieren", BM_server_importieren}})
            benchmark::RegisterBenchmark(name, f)->Unit(benchmark::kMillisecond)->Iterations(5);
        for (auto [name, f] : {Fall{"BM_server_bare_select", BM_server_bare_select},
                               Fall{"BM_server_positionen", BM_positionen<server_befuellt>},
                               Fall{"BM_server_neu_berechnen", BM_neu_berechnen<server_befuellt>}})
            benchmark::RegisterBenchmark(name, f)->Unit(benchmark::kMillisecond)->MinTime(1.0);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
