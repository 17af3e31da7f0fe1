// Settlements, imported files, the import of a read file and the listing of positions.
#include <kelvaro/db/intern.h>
#include <kelvaro/text.h>

#include <algorithm>
#include <unordered_map>

namespace kelvaro {

namespace {

constexpr const char* POSITION_SPALTEN =
    "p.id, p.abrechnung_id, p.datei_id, p.reihenfolge, p.anbieter, p.zeitraum, p.provisionsart, "
    "p.kennung, p.datum, p.rufnummer, p.imei, p.geraet, p.vorname, p.name, p.tarif, p.netz, "
    "p.dienst, p.aktionscode, p.quelle, p.betrag_orig, p.betrag, p.prozent, p.manuell, p.roh, "
    "p.haendler_fest, p.abgerechnet, p.abgerechnet_hid, p.fp";

// Refuses a title that another settlement than `aid` already has: "bereits importiert (in:
// Oktober 2026)" must name one settlement. Compared trimmed and without case (umlauts included).
void titel_frei(Verbindung& d, const std::string& titel, std::int64_t aid) {
    // The wanted title is folded once, then every other settlement's title is trimmed and
    // lowercased the same way in C++ rather than in SQL, so all other settlements are read.
    // Passing the settlement's own id lets a rename keep the title or change only its case.
    const std::string gesucht = text::klein(text::strip(titel));
    Anweisung q(d, "SELECT id, titel FROM abrechnung WHERE id <> ?");
    q.bind(1, aid);
    while (q.executeStep())
        if (text::klein(text::strip(q.getColumn(1).getString())) == gesucht)
            throw AbrechnungTitelVergeben("Eine Abrechnung mit der Bezeichnung „" +
                                          text::strip(q.getColumn(1).getString()) +
                                          "“ gibt es bereits. Bitte eine andere Bezeichnung "
                                          "wählen.");
}

// Reads the row in the exact column order of POSITION_SPALTEN through the running index `i`, so a
// column added to one must be added to the other at the same place. The fields doppelt,
// haendler_id and typ are not columns and stay unset here.
PositionZeile position_lesen(Anweisung& q) {
    PositionZeile p;
    int i = 0;
    auto naechste = [&] { return q.getColumn(i++); };
    p.id = naechste().getInt64();
    p.abrechnung_id = naechste().getInt64();
    p.datei_id = opt_int(naechste());
    p.reihenfolge = naechste().getInt64();
    p.anbieter = naechste().getString();
    // These fourteen nullable text columns follow anbieter in the select list, from zeitraum to
    // quelle, and a NULL becomes an empty optional.
    for (auto* feld :
         {&p.zeitraum, &p.provisionsart, &p.kennung, &p.datum, &p.rufnummer, &p.imei, &p.geraet,
          &p.vorname, &p.name, &p.tarif, &p.netz, &p.dienst, &p.aktionscode, &p.quelle})
        *feld = opt_text(naechste());
    p.betrag_orig = naechste().getInt64();
    p.betrag = naechste().getInt64();
    p.prozent = opt_real(naechste());
    p.manuell = naechste().getInt64();
    p.roh = opt_text(naechste());
    p.haendler_fest = opt_int(naechste());
    p.abgerechnet = opt_text(naechste());
    p.abgerechnet_hid = opt_int(naechste());
    p.fp = opt_text(naechste());
    return p;
}

// An absent optional gives an empty view. A present one gives a view into the optional's own
// string, so the optional must outlive the view.
std::string_view feld(const std::optional<std::string>& s) {
    return s ? std::string_view(*s) : std::string_view();
}

// Expects id, titel, erstellt, geaendert, notiz and erledigt as columns 0 to 5. abrechnungen()
// reads its counts from the columns after these.
AbrechnungZeile abrechnung_lesen(Anweisung& q) {
    AbrechnungZeile a;
    a.id = q.getColumn(0).getInt64();
    a.titel = q.getColumn(1).getString();
    a.erstellt = q.getColumn(2).getString();
    a.geaendert = q.getColumn(3).getString();
    a.notiz = opt_text(q.getColumn(4));
    a.erledigt = opt_text(q.getColumn(5));
    return a;
}

// The activation date as it is stored: ISO text.
std::optional<std::string> datum_text(const Position& p) {
    // A position without an activation date is stored with a NULL date, and that NULL also enters
    // its fingerprint as an empty value.
    if (!p.datum) return std::nullopt;
    return iso_datum(*p.datum);
}

void geaendert_setzen(Verbindung& d, std::int64_t aid, const std::string& wann) {
    Anweisung s(d, "UPDATE abrechnung SET geaendert = ? WHERE id = ?");
    s.bind(1, wann);
    s.bind(2, aid);
    s.exec();
}

}  // namespace

// A settlement id with no row counts as not closed, so _nicht_erledigt lets it pass.
bool Datenbank::Impl::ist_erledigt(std::int64_t aid) {
    Anweisung q(verbindung(), "SELECT erledigt FROM abrechnung WHERE id = ?");
    q.bind(1, aid);
    return q.executeStep() && !q.getColumn(0).isNull();
}

void Datenbank::Impl::_nicht_erledigt(std::int64_t aid) {
    if (ist_erledigt(aid)) throw AbrechnungErledigt(MELDUNG_ERLEDIGT);
}

// Uses the same order as the position listing, so callers handle the positions in the order the
// user sees them.
Ids Datenbank::Impl::alle_positionen(std::int64_t aid) {
    Anweisung q(verbindung(),
                "SELECT id FROM position WHERE abrechnung_id = ? ORDER BY reihenfolge, id");
    q.bind(1, aid);
    return ids_lesen(q);
}

// The LEFT JOIN keeps positions without a recorded fingerprint. For those, the extra column is
// NULL.
std::vector<PositionZeile> Datenbank::Impl::positionen_gespeichert(std::int64_t aid) {
    auto& d = verbindung();
    Anweisung q(d, std::string("SELECT ") + POSITION_SPALTEN +
                       ", f.abrechnung FROM position p LEFT JOIN abgerechnet_fp f ON "
                       "f.fp = p.fp WHERE p.abrechnung_id = ? ORDER BY p.reihenfolge, p.id");
    q.bind(1, aid);
    std::vector<PositionZeile> out;
    while (q.executeStep()) {
        out.push_back(position_lesen(q));
        auto& p = out.back();
        // Column 28 is f.abrechnung, the title stored for this fingerprint when a copy of the line
        // was settled. It is taken only for unsettled rows, so a settled row is never marked
        // against its own record.
        if (!p.abgerechnet) p.doppelt = opt_text(q.getColumn(28));
    }
    return out;
}

std::int64_t Datenbank::abrechnung_neu(const std::string& titel) {
    return sicher([&] {
        auto& d = impl_->verbindung();
        Schreiben t(d);
        // Id 0 is passed as the settlement to exclude. The check runs inside the write
        // transaction, so the check and the insert commit together.
        titel_frei(d, titel, 0);
        std::string jetzt = _now();
        Anweisung s(d,
                    "INSERT INTO abrechnung (titel, erstellt, geaendert) VALUES (?, ?, ?) "
                    "RETURNING id");
        s.bind(1, titel);
        s.bind(2, jetzt);
        s.bind(3, jetzt);
        // RETURNING id hands back the new row's id. erstellt and geaendert get the same timestamp.
        auto aid = s.neue_id();
        t.commit();
        return aid;
    });
}

// Lists the most recently changed settlements first, with ties broken by the higher id. Each row
// also carries its position count, its settled count and the file names joined by d.verketten.
std::vector<AbrechnungListenZeile> Datenbank::abrechnungen() {
    return sicher([&] {
        auto& d = impl_->verbindung();
        Anweisung q(
            d, std::string("SELECT a.id, a.titel, a.erstellt, a.geaendert, a.notiz, a.erledigt, "
                           "(SELECT COUNT(*) FROM position p WHERE p.abrechnung_id = a.id), "
                           "(SELECT COUNT(*) FROM position p WHERE p.abrechnung_id = a.id AND "
                           "p.abgerechnet IS NOT NULL), ") +
                   d.verketten("dateiname", "d.id",
                               "FROM abrechnung_datei d WHERE d.abrechnung_id = a.id") +
                   " FROM abrechnung a ORDER BY a.geaendert DESC, a.id DESC");
        std::vector<AbrechnungListenZeile> out;
        while (q.executeStep()) {
            AbrechnungListenZeile z;
            // Fills the AbrechnungZeile base part through the shared reader. The three extra
            // columns follow at 6, 7 and 8.
            static_cast<AbrechnungZeile&>(z) = abrechnung_lesen(q);
            z.anzahl = q.getColumn(6).getInt64();
            z.abgerechnet = q.getColumn(7).getInt64();
            // The joined file names are read as optional text, because the column can be NULL.
            z.dateien = opt_text(q.getColumn(8));
            out.push_back(std::move(z));
        }
        return out;
    });
}

std::optional<AbrechnungZeile> Datenbank::abrechnung(std::int64_t aid) {
    return sicher([&]() -> std::optional<AbrechnungZeile> {
        Anweisung q(impl_->verbindung(),
                    "SELECT id, titel, erstellt, geaendert, notiz, erledigt FROM "
                    "abrechnung WHERE id = ?");
        q.bind(1, aid);
        if (!q.executeStep()) return std::nullopt;
        return abrechnung_lesen(q);
    });
}

void Datenbank::abrechnung_umbenennen(std::int64_t aid, const std::string& titel) {
    sicher([&] {
        auto& d = impl_->verbindung();
        Schreiben t(d);
        // Excludes the settlement itself, so renaming it to its own title in another case is
        // accepted.
        titel_frei(d, titel, aid);
        Anweisung s(d, "UPDATE abrechnung SET titel = ?, geaendert = ? WHERE id = ?");
        s.bind(1, titel);
        s.bind(2, _now());
        s.bind(3, aid);
        s.exec();
        t.commit();
    });
}

void Datenbank::abrechnung_loeschen(std::int64_t aid) {
    aendern(*impl_, "DELETE FROM abrechnung WHERE id = ?", [&](Anweisung& s) { s.bind(1, aid); });
}

std::vector<DateiZeile> Datenbank::dateien(std::int64_t aid) {
    return sicher([&] {
        Anweisung q(impl_->verbindung(),
                    "SELECT id, abrechnung_id, dateiname, sha256, format, importiert, "
                    "anzahl FROM abrechnung_datei WHERE abrechnung_id = ? ORDER BY id");
        q.bind(1, aid);
        std::vector<DateiZeile> out;
        while (q.executeStep())
            out.push_back({q.getColumn(0).getInt64(), q.getColumn(1).getInt64(),
                           q.getColumn(2).getString(), q.getColumn(3).getString(),
                           q.getColumn(4).getString(), q.getColumn(5).getString(),
                           q.getColumn(6).getInt64()});
        return out;
    });
}

// Returns the titles of the settlements that already hold a file with this hash, in the order of
// the files' ids. An empty result means the hash is not found.
std::vector<std::string> Datenbank::datei_schon_importiert(const std::string& sha256) {
    return sicher([&] {
        Anweisung q(impl_->verbindung(),
                    "SELECT a.titel FROM abrechnung_datei d JOIN abrechnung a ON a.id = "
                    "d.abrechnung_id WHERE d.sha256 = ? ORDER BY d.id");
        q.bind(1, sha256);
        // A file imported twice into one settlement names that settlement once.
        std::vector<std::string> out;
        while (q.executeStep()) {
            std::string titel = q.getColumn(0).getString();
            // A linear search keeps the first-seen order. For example, rows titled X, Y, X give
            // [X, Y].
            if (std::find(out.begin(), out.end(), titel) == out.end()) out.push_back(titel);
        }
        return out;
    });
}

// For each other file of the settlement, counts how many lines of the file being imported already
// lie there as open positions. Files with the same hash are left out. For example, rows (file 5,
// A), (file 5, B), (file 7, A) give [(name of 5, 2), (name of 7, 1)].
std::vector<std::pair<std::string, std::int64_t>> Datenbank::zeilen_schon_in_abrechnung(
    std::int64_t aid, const ImportErgebnis& erg) {
    return sicher([&] {
        // Within one file every fingerprint is unique (it ends in the occurrence count), so a
        // line is found by its fingerprint alone.
        auto fps = fingerabdruecke(erg.positionen);
        // The map keys are views into `fps`, which lives until the lambda returns.
        std::unordered_map<std::string_view, std::size_t> zeile_von;
        zeile_von.reserve(fps.size());
        for (std::size_t i = 0; i < fps.size(); ++i) zeile_von.emplace(fps[i], i);

        // position.fp has no index: one pass over the settlement's open positions instead of a
        // lookup per line.
        Anweisung q(impl_->verbindung(),
                    "SELECT d.id, d.dateiname, p.fp FROM position p JOIN abrechnung_datei "
                    "d ON d.id = p.datei_id WHERE p.abrechnung_id = ? AND p.abgerechnet "
                    "IS NULL AND d.sha256 <> ? ORDER BY d.id");
        q.bind(1, aid);
        q.bind(2, erg.sha256);
        std::vector<std::pair<std::string, std::int64_t>> out;
        // The file for which each line was last counted: a line counts once per file.
        std::vector<std::int64_t> gezaehlt_fuer(fps.size(), 0);
        std::int64_t datei = 0;
        while (q.executeStep()) {
            auto it = zeile_von.find(q.getColumn(2).getText());
            if (it == zeile_von.end()) continue;
            std::int64_t id = q.getColumn(0).getInt64();
            // Skips a second row with the same fingerprint in the same file, so that file counts
            // each line at most once.
            if (gezaehlt_fuer[it->second] == id) continue;
            gezaehlt_fuer[it->second] = id;
            // The rows come sorted by d.id, so each change of file id opens a new pair. `datei`
            // starts at 0, so the first matching row with any other id opens the first pair, and
            // out.back() then exists.
            if (id != datei) out.emplace_back(q.getColumn(1).getString(), 0);
            datei = id;
            ++out.back().second;
        }
        return out;
    });
}

// An unknown file id leaves `aid` empty. The deletes then change nothing and no recomputation
// runs. The closed check comes before any delete, so a closed settlement is left whole.
void Datenbank::datei_entfernen(std::int64_t datei_id) {
    sicher([&] {
        auto& d = impl_->verbindung();
        Schreiben t(d);
        Anweisung q(d, "SELECT abrechnung_id FROM abrechnung_datei WHERE id = ?");
        q.bind(1, datei_id);
        std::optional<std::int64_t> aid;
        if (q.executeStep()) aid = q.getColumn(0).getInt64();
        if (aid) impl_->_nicht_erledigt(*aid);
        // The positions are deleted before their file row, within the same transaction.
        for (const char* sql : {"DELETE FROM position WHERE datei_id = ?",
                                "DELETE FROM abrechnung_datei WHERE id = ?"}) {
            Anweisung s(d, sql);
            s.bind(1, datei_id);
            s.exec();
        }
        // The removed cards no longer count: the bonus tiers of the other files follow, as
        // after an import. Decisions by hand stay.
        if (aid) impl_->_regeln_anwenden(*aid, std::nullopt, false);
        t.commit();
    });
}

// Builds the 13 values in a fixed order: the texts, the date as ISO text or an empty value, and
// the amount in cent. geraet, netz, quelle and the raw data do not enter. Changing the order or
// the set of values changes every fingerprint, and stored fingerprints in position and
// abgerechnet_fp would no longer match new ones.
std::vector<std::string> fingerabdruecke(const std::vector<Position>& positionen) {
    // The fingerprints come from exactly the values that are stored.
    std::vector<std::array<FpWert, 13>> werte;
    werte.reserve(positionen.size());
    for (const auto& p : positionen) {
        auto datum = datum_text(p);
        auto t = [](const Feldtext& f) { return FpWert{f.str()}; };
        werte.push_back({t(p.anbieter), t(p.zeitraum), t(p.provisionsart), t(p.kennung),
                         datum ? FpWert{*datum} : FpWert{std::monostate{}}, t(p.rufnummer),
                         t(p.imei), t(p.vorname), t(p.name), t(p.tarif), t(p.dienst),
                         t(p.aktionscode), p.betrag_cent});
    }
    return fingerabdruecke(werte);
}

// Takes one snapshot of the identifier lookup and the fixed commission types. Changes made after
// construction are not seen by this object.
Ableitung::Ableitung(Datenbank& db) : finde_(db.zuordner()), fest_(db.art_typen()) {}

void Ableitung::anwenden(PositionZeile& p) {
    // A settled position with a frozen dealer id keeps that dealer. Every other position is
    // assigned again through the lookup, which also receives its fixed dealer.
    p.haendler_id = p.abgerechnet && p.abgerechnet_hid
                        ? *p.abgerechnet_hid
                        : finde_(p.anbieter, feld(p.kennung),
                                 p.name ? std::optional<std::string_view>(*p.name) : std::nullopt,
                                 p.haendler_fest);
    // The type cache key joins provisionsart, dienst and tarif with a separator byte, and the one
    // buffer is reused for every row. typ_von runs once per distinct triple, and later rows with
    // that triple reuse its result.
    schluessel_.assign(feld(p.provisionsart));
    schluessel_ += '\x1f';
    schluessel_ += feld(p.dienst);
    schluessel_ += '\x1f';
    schluessel_ += feld(p.tarif);
    auto it = typen_.find(schluessel_);
    if (it == typen_.end()) it = typen_.emplace(schluessel_, typ_von(p, fest_)).first;
    p.typ = it->second;
}

std::int64_t Datenbank::importieren(std::int64_t aid, const ImportErgebnis& erg) {
    return sicher([&] {
        auto& d = impl_->verbindung();
        // The file, its positions, their fingerprints and their payouts are one transaction:
        // a file is in the settlement completely and computed, or not at all.
        Schreiben t(d);
        // The closed check runs inside the write transaction, before anything is written.
        impl_->_nicht_erledigt(aid);
        auto bisher = positionen(aid);
        std::int64_t reihenfolge = 0;
        // New positions continue after the highest existing order number. For example, a current
        // maximum of 12 makes the first new row 13.
        for (const auto& p : bisher) reihenfolge = std::max(reihenfolge, p.reihenfolge);

        std::string jetzt = _now();
        Anweisung datei(d,
                        "INSERT INTO abrechnung_datei (abrechnung_id, dateiname, sha256, "
                        "format, importiert, anzahl) VALUES (?, ?, ?, ?, ?, ?) "
                        "RETURNING id");
        datei.bind(1, aid);
        datei.bind(2, erg.datei);
        datei.bind(3, erg.sha256);
        datei.bind(4, erg.format);
        datei.bind(5, jetzt);
        datei.bind(6, static_cast<std::int64_t>(erg.positionen.size()));
        const std::int64_t datei_id = datei.neue_id();

        // The new positions as rows with dealer and type, for the card count and their payouts:
        // they are stored with the amounts the rules give them.
        Ableitung ableitung(*this);
        // Only the fields that the dealer lookup, type detection and calculator read are copied.
        // These rows are never stored themselves.
        std::vector<PositionZeile> neue(erg.positionen.size());
        for (std::size_t i = 0; i < erg.positionen.size(); ++i) {
            const auto& p = erg.positionen[i];
            auto& z = neue[i];
            z.anbieter = p.anbieter;
            z.kennung = p.kennung;
            z.name = p.name;
            z.provisionsart = p.provisionsart;
            z.dienst = p.dienst;
            z.tarif = p.tarif;
            z.betrag_orig = p.betrag_cent;
            z.datum = datum_text(p);
            ableitung.anwenden(z);
        }
        auto fps = fingerabdruecke(erg.positionen);
        KartenZahl karten;
        // Old and new positions are counted together before the amounts are computed, so the new
        // lines already get the bonus tier they reach with the existing cards.
        karten_addieren(karten, bisher);
        karten_addieren(karten, neue);
        karten_abschliessen(karten);
        Rechner rechner(*this);

        // Lists 24 columns. The loop below must supply its values in exactly this order.
        // haendler_fest is not given.
        auto pos = d.einfuegen(
            "position",
            {"abrechnung_id", "datei_id", "reihenfolge", "anbieter", "zeitraum",    "provisionsart",
             "kennung",       "datum",    "rufnummer",   "imei",     "geraet",      "vorname",
             "name",          "tarif",    "netz",        "dienst",   "aktionscode", "quelle",
             "betrag_orig",   "betrag",   "prozent",     "manuell",  "roh",         "fp"});
        for (std::size_t i = 0; i < erg.positionen.size(); ++i) {
            const auto& p = erg.positionen[i];
            const auto& z = neue[i];
            auto [betrag, prozent] = rechner.rechne(z, karten);
            pos->ganz(aid);
            pos->ganz(datei_id);
            pos->ganz(++reihenfolge);
            for (const Feldtext* s : {&p.anbieter, &p.zeitraum, &p.provisionsart, &p.kennung})
                pos->text(*s);
            if (z.datum)
                pos->text(*z.datum);
            else
                pos->null();
            for (const Feldtext* s : {&p.rufnummer, &p.imei, &p.geraet, &p.vorname, &p.name,
                                      &p.tarif, &p.netz, &p.dienst, &p.aktionscode, &p.quelle})
                pos->text(*s);
            pos->ganz(p.betrag_cent);
            pos->ganz(betrag);
            if (prozent)
                pos->real(*prozent);
            else
                pos->null();
            // Every imported position starts as not manual. Its amount is the one the rules just
            // computed.
            pos->ganz(0);
            pos->text(roh_json(p));
            pos->text(fps[i]);
            pos->zeile();
        }
        pos->fertig();
        geaendert_setzen(d, aid, jetzt);
        // The new cards may move the settlement's open annual-bonus positions to another tier.
        neu_rechnen(d, bisher, karten, rechner, IdMenge{}, true);
        t.commit();
        // Returns the number of lines in the file. It does not count positions that changed on
        // recomputation.
        return static_cast<std::int64_t>(erg.positionen.size());
    });
}

// Dealer and type are derived anew on every call from the current identifiers and fixed types.
// They are not read from stored columns.
std::vector<PositionZeile> Datenbank::positionen(std::int64_t aid) {
    return sicher([&] {
        Ableitung ableitung(*this);
        auto liste = impl_->positionen_gespeichert(aid);
        for (auto& p : liste) ableitung.anwenden(p);
        return liste;
    });
}

void Datenbank::touch(std::int64_t aid) {
    aendern(*impl_, "UPDATE abrechnung SET geaendert = ? WHERE id = ?", [&](Anweisung& s) {
        s.bind(1, _now());
        s.bind(2, aid);
    });
}

}  // namespace kelvaro
