// The commission database: one SQLite file holding the dealers with their identifiers and payout
// rules, the settlements with their imported files and positions, and the fingerprints of every
// position ever paid. Every operation that changes data is one transaction, committed before it
// returns and rolled back wholly when it throws. There is no save step.
#pragma once

#include <kelvaro/fehler.h>
#include <kelvaro/importer.h>
#include <kelvaro/money.h>
#include <kelvaro/regeln.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kelvaro {

inline constexpr int SCHEMA_VERSION = 6;

// Assignment values that stand where a dealer id is expected.
inline constexpr std::int64_t UNZUGEORDNET = 0;
inline constexpr std::int64_t EIGEN = -2;
// The capitals rule, stored as an identifier.
inline constexpr std::string_view CAPS_ANBIETER = "vodafone_caps";
inline constexpr std::string_view CAPS_WERT = "*";

// The position columns that make up a fingerprint, in their order.
inline constexpr std::array<std::string_view, 13> FP_FELDER{
    "anbieter", "zeitraum", "provisionsart", "kennung", "datum",       "rufnummer",  "imei",
    "vorname",  "name",     "tarif",         "dienst",  "aktionscode", "betrag_orig"};

// A closed settlement or a settled position would change. Messages:
// "Diese Abrechnung ist als erledigt gekennzeichnet." / "Die Position ist bereits abgerechnet."
class AbrechnungErledigt : public Fehler {
  public:
    using Fehler::Fehler;
};

// A dealer name that another dealer already has, compared without regard to case (`text::falten`:
// "Müller" and "MÜLLER", "Straße" and "STRASSE" are the same name). The message names the dealer
// who has it.
class HaendlerNameVergeben : public Fehler {
  public:
    using Fehler::Fehler;
};

// A settlement title that another settlement already has (compared trimmed and without case).
class AbrechnungTitelVergeben : public Fehler {
  public:
    using Fehler::Fehler;
};

// Any other failure of the database file (not a database, locked, cannot be written).
class DatenbankFehler : public Fehler {
  public:
    using Fehler::Fehler;
};

// On the server: another PC changed the same data at the same moment, again and again, so the
// operation was given up after several tries. Nothing of it was stored.
class DatenbankKonflikt : public DatenbankFehler {
  public:
    using DatenbankFehler::DatenbankFehler;
};

// Whether a database setting names a PostgreSQL server ("postgresql://…" or "postgres://…")
// rather than a file.
bool ist_server_adresse(std::string_view adresse);

// Asks the user for the server's password when libpq's password file and environment hold none:
// (host with port, database name, whether a password given before was wrong) → the password, or
// absent when the user cancels. A password given is kept for the run only, never stored.
using PasswortAbfrage = std::function<std::optional<std::string>(
    const std::string& host, const std::string& datenbank, bool erneut)>;
void passwort_abfrage_setzen(PasswortAbfrage abfrage);

// Runs `aktion` on the calling thread after an operation collided with another PC's on the
// server, before its next try (given as 2, 3, …): tests let another connection collide again
// there. Empty: nothing runs.
void nach_konflikt_setzen(std::function<void(int versuch)> aktion);

// Dealers whose names differ only in case: groups of two or more names, each in the order in
// which the dealers were created. Such names came from databases of older versions, which told
// them apart.
using Namensgleiche = std::vector<std::vector<std::string>>;
// "Die Händler „Müller“ und „MÜLLER“ unterscheiden sich nur in der Groß- und
// Kleinschreibung." — a sentence per group.
std::string namensgleiche_text(const Namensgleiche& gruppen);

// The number of rows per table, in the order in which a copy writes them.
using Anzahlen = std::vector<std::pair<std::string, std::int64_t>>;

struct Haendler {
    std::int64_t id = 0;  // 0 for a dealer not yet stored
    std::string name;
    std::string ansprechpartner;
    std::string email;
    std::string notiz;
    double standard_prozent = 100.0;
    bool aktiv = true;
    double airtime_prozent = 0.0;
    std::optional<Staffel> staffel;  // absent: the standard scale
};

// (provider key, value), e.g. ("freenet", "4711") or (CAPS_ANBIETER, CAPS_WERT).
using Kennung = std::pair<std::string, std::string>;

