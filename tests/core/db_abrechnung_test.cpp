#include <db_hilfen.h>

#include <functional>

using namespace kelvaro;
using namespace kelvaro::test;

class AbrechnungTest : public SpeicherTest {};
INSTANTIATE_TEST_SUITE_P(, AbrechnungTest, ::testing::ValuesIn(alle_speicher()), speicher_testname);

namespace {

Position bonus(std::string anbieter, std::string kennung, Cent betrag) {
    return pos(std::move(anbieter), std::move(kennung), betrag, "Jahresbonus 2026");
}

std::vector<std::int64_t> reihen(const std::vector<PositionZeile>& liste) {
    std::vector<std::int64_t> out;
    for (auto& p : liste) out.push_back(p.reihenfolge);
    return out;
}

}  // namespace

// Two settlements of the same title would make "bereits importiert (in: Oktober 2026)" name two:
// a title is refused when another settlement has it, trimmed and without regard to case.
TEST_P(AbrechnungTest, titelNurEinmal) {
    const auto aid = db.abrechnung_neu("Oktober 2026");
    const std::string vergeben =
        "Eine Abrechnung mit der Bezeichnung „Oktober 2026“ gibt es bereits. Bitte eine andere "
        "Bezeichnung wählen.";
    for (const char* titel : {"Oktober 2026", "oktober 2026", "  OKTOBER 2026 "})
        EXPECT_THROW_MSG(db.abrechnung_neu(titel), AbrechnungTitelVergeben, vergeben);
    const auto aeh = db.abrechnung_neu("Über 2026");
    EXPECT_THROW(db.abrechnung_neu("über 2026"), AbrechnungTitelVergeben);  // not only A–Z
    EXPECT_EQ(db.abrechnungen().size(), 2u);

    // Renaming: onto another settlement's title is refused and changes nothing; its own title in
    // another case is a plain rename.
    EXPECT_THROW_MSG(db.abrechnung_umbenennen(aeh, "oktober 2026"), AbrechnungTitelVergeben,
                     vergeben);
    EXPECT_EQ(db.abrechnung(aeh)->titel, "Über 2026");
    db.abrechnung_umbenennen(aid, "OKTOBER 2026");
    EXPECT_EQ(db.abrechnung(aid)->titel, "OKTOBER 2026");
    db.abrechnung_loeschen(aid);
    EXPECT_NO_THROW(db.abrechnung_neu("Oktober 2026"));
}

TEST_P(AbrechnungTest, importNummeriertUndDateiEntfernen) {
    auto aid = db.abrechnung_neu("Oktober");
    auto leer = db.abrechnungen();
    ASSERT_EQ(leer.size(), 1u);
    EXPECT_EQ(leer[0].anzahl, 0);
    EXPECT_FALSE(leer[0].dateien);
    EXPECT_EQ(leer[0].titel, "Oktober");

    EXPECT_EQ(db.importieren(
                  aid, erg({pos("freenet", "1", 100), pos("freenet", "1", 200)}, "a.csv", "s1")),
              2);
    EXPECT_EQ(db.importieren(aid, erg({pos("freenet", "1", 300)}, "b.csv", "s2")), 1);
    EXPECT_EQ(reihen(db.positionen(aid)), (std::vector<std::int64_t>{1, 2, 3}));
    auto dateien = db.dateien(aid);
    ASSERT_EQ(dateien.size(), 2u);
    EXPECT_EQ(dateien[0].dateiname, "a.csv");
    EXPECT_EQ(dateien[0].anzahl, 2);
    EXPECT_EQ(dateien[0].format, "freenet");
    EXPECT_EQ(db.abrechnungen()[0].dateien, "a.csv, b.csv");
    EXPECT_EQ(db.abrechnungen()[0].anzahl, 3);
    EXPECT_EQ(db.datei_schon_importiert("s1"), std::vector<std::string>{"Oktober"});
    EXPECT_TRUE(db.datei_schon_importiert("s3").empty());

    db.datei_entfernen(dateien[0].id);
    db.datei_entfernen(12345);
    EXPECT_EQ(reihen(db.positionen(aid)), (std::vector<std::int64_t>{3}));
    db.importieren(aid, erg({pos("freenet", "1", 400)}, "c.csv", "s1"));
    EXPECT_EQ(reihen(db.positionen(aid)), (std::vector<std::int64_t>{3, 4}));
    // The same file twice in one settlement and once in another: each title once, in order.
    db.importieren(aid, erg({pos("freenet", "1", 500)}, "d.csv", "s1"));
    db.importieren(db.abrechnung_neu("November"), erg({pos("freenet", "1", 600)}, "e.csv", "s1"));
    EXPECT_EQ(db.datei_schon_importiert("s1"), (std::vector<std::string>{"Oktober", "November"}));
    EXPECT_TRUE(db.positionen(999).empty());

    // Stored as read, with the raw row and the date in ISO form.
    auto p = pos("freenet", "1", 100);
    p.datum = std::chrono::year{2026} / 10 / 2;
    p.geraet = "iPhone";
    p.roh = "{\"Gerät\": \"iPhone\"}";
    db.importieren(aid, erg({p}));
    auto z = db.positionen(aid).back();
    EXPECT_EQ(z.datum, "2026-10-02");
    EXPECT_EQ(z.geraet, "iPhone");
    EXPECT_EQ(z.roh, "{\"Gerät\": \"iPhone\"}");
    EXPECT_EQ(z.quelle, "liste.csv");
    EXPECT_EQ(z.betrag_orig, 100);
    EXPECT_EQ(z.manuell, 0);
    EXPECT_FALSE(z.haendler_fest);
}

