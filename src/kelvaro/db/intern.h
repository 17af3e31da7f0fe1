// What the parts of Datenbank share: the connection, the write transaction guard, reading
// position rows, and the German form of database errors. Private to the database.
#pragma once

#include <kelvaro/db.h>

#include <kelvaro/db/verbindung.h>

#include <SQLiteCpp/Exception.h>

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
    std::unique_ptr<Verbindung> db;

    Verbindung& verbindung();

    // Schema and fingerprints (schema.cpp).
    void anlegen_und_migrieren();
    // The columns that later versions added.
    void _migrieren();
    // What later versions derive from the rows of a database of `version` (absent: a new one):
    // fingerprints, decisions by hand, the dealers' folded names.
    void _nachziehen(std::optional<int> version);
    void _fingerabdruecke_nachtragen();
    void _hand_prozente_uebernehmen();
    // The folded name of every dealer, and the unique index on it unless two names differ only
    // in case (haendler.cpp).
    void _namen_falten();

    // Listing (abrechnung.cpp): the stored columns of a settlement's positions, with `doppelt`;
    // Datenbank::positionen adds dealer and type.
    std::vector<PositionZeile> positionen_gespeichert(std::int64_t aid);
    bool ist_erledigt(std::int64_t aid);
    void _nicht_erledigt(std::int64_t aid);

    // Calculation (berechnung.cpp), inside an open transaction.
    std::int64_t _regeln_anwenden(std::int64_t aid, const std::optional<IdMenge>& pids,
                                  bool auch_manuelle);
    // Every settlement that is not closed, by the rules as they stand, hand-set amounts kept;
    // the number of changed positions.
    std::int64_t _offene_neu_berechnen();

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
    // Whether `prozent` is a percentage the rules can have given the listed row, now or before a
    // change of its dealer's identifiers, standard percentage or its commission type's type:
    // 100 % (what a row without dealer gets, and what a dealer starts with), any percentage on a
    // row that has no dealer now, or its dealer's standard percentage, his rule for its
    // commission type, or his airtime percentage when the row is airtime by its fixed or its
    // detected type.
    bool regel_prozent_moeglich(const PositionZeile& p, double prozent) const;

  private:
    struct Eintrag {
        Haendler haendler;
        std::map<std::string, double> regeln;
    };
    Staffel standard_;
    std::unordered_map<std::int64_t, Eintrag> haendler_;
};

// The dealers of a database, of any version, whose names differ only in case (haendler.cpp).
Namensgleiche namensgleiche(Verbindung& d);

// Adds the bonus cards of the rows to the counts (without the floor at 0).
void karten_addieren(KartenZahl& karten, const std::vector<PositionZeile>& positionen);
// Counts below 0 become 0.
void karten_abschliessen(KartenZahl& karten);

// Recomputes the open positions of `liste` (rows with derived fields) and stores the changed
// ones: the positions of `pids` (all when absent) and every annual-bonus position.
std::int64_t neu_rechnen(Verbindung& d, const std::vector<PositionZeile>& liste,
                         const KartenZahl& karten, const Rechner& rechner,
                         const std::optional<IdMenge>& pids, bool auch_manuelle);

// A write transaction: on the file it takes the write lock at once (BEGIN IMMEDIATE), on the
// server it is serializable. Inside an already open transaction it joins that one, so operations
// can be composed. Rolls back unless committed.
class Schreiben {
  public:
    explicit Schreiben(Verbindung& db);
    ~Schreiben();
    Schreiben(const Schreiben&) = delete;
    Schreiben& operator=(const Schreiben&) = delete;
    void commit();

  private:
    Verbindung& db_;
    bool eigen_ = false;
    bool fertig_ = false;
};

// The German sentence for a failure of the database library, its own words in brackets.
std::string datenbank_grund(const SQLite::Exception& e);
std::string datenbank_grund(const ServerFehler& e);
// Throws DatenbankFehler with that sentence (DatenbankKonflikt for a collision on the server).
[[noreturn]] void datenbankfehler(const SQLite::Exception& e);
[[noreturn]] void datenbankfehler(const ServerFehler& e);

// How many operations are running on this thread (the outermost one is 1).
int& sicher_tiefe();
// Before the next try of an operation that collided with another PC's: a short, growing,
// randomised pause. False when the tries are used up.
bool noch_einmal(int versuch);

// Runs f and turns a failure of the database library into DatenbankFehler. On the server two
// PCs' transactions may collide; the database then refuses one of them whole, and the outermost
// operation runs again from the start (its work so far was rolled back), so a collision never
// reaches the user unless it keeps recurring.
template <class F>
auto sicher(F&& f) -> decltype(f()) {
    struct Tiefe {
        Tiefe() { ++sicher_tiefe(); }
        ~Tiefe() { --sicher_tiefe(); }
    } tiefe;
    for (int versuch = 1;; ++versuch) {
        try {
            try {
                return f();
            } catch (const SQLite::Exception& e) {
                datenbankfehler(e);
            } catch (const ServerFehler& e) {
                datenbankfehler(e);
            }
        } catch (const DatenbankKonflikt&) {
            if (sicher_tiefe() > 1 || !noch_einmal(versuch)) throw;
        }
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
        Anweisung s(d, sql);
        binden(s);
        s.exec();
        t.commit();
    });
}

// The whole numbers in the first column of every row of a query.
Ids ids_lesen(Anweisung& q);

// The ids as a JSON array text, for "IN (SELECT value FROM json_each(?))".
std::string json_ids(const Ids& ids);

std::optional<std::string> opt_text(const Spalte& c);
std::optional<std::int64_t> opt_int(const Spalte& c);
std::optional<double> opt_real(const Spalte& c);
void bind_opt(Anweisung& s, int i, const std::optional<std::string>& v);
void bind_opt(Anweisung& s, int i, const std::optional<std::int64_t>& v);
void bind_opt(Anweisung& s, int i, const std::optional<double>& v);

}  // namespace kelvaro
