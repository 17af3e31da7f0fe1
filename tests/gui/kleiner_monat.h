// A small month in a database: three dealers (one inactive), an own identifier, and the
// settlement "Oktober 2026" with freenet and Vodafone positions, one of them unassigned, one
// changed by hand and one settled. Used by the main-window tests and the review pictures.
#pragma once

#include <kelvaro/db.h>
#include <kelvaro/importer.h>

#include <string>
#include <vector>

namespace kelvaro::test {

// Fills the rest of a position from its carrier: "freenet" gets the week period and the CSV
// source, any other carrier the Vodafone run and workbook. datum_iso must read YYYY-MM-DD, because
// year, month and day are taken from fixed offsets; for "2026-10-02" that gives 2026, 10 and 2.
inline Position monatsposition(std::string anbieter, std::string kennung, Cent betrag,
                               std::string art, std::string vorname, std::string name,
                               std::string datum_iso, std::string tarif) {
    Position p;
    p.anbieter = std::move(anbieter);
    p.kennung = std::move(kennung);
    p.betrag_cent = betrag;
    p.provisionsart = std::move(art);
    p.vorname = std::move(vorname);
    p.name = std::move(name);
    p.tarif = std::move(tarif);
    // Reads p.anbieter, not the parameter, because the parameter has already been moved from.
    p.zeitraum = p.anbieter == "freenet" ? "2026.10.01-2026.10.07" : "VF2610";
    // The number follows from the amount, so different amounts give different numbers: 12000 cents
    // gives "0172" + "1012000".
    p.rufnummer = "0172" + std::to_string(1000000 + betrag);
    const int j = std::stoi(datum_iso.substr(0, 4));
    const unsigned m = static_cast<unsigned>(std::stoi(datum_iso.substr(5, 2)));
    const unsigned t = static_cast<unsigned>(std::stoi(datum_iso.substr(8, 2)));
    p.datum = Datum{std::chrono::year{j}, std::chrono::month{m}, std::chrono::day{t}};
    p.quelle = p.anbieter == "freenet" ? "freenet_KW41.csv" : "Euronics_2610.xlsx";
    return p;
}

// Dealer ids, the settlement id, and every position id in the order db.positionen returns them.
struct KleinerMonat {
    std::int64_t nord = 0, sued = 0, alt = 0, aid = 0;
    std::vector<std::int64_t> pids;
};

// Dealers and the own identifier come first, then the settlement and both imports, then the ids
// and the two edits. Of the freenet identifiers, 100234 and 100777 are the active dealers', 555555
// is no dealer's and 999999 is the own one.
inline KleinerMonat kleiner_monat(Datenbank& db) {
    KleinerMonat m;
    auto haendler = [&](const char* name, double prozent, std::vector<Kennung> kennungen,
                        bool aktiv = true) {
        Haendler h;
        h.name = name;
        h.standard_prozent = prozent;
        h.aktiv = aktiv;
        return db.haendler_speichern(h, kennungen);
    };
    m.nord = haendler("Handy Shop Nord", 85, {{"freenet", "100234"}, {"vodafone", "VO4711"}});
    m.sued = haendler("Mobilfunk Süd", 100, {{"freenet", "100777"}});
    // Inactive and without identifiers, so no imported identifier names it.
    m.alt = haendler("Zentrale Alt", 100, {}, false);
    db.eigene_setzen("freenet", "999999");

    ImportErgebnis fn;
    fn.datei = "freenet_KW41.csv";
    fn.sha256 = std::string(64, 'c');
    fn.format = "freenet";
    fn.positionen = {
        monatsposition("freenet", "100234", 12000, "Aktivierung Vertrag", "Ute", "Kraus",
                       "2026-10-02", "Allnet Flat 10 GB"),
        monatsposition("freenet", "100234", 8000, "Aktivierung Vertrag", "Jürgen", "Müßig",
                       "2026-10-03", "Allnet Flat 5 GB"),
        monatsposition("freenet", "100234", 2550, "Vertragsverlängerung", "Zoë", "Weiß",
                       "2026-10-04", "Daten M"),
        monatsposition("freenet", "100777", 4000, "Aktivierung Vertrag", "Ölaf", "Straße",
                       "2026-10-05", "Allnet Flat 20 GB"),
        monatsposition("freenet", "555555", 1999, "Aktivierung Vertrag", "Anna", "Berg",
                       "2026-10-06", "Smart S"),
        monatsposition("freenet", "999999", 5000, "Aktivierung Vertrag", "Shop", "Eigen",
                       "2026-10-06", "Allnet Flat 10 GB"),
    };
    ImportErgebnis vf;
    vf.datei = "Euronics_2610.xlsx";
    vf.sha256 = std::string(64, 'd');
    vf.format = "vodafone";
    vf.positionen = {
        monatsposition("vodafone", "VO4711", 15000, "Red XL", "", "PETER HAAS", "2026-10-07",
                       "Red XL"),
        monatsposition("vodafone", "VO4711", 3000, "Airtime", "", "Greta Lind", "2026-10-08",
                       "Young M"),
    };
    m.aid = db.abrechnung_neu("Oktober 2026");
    db.importieren(m.aid, fn);
    db.importieren(m.aid, vf);
    // The edits address the second and third entries of this order; at() throws if fewer came
    // back.
    for (const auto& p : db.positionen(m.aid)) m.pids.push_back(p.id);
    // One amount by hand, one position settled.
    db.betrag_setzen(m.pids.at(1), 7000);
    db.abrechnen({m.pids.at(2)});
    return m;
}

}  // namespace kelvaro::test