TEST_P(AbrechnungTest, abrechnungenReihenfolgeUmbenennenLoeschen) {
    auto a = db.abrechnung_neu("September");
    auto b = db.abrechnung_neu("Oktober");
    // Timestamps have whole seconds: set them back so that every change below moves forward.
    auto zurueck = [&] { sql("UPDATE abrechnung SET geaendert = '2000-01-01 00:00:00'"); };
    zurueck();
    db.importieren(a, erg({pos("freenet", "1", 100)}));
    EXPECT_EQ(db.abrechnungen()[0].id, a);  // changed last
    zurueck();
    db.abrechnung_umbenennen(b, "Oktober 2026");
    EXPECT_EQ(db.abrechnungen()[0].titel, "Oktober 2026");
    EXPECT_EQ(db.abrechnung(b)->titel, "Oktober 2026");
    zurueck();
    db.touch(a);
    EXPECT_EQ(db.abrechnungen()[0].id, a);

    auto h = haendler("A", {{"freenet", "1"}});
    (void)h;
    db.abrechnen(ids(a));
    db.abrechnung_loeschen(a);
    EXPECT_FALSE(db.abrechnung(a));
    EXPECT_TRUE(db.positionen(a).empty());
    EXPECT_EQ(zahl("SELECT COUNT(*) FROM abgerechnet_fp"), 1);  // the paid fingerprint stays
}

TEST_P(AbrechnungTest, doppeltUeberAbrechnungenHinweg) {
    auto a = haendler("A", {{"freenet", "1"}});
    auto okt = db.abrechnung_neu("Oktober");
    auto nov = db.abrechnung_neu("November");
    db.importieren(okt, erg({pos("freenet", "1", 100)}));
    db.importieren(nov, erg({pos("freenet", "1", 100), pos("freenet", "1", 100)}));
    EXPECT_EQ(db.abrechnen(ids(okt)), 1);
    db.abrechnung_umbenennen(okt, "Oktober neu");
    auto n = db.positionen(nov);
    EXPECT_EQ(n[0].doppelt, "Oktober");
    EXPECT_FALSE(n[1].doppelt);  // "#2": the second copy within the file is another line
    EXPECT_FALSE(db.positionen(okt)[0].doppelt);
    EXPECT_EQ(db.abrechnen({n[0].id}), 0);

    // A frozen dealer survives deactivation.
    auto h = *db.haendler(a);
    h.aktiv = false;
    db.haendler_speichern(h, {{"freenet", "1"}});
    EXPECT_EQ(db.positionen(okt)[0].haendler_id, a);
    EXPECT_EQ(db.positionen(nov)[1].haendler_id, UNZUGEORDNET);

    EXPECT_EQ(db.abrechnung_aufheben(ids(okt)), 1);
    EXPECT_FALSE(db.positionen(nov)[0].doppelt);
    EXPECT_EQ(db.positionen(okt)[0].haendler_id, UNZUGEORDNET);
}

TEST_P(AbrechnungTest, aufhebenVergisstFingerabdruckErstMitDerLetztenKopie) {
    haendler("A", {{"freenet", "1"}});
    auto okt = db.abrechnung_neu("Oktober");
    auto nov = db.abrechnung_neu("November");
    // The same file imported twice into October: two copies of one line, settled together.
    db.importieren(okt, erg({pos("freenet", "1", 100)}));
    db.importieren(okt, erg({pos("freenet", "1", 100)}));
    db.importieren(nov, erg({pos("freenet", "1", 100)}));
    auto p = ids(okt);
    ASSERT_EQ(p.size(), 2u);
    ASSERT_EQ(db.abrechnen(p), 2);
    const std::string fp = *db.positionen(okt)[0].fp;
    ASSERT_EQ(db.positionen(okt)[1].fp, fp);
    auto bezahlt = [&] {
        return zahl("SELECT COUNT(*) FROM abgerechnet_fp WHERE fp = '" + fp + "'") == 1;
    };
    auto kein_doppelt = [&] {
        for (auto aid : {okt, nov})
            for (const auto& z : db.positionen(aid)) EXPECT_FALSE(z.doppelt) << z.id;
    };

    // Taking back one copy: the other still stands for the paid line.
    EXPECT_EQ(db.abrechnung_aufheben({p[0]}), 1);
    EXPECT_TRUE(bezahlt());
    EXPECT_EQ(db.positionen(nov)[0].doppelt, "Oktober");
    EXPECT_EQ(db.positionen(okt)[0].doppelt, "Oktober");
    EXPECT_EQ(db.abrechnen(ids(nov)), 0);
    EXPECT_EQ(db.abrechnen({p[0]}), 0);

    // Taking back the last copy frees the line everywhere.
    EXPECT_EQ(db.abrechnung_aufheben({p[1]}), 1);
    EXPECT_FALSE(bezahlt());
    kein_doppelt();

    // Both copies in one call, and by reopening the closed settlement with its positions.
    ASSERT_EQ(db.abrechnen(p), 2);
    EXPECT_EQ(db.abrechnung_aufheben({p[1], p[0]}), 2);
    EXPECT_FALSE(bezahlt());
    kein_doppelt();
    ASSERT_EQ(db.erledigt_setzen(okt, true), 2);
    EXPECT_TRUE(bezahlt());
    EXPECT_EQ(db.erledigt_setzen(okt, false, true), 2);
    EXPECT_FALSE(bezahlt());
    kein_doppelt();
}

TEST_P(AbrechnungTest, rechnerRegelnAirtimeUndUnzugeordnet) {
    Haendler h;
    h.name = "A";
    auto a = db.haendler_speichern(h, {{"freenet", "1"}});
    db.regel_setzen(a, "Aktivierung", 80);
    auto aid = db.abrechnung_neu("Oktober");
    auto air_regel = pos("freenet", "1", 1000, "Aktivierung");
    air_regel.dienst = "Airtime";
    auto air = pos("freenet", "1", 1000, "Airtime Q3");
    db.importieren(aid, erg({pos("freenet", "1", 1999, "Aktivierung"), air_regel, air,
                             pos("freenet", "1", 1001, "Sonstiges"), pos("freenet", "9", 777)}));
    auto l = db.positionen(aid);
    EXPECT_EQ(l[0].betrag, 1599);  // 80 % of 19,99 € = 15,992 → 15,99 €
    EXPECT_EQ(l[0].prozent, 80);
    EXPECT_EQ(l[1].typ, AIRTIME);
    EXPECT_EQ(l[1].betrag, 800);  // the rule wins over the airtime percentage
    EXPECT_EQ(l[2].betrag, 0);    // airtime percentage 0
    EXPECT_EQ(l[2].prozent, 0);
    EXPECT_EQ(l[3].betrag, 1001);
    EXPECT_EQ(l[4].haendler_id, UNZUGEORDNET);
    EXPECT_EQ(l[4].betrag, 777);
    EXPECT_EQ(l[4].prozent, 100);

    h = *db.haendler(a);
    h.standard_prozent = 50;
    h.airtime_prozent = 12.5;
    db.haendler_speichern(h, {{"freenet", "1"}});
    EXPECT_EQ(db.neu_berechnen(aid), 2);
    l = db.positionen(aid);
    EXPECT_EQ(l[2].betrag, 125);
    EXPECT_EQ(l[3].betrag, 501);  // 500,5 cents rounded away from zero
    EXPECT_EQ(db.neu_berechnen(aid), 0);
}

TEST_P(AbrechnungTest, kartenZaehlenUndStaffel) {
    auto a = haendler("A", {{"freenet", "1"}, {"vodafone", "VO1"}});
    auto aid = db.abrechnung_neu("Oktober");
    std::vector<Position> erste;
    for (int i = 0; i < 12; ++i) erste.push_back(bonus("freenet", "1", 4000));
    for (int i = 0; i < 2; ++i) erste.push_back(bonus("freenet", "1", -4000));
    erste.push_back(bonus("vodafone", "VO1", 4000));
    erste.push_back(bonus("freenet", "1", 0));
    db.importieren(aid, erg(erste));
    auto l = db.positionen(aid);
    auto karten = Datenbank::karten_zaehlen(l);
    EXPECT_EQ((karten[{a, "freenet"}]), 10);
    EXPECT_EQ((karten[{a, "vodafone"}]), 1);
    EXPECT_EQ(l[0].betrag, 1000);  // tier from 10 cards
    EXPECT_FALSE(l[0].prozent);
    EXPECT_EQ(l[12].betrag, -1000);
    EXPECT_EQ(l[14].betrag, 500);  // Vodafone counted apart

    // A hand-set and a settled bonus position keep their amounts when more cards arrive.
    db.betrag_setzen(l[1].id, 1234);
    db.abrechnen({l[2].id});
    std::vector<Position> zweite;
    for (int i = 0; i < 6; ++i) zweite.push_back(bonus("freenet", "1", 4000));
    db.importieren(aid, erg(zweite, "b.csv", "s2"));
    l = db.positionen(aid);
    EXPECT_EQ(l[0].betrag, 1500);  // 16 cards
    EXPECT_EQ(l[1].betrag, 1234);
    EXPECT_EQ(l[1].manuell, 1);
    EXPECT_EQ(l[2].betrag, 1000);
    EXPECT_EQ(l.back().betrag, 1500);

    // Only cancellations: no cards, every cancellation pays 0.
    auto storno = db.abrechnung_neu("Storno");
    db.importieren(storno, erg({bonus("freenet", "1", -4000), bonus("freenet", "1", -4000)}));
    for (auto& p : db.positionen(storno)) EXPECT_EQ(p.betrag, 0);
}