// One stored position with its columns, plus the fields derived at every listing.
struct PositionZeile {
    std::int64_t id = 0;
    std::int64_t abrechnung_id = 0;
    std::optional<std::int64_t> datei_id;
    std::int64_t reihenfolge = 0;
    std::string anbieter;
    std::optional<std::string> zeitraum;
    std::optional<std::string> provisionsart;
    std::optional<std::string> kennung;
    std::optional<std::string> datum;  // ISO YYYY-MM-DD
    std::optional<std::string> rufnummer;
    std::optional<std::string> imei;
    std::optional<std::string> geraet;
    std::optional<std::string> vorname;
    std::optional<std::string> name;
    std::optional<std::string> tarif;
    std::optional<std::string> netz;
    std::optional<std::string> dienst;
    std::optional<std::string> aktionscode;
    std::optional<std::string> quelle;
    Cent betrag_orig = 0;
    Cent betrag = 0;
    // The percentage `betrag` came from; absent for a bonus amount and a typed amount.
    std::optional<double> prozent;
    // 1: a decision of the user (a typed amount, or a percentage for chosen positions) that
    // recomputations keep unless told to include hand-set amounts.
    std::int64_t manuell = 0;
    std::optional<std::string> roh;
    std::optional<std::int64_t> haendler_fest;
    std::optional<std::string> abgerechnet;
    std::optional<std::int64_t> abgerechnet_hid;
    std::optional<std::string> fp;
    // Derived: the dealer now (frozen when settled), the commission type, and the title of the
    // settlement in which an open position's fingerprint was paid before.
    std::int64_t haendler_id = UNZUGEORDNET;
    std::string typ{NORMAL};
    std::optional<std::string> doppelt;
};

struct AbrechnungZeile {
    std::int64_t id = 0;
    std::string titel;
    std::string erstellt;
    std::string geaendert;
    std::optional<std::string> notiz;
    std::optional<std::string> erledigt;
};

struct AbrechnungListenZeile : AbrechnungZeile {
    std::int64_t anzahl = 0;
    std::int64_t abgerechnet = 0;
    std::optional<std::string> dateien;  // file names joined by ", ", absent without files
};

struct DateiZeile {
    std::int64_t id = 0;
    std::int64_t abrechnung_id = 0;
    std::string dateiname;
    std::string sha256;
    std::string format;
    std::string importiert;
    std::int64_t anzahl = 0;
};

// A commission type known to the database: its text, detected type and number of positions.
struct ProvisionsartZeile {
    std::string provisionsart;
    std::string typ;
    std::int64_t anzahl = 0;
};

// finde(anbieter, kennung, name, fest) → dealer id, UNZUGEORDNET or EIGEN.
using Zuordner = std::function<std::int64_t(std::string_view anbieter, std::string_view kennung,
                                            std::optional<std::string_view> name,
                                            std::optional<std::int64_t> fest)>;

// Card counts per (dealer id, provider key).
using KartenZahl = std::map<std::pair<std::int64_t, std::string>, std::int64_t>;

// The value of one fingerprint field: absent, text or whole number.
using FpWert = std::variant<std::monostate, std::string, std::int64_t>;

// One fingerprint per row of one file, in order: the first 24 hex digits of the SHA-1 over the
// 13 trimmed field texts joined by U+001F, then "#" and the how-many-th occurrence in the file.
std::vector<std::string> fingerabdruecke(const std::vector<std::array<FpWert, 13>>& zeilen);
std::vector<std::string> fingerabdruecke(const std::vector<PositionZeile>& zeilen);
// The fingerprints of a read file's lines, from the values `Datenbank::importieren` stores.
std::vector<std::string> fingerabdruecke(const std::vector<Position>& positionen);

// The current local time as "YYYY-MM-DD HH:MM:SS".
std::string _now();

// True when the name has at least 2 letters (ß left out) and all of them are upper case.
bool ist_grossgeschrieben(std::optional<std::string_view> name);

class Datenbank {
  public:
    // Opens (creating it and its folders if needed) and migrates the file.
    // Throws DatenbankFehler when the file is no database or cannot be opened.
    explicit Datenbank(const std::filesystem::path& pfad);
    ~Datenbank();
    Datenbank(const Datenbank&) = delete;
    Datenbank& operator=(const Datenbank&) = delete;

    // The file's path, or the server's address as it was given.
    const std::filesystem::path& path() const;
    bool ist_server() const;
    void close();

    // Copies everything from one database (file or server) into another that holds nothing yet,
    // in one transaction, checks the counts of both afterwards and returns them. Refuses a
    // target with data, and a source without Kelvaro's tables, of a newer version or with
    // dealers whose names differ only in case. The source is read as it is and never changed:
    // the rows of an older version are brought up to date in the target.
    static Anzahlen kopieren(const std::filesystem::path& quelle,
                             const std::filesystem::path& ziel);
    // Server only: replaces everything in it by the content of a backup file, in one
    // transaction.
    void einspielen(const std::filesystem::path& quelle);
    // Whether `quelle` is a backup this database can take: a database of this program, of this
    // version or an older one, and for a server without dealers whose names differ only in
    // case. Throws DatenbankFehler with the reason; reads the file only.
    void sicherung_pruefen(const std::filesystem::path& quelle);

