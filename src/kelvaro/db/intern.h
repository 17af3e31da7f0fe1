// What the parts of Datenbank share: the connection, the write transaction guard, reading
// position rows, and the German form of database errors. Private to the database.
#pragma once

#include <kelvaro/db.h>

#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/SQLiteCpp.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kelvaro {

using Ids = std::vector<std::int64_t>;
using IdMenge = std::set<std::int64_t>;

inline constexpr const char* MELDUNG_ERLEDIGT = "Diese Abrechnung ist als erledigt gekennzeichnet.";
inline constexpr const char* MELDUNG_ABGERECHNET = "Die Position ist bereits abgerechnet.";

struct Datenbank::Impl {
    Datenbank& owner;
    std::filesystem::path pfad;
    std::optional<SQLite::Database> db;

    SQLite::Database& verbindung();

    // Schema and fingerprints (schema.cpp).
    void anlegen_und_migrieren();
    void _migrieren();
    void _fingerabdruecke_nachtragen();

    // Listing (abrechnung.cpp): the stored columns of a settlement's positions, with `doppelt`;
    // Datenbank::positionen adds dealer and type.
    std::vector<PositionZeile> positionen_gespeichert(std::int64_t aid);
    bool ist_erledigt(std::int64_t aid);
    void _nicht_erledigt(std::int64_t aid);

    // Calculation (berechnung.cpp), inside an open transaction.
    std::int64_t _regeln_anwenden(std::int64_t aid, const std::optional<IdMenge>& pids,
                                  bool auch_manuelle);

    // Settling (abrechnen.cpp), inside an open transaction.
    std::int64_t abrechnen(const Ids& pids, const std::string& wann);
    std::int64_t aufheben(const Ids& pids);

    // Positions among `pids` that exist, are not settled and lie in an open settlement.
    Ids _offene(const Ids& pids);
    // The distinct settlements of the given positions.
    Ids _abrechnungen_von(const Ids& pids);
    // The ids of all positions of a settlement.
    Ids alle_positionen(std::int64_t aid);
};

// A write transaction that takes the write lock at once (BEGIN IMMEDIATE). Inside an already open
// transaction it joins that one, so operations can be composed. Rolls back unless committed.
class Schreiben {
  public:
    explicit Schreiben(SQLite::Database& db);
    ~Schreiben();
    Schreiben(const Schreiben&) = delete;
    Schreiben& operator=(const Schreiben&) = delete;
    void commit();

  private:
    SQLite::Database& db_;
    bool eigen_ = false;
    bool fertig_ = false;
};

// Throws DatenbankFehler with a German message for a failure of the database library.
[[noreturn]] void datenbankfehler(const SQLite::Exception& e);

// Runs f and turns a failure of the database library into DatenbankFehler.
template <class F>
auto sicher(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const SQLite::Exception& e) {
        datenbankfehler(e);
    }
}

// "anbieter, zeitraum, …, betrag_orig": the fingerprint columns for a SELECT.
std::string fp_spalten_sql();

// The ids as a JSON array text, for "IN (SELECT value FROM json_each(?))".
std::string json_ids(const Ids& ids);

std::optional<std::string> opt_text(const SQLite::Column& c);
std::optional<std::int64_t> opt_int(const SQLite::Column& c);
std::optional<double> opt_real(const SQLite::Column& c);
void bind_opt(SQLite::Statement& s, int i, const std::optional<std::string>& v);
void bind_opt(SQLite::Statement& s, int i, const std::optional<std::int64_t>& v);
void bind_opt(SQLite::Statement& s, int i, const std::optional<double>& v);

}  // namespace kelvaro