TEST_P(AbrechnungTest, handUndProzentUndRegelnWiederherstellen) {
    auto a = haendler("A", {{"freenet", "1"}}, 50);
    auto aid = db.abrechnung_neu("Oktober");
    db.importieren(aid, erg({pos("freenet", "1", 1000), pos("freenet", "1", 2000),
                             pos("freenet", "2", 3000)}));
    auto p = ids(aid);
    db.betrag_setzen(p[0], 500);  // equal to the rule amount
    auto l = db.positionen(aid);
    EXPECT_EQ(l[0].manuell, 1);
    EXPECT_FALSE(l[0].prozent);

    // A percentage for chosen positions is a decision by hand that keeps its percentage.
    EXPECT_EQ(db.prozent_anwenden(p, 10, false), 2);
    l = db.positionen(aid);
    EXPECT_EQ(l[0].betrag, 500);
    EXPECT_EQ(l[1].betrag, 200);
    EXPECT_EQ(l[2].betrag, 300);
    EXPECT_EQ(l[1].manuell, 1);
    EXPECT_EQ(l[1].prozent, 10);
    EXPECT_EQ(db.prozent_anwenden({p[0]}, 0, true), 1);
    l = db.positionen(aid);
    EXPECT_EQ(l[0].betrag, 0);
    EXPECT_EQ(l[0].manuell, 1);
    EXPECT_EQ(l[0].prozent, 0);
    // Remembered as a rule, the same percentage is a rule result.
    EXPECT_EQ(db.prozent_anwenden({p[1]}, 10, true, false), 1);
    EXPECT_EQ(db.positionen(aid)[1].manuell, 0);

    db.betrag_setzen(p[0], 500);
    EXPECT_EQ(db.neu_berechnen(aid), 1);  // decisions by hand kept; p[1] goes back to the rules
    l = db.positionen(aid);
    EXPECT_EQ(l[0].manuell, 1);
    EXPECT_EQ(l[1].betrag, 1000);
    EXPECT_EQ(l[2].betrag, 300);
    db.regeln_wiederherstellen({p[0]});
    l = db.positionen(aid);
    EXPECT_EQ(l[0].betrag, 500);
    EXPECT_EQ(l[0].manuell, 0);
    EXPECT_EQ(l[0].prozent, 50);

    // A fixed dealer is recomputed with the hand-set amounts kept.
    db.betrag_setzen(p[1], 1);
    db.haendler_zuweisen({p[1], p[2]}, a);
    l = db.positionen(aid);
    EXPECT_EQ(l[2].haendler_id, a);
    EXPECT_EQ(l[1].betrag, 1);
    EXPECT_EQ(l[2].betrag, 300);  // its 10 % decision stays with the new dealer
    db.regeln_wiederherstellen({p[2]});
    EXPECT_EQ(db.positionen(aid)[2].betrag, 1500);
    db.haendler_zuweisen({p[2]}, std::optional<std::int64_t>{0});
    EXPECT_EQ(db.positionen(aid)[2].betrag, 3000);
    db.haendler_zuweisen({p[2]}, std::nullopt);
    EXPECT_FALSE(db.positionen(aid)[2].haendler_fest);
}

TEST_P(AbrechnungTest, abrechnenUndErledigen) {
    auto a = haendler("A", {{"freenet", "1"}});
    db.eigene_setzen("freenet", "EIG");
    auto alt = db.abrechnung_neu("September");
    db.importieren(alt, erg({pos("freenet", "1", 5)}));
    db.abrechnen(ids(alt));
    auto aid = db.abrechnung_neu("Oktober");
    std::vector<Position> liste;
    for (int i = 0; i < 12; ++i) liste.push_back(pos("freenet", "1", 100 + i));
    for (int i = 0; i < 3; ++i) liste.push_back(pos("freenet", "X", 100));
    liste.push_back(pos("freenet", "EIG", 100));
    liste.push_back(pos("freenet", "1", 5));  // paid in September already
    db.importieren(aid, erg(liste));
    auto p = ids(aid);
    EXPECT_EQ(db.abrechnen({p[0], p[12], p[15], p[16]}), 1);
    EXPECT_EQ(db.abrechnen({p[1]}, std::string("2026-11-01 09:00:00")), 1);
    EXPECT_EQ(db.positionen(aid)[1].abgerechnet, "2026-11-01 09:00:00");
    EXPECT_EQ(db.positionen(aid)[1].abgerechnet_hid, a);

    EXPECT_EQ(db.erledigt_setzen(aid, true), 10);
    auto erledigt = db.erledigt(aid);
    ASSERT_TRUE(erledigt);
    auto l = db.positionen(aid);
    EXPECT_EQ(l[5].abgerechnet, erledigt);
    EXPECT_EQ(db.abrechnung(aid)->geaendert, *erledigt);
    for (int i = 12; i < 17; ++i) EXPECT_FALSE(l[i].abgerechnet) << i;

    // A closed settlement refuses every change.
    EXPECT_THROW_MSG(db.importieren(aid, erg({pos("freenet", "1", 1)})), AbrechnungErledigt,
                     "Diese Abrechnung ist als erledigt gekennzeichnet.");
    EXPECT_THROW_MSG(db.datei_entfernen(db.dateien(aid)[0].id), AbrechnungErledigt,
                     "Diese Abrechnung ist als erledigt gekennzeichnet.");
    EXPECT_THROW_MSG(db.abrechnung_aufheben({p[0]}), AbrechnungErledigt,
                     "Diese Abrechnung ist als erledigt gekennzeichnet.");
    EXPECT_THROW_MSG(db.betrag_setzen(p[12], 1), AbrechnungErledigt,
                     "Die Position ist bereits abgerechnet.");
    EXPECT_EQ(db.neu_berechnen(aid, true), 0);
    EXPECT_EQ(db.prozent_anwenden(p, 0), 0);
    EXPECT_EQ(db.positionen(aid).size(), 17u);

    EXPECT_EQ(db.erledigt_setzen(aid, false), 0);
    EXPECT_FALSE(db.erledigt(aid));
    EXPECT_TRUE(db.positionen(aid)[0].abgerechnet);
    db.erledigt_setzen(aid, true);
    EXPECT_EQ(db.erledigt_setzen(aid, false, true), 12);
    for (auto& z : db.positionen(aid)) EXPECT_FALSE(z.abgerechnet);
    EXPECT_THROW_MSG(db.betrag_setzen(999, 1), AbrechnungErledigt,
                     "Die Position ist bereits abgerechnet.");
}

TEST_P(AbrechnungTest, zeilenSchonInAbrechnungAusAnderenDateien) {
    haendler("A", {{"freenet", "1"}});
    std::vector<Position> l;
    for (int i = 0; i < 5; ++i)
        l.push_back(pos("freenet", "1", 100, "Aktivierung", "Kunde " + std::to_string(i)));
    l[1].datum = std::chrono::year{2026} / 10 / 2;
    auto aid = db.abrechnung_neu("Oktober");
    auto woche = erg({l[0], l[1], l[2]}, "woche.csv", "s-woche");
    // The month brings l[1] twice: its second copy is another line, which no week carries.
    auto monat = erg({l[1], l[2], l[3], l[4], l[1]}, "monat.csv", "s-monat");
    db.importieren(aid, woche);
    using Treffer = std::vector<std::pair<std::string, std::int64_t>>;
    EXPECT_EQ(db.zeilen_schon_in_abrechnung(aid, monat), (Treffer{{"woche.csv", 2}}));
    // The same file again is the question of a file imported before, not this one.
    EXPECT_TRUE(db.zeilen_schon_in_abrechnung(aid, woche).empty());
    EXPECT_TRUE(
        db.zeilen_schon_in_abrechnung(aid, erg({pos("freenet", "1", 999)}, "neu.csv", "s-neu"))
            .empty());

    // Another settlement's files do not count, nor does the other settlement see this one's.
    auto nov = db.abrechnung_neu("November");
    db.importieren(nov, erg({l[2], l[3]}, "andere.csv", "s-andere"));
    EXPECT_EQ(db.zeilen_schon_in_abrechnung(aid, monat), (Treffer{{"woche.csv", 2}}));
    EXPECT_EQ(db.zeilen_schon_in_abrechnung(nov, monat), (Treffer{{"andere.csv", 2}}));
    EXPECT_TRUE(db.zeilen_schon_in_abrechnung(db.abrechnung_neu("Dezember"), monat).empty());

    // Two earlier files, named in the order they were imported (not by name).
    db.importieren(aid, erg({l[4], l[0]}, "april.csv", "s-april"));
    EXPECT_EQ(db.zeilen_schon_in_abrechnung(aid, monat),
              (Treffer{{"woche.csv", 2}, {"april.csv", 1}}));

    // Settled lines are paid already; they are not open lines of the settlement any more.
    auto w = ids(aid);
    EXPECT_EQ(db.abrechnen({w[1]}), 1);
    EXPECT_EQ(db.zeilen_schon_in_abrechnung(aid, monat),
              (Treffer{{"woche.csv", 1}, {"april.csv", 1}}));
    EXPECT_EQ(db.abrechnen({w[2], w[3]}), 2);
    EXPECT_EQ(db.zeilen_schon_in_abrechnung(aid, monat), (Treffer{}));

    // The month itself, once imported, carries exactly the fingerprints the lines were checked by.
    db.importieren(aid, monat);
    auto monat_id = db.dateien(aid).back().id;
    std::vector<std::string> gespeichert;
    for (const auto& p : db.positionen(aid))
        if (p.datei_id == monat_id) gespeichert.push_back(p.fp.value_or(""));
    EXPECT_EQ(gespeichert, fingerabdruecke(monat.positionen));
}

TEST_P(AbrechnungTest, zeilenSchonInAbrechnungZaehltJedeZeileEinmalProDatei) {
    auto aid = db.abrechnung_neu("Oktober");
    db.importieren(aid,
                   erg({pos("freenet", "1", 100), pos("freenet", "1", 200)}, "woche.csv", "s1"));
    // Should two positions of one file carry the same fingerprint, the line counts once for it.
    sql("UPDATE position SET fp = (SELECT MIN(fp) FROM position)");
    auto monat = erg({pos("freenet", "1", 100), pos("freenet", "1", 200)}, "monat.csv", "s2");
    EXPECT_EQ(db.zeilen_schon_in_abrechnung(aid, monat),
              (std::vector<std::pair<std::string, std::int64_t>>{{"woche.csv", 1}}));
}

// "Nicht auszahlen" (0 %) and a percentage for chosen positions are decisions: every
// recomputation that leaves hand-set amounts out keeps them, also on annual-bonus positions,
// and only a recomputation that includes them, or the return to the rules, ends them.
TEST_P(AbrechnungTest, handEntscheidungenUeberlebenJedeNeuberechnung) {
    auto a = haendler("A", {{"freenet", "1"}}, 70);
    struct Fall {
        const char* name;
        std::function<void(std::int64_t aid, const std::vector<std::int64_t>& p)> ausloeser;
        // The rule amounts of 1.234,56 € and 54,11 € once hand-set amounts are included.
        Cent regel_1234_56;
        Cent regel_54_11;
    };
    // The cases run in this order on the same dealer.
    const std::vector<Fall> faelle{
        {"neu berechnen ohne Hand", [&](auto aid, auto&) { db.neu_berechnen(aid, false); }, 86419,
         3788},  // 70 %: 864,192 € and 37,877 €
        {"Standardprozent 70 → 75",
         [&](auto aid, auto&) {
             auto h = *db.haendler(a);
             h.standard_prozent = 75;
             db.haendler_speichern(h, db.kennungen(a));
             db.neu_berechnen(aid);
         },
         92592, 4058},  // 75 %: 925,92 € and 40,5825 €
        // From here on the dealer pays 75 %.
        {"Kennung zugeordnet",
         [&](auto aid, auto&) {
             db.haendler_speichern(*db.haendler(a), {{"freenet", "1"}, {"freenet", "9"}});
             db.neu_berechnen(aid);
         },
         92592, 4058},
        {"Händler fest zugewiesen", [&](auto, auto& p) { db.haendler_zuweisen({p[4]}, a); }, 92592,
         4058},
        {"weitere Datei",
         [&](auto aid, auto&) {
             db.importieren(aid, erg({bonus("freenet", "1", 4000)}, "c.csv", std::string(64, 'c')));
         },
         92592, 4058},
        {"Datei entfernt", [&](auto aid, auto&) { db.datei_entfernen(db.dateien(aid)[1].id); },
         92592, 4058},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        auto aid = db.abrechnung_neu(fall.name);
        std::vector<Position> liste{pos("freenet", "1", 123456), pos("freenet", "1", 5411),
                                    pos("freenet", "1", 1000)};
        for (int i = 0; i < 12; ++i) liste.push_back(bonus("freenet", "1", 4000));
        liste.push_back(pos("freenet", "9", 2000));
        db.importieren(aid, erg(liste));
        db.importieren(aid, erg({bonus("freenet", "1", 4000)}, "b.csv", std::string(64, 'b')));
        auto p = ids(aid);
        db.prozent_anwenden({p[0], p[3]}, 0);  // "Auszahlung 0 € (nicht auszahlen)"
        db.prozent_anwenden({p[1]}, 60, false);

        fall.ausloeser(aid, p);

        auto l = db.positionen(aid);
        for (auto i : {0, 3}) {
            EXPECT_EQ(zeile(l, p[i]).betrag, 0) << i;
            EXPECT_EQ(zeile(l, p[i]).prozent, 0) << i;
            EXPECT_EQ(zeile(l, p[i]).manuell, 1) << i;
        }
        EXPECT_EQ(zeile(l, p[1]).betrag, 3247);  // 60 % of 54,11 € = 32,466 €
        EXPECT_EQ(zeile(l, p[1]).prozent, 60);
        EXPECT_EQ(zeile(l, p[1]).manuell, 1);
        EXPECT_EQ(zeile(l, p[2]).manuell, 0);

        // Told to include hand-set amounts, the recomputation gives the rule amounts again.
        db.neu_berechnen(aid, true);
        l = db.positionen(aid);
        EXPECT_EQ(zeile(l, p[0]).betrag, fall.regel_1234_56);
        EXPECT_EQ(zeile(l, p[1]).betrag, fall.regel_54_11);
        // 12 or more cards: the tier from 10 cards pays 10,00 € per card.
        EXPECT_EQ(zeile(l, p[3]).betrag, 1000);
        for (auto& z : l) EXPECT_EQ(z.manuell, 0) << z.id;
    }
}