    // A complete, consistent copy of the open database into `ziel` (never the open file itself);
    // from a server too, a database file of the same format.
    void backup(const std::filesystem::path& ziel);
    // Checks that `quelle` is a database of this program, then copies it over `ziel`.
    static void restore(const std::filesystem::path& quelle, const std::filesystem::path& ziel);
    // The safety copy made before a restore: a backup beside the database file named
    // "{name}.vor-wiederherstellung-{YYYY-MM-DD_HH-MM-SS}.db", never over an existing file (a
    // second copy within the same second gets "-2", "-3", ...). Returns its path. Throws
    // DatenbankFehler when it cannot be written; the database is unchanged then. For a server
    // the copy lies in the data folder, named after the server's database.
    std::filesystem::path sicherheitskopie();

    // Dealers and identifiers.
    std::vector<Haendler> haendler_liste(bool nur_aktive = false);
    // Dealers whose names differ only in case: a file of an older version may hold them. Saving
    // refuses such a name, except the one a dealer already has.
    Namensgleiche namensgleiche_haendler();
    std::optional<Haendler> haendler(std::int64_t hid);
    std::int64_t haendler_speichern(const Haendler& h, const std::vector<Kennung>& kennungen);
    void haendler_loeschen(std::int64_t hid);
    std::vector<Kennung> kennungen(std::int64_t hid);
    std::map<Kennung, std::int64_t> kennung_map();
    Zuordner zuordner();
    std::vector<Kennung> eigene_kennungen();
    void eigene_setzen(std::string_view anbieter, std::optional<std::string_view> wert,
                       bool eigen = true);

    // Payout rules, fixed types, scales.
    std::map<std::string, double> regeln(std::int64_t hid);
    void regel_setzen(std::int64_t hid, const std::string& provisionsart,
                      std::optional<double> prozent);
    FesteTypen art_typen();
    void art_typ_setzen(const std::string& provisionsart, std::optional<std::string> typ);
    std::vector<ProvisionsartZeile> provisionsarten();
    Staffel standard_staffel();
    void standard_staffel_setzen(const Staffel& staffel);
    Staffel staffel_fuer(std::int64_t hid);
    double prozent_fuer(std::int64_t hid, const std::string& provisionsart);

    // Settlements, files, positions.
    // Throws AbrechnungTitelVergeben when another settlement has the same title (trimmed, without
    // case); so does renaming.
    std::int64_t abrechnung_neu(const std::string& titel);
    std::vector<AbrechnungListenZeile> abrechnungen();
    std::optional<AbrechnungZeile> abrechnung(std::int64_t aid);
    void abrechnung_umbenennen(std::int64_t aid, const std::string& titel);
    void abrechnung_loeschen(std::int64_t aid);
    std::vector<DateiZeile> dateien(std::int64_t aid);
    std::vector<std::string> datei_schon_importiert(const std::string& sha256);
    // Lines of `erg` whose fingerprint an open (not settled) position of another file (another
    // checksum) of settlement `aid` already carries: per such file its name and the number of
    // lines of `erg`, in the order the files were imported.
    std::vector<std::pair<std::string, std::int64_t>> zeilen_schon_in_abrechnung(
        std::int64_t aid, const ImportErgebnis& erg);
    void datei_entfernen(std::int64_t datei_id);
    std::int64_t importieren(std::int64_t aid, const ImportErgebnis& erg);
    std::vector<PositionZeile> positionen(std::int64_t aid);
    void touch(std::int64_t aid);

    // Payouts.
    std::int64_t neu_berechnen(std::int64_t aid, bool auch_manuelle = false);
    // After a change of the dealers' rules (a dealer saved, deleted or made inactive, an
    // identifier assigned, a commission type's type fixed, a rule or a scale stored): every
    // settlement that is not closed recomputed by the rules, in one transaction. Amounts set by
    // hand and settled positions stay. Returns the number of changed positions.
    std::int64_t offene_neu_berechnen();
    void haendler_zuweisen(const std::vector<std::int64_t>& pids, std::optional<std::int64_t> hid);
    void regeln_wiederherstellen(const std::vector<std::int64_t>& pids);
    void betrag_setzen(std::int64_t pid, Cent cent);
    // A percentage for chosen positions. `von_hand`: the result is a decision of the user that
    // recomputations keep like a typed amount (`manuell` 1, the percentage kept for display);
    // false when a stored rule of the dealer gives the same percentage.
    std::int64_t prozent_anwenden(const std::vector<std::int64_t>& pids, double prozent,
                                  bool auch_manuelle = true, bool von_hand = true);
    static KartenZahl karten_zaehlen(const std::vector<PositionZeile>& positionen);

    // Settling and closing.
    std::int64_t abrechnen(const std::vector<std::int64_t>& pids,
                           std::optional<std::string> wann = std::nullopt);
    std::int64_t abrechnung_aufheben(const std::vector<std::int64_t>& pids);
    std::optional<std::string> erledigt(std::int64_t aid);
    std::int64_t erledigt_setzen(std::int64_t aid, bool erledigt, bool positionen_aufheben = false);

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelvaro
