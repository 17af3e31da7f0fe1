// Dealers, identifiers, own identifiers, payout rules, fixed commission types and bonus scales.
#include <kelvaro/db/intern.h>
#include <kelvaro/importer.h>
#include <kelvaro/text.h>

#include <sqlite3.h>
#include <utf8proc.h>

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace kelvaro {

namespace {

// The column order here must match the indexes read in haendler_lesen.
constexpr const char* HAENDLER_SPALTEN =
    "id, name, ansprechpartner, email, notiz, standard_prozent, aktiv, airtime_prozent, staffel";

Haendler haendler_lesen(Anweisung& q) {
    Haendler h;
    h.id = q.getColumn(0).getInt64();
    h.name = q.getColumn(1).getString();
    h.ansprechpartner = q.getColumn(2).getString();
    h.email = q.getColumn(3).getString();
    h.notiz = q.getColumn(4).getString();
    h.standard_prozent = q.getColumn(5).getDouble();
    h.aktiv = q.getColumn(6).getInt64() != 0;
    // A NULL airtime percentage reads as 0. A NULL scale leaves the dealer on the standard scale.
    h.airtime_prozent = q.getColumn(7).isNull() ? 0.0 : q.getColumn(7).getDouble();
    if (!q.getColumn(8).isNull()) h.staffel = staffel_laden(q.getColumn(8).getString());
    return h;
}

// Joins provider and value with a separator byte. The lookup in zuordner() builds its buffer the
// same way, and the two must stay in step.
std::string schluessel(std::string_view anbieter, std::string_view wert) {
    std::string s(anbieter);
    s += '\x1f';
    s += wert;
    return s;
}

std::vector<Kennung> paare(Anweisung& q) {
    std::vector<Kennung> out;
    while (q.executeStep())
        out.emplace_back(q.getColumn(0).getString(), q.getColumn(1).getString());
    return out;
}

// The smallest id a new dealer may take: above every dealer, and above every id that positions
// still name (fixed or frozen at settling), so that a deleted dealer's positions never pass to a
// new dealer that happens to get the same number.
std::int64_t neue_haendler_id(Verbindung& d) {
    // Each MAX is NULL on an empty table, and COALESCE turns an all-NULL result into 0. For
    // example, dealer ids up to 4, fixed ids up to 7 and no frozen ids give 8. With no rows
    // anywhere the result is 1.
    Anweisung q(d,
                "SELECT COALESCE(MAX(id), 0) + 1 FROM (SELECT MAX(id) AS id FROM haendler UNION "
                "ALL SELECT MAX(haendler_fest) FROM position UNION ALL SELECT "
                "MAX(abgerechnet_hid) FROM position) AS t");
    q.executeStep();
    return q.getColumn(0).getInt64();
}

[[noreturn]] void name_vergeben(const std::string& vorhanden) {
    throw HaendlerNameVergeben("Ein Händler mit dem Namen „" + vorhanden +
                               "“ ist bereits vorhanden.");
}

// The name of another dealer whose name is h's without regard to case. A name the dealer already
// has stays his even where another one clashes with it (an older file may hold such pairs), so
// that he can still be edited; renaming one of them is the remedy.
std::optional<std::string> gleichnamiger(Verbindung& d, const Haendler& h,
                                         const std::string& gefaltet) {
    // For a saved dealer whose name is unchanged, the clash check is skipped, so that dealer stays
    // editable.
    if (h.id != 0) {
        Anweisung bisher(d, "SELECT name FROM haendler WHERE id = ?");
        bisher.bind(1, h.id);
        if (bisher.executeStep() && bisher.getColumn(0).getText() == h.name) return std::nullopt;
    }
    // Compares the folded key. A new dealer has id 0, so no existing dealer is excluded.
    Anweisung q(d,
                "SELECT name FROM haendler WHERE name_schluessel = ? AND id <> ? ORDER BY id "
                "LIMIT 1");
    q.bind(1, gefaltet);
    q.bind(2, h.id);
    if (!q.executeStep()) return std::nullopt;
    return q.getColumn(0).getString();
}

}  // namespace

// Needs at least two letters, and every letter must be an uppercase letter. For example, "AB"
// gives true, while "A", "ABc" and an absent name give false. Titlecase and other letter kinds
// make the result false.
bool ist_grossgeschrieben(std::optional<std::string_view> name) {
    int buchstaben = 0;
    bool alle_gross = true;
    text::je_zeichen(name.value_or(""), [&](std::int32_t cp, std::string_view) {
        // Invalid code points and code point 0xDF are skipped entirely. They count neither as
        // letters nor against the all-capitals test.
        if (cp < 0 || cp == 0xDF) return;
        auto kat = utf8proc_category(cp);
        bool buchstabe = kat == UTF8PROC_CATEGORY_LU || kat == UTF8PROC_CATEGORY_LL ||
                         kat == UTF8PROC_CATEGORY_LT || kat == UTF8PROC_CATEGORY_LM ||
                         kat == UTF8PROC_CATEGORY_LO;
        if (!buchstabe) return;
        ++buchstaben;
        if (kat != UTF8PROC_CATEGORY_LU) alle_gross = false;
    });
    return buchstaben >= 2 && alle_gross;
}

std::vector<Haendler> Datenbank::haendler_liste(bool nur_aktive) {
    return sicher([&] {
        Anweisung q(impl_->verbindung(),
                    std::string("SELECT ") + HAENDLER_SPALTEN + " FROM haendler" +
                        (nur_aktive ? " WHERE aktiv = 1" : "") + " ORDER BY lower(name), name");
        std::vector<Haendler> out;
        while (q.executeStep()) out.push_back(haendler_lesen(q));
        return out;
    });
}

Namensgleiche namensgleiche(Verbindung& d) {
    Anweisung q(d, "SELECT name FROM haendler ORDER BY id");
    Namensgleiche gruppen;
    std::map<std::string, std::size_t> platz;
    while (q.executeStep()) {
        std::string name = q.getColumn(0).getString();
        // Names are grouped by their folded form, and groups are created in the order of dealer
        // ids. Groups with only one name are dropped afterwards.
        auto [it, neu] = platz.try_emplace(text::falten(name), gruppen.size());
        if (neu) gruppen.emplace_back();
        gruppen[it->second].push_back(std::move(name));
    }
    std::erase_if(gruppen, [](const auto& g) { return g.size() < 2; });
    return gruppen;
}

std::string namensgleiche_text(const Namensgleiche& gruppen) {
    std::string s;
    for (const auto& namen : gruppen) {
        if (!s.empty()) s += ' ';
        s += "Die Händler ";
        for (std::size_t i = 0; i < namen.size(); ++i) {
            // Joins the names with commas and puts "und" before the last. For example, a, B, c
            // gives „a“, „B“ und „c“.
            if (i > 0) s += i + 1 == namen.size() ? " und " : ", ";
            s += "„" + namen[i] + "“";
        }
        s += " unterscheiden sich nur in der Groß- und Kleinschreibung.";
    }
    return s;
}

// Brings each dealer's stored folded key into line with its current name. The unique index on that
// key exists only while no two names fold alike.
void Datenbank::Impl::_namen_falten() {
    auto& d = verbindung();
    std::vector<std::pair<std::int64_t, std::string>> neu;
    std::set<std::string> gesehen;
    bool gleich = false;
    {
        Anweisung q(d, "SELECT id, name, name_schluessel FROM haendler");
        while (q.executeStep()) {
            std::string gefaltet = text::falten(q.getColumn(1).getText());
            if (q.getColumn(2).isNull() || q.getColumn(2).getText() != gefaltet)
                neu.emplace_back(q.getColumn(0).getInt64(), gefaltet);
            // Once any two names fold to the same key, the flag stays set for the rest of the
            // scan.
            gleich |= !gesehen.insert(std::move(gefaltet)).second;
        }
    }
    // When nothing needs to change, the index is only ensured, and the table is not written.
    if (neu.empty() && !gleich) {
        d.exec("CREATE UNIQUE INDEX IF NOT EXISTS ux_haendler_name ON haendler (name_schluessel)");
        return;
    }
    // Without the index while the names change, so that no intermediate state collides.
    d.exec("DROP INDEX IF EXISTS ux_haendler_name");
    Anweisung s(d, "UPDATE haendler SET name_schluessel = ? WHERE id = ?");
    for (const auto& [id, gefaltet] : neu) {
        s.reset();
        s.bind(1, gefaltet);
        s.bind(2, id);
        s.exec();
    }
    // Two names that differ only in case keep the index away until one of them is renamed;
    // saving checks the names meanwhile.
    if (!gleich)
        d.exec("CREATE UNIQUE INDEX IF NOT EXISTS ux_haendler_name ON haendler (name_schluessel)");
}

Namensgleiche Datenbank::namensgleiche_haendler() {
    return sicher([&] { return namensgleiche(impl_->verbindung()); });
}

std::optional<Haendler> Datenbank::haendler(std::int64_t hid) {
    return sicher([&]() -> std::optional<Haendler> {
        Anweisung q(impl_->verbindung(),
                    std::string("SELECT ") + HAENDLER_SPALTEN + " FROM haendler WHERE id = ?");
        q.bind(1, hid);
        if (!q.executeStep()) return std::nullopt;
        return haendler_lesen(q);
    });
}

std::int64_t Datenbank::haendler_speichern(const Haendler& h,
                                           const std::vector<Kennung>& kennungen) {
    std::optional<std::string> staffel;
    // The scale is checked and turned into text before the transaction opens.
    if (h.staffel) staffel = staffel_text(staffel_pruefen(*h.staffel));
    const std::string gefaltet = text::falten(h.name);
    return sicher([&] {
        auto& d = impl_->verbindung();
        Schreiben t(d);
        std::int64_t hid = h.id;
        // A name clash is reported before anything is written. The unique index stays a second
        // guard.
        if (auto anderer = gleichnamiger(d, h, gefaltet)) name_vergeben(*anderer);
        try {
            Anweisung s(d, hid != 0
                               ? "UPDATE haendler SET name = ?, ansprechpartner = ?, email = ?, "
                                 "notiz = ?, standard_prozent = ?, aktiv = ?, airtime_prozent = ?, "
                                 "staffel = ?, name_schluessel = ? WHERE id = ?"
                               : "INSERT INTO haendler (name, ansprechpartner, email, notiz, "
                                 "standard_prozent, aktiv, airtime_prozent, staffel, "
                                 "name_schluessel, id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            s.bind(1, h.name);
            s.bind(2, h.ansprechpartner);
            s.bind(3, h.email);
            s.bind(4, h.notiz);
            s.bind(5, h.standard_prozent);
            s.bind(6, static_cast<std::int64_t>(h.aktiv ? 1 : 0));
            s.bind(7, h.airtime_prozent);
            bind_opt(s, 8, staffel);
            s.bind(9, gefaltet);
            // A new id is taken inside the write transaction, after the other parameters are
            // bound.
            if (hid == 0) hid = neue_haendler_id(d);
            s.bind(10, hid);
            // An update that changes no row means the dealer was deleted meanwhile.
            if (s.exec() == 0) throw DatenbankFehler("Den Händler gibt es nicht mehr.");
        } catch (const SQLite::Exception& e) {
            // Any unique violation that SQLite raises here is reported as a name clash. Other
            // errors pass on unchanged.
            if (e.getExtendedErrorCode() == SQLITE_CONSTRAINT_UNIQUE) name_vergeben(h.name);
            throw;
        } catch (const ServerFehler& e) {
            // Only the name's index means the name; another PC that took the same new number at
            // the same moment is a collision, and the save runs again.
            if (e.eindeutig_verletzt() && e.regel() == "ux_haendler_name") name_vergeben(h.name);
            throw;
        }

        // The dealer's identifiers are replaced as a whole. Deleting the dealer's own identifiers
        // first means only another dealer's identifiers can clash. A value given twice in the list
        // finds its own first insert and fails naming this dealer.
        Anweisung loeschen(d, "DELETE FROM kennung WHERE haendler_id = ?");
        loeschen.bind(1, hid);
        loeschen.exec();
        Anweisung inhaber(d,
                          "SELECT h.name FROM kennung k JOIN haendler h ON h.id = "
                          "k.haendler_id WHERE k.anbieter = ? AND k.wert = ?");
        Anweisung einfuegen(d,
                            "INSERT INTO kennung (haendler_id, anbieter, wert) VALUES (?, ?, ?)");
        for (const auto& [anbieter, roh_wert] : kennungen) {
            std::string wert = text::strip(roh_wert);
            // Values are trimmed, and an empty value is skipped without error.
            if (wert.empty()) continue;
            inhaber.reset();
            inhaber.bind(1, anbieter);
            inhaber.bind(2, wert);
            if (inhaber.executeStep()) {
                std::string name = inhaber.getColumn(0).getString();
                // The capitals rule is stored as an identifier of this provider. It gets its own
                // message, since it can belong to only one dealer.
                if (anbieter == CAPS_ANBIETER)
                    throw UngueltigerWert(
                        "Die Regel „Vodafone-Kundenname in GROSSBUCHSTABEN“ ist bereits dem "
                        "Händler „" +
                        name + "“ zugeordnet – sie kann nur einen Händler haben.");
                throw UngueltigerWert("Die Kennung " + wert + " (" +
                                      std::string(anbieter_name(anbieter)) +
                                      ") ist bereits dem Händler „" + name + "“ zugeordnet.");
            }
            einfuegen.reset();
            einfuegen.bind(1, hid);
            einfuegen.bind(2, anbieter);
            einfuegen.bind(3, wert);
            einfuegen.exec();
        }
        t.commit();
        return hid;
    });
}

void Datenbank::haendler_loeschen(std::int64_t hid) {
    aendern(*impl_, "DELETE FROM haendler WHERE id = ?", [&](Anweisung& s) { s.bind(1, hid); });
}

std::vector<Kennung> Datenbank::kennungen(std::int64_t hid) {
    return sicher([&] {
        Anweisung q(impl_->verbindung(),
                    "SELECT anbieter, wert FROM kennung WHERE haendler_id = ? "
                    "ORDER BY anbieter, wert");
        q.bind(1, hid);
        return paare(q);
    });
}

// Only identifiers of active dealers are returned.
std::map<Kennung, std::int64_t> Datenbank::kennung_map() {
    return sicher([&] {
        Anweisung q(impl_->verbindung(),
                    "SELECT k.anbieter, k.wert, k.haendler_id FROM kennung k "
                    "JOIN haendler h ON h.id = k.haendler_id WHERE h.aktiv = 1");
        std::map<Kennung, std::int64_t> out;
        while (q.executeStep())
            out[{q.getColumn(0).getString(), q.getColumn(1).getString()}] =
                q.getColumn(2).getInt64();
        return out;
    });
}

Zuordner Datenbank::zuordner() {
    return sicher([&] {
        auto& d = impl_->verbindung();
        struct Stand {
            std::unordered_map<std::string, std::int64_t> kennungen;
            std::unordered_set<std::string> eigene;
            std::unordered_set<std::int64_t> aktive;
            std::optional<std::int64_t> caps;
            std::string puffer;
        };
        // The lookup tables are read once and shared by every copy of the returned Zuordner,
        // including the reused buffer.
        auto stand = std::make_shared<Stand>();
        for (const auto& [k, hid] : kennung_map()) {
            stand->kennungen[schluessel(k.first, k.second)] = hid;
            if (k.first == CAPS_ANBIETER && k.second == CAPS_WERT) stand->caps = hid;
        }
        for (const auto& [anbieter, wert] : eigene_kennungen())
            stand->eigene.insert(schluessel(anbieter, wert));
        Anweisung q(d, "SELECT id FROM haendler WHERE aktiv = 1");
        while (q.executeStep()) stand->aktive.insert(q.getColumn(0).getInt64());

        return Zuordner([stand](std::string_view anbieter, std::string_view kennung,
                                std::optional<std::string_view> name,
                                std::optional<std::int64_t> fest) -> std::int64_t {
            // A fixed dealer wins over everything else. If that dealer is no longer active, the
            // position becomes unassigned rather than falling back to its identifiers.
            if (fest)
                return *fest == UNZUGEORDNET || stand->aktive.count(*fest) ? *fest : UNZUGEORDNET;
            // The capitals rule is tried before the identifiers, and only for Vodafone lines whose
            // customer name is all capitals.
            if (stand->caps && anbieter == VODAFONE && ist_grossgeschrieben(name))
                return *stand->caps;
            std::string& s = stand->puffer;
            s.assign(anbieter);
            s += '\x1f';
            s += kennung;
            // A dealer's identifier wins over an own identifier with the same provider and value.
            if (auto it = stand->kennungen.find(s); it != stand->kennungen.end()) return it->second;
            if (stand->eigene.count(s)) return EIGEN;
            return UNZUGEORDNET;
        });
    });
}

std::vector<Kennung> Datenbank::eigene_kennungen() {
    return sicher([&] {
        Anweisung q(impl_->verbindung(),
                    "SELECT anbieter, wert FROM eigen ORDER BY anbieter, wert");
        return paare(q);
    });
}

void Datenbank::eigene_setzen(std::string_view anbieter, std::optional<std::string_view> wert,
                              bool eigen) {
    aendern(*impl_,
            eigen ? "INSERT INTO eigen (anbieter, wert) VALUES (?, ?) ON CONFLICT DO NOTHING"
                  : "DELETE FROM eigen WHERE anbieter = ? AND wert = ?",
            [&](Anweisung& s) {
                // The value is trimmed, and an absent value becomes the empty string. Adding an
                // existing pair again does nothing.
                s.bind(1, std::string(anbieter));
                s.bind(2, text::strip(wert.value_or("")));
            });
}

std::map<std::string, double> Datenbank::regeln(std::int64_t hid) {
    return sicher([&] {
        Anweisung q(impl_->verbindung(),
                    "SELECT provisionsart, prozent FROM regel WHERE haendler_id = ?");
        q.bind(1, hid);
        std::map<std::string, double> out;
        while (q.executeStep()) out[q.getColumn(0).getString()] = q.getColumn(1).getDouble();
        return out;
    });
}

void Datenbank::regel_setzen(std::int64_t hid, const std::string& provisionsart,
                             std::optional<double> prozent) {
    // An empty percentage removes the rule. Otherwise the rule is inserted or its percentage
    // replaced.
    aendern(*impl_,
            prozent ? "INSERT INTO regel (haendler_id, provisionsart, prozent) VALUES (?, ?, ?) "
                      "ON CONFLICT (haendler_id, provisionsart) DO UPDATE SET prozent = "
                      "excluded.prozent"
                    : "DELETE FROM regel WHERE haendler_id = ? AND provisionsart = ?",
            [&](Anweisung& s) {
                s.bind(1, hid);
                s.bind(2, provisionsart);
                if (prozent) s.bind(3, *prozent);
            });
}

FesteTypen Datenbank::art_typen() {
    return sicher([&] {
        Anweisung q(impl_->verbindung(), "SELECT provisionsart, typ FROM art_typ");
        FesteTypen out;
        while (q.executeStep()) out[q.getColumn(0).getString()] = q.getColumn(1).getString();
        return out;
    });
}

void Datenbank::art_typ_setzen(const std::string& provisionsart, std::optional<std::string> typ) {
    // The type is checked against TYPEN before anything is written. An empty type removes the
    // fixed entry.
    if (typ && std::none_of(TYPEN.begin(), TYPEN.end(), [&](auto& t) { return t.first == *typ; }))
        throw UngueltigerWert("Unbekannter Typ: " + *typ);
    aendern(*impl_,
            typ ? "INSERT INTO art_typ (provisionsart, typ) VALUES (?, ?) "
                  "ON CONFLICT (provisionsart) DO UPDATE SET typ = excluded.typ"
                : "DELETE FROM art_typ WHERE provisionsart = ?",
            [&](Anweisung& s) {
                s.bind(1, provisionsart);
                if (typ) s.bind(2, *typ);
            });
}

// Lists every commission type found in positions, in id order, with its count. Its type is the
// last type other than NORMAL recognised for it. Fixed types without positions are added with a
// count of 0 and the type recognised from the name alone. A stable sort by lowercased name keeps
// ties in first-seen order.
std::vector<ProvisionsartZeile> Datenbank::provisionsarten() {
    return sicher([&] {
        std::vector<ProvisionsartZeile> out;
        std::unordered_map<std::string, std::size_t> platz;
        Anweisung q(impl_->verbindung(),
                    "SELECT provisionsart, dienst, tarif FROM position ORDER BY id");
        while (q.executeStep()) {
            std::string art = q.getColumn(0).getString();
            auto [it, neu] = platz.try_emplace(art, out.size());
            if (neu) out.push_back({art, std::string(NORMAL), 0});
            auto& zeile = out[it->second];
            std::string typ = erkennen(art, q.getColumn(1).getString(), q.getColumn(2).getString());
            if (typ != NORMAL) zeile.typ = typ;
            ++zeile.anzahl;
        }
        for (const auto& [art, typ] : art_typen())
            if (!platz.count(art)) out.push_back({art, erkennen(art), 0});
        std::vector<std::pair<std::string, ProvisionsartZeile>> sortier;
        for (auto& z : out) sortier.emplace_back(text::klein(z.provisionsart), std::move(z));
        std::stable_sort(sortier.begin(), sortier.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        out.clear();
        for (auto& [k, z] : sortier) out.push_back(std::move(z));
        return out;
    });
}

Staffel Datenbank::standard_staffel() {
    return sicher([&] {
        Anweisung q(impl_->verbindung(),
                    "SELECT wert FROM meta WHERE schluessel = 'staffel_standard'");
        // Falls back to STANDARD_STAFFEL when the entry is missing, NULL or cannot be parsed.
        if (q.executeStep() && !q.getColumn(0).isNull())
            if (auto s = staffel_laden(q.getColumn(0).getString())) return *s;
        return STANDARD_STAFFEL;
    });
}

void Datenbank::standard_staffel_setzen(const Staffel& staffel) {
    // The scale is checked and turned into text before the write.
    std::string text = staffel_text(staffel_pruefen(staffel));
    aendern(*impl_,
            "INSERT INTO meta (schluessel, wert) VALUES ('staffel_standard', ?) "
            "ON CONFLICT (schluessel) DO UPDATE SET wert = excluded.wert",
            [&](Anweisung& s) { s.bind(1, text); });
}

Staffel Datenbank::staffel_fuer(std::int64_t hid) {
    // An id below 1, an unknown dealer and a dealer without a scale all get the standard scale.
    if (hid >= 1)
        if (auto h = haendler(hid); h && h->staffel) return *h->staffel;
    return standard_staffel();
}

double Datenbank::prozent_fuer(std::int64_t hid, const std::string& provisionsart) {
    // An id of 0 or below and an unknown dealer get 100. Otherwise a matching rule comes before
    // the standard percentage, and the airtime percentage is not considered.
    if (hid <= 0) return 100.0;
    auto r = regeln(hid);
    if (auto it = r.find(provisionsart); it != r.end()) return it->second;
    if (auto h = haendler(hid)) return h->standard_prozent;
    return 100.0;
}

}  // namespace kelvaro