// After a file is removed, the cards it brought no longer count for the bonus tier of the others.
TEST_P(AbrechnungTest, dateiEntfernenBerechnetStaffelNeu) {
    haendler("A", {{"freenet", "1"}});
    auto aid = db.abrechnung_neu("Oktober");
    std::vector<Position> zwoelf;
    for (int i = 0; i < 12; ++i) zwoelf.push_back(bonus("freenet", "1", 4000));
    db.importieren(aid, erg(zwoelf, "a.csv", std::string(64, 'a')));
    db.importieren(aid, erg({bonus("freenet", "1", 4000), pos("freenet", "1", 999)}, "b.csv",
                            std::string(64, 'b')));
    auto l = db.positionen(aid);
    ASSERT_EQ(l.size(), 14u);
    EXPECT_EQ(l[12].betrag, 1000);  // tier from 10 cards
    db.betrag_setzen(l[13].id, 1);

    db.datei_entfernen(db.dateien(aid)[0].id);
    l = db.positionen(aid);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].betrag, 500);  // one card left: the lowest tier
    EXPECT_EQ(l[1].betrag, 1);    // a typed amount stays
    EXPECT_EQ(l[1].manuell, 1);
}

// A stored rule changes what the next recomputation pays: each case changes one rule and
// recomputes; the one position it concerns moves from the amount before to the amount after.
TEST_P(AbrechnungTest, gespeicherteRegelnAendernBetraege) {
    struct Fall {
        const char* name;
        int position;  // index in the settlement below
        Cent vorher;
        std::function<void(std::int64_t hid)> aendern;
        Cent nachher;
    };
    const std::vector<Fall> faelle{
        {"eigene Staffel des Händlers", 0, 500,
         [&](auto hid) {
             auto h = *db.haendler(hid);
             h.staffel = Staffel{{1, 700}};
             db.haendler_speichern(h, db.kennungen(hid));
         },
         700},
        {"geänderte Standard-Staffel", 0, 500,
         [&](auto) {
             db.standard_staffel_setzen({{1, 800}, {5, 900}});
         },
         800},
        {"Regel auf Bonus-Provisionsart schlägt die Staffel", 0, 500,
         [&](auto hid) { db.regel_setzen(hid, "Jahresbonus 2026", 25); }, 1000},
        {"Provisionsart von Hand als Airtime", 1, 700,
         [&](auto) { db.art_typ_setzen("Sonderprämie", std::string(AIRTIME)); }, 200},
        {"Provisionsart von Hand als Jahresbonus", 1, 700,
         [&](auto) { db.art_typ_setzen("Sonderprämie", std::string(JAHRESBONUS)); },
         500},  // now 2 cards: the standard tier pays 5,00 € per card
        {"Standard-Prozent des Händlers", 2, 1400,
         [&](auto hid) {
             auto h = *db.haendler(hid);
             h.standard_prozent = 55.5;
             db.haendler_speichern(h, db.kennungen(hid));
         },
         1110},
    };
    int nummer = 0;
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        // A fresh dealer (70 %, airtime 20 %) and the standard scale for every case.
        db.standard_staffel_setzen(STANDARD_STAFFEL);
        db.art_typ_setzen("Sonderprämie", std::nullopt);
        Haendler h;
        h.name = "H" + std::to_string(++nummer);
        h.standard_prozent = 70;
        h.airtime_prozent = 20;
        const std::string kennung = "K" + std::to_string(nummer);
        auto hid = db.haendler_speichern(h, {{"freenet", kennung}});
        auto aid = db.abrechnung_neu(fall.name);
        db.importieren(aid, erg({bonus("freenet", kennung, 4000),
                                 pos("freenet", kennung, 1000, "Sonderprämie"),
                                 pos("freenet", kennung, 2000, "Aktivierung")},
                                "l.csv", std::string(64, static_cast<char>('a' + nummer))));
        auto vorher = db.positionen(aid).at(static_cast<std::size_t>(fall.position));
        EXPECT_EQ(vorher.betrag, fall.vorher);
        fall.aendern(hid);
        EXPECT_GE(db.neu_berechnen(aid), 1);
        EXPECT_EQ(db.positionen(aid).at(static_cast<std::size_t>(fall.position)).betrag,
                  fall.nachher);
    }
}

