// What the parts of Datenbank share: the connection, the write transaction guard, reading
// position rows, and the German form of database errors. Private to the database.
#pragma once

#include <kelvaro/db.h>

#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/SQLiteCpp.h>

#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace kelvaro {

using Ids = std::vector<std::int64_t>;
using IdMenge = std::set<std::int64_t>;

inline constexpr const char* MELDUNG_ERLEDIGT = "Diese Abrechnung ist als erledigt gekennzeichnet.";
inline constexpr const char* MELDUNG_ABGERECHNET = "Die Position ist bereits abgerechnet.";

struct Datenbank::Impl {
    explicit Impl(Datenbank& o) : owner(o) {}

    Datenbank& owner;
    std::filesystem::path pfad;
    std::optional<SQLite::Database> db;

    SQLite::Database& verbindung();

    // Schema and fingerprints (schema.cpp).
    void anlegen_und_migrieren();
    void _migrieren();
    void _fingerabdruecke_nachtragen();
    void _hand_prozente_uebernehmen();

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

// Derives the dealer and the commission type of position rows from one snapshot of the
// identifiers and fixed types.
class Ableitung {
  public:
    explicit Ableitung(Datenbank& db);
    void anwenden(PositionZeile& p);

  private:
    Zuordner finde_;
    FesteTypen fest_;
    std::unordered_map<std::string, std::string> typen_;  // detected once per combination
    std::string schluessel_;
};

// A snapshot of every dealer (active or not), every rule and the standard scale: computes the
// payout of a position.
class Rechner {
  public:
    explicit Rechner(Datenbank& db);
    // (amount, percentage or absent for a bonus amount) for dealer `hid`.
    std::pair<Cent, std::optional<double>> rechne(const PositionZeile& p, std::int64_t hid,
                                                  const std::string& typ,
                                                  std::int64_t karten) const;
    // The same for a listed row: its own dealer and type, the cards counted for them.
    std::pair<Cent, std::optional<double>> rechne(const PositionZeile& p,
                                                  const KartenZahl& karten) const;

  private:
    struct Eintrag {
        Haendler haendler;
        std::map<std::string, double> regeln;
    };
    Staffel standard_;
    std::unordered_map<std::int64_t, Eintrag> haendler_;
};

// Adds the bonus cards of the rows to the counts (without the floor at 0).
void karten_addieren(KartenZahl& karten, const std::vector<PositionZeile>& positionen);
// Counts below 0 become 0.
void karten_abschliessen(KartenZahl& karten);

// Recomputes the open positions of `liste` (rows with derived fields) and stores the changed
// ones: the positions of `pids` (all when absent) and every annual-bonus position.
std::int64_t neu_rechnen(SQLite::Database& d, const std::vector<PositionZeile>& liste,
                         const KartenZahl& karten, const Rechner& rechner,
                         const std::optional<IdMenge>& pids, bool auch_manuelle);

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

// The German sentence for a failure of the database library, its own words in brackets.
std::string datenbank_grund(const SQLite::Exception& e);
// Throws DatenbankFehler with that sentence.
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

// Runs one changing statement in a transaction of its own; `binden` binds its values.
template <class Binden>
void aendern(Datenbank::Impl& impl, const std::string& sql, Binden&& binden) {
    sicher([&] {
        auto& d = impl.verbindung();
        Schreiben t(d);
        SQLite::Statement s(d, sql);
        binden(s);
        s.exec();
        t.commit();
    });
}

// The whole numbers in the first column of every row of a query.
Ids ids_lesen(SQLite::Statement& q);

// The ids as a JSON array text, for "IN (SELECT value FROM json_each(?))".
std::string json_ids(const Ids& ids);

std::optional<std::string> opt_text(const SQLite::Column& c);
std::optional<std::int64_t> opt_int(const SQLite::Column& c);
std::optional<double> opt_real(const SQLite::Column& c);
void bind_opt(SQLite::Statement& s, int i, const std::optional<std::string>& v);
void bind_opt(SQLite::Statement& s, int i, const std::optional<std::int64_t>& v);
void bind_opt(SQLite::Statement& s, int i, const std::optional<double>& v);

}  // namespace kelvaro
