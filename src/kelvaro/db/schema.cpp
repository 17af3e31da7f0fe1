// Opening the file, the schema and its migration, fingerprints, backup and restore.
#include <kelvaro/db/intern.h>
#include <kelvaro/pruefsumme.h>
#include <kelvaro/text.h>
#include <kelvaro/zeitraum.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <unordered_map>

namespace kelvaro {

namespace fs = std::filesystem;

namespace {

// The tables in the column order of a new file. Columns that later versions added are not
// here: the migration appends them, to new files as well.
constexpr const char* SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS meta (
    schluessel TEXT PRIMARY KEY,
    wert TEXT
);
CREATE TABLE IF NOT EXISTS haendler (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE COLLATE NOCASE,
    ansprechpartner TEXT DEFAULT '',
    email TEXT DEFAULT '',
    notiz TEXT DEFAULT '',
    standard_prozent REAL NOT NULL DEFAULT 100,
    aktiv INTEGER NOT NULL DEFAULT 1,
    airtime_prozent REAL NOT NULL DEFAULT 0,
    staffel TEXT
);
CREATE TABLE IF NOT EXISTS art_typ (
    provisionsart TEXT PRIMARY KEY,
    typ TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS kennung (
    id INTEGER PRIMARY KEY,
    haendler_id INTEGER NOT NULL REFERENCES haendler(id) ON DELETE CASCADE,
    anbieter TEXT NOT NULL,
    wert TEXT NOT NULL,
    UNIQUE (anbieter, wert)
);
CREATE TABLE IF NOT EXISTS regel (
    id INTEGER PRIMARY KEY,
    haendler_id INTEGER NOT NULL REFERENCES haendler(id) ON DELETE CASCADE,
    provisionsart TEXT NOT NULL,
    prozent REAL NOT NULL,
    UNIQUE (haendler_id, provisionsart)
);
CREATE TABLE IF NOT EXISTS eigen (
    id INTEGER PRIMARY KEY,
    anbieter TEXT NOT NULL,
    wert TEXT NOT NULL,
    UNIQUE (anbieter, wert)
);
CREATE TABLE IF NOT EXISTS abrechnung (
    id INTEGER PRIMARY KEY,
    titel TEXT NOT NULL,
    erstellt TEXT NOT NULL,
    geaendert TEXT NOT NULL,
    notiz TEXT DEFAULT ''
);
CREATE TABLE IF NOT EXISTS abrechnung_datei (
    id INTEGER PRIMARY KEY,
    abrechnung_id INTEGER NOT NULL REFERENCES abrechnung(id) ON DELETE CASCADE,
    dateiname TEXT NOT NULL,
    sha256 TEXT NOT NULL,
    format TEXT NOT NULL,
    importiert TEXT NOT NULL,
    anzahl INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS position (
    id INTEGER PRIMARY KEY,
    abrechnung_id INTEGER NOT NULL REFERENCES abrechnung(id) ON DELETE CASCADE,
    datei_id INTEGER REFERENCES abrechnung_datei(id) ON DELETE CASCADE,
    reihenfolge INTEGER NOT NULL,
    anbieter TEXT NOT NULL,
    zeitraum TEXT,
    provisionsart TEXT,
    kennung TEXT,
    datum TEXT,
    rufnummer TEXT,
    imei TEXT,
    geraet TEXT,
    vorname TEXT,
    name TEXT,
    tarif TEXT,
    netz TEXT,
    dienst TEXT,
    aktionscode TEXT,
    quelle TEXT,
    betrag_orig INTEGER NOT NULL,
    betrag INTEGER NOT NULL,
    prozent REAL,
    manuell INTEGER NOT NULL DEFAULT 0,
    roh TEXT
);
CREATE INDEX IF NOT EXISTS ix_position_abr ON position(abrechnung_id);
CREATE TABLE IF NOT EXISTS abgerechnet_fp (
    fp TEXT PRIMARY KEY,
    wann TEXT NOT NULL,
    abrechnung TEXT NOT NULL
);
)sql";

std::set<std::string> spalten(SQLite::Database& db, const char* tabelle) {
    std::set<std::string> namen;
    SQLite::Statement q(db, std::string("SELECT name FROM pragma_table_info('") + tabelle + "')");
    while (q.executeStep()) namen.insert(q.getColumn(0).getString());
    return namen;
}

// The schema version stored in the file; absent in a new file (or one without the entry).
std::optional<int> gespeicherte_version(SQLite::Database& db) {
    // A new file has no meta table yet, and querying it would fail, so its existence is checked
    // first.
    SQLite::Statement tabelle(db,
                              "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'meta'");
    if (!tabelle.executeStep()) return std::nullopt;
    SQLite::Statement q(db, "SELECT wert FROM meta WHERE schluessel = 'schema_version'");
    if (!q.executeStep() || q.getColumn(0).isNull()) return std::nullopt;
    // A stored value that is not a number counts as no version at all, like a missing entry.
    try {
        return std::stoi(q.getColumn(0).getString());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A file written by a newer version of the program may hold data this version would
// misunderstand or destroy: it is refused before anything in it is touched.
void nicht_neuer(SQLite::Database& db, const fs::path& pfad) {
    auto version = gespeicherte_version(db);
    // Only a stored version above SCHEMA_VERSION is refused. A new file, or one with an unreadable
    // version, passes.
    if (!version || *version <= SCHEMA_VERSION) return;
    throw DatenbankFehler("Die Datenbank „" + text::utf8_aus_pfad(pfad) +
                          "“ stammt von einer neueren Kelvaro-Version (Datenbankversion " +
                          std::to_string(*version) + ", dieses Programm kennt Version " +
                          std::to_string(SCHEMA_VERSION) +
                          "). Bitte die neuere Kelvaro-Version verwenden; an der Datei wurde "
                          "nichts geändert.");
}

// Turns one fingerprint value into text: strings lose surrounding blanks, integers become decimal
// digits, and an absent value becomes empty text. So NULL and an empty or blank string give the
// same text, as do the integer 12 and the string "12".
std::string fp_text(const FpWert& w) {
    if (auto* s = std::get_if<std::string>(&w)) return std::string(text::strip_view(*s));
    if (auto* i = std::get_if<std::int64_t>(&w)) return std::to_string(*i);
    return {};
}

// SHA-1 of many short texts, with the database's error kind.
class Sha1 {
  public:
    // A failure to set up the checksum is thrown again as DatenbankFehler, so callers only deal
    // with the database's error kind.
    Sha1() try : pruefsumme_(Pruefsumme::Verfahren::sha1) {
    } catch (const std::runtime_error& e) {
        throw DatenbankFehler(e.what());
    }

    // The first `stellen` lower-case hex digits of the digest.
    std::string hex(std::string_view daten, std::size_t stellen) {
        // Adds `daten` to the checksum and cuts its hex form to `stellen` digits; a runtime_error
        // from the checksum becomes DatenbankFehler.
        try {
            pruefsumme_.hinzu(daten);
            return pruefsumme_.hex().substr(0, stellen);
        } catch (const std::runtime_error& e) {
            throw DatenbankFehler(e.what());
        }
    }

  private:
    Pruefsumme pruefsumme_;
};

// When both paths exist, the file system decides whether they are the same file, which also
// catches links and different spellings. Otherwise the normalised paths are compared. Errors land
// in `ec`, and `equivalent` then reports false.
bool gleiche_datei(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// The column values that make up a fingerprint, read from a statement whose first 13 columns are
// FP_FELDER in order.
std::array<FpWert, 13> fp_werte(SQLite::Statement& q, int erste) {
    // Maps each column's storage class to a FpWert: NULL to monostate, integers as they are, reals
    // through real_text, and anything else as a string. `erste` is the index of the first
    // fingerprint column, so callers can put other columns in front.
    std::array<FpWert, 13> w;
    for (int i = 0; i < 13; ++i) {
        auto c = q.getColumn(erste + i);
        if (c.isNull())
            w[static_cast<std::size_t>(i)] = std::monostate{};
        else if (c.isInteger())
            w[static_cast<std::size_t>(i)] = c.getInt64();
        else if (c.isFloat())
            w[static_cast<std::size_t>(i)] = text::real_text(c.getDouble());
        else
            w[static_cast<std::size_t>(i)] = c.getString();
    }
    return w;
}

}  // namespace

// Joins FP_FELDER with ", ", in their order, for use in a SELECT list.
std::string fp_spalten_sql() {
    std::string s;
    for (auto f : FP_FELDER) {
        if (!s.empty()) s += ", ";
        s += f;
    }
    return s;
}

// Gives one fingerprint per row, in input order: the first 24 hex digits of the SHA-1 of the
// joined field texts, followed by "#" and how often that head has occurred so far in this call.
// Example: three rows that are equal in every field get head#1, head#2 and head#3, so identical
// lines of one file stay distinguishable.
std::vector<std::string> fingerabdruecke(const std::vector<std::array<FpWert, 13>>& zeilen) {
    std::vector<std::string> out;
    out.reserve(zeilen.size());
    std::unordered_map<std::string, std::int64_t> gesehen;
    std::string verbunden;
    Sha1 sha1;
    for (const auto& zeile : zeilen) {
        verbunden.clear();
        for (std::size_t i = 0; i < zeile.size(); ++i) {
            // The 0x1f separator keeps field boundaries apart: the fields "ab","c" and "a","bc"
            // join to different texts.
            if (i > 0) verbunden += '\x1f';
            verbunden += fp_text(zeile[i]);
        }
        std::string kopf = sha1.hex(verbunden, 24);
        // The counter runs only within this call, so it numbers duplicates among the rows passed
        // in together.
        auto n = ++gesehen[kopf];
        out.push_back(kopf + "#" + std::to_string(n));
    }
    return out;
}

// Builds the same 13 values from listed rows. Absent optional fields become monostate, and the
// amount stays an integer, so a row gives the same text here as when its columns are read by
// fp_werte.
std::vector<std::string> fingerabdruecke(const std::vector<PositionZeile>& zeilen) {
    auto t = [](const std::optional<std::string>& s) -> FpWert {
        return s ? FpWert{*s} : FpWert{std::monostate{}};
    };
    std::vector<std::array<FpWert, 13>> werte;
    werte.reserve(zeilen.size());
    // The field order must match FP_FELDER, the order in which _fingerabdruecke_nachtragen reads
    // the columns; otherwise the same row would get a different fingerprint.
    for (const auto& p : zeilen)
        werte.push_back({FpWert{p.anbieter}, t(p.zeitraum), t(p.provisionsart), t(p.kennung),
                         t(p.datum), t(p.rufnummer), t(p.imei), t(p.vorname), t(p.name), t(p.tarif),
                         t(p.dienst), t(p.aktionscode), FpWert{p.betrag_orig}});
    return fingerabdruecke(werte);
}

// Local time as "YYYY-MM-DD HH:MM:SS"; the 32-byte buffer holds the 19 characters with room to
// spare.
std::string _now() {
    std::tm tm = lokalzeit_jetzt();
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// Chooses a German sentence by the library's error code. Busy or locked, not-a-database and
// disk-full return a fixed sentence without the library's text. The other codes get the library's
// message in brackets after the sentence.
std::string datenbank_grund(const SQLite::Exception& e) {
    const int code = e.getErrorCode();
    std::string satz;
    switch (code) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "Die Datenbank ist gerade von einem anderen Programm oder Computer gesperrt. "
                   "Bitte später noch einmal versuchen.";
        case SQLITE_NOTADB:
            return "Die Datei ist keine Kelvaro-Datenbank.";
        case SQLITE_FULL:
            return "Der Datenträger ist voll.";
        case SQLITE_READONLY:
        case SQLITE_PERM:
            satz = "Die Datenbank kann nicht geschrieben werden";
            break;
        case SQLITE_CANTOPEN:
            satz = "Die Datei lässt sich nicht öffnen (fehlt der Ordner oder das Leserecht?)";
            break;
        case SQLITE_CORRUPT:
            satz = "Die Datenbankdatei ist beschädigt";
            break;
        case SQLITE_IOERR:
            satz = "Lese- oder Schreibfehler beim Zugriff auf die Datenbankdatei";
            break;
        case SQLITE_NOMEM:
            satz = "Zu wenig Arbeitsspeicher";
            break;
        default:
            satz = "Fehler in der Datenbank";
    }
    // The library's own words follow in brackets: they help whoever traces the fault.
    return satz + " (" + e.what() + ").";
}

// Converts the library exception into DatenbankFehler, with the sentence from datenbank_grund.
[[noreturn]] void datenbankfehler(const SQLite::Exception& e) {
    throw DatenbankFehler(datenbank_grund(e));
}

// Example: {3, 7} gives "[3,7]", and an empty list gives "[]", which json_each reads as no values.
std::string json_ids(const Ids& ids) {
    std::string s = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) s += ',';
        s += std::to_string(ids[i]);
    }
    return s + "]";
}

// Steps through the whole query and collects the first column as 64-bit integers; a query with no
// rows gives an empty list.
Ids ids_lesen(SQLite::Statement& q) {
    Ids out;
    while (q.executeStep()) out.push_back(q.getColumn(0).getInt64());
    return out;
}

// These helpers map SQL NULL to an absent optional and back; a present value is read or bound with
// the column's own type.
std::optional<std::string> opt_text(const SQLite::Column& c) {
    if (c.isNull()) return std::nullopt;
    return c.getString();
}
std::optional<std::int64_t> opt_int(const SQLite::Column& c) {
    if (c.isNull()) return std::nullopt;
    return c.getInt64();
}
std::optional<double> opt_real(const SQLite::Column& c) {
    if (c.isNull()) return std::nullopt;
    return c.getDouble();
}
void bind_opt(SQLite::Statement& s, int i, const std::optional<std::string>& v) {
    if (v)
        s.bind(i, *v);
    else
        s.bind(i);
}
void bind_opt(SQLite::Statement& s, int i, const std::optional<std::int64_t>& v) {
    if (v)
        s.bind(i, *v);
    else
        s.bind(i);
}
void bind_opt(SQLite::Statement& s, int i, const std::optional<double>& v) {
    if (v)
        s.bind(i, *v);
    else
        s.bind(i);
}

// sqlite3_get_autocommit is nonzero only when no transaction is open. Only then does this guard
// start one and own it (`eigen_`). Inside an open transaction it does nothing, and the outer owner
// decides whether to commit or roll back.
Schreiben::Schreiben(SQLite::Database& db) : db_(db) {
    if (sqlite3_get_autocommit(db_.getHandle())) {
        db_.exec("BEGIN IMMEDIATE");
        eigen_ = true;
    }
}

// Rolls back only a transaction this guard began and did not commit, for example when an exception
// leaves the scope. Errors are swallowed because a destructor must not throw.
Schreiben::~Schreiben() {
    if (eigen_ && !fertig_) {
        try {
            db_.exec("ROLLBACK");
        } catch (...) {
            // The transaction may already be gone (SQLite rolls back on some errors itself).
        }
    }
}

// A joined guard only marks itself done; its work is committed together with the outer
// transaction.
void Schreiben::commit() {
    if (eigen_ && !fertig_) db_.exec("COMMIT");
    fertig_ = true;
}

// After close() the connection is gone, and every operation that needs it fails here with a clear
// message.
SQLite::Database& Datenbank::Impl::verbindung() {
    if (!db) throw DatenbankFehler("Die Datenbank ist geschlossen.");
    return *db;
}

// Setup and migration run in one write transaction, so a failure part-way leaves the file as it
// was.
void Datenbank::Impl::anlegen_und_migrieren() {
    auto& d = verbindung();
    Schreiben t(d);
    // The version check comes before CREATE TABLE, so a newer file is not changed at all. The
    // version is read before SCHEMA runs, because SCHEMA creates the meta table in a new file.
    nicht_neuer(d, pfad);
    const auto version = gespeicherte_version(d);
    d.exec(SCHEMA);
    _migrieren();
    // Only files stored before version 5 need hand decisions recovered. A new file has no version
    // and is skipped. This runs after _migrieren because it uses the `erledigt` and `abgerechnet`
    // columns.
    if (version && *version < 5) _hand_prozente_uebernehmen();
    // _migrieren's UPDATE only changes an existing entry. In a new file this INSERT adds the
    // entry, and in an older file it leaves the updated one alone.
    d.exec("INSERT OR IGNORE INTO meta (schluessel, wert) VALUES ('schema_version', '" +
           std::to_string(SCHEMA_VERSION) + "')");
    t.commit();
}

void Datenbank::Impl::_migrieren() {
    auto& d = verbindung();
    auto position = spalten(d, "position");
    if (!position.count("haendler_fest"))
        d.exec("ALTER TABLE position ADD COLUMN haendler_fest INTEGER");
    auto haendler = spalten(d, "haendler");
    if (!haendler.count("airtime_prozent"))
        d.exec("ALTER TABLE haendler ADD COLUMN airtime_prozent REAL NOT NULL DEFAULT 0");
    if (!haendler.count("staffel")) d.exec("ALTER TABLE haendler ADD COLUMN staffel TEXT");
    // The three settling columns are added together, so the presence of `abgerechnet` stands for
    // all three.
    if (!position.count("abgerechnet")) {
        d.exec("ALTER TABLE position ADD COLUMN abgerechnet TEXT");
        d.exec("ALTER TABLE position ADD COLUMN abgerechnet_hid INTEGER");
        d.exec("ALTER TABLE position ADD COLUMN fp TEXT");
    }
    if (!spalten(d, "abrechnung").count("erledigt"))
        d.exec("ALTER TABLE abrechnung ADD COLUMN erledigt TEXT");
    // Fingerprints are filled in after the `fp` column is sure to exist, and before the version
    // number is raised.
    _fingerabdruecke_nachtragen();
    SQLite::Statement v(d, "UPDATE meta SET wert = ? WHERE schluessel = 'schema_version'");
    v.bind(1, std::to_string(SCHEMA_VERSION));
    v.exec();
}

void Datenbank::Impl::_hand_prozente_uebernehmen() {
    // Before version 5 a percentage given to chosen positions was stored like a rule result and
    // the next recomputation undid it. An open position whose percentage is not the one its
    // rules give now can only have got it that way: it becomes the decision by hand it was.
    auto& d = verbindung();
    // Only settlements not marked as closed are examined; closed ones keep their stored values.
    SQLite::Statement offen(d, "SELECT id FROM abrechnung WHERE erledigt IS NULL");
    Ids abrechnungen = ids_lesen(offen);
    if (abrechnungen.empty()) return;
    // One Rechner snapshot of dealers, rules and scale serves all settlements. The UPDATE
    // statement is prepared once and reset before each use.
    Rechner rechner(owner);
    SQLite::Statement s(d, "UPDATE position SET manuell = 1 WHERE id = ?");
    for (auto aid : abrechnungen) {
        auto liste = owner.positionen(aid);
        auto karten = Datenbank::karten_zaehlen(liste);
        for (const auto& p : liste) {
            // Skips settled rows, rows already set by hand, and rows without a percentage, since a
            // bonus amount has none.
            if (p.abgerechnet || p.manuell != 0 || !p.prozent) continue;
            // Any percentage other than the one the current rules give for the row and its counted
            // cards is marked as a decision by hand.
            if (rechner.rechne(p, karten).second == p.prozent) continue;
            s.reset();
            s.bind(1, p.id);
            s.exec();
        }
    }
}

// Fills in missing fingerprints one import file at a time, because the "#n" numbering counts
// duplicates within a file.
void Datenbank::Impl::_fingerabdruecke_nachtragen() {
    auto& d = verbindung();
    std::vector<std::optional<std::int64_t>> dateien;
    // Includes rows without a file (NULL datei_id) as a group of their own.
    SQLite::Statement q(d, "SELECT DISTINCT datei_id FROM position WHERE fp IS NULL");
    while (q.executeStep()) dateien.push_back(opt_int(q.getColumn(0)));
    if (dateien.empty()) return;

    // "IS ?" also matches NULL when NULL is bound, which plain "=" would not. All rows of the file
    // are read, including those that already have a fingerprint, in import order. This way the #n
    // counters come out as they would over the whole file.
    SQLite::Statement lesen(d, "SELECT id, fp, " + fp_spalten_sql() +
                                   " FROM position WHERE datei_id IS ? ORDER BY reihenfolge, id");
    SQLite::Statement schreiben(d, "UPDATE position SET fp = ? WHERE id = ?");
    for (const auto& datei : dateien) {
        lesen.reset();
        bind_opt(lesen, 1, datei);
        std::vector<std::int64_t> ids;
        std::vector<bool> fehlt;
        std::vector<std::array<FpWert, 13>> werte;
        while (lesen.executeStep()) {
            ids.push_back(lesen.getColumn(0).getInt64());
            fehlt.push_back(lesen.getColumn(1).isNull());
            werte.push_back(fp_werte(lesen, 2));
        }
        // Only rows lacking a fingerprint are written; existing ones are left as they are.
        // Example: if the first of three equal rows already has one, only the second and third get
        // #2 and #3.
        auto fps = fingerabdruecke(werte);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (!fehlt[i]) continue;
            schreiben.reset();
            schreiben.bind(1, fps[i]);
            schreiben.bind(2, ids[i]);
            schreiben.exec();
        }
    }
}

// Creates the folder for the file if needed. A path with no folder part skips this, and `ec` stays
// clear.
Datenbank::Datenbank(const fs::path& pfad) : impl_(std::make_unique<Impl>(*this)) {
    impl_->pfad = pfad;
    std::error_code ec;
    if (pfad.has_parent_path()) fs::create_directories(pfad.parent_path(), ec);
    if (ec)
        throw DatenbankFehler("Der Ordner für die Datenbank „" + text::utf8_aus_pfad(pfad) +
                              "“ kann nicht angelegt werden: " + systemgrund(ec));
    try {
        impl_->db.emplace(text::utf8_aus_pfad(pfad), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // Waits up to 5000 ms for another connection's lock before failing with SQLITE_BUSY.
        impl_->db->setBusyTimeout(5000);
        // Foreign keys are off by default in SQLite and apply per connection. They must be on for
        // the ON DELETE CASCADE clauses in the schema to delete dependent rows.
        impl_->db->exec("PRAGMA foreign_keys = ON");
        impl_->anlegen_und_migrieren();
    } catch (const SQLite::Exception& e) {
        // Drops the connection, so a failed open never leaves a half-set-up one. The error is
        // rethrown with the file's path in front of the reason.
        impl_->db.reset();
        try {
            datenbankfehler(e);
        } catch (const DatenbankFehler& f) {
            throw DatenbankFehler("Die Datenbank „" + text::utf8_aus_pfad(pfad) +
                                  "“ kann nicht geöffnet werden: " + f.what());
        }
    }
}

Datenbank::~Datenbank() = default;

const fs::path& Datenbank::path() const {
    return impl_->pfad;
}

// After this, any call through verbindung() throws until the object is rebuilt.
void Datenbank::close() {
    impl_->db.reset();
}

// Writing a backup into the open file itself would destroy it, so that target is refused before
// anything is opened.
void Datenbank::backup(const fs::path& ziel) {
    if (gleiche_datei(ziel, impl_->pfad))
        throw DatenbankFehler(
            "Die Sicherung kann nicht in die geöffnete Datenbankdatei selbst geschrieben werden. "
            "Bitte einen anderen Dateinamen wählen.");
    try {
        // Opening creates the target if it is missing. The backup with -1 copies all pages in one
        // step and replaces whatever database the target held.
        SQLite::Database ziel_db(text::utf8_aus_pfad(ziel),
                                 SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        SQLite::Backup kopie(ziel_db, impl_->verbindung());
        kopie.executeStep(-1);
    } catch (const SQLite::Exception& e) {
        // The error names the backup file: a plain "keine Kelvaro-Datenbank" would read as if
        // the open database were broken. A file that holds no database is left as it is.
        std::string grund;
        // Only the target can be not-a-database here, so the message names the backup file rather
        // than the open database.
        if (e.getErrorCode() == SQLITE_NOTADB) {
            grund = "Die Datei ist keine Datenbank und wird nicht überschrieben.";
        } else {
            try {
                datenbankfehler(e);
            } catch (const DatenbankFehler& f) {
                grund = f.what();
            }
        }
        throw DatenbankFehler("Die Sicherung „" + text::utf8_aus_pfad(ziel) +
                              "“ kann nicht geschrieben werden: " + grund);
    }
}

// The name is derived from the database's stem and the current time, next to the database file.
fs::path Datenbank::sicherheitskopie() {
    // Each copy has its own name: restoring one copy must never overwrite or destroy another,
    // least of all the one being restored.
    std::string zeit = _now();
    // Blanks and colons are replaced so the time fits in a file name: "YYYY-MM-DD HH:MM:SS"
    // becomes "YYYY-MM-DD_HH-MM-SS".
    std::replace(zeit.begin(), zeit.end(), ' ', '_');
    std::replace(zeit.begin(), zeit.end(), ':', '-');
    const fs::path& db = path();
    const std::string stamm = text::utf8_aus_pfad(db.stem()) + ".vor-wiederherstellung-" + zeit;
    std::error_code ec;
    // Tries stem.vor-wiederherstellung-<time>.db, then -2.db, -3.db and so on, until a name does
    // not exist. An error while checking whether a file exists stops the loop and is reported with
    // its system reason.
    for (int n = 1;; ++n) {
        const std::string name = stamm + (n > 1 ? "-" + std::to_string(n) : "") + ".db";
        const fs::path ziel = db.parent_path() / text::pfad_aus_utf8(name);
        if (fs::exists(ziel, ec) || ec) {
            if (ec) break;
            continue;
        }
        backup(ziel);
        return ziel;
    }
    throw DatenbankFehler("Die Sicherheitskopie neben „" + text::utf8_aus_pfad(db) +
                          "“ kann nicht angelegt werden: " + systemgrund(ec));
}

// Copies `quelle` into a new file beside `ziel` and then renames it over `ziel`. The target is
// replaced only when the copy succeeded.
void Datenbank::restore(const fs::path& quelle, const fs::path& ziel) {
    if (gleiche_datei(quelle, ziel))
        throw DatenbankFehler(
            "Die Sicherung ist die Datenbankdatei selbst; sie kann nicht auf sich selbst "
            "zurückgespielt werden.");
    // A consistent copy of the source, checked first and written beside the target; the target
    // is replaced only when the copy is complete.
    fs::path neu = ziel;
    // The temporary name is `ziel` with ".wiederherstellung-neu" appended. A leftover file from an
    // earlier failed attempt is removed first.
    neu += ".wiederherstellung-neu";
    std::error_code ec;
    fs::remove(neu, ec);
    try {
        SQLite::Database q(text::utf8_aus_pfad(quelle), SQLite::OPEN_READONLY);
        // Counting the dealers fails with SQLITE_ERROR when the table is missing; this detects a
        // file that holds no Kelvaro data.
        SQLite::Statement zaehlen(q, "SELECT COUNT(*) FROM haendler");
        zaehlen.executeStep();
        // A source from a newer version is refused before the temporary file is created. This
        // check throws DatenbankFehler directly, so the catch below does not handle it.
        nicht_neuer(q, quelle);
        SQLite::Database n(text::utf8_aus_pfad(neu), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        SQLite::Backup kopie(n, q);
        kopie.executeStep(-1);
    } catch (const SQLite::Exception& e) {
        // The half-written copy is removed before the error is reported.
        fs::remove(neu, ec);
        // A file without the dealers' table is some other program's database.
        const std::string grund =
            e.getErrorCode() == SQLITE_ERROR
                ? "Sie enthält keine Kelvaro-Daten (" + std::string(e.what()) + ")."
                : datenbank_grund(e);
        throw DatenbankFehler("„" + text::utf8_aus_pfad(quelle.filename()) +
                              "“ ist keine Kelvaro-Datenbank: " + grund);
    }
    // A journal left beside the old file belongs to the old content: SQLite would otherwise
    // play it back into the restored file.
    for (const char* rest : {"-journal", "-wal", "-shm"}) {
        fs::path p = ziel;
        p += rest;
        fs::remove(p, ec);
    }
    // Journals of the old content are removed first, so SQLite cannot replay them into the
    // restored file. If the rename fails, the temporary copy is removed, and `ziel` keeps its old
    // content but loses those journal files.
    fs::rename(neu, ziel, ec);
    if (ec) {
        std::string grund = systemgrund(ec);
        fs::remove(neu, ec);
        throw DatenbankFehler("Die Datenbank „" + text::utf8_aus_pfad(ziel) +
                              "“ kann nicht ersetzt werden: " + grund);
    }
}

}  // namespace kelvaro