// A change of a dealer's rules reaches every settlement that is not closed, not only the one on
// screen: each case changes one thing, and afterwards the line it concerns has the new amount in
// both open settlements, while a typed amount, a settled line and a closed settlement keep theirs.
TEST_P(AbrechnungTest, regelaenderungGiltInAllenOffenenAbrechnungen) {
    struct Fall {
        const char* name;
        bool eigene_kennung;  // the line carries the dealer's identifier from the start
        std::function<void(std::int64_t hid, const std::string& kennung, const std::string& art)>
            aendern;
        Cent vorher;  // payout of the line of 100,00 €
        Cent nachher;
    };
    const std::vector<Fall> faelle{
        {"Standard-Prozent 80 → 75", true,
         [&](auto hid, auto&, auto&) {
             auto h = *db.haendler(hid);
             h.standard_prozent = 75;
             db.haendler_speichern(h, db.kennungen(hid));
         },
         8000, 7500},
        {"Kennung zugeordnet", false,
         [&](auto hid, auto& kennung, auto&) {
             auto k = db.kennungen(hid);
             k.push_back({"freenet", kennung});
             db.haendler_speichern(*db.haendler(hid), k);
         },
         10000, 8000},
        {"Provisionsart als Airtime", true,
         [&](auto, auto&, auto& art) { db.art_typ_setzen(art, std::string(AIRTIME)); }, 8000, 2000},
        {"Regel für die Provisionsart", true,
         [&](auto hid, auto&, auto& art) { db.regel_setzen(hid, art, 60); }, 8000, 6000},
        {"Händler inaktiv", true,
         [&](auto hid, auto&, auto&) {
             auto h = *db.haendler(hid);
             h.aktiv = false;
             db.haendler_speichern(h, db.kennungen(hid));
         },
         8000, 10000},
        {"Händler gelöscht", true, [&](auto hid, auto&, auto&) { db.haendler_loeschen(hid); }, 8000,
         10000},
    };
    int nummer = 0;
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const std::string n = std::to_string(++nummer);
        Haendler h;
        h.name = "H" + n;
        h.standard_prozent = 80;
        h.airtime_prozent = 20;
        const auto hid = db.haendler_speichern(h, {{"freenet", "K" + n}});
        const std::string kennung = fall.eigene_kennung ? "K" + n : "N" + n;
        const std::string art = "Art " + n;
        // The lines of each settlement: the one the change concerns, one with a typed amount and
        // one settled; every settlement's lines are its own (another customer).
        auto importieren = [&](const std::string& titel) {
            auto aid = db.abrechnung_neu(titel + " " + n);
            std::string sha = titel + n;
            sha.resize(64, '0');
            db.importieren(aid, erg({pos("freenet", kennung, 10000, art, titel),
                                     pos("freenet", "K" + n, 5000, art, titel),
                                     pos("freenet", "K" + n, 4000, art, titel)},
                                    titel + ".csv", sha));
            auto p = ids(aid);
            db.betrag_setzen(p[1], 1234);
            db.abrechnen({p[2]});
            return aid;
        };
        const auto august = importieren("August");
        db.erledigt_setzen(august, true);
        const auto september = importieren("September");
        const auto oktober = importieren("Oktober");
        ASSERT_EQ(db.positionen(september)[0].betrag, fall.vorher);

        fall.aendern(hid, kennung, art);
        EXPECT_EQ(db.offene_neu_berechnen(), 2);

        for (auto aid : {september, oktober}) {
            auto l = db.positionen(aid);
            EXPECT_EQ(l[0].betrag, fall.nachher) << aid;
            EXPECT_EQ(l[1].betrag, 1234) << aid;
            EXPECT_EQ(l[1].manuell, 1) << aid;
            EXPECT_EQ(l[2].betrag, 3200) << aid;
            EXPECT_TRUE(l[2].abgerechnet) << aid;
        }
        EXPECT_EQ(db.positionen(august)[0].betrag, fall.vorher);
        EXPECT_EQ(db.offene_neu_berechnen(), 0);
    }
}
