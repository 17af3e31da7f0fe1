/*
 * Checks the dealer part of the database on every store that alle_speicher() yields. It covers
 * saving and reading dealers with their carrier identifiers, name clashes judged without regard to
 * case, the lookup that assigns positions to dealers, percentage rules, fixed commission types and
 * scales. The parameterised tests work on db and build dealers with haendler(name, identifiers,
 * percent, active). sql writes to the store directly to set up states that the public methods
 * refuse. Several tests check after a throw that the failed save left nothing behind, so later
 * assertions depend on that.
 */
#include <db_hilfen.h>

using namespace kelvaro;
using namespace kelvaro::test;

class HaendlerTest : public SpeicherTest {};
// Every TEST_P below runs once per store from alle_speicher(), named by speicher_testname.
INSTANTIATE_TEST_SUITE_P(, HaendlerTest, ::testing::ValuesIn(alle_speicher()), speicher_testname);

TEST_P(HaendlerTest, speichernLesenUndKennungenErsetzen) {
    Haendler h;
    h.name = "Händler A";
    h.ansprechpartner = "Ute";
    h.email = "ute@example.org";
    h.notiz = "Notiz";
    h.standard_prozent = 85.5;
    h.airtime_prozent = 10;
    h.staffel = Staffel{{10, 1000}, {1, 500}};
    // Identifiers are trimmed and a blank one is dropped, so of the three pairs only freenet 4711
    // and vodafone VO1 are stored.
    auto hid =
        db.haendler_speichern(h, {{"freenet", "  4711 "}, {"vodafone", " "}, {"vodafone", "VO1"}});
    auto gelesen = db.haendler(hid);
    ASSERT_TRUE(gelesen);
    EXPECT_EQ(gelesen->name, "Händler A");
    EXPECT_EQ(gelesen->email, "ute@example.org");
    EXPECT_EQ(gelesen->standard_prozent, 85.5);
    EXPECT_EQ(gelesen->airtime_prozent, 10);
    EXPECT_TRUE(gelesen->aktiv);
    // The scale comes back sorted by card count, ascending, whatever order it was saved in.
    EXPECT_EQ(gelesen->staffel, (Staffel{{1, 500}, {10, 1000}}));
    EXPECT_EQ(db.kennungen(hid), (std::vector<Kennung>{{"freenet", "4711"}, {"vodafone", "VO1"}}));

    gelesen->aktiv = false;
    gelesen->staffel.reset();
    // Saving a dealer that has an id updates that row and returns the same id; the identifier list
    // replaces the stored one rather than adding to it.
    EXPECT_EQ(
        db.haendler_speichern(*gelesen, {{std::string(CAPS_ANBIETER), std::string(CAPS_WERT)}}),
        hid);
    EXPECT_EQ(db.kennungen(hid), (std::vector<Kennung>{{"vodafone_caps", "*"}}));
    EXPECT_FALSE(db.haendler(hid)->aktiv);
    EXPECT_FALSE(db.haendler(hid)->staffel);
    // An empty list removes all of the dealer's identifiers.
    db.haendler_speichern(*gelesen, {});
    EXPECT_TRUE(db.kennungen(hid).empty());
    // An unknown id reads as an empty optional.
    EXPECT_FALSE(db.haendler(999));
}

TEST_P(HaendlerTest, listeNachNameOhneGrossKlein) {
    haendler("beta");
    haendler("Alpha");
    // Gamma is inactive, so the filtered list below leaves it out.
    haendler("Gamma", {}, 100, false);
    std::vector<std::string> namen;
    for (auto& h : db.haendler_liste()) namen.push_back(h.name);
    // Sorting ignores case: lower-case beta falls between Alpha and Gamma.
    EXPECT_EQ(namen, (std::vector<std::string>{"Alpha", "beta", "Gamma"}));
    EXPECT_EQ(db.haendler_liste(true).size(), 2u);
}

TEST_P(HaendlerTest, kennungSchonVergeben) {
    // A is inactive, yet its identifiers and the capitals rule still block every other dealer.
    auto a = haendler("A", {{"freenet", "4711"}, {"vodafone", "VO7"}, {"vodafone_caps", "*"}}, 100,
                      false);
    auto b = haendler("B");
    struct Fall {
        std::int64_t id;
        std::vector<Kennung> kennungen;
        const char* meldung;
    };
    // The clash is found after trimming (" 4711"), for a new dealer (id 0) as for an existing one,
    // and the message shows the carrier's display name. The capitals rule allows only one holder.
    // Two entries that are equal after trimming clash even within one call, and the message then
    // names the dealer being saved.
    const Fall faelle[] = {
        {b,
         {{"freenet", " 4711"}},
         "Die Kennung 4711 (freenet) ist bereits dem Händler „A“ zugeordnet."},
        {0,
         {{"freenet", "4711"}},
         "Die Kennung 4711 (freenet) ist bereits dem Händler „A“ zugeordnet."},
        // The carrier as it writes its name, not its key.
        {b,
         {{"vodafone", "VO7"}},
         "Die Kennung VO7 (Vodafone) ist bereits dem Händler „A“ zugeordnet."},
        {b,
         {{"vodafone_caps", "*"}},
         "Die Regel „Vodafone-Kundenname in GROSSBUCHSTABEN“ ist bereits dem Händler „A“ "
         "zugeordnet – "
         "sie kann nur einen Händler haben."},
        {b,
         {{"freenet", "1"}, {"freenet", "1 "}},
         "Die Kennung 1 (freenet) ist bereits dem Händler „B“ zugeordnet."},
    };
    // B gets an identifier first so the test can show that the failed saves leave it in place.
    db.haendler_speichern(*db.haendler(b), {{"freenet", "alt"}});
    for (const auto& f : faelle) {
        Haendler h;
        h.id = f.id;
        h.name = f.id == 0 ? "Neu" : "B";
        h.notiz = "geändert";
        EXPECT_THROW_MSG(db.haendler_speichern(h, f.kennungen), UngueltigerWert, f.meldung);
    }
    // Nothing of the failed calls stays: no new dealer, B unchanged with its old identifier.
    EXPECT_EQ(db.haendler_liste().size(), 2u);
    // The notiz "geändert" from the failed calls was never written.
    EXPECT_EQ(db.haendler(b)->notiz, "");
    EXPECT_EQ(db.kennungen(b), (std::vector<Kennung>{{"freenet", "alt"}}));
    EXPECT_EQ(db.kennungen(a).size(), 3u);
}

// A name is taken without regard to case, umlauts and ß included, in both stores alike; the
// message names the dealer who has it. A dealer may change the case of his own name.
TEST_P(HaendlerTest, doppelterNameUndUngueltigeStaffel) {
    const auto a = haendler("Händler A");
    const auto b = haendler("Straße 1");
    const struct {
        const char* name;
        const char* vorhanden;
    } vergeben[] = {
        {"händler A", "Händler A"}, {"HÄNDLER a", "Händler A"}, {"ha\u0308ndler a", "Händler A"},
        {"STRASSE 1", "Straße 1"},  {"strasse 1", "Straße 1"},
    };
    for (const auto& f : vergeben) {
        SCOPED_TRACE(f.name);
        Haendler h;
        h.name = f.name;
        EXPECT_THROW_MSG(
            db.haendler_speichern(h, {{"freenet", "neu"}}), HaendlerNameVergeben,
            "Ein Händler mit dem Namen „" + std::string(f.vorhanden) + "“ ist bereits vorhanden.");
        // Renaming the other dealer to it is refused the same way.
        h.id = std::string(f.vorhanden) == "Händler A" ? b : a;
        EXPECT_THROW(db.haendler_speichern(h, {}), HaendlerNameVergeben);
    }
    // Changing only the case of its own name does not count as a clash.
    Haendler eigener = *db.haendler(a);
    eigener.name = "HÄNDLER A";
    EXPECT_EQ(db.haendler_speichern(eigener, {}), a);
    EXPECT_EQ(db.haendler(a)->name, "HÄNDLER A");
    Haendler anderer;
    anderer.name = "Händler Ä";  // no case of A
    EXPECT_NO_THROW(db.haendler_speichern(anderer, {}));

    Haendler h;
    h.name = "Neu";
    // A card count of 0 is refused.
    h.staffel = Staffel{{0, 100}};
    EXPECT_THROW_MSG(db.haendler_speichern(h, {}), UngueltigerWert,
                     "Die Anzahl Karten muss mindestens 1 sein.");
    // Only Händler A, Straße 1 and Händler Ä exist; none of the refused saves added a dealer.
    EXPECT_EQ(db.haendler_liste().size(), 3u);
    EXPECT_TRUE(db.kennungen(a).empty());
    EXPECT_EQ(db.haendler(b)->name, "Straße 1");

    // A damaged stored scale reads as none: the standard scale applies.
    auto hid = haendler("Mit Staffel");
    // Writing a scale with card count 0 directly skips the check that saving makes.
    sql("UPDATE haendler SET staffel = '[[0, 5]]' WHERE id = " + std::to_string(hid));
    EXPECT_FALSE(db.haendler(hid)->staffel);
    EXPECT_EQ(db.staffel_fuer(hid), STANDARD_STAFFEL);
}

// A database of an older version may hold two dealers whose names differ only in case (the file
// told only A–Z apart, a server its own lower case). It opens all the same and names them; such a
// dealer can still be edited, no third one takes the name, a copy is refused with the names, and
// once one of them is renamed the database keeps the names apart by itself again.
TEST_P(HaendlerTest, namensgleicheAusAlterVersion) {
    haendler("Müller");
    db.close();
    // From here the store holds Müller and MÜLLER, as the check after opening shows.
    sql(ALS_VERSION_5_MIT_NAMENSGLEICHEN);
    // The server store also gets a unique index on lower(name).
    if (GetParam() == Speicher::server)
        sql("CREATE UNIQUE INDEX ux_haendler_name ON haendler (lower(name))");

    Datenbank alt(pfad);
    // Opening succeeds and reports the group of names that differ only in case.
    EXPECT_EQ(alt.namensgleiche_haendler(), (Namensgleiche{{"Müller", "MÜLLER"}}));
    const auto kopie = ordner.pfad() / "kopie.db";
    // Copying is refused: the message names both dealers and the store's uri twice, and no target
    // file is created.
    EXPECT_THROW_MSG(
        Datenbank::kopieren(pfad, kopie), DatenbankFehler,
        "Die Datenbank „" + speicher.uri() +
            "“ kann nicht kopiert werden: Die Händler „Müller“ und „MÜLLER“ unterscheiden sich "
            "nur in der Groß- und Kleinschreibung. Eine Datenbank hält solche Namen nicht mehr "
            "auseinander. Bitte in „" +
            speicher.uri() +
            "“ einen der Händler umbenennen (Händler > Händler verwalten) und dann noch einmal "
            "kopieren. Es wurde nichts kopiert.");
    EXPECT_FALSE(std::filesystem::exists(kopie));

    Haendler gross = alt.haendler_liste().at(0);
    ASSERT_EQ(gross.name, "MÜLLER");
    gross.notiz = "Filiale";
    // A dealer from a clashing group can still be saved under its own name.
    EXPECT_NO_THROW(alt.haendler_speichern(gross, {{"freenet", "7"}}));
    Haendler dritter;
    dritter.name = "müller";
    // A third spelling of the name is refused.
    EXPECT_THROW(alt.haendler_speichern(dritter, {}), HaendlerNameVergeben);

    gross.name = "Müller Filiale";
    alt.haendler_speichern(gross, {});
    // After the rename no clash group remains.
    EXPECT_TRUE(alt.namensgleiche_haendler().empty());
    alt.close();
    // Reopening keeps both dealers.
    EXPECT_EQ(Datenbank(pfad).haendler_liste().size(), 2u);
    // A raw insert bypassing haendler_speichern is rejected by the store itself.
    EXPECT_ANY_THROW(
        sql("INSERT INTO haendler (id, name, name_schluessel) VALUES (99, 'MÜLLER', 'müller')"));
}

TEST(Namensgleiche, text) {
    // Each group yields one sentence; three names are joined with commas and "und".
    EXPECT_EQ(namensgleiche_text({{"Ole", "OLE", "ole"}, {"Straße", "STRASSE"}}),
              "Die Händler „Ole“, „OLE“ und „ole“ unterscheiden sich nur in der Groß- und "
              "Kleinschreibung. Die Händler „Straße“ und „STRASSE“ unterscheiden sich nur in der "
              "Groß- und Kleinschreibung.");
    // An empty input gives an empty string.
    EXPECT_EQ(namensgleiche_text({}), "");
}

TEST_P(HaendlerTest, geloeschterHaendlerGibtSeineNummerNichtWeiter) {
    auto aid = db.abrechnung_neu("Oktober");
    db.importieren(aid, erg({pos("freenet", "1", 1000), pos("freenet", "1", 2000)}));
    auto a = haendler("A", {{"freenet", "1"}});
    auto pids = ids(aid);
    // The first position is fixed to a by hand, and the second is settled while a still exists.
    db.haendler_zuweisen({pids[0]}, a);
    db.abrechnen({pids[1]});
    db.haendler_loeschen(a);
    EXPECT_TRUE(db.kennungen(a).empty());
    auto neu = haendler("Neu");
    // Ids are not reused: a new dealer gets a higher id than the deleted one.
    EXPECT_GT(neu, a);
    auto liste = db.positionen(aid);
    EXPECT_EQ(liste[0].haendler_id, UNZUGEORDNET);  // fixed to a deleted dealer
    EXPECT_EQ(liste[1].haendler_id, a);             // frozen when settled
}

TEST_P(HaendlerTest, zuordnung) {
    auto a = haendler("A", {{"vodafone", "VO1"}, {"freenet", "4711"}, {"freenet", "EIG"}});
    auto b = haendler("B", {{"vodafone_caps", "*"}});
    auto inaktiv = haendler("C", {{"freenet", "0815"}}, 100, false);
    // Own identifiers are trimmed too: " 0815 " is stored as 0815, as eigene_kennungen shows
    // below.
    db.eigene_setzen("freenet", " 0815 ");
    db.eigene_setzen("freenet", "EIG");
    db.eigene_setzen("vodafone", std::nullopt);  // empty: positions without identifier
    struct Fall {
        const char* anbieter;
        const char* kennung;
        std::optional<std::string_view> name;
        std::optional<std::int64_t> fest;
        std::int64_t erwartet;
    };
    // An all-capitals customer name sends a Vodafone position to the holder of the capitals rule
    // ahead of its VO number, while mixed case or a single letter does not. The rule does not
    // reach freenet. A fixed dealer of 0, an inactive one or an unknown id gives UNZUGEORDNET,
    // while an active one wins over the identifier.
    const Fall faelle[] = {
        {"vodafone", "VO1", "SCHMIDT", std::nullopt, b},
        {"vodafone", "VO1", "Schmidt", std::nullopt, a},
        {"vodafone", "VO1", "S", std::nullopt, a},
        {"freenet", "4711", "SCHMIDT", std::nullopt, a},
        {"freenet", "4711", std::nullopt, std::int64_t{0}, UNZUGEORDNET},
        {"freenet", "4711", std::nullopt, inaktiv, UNZUGEORDNET},
        {"freenet", "4711", std::nullopt, std::int64_t{999}, UNZUGEORDNET},
        {"freenet", "4711", std::nullopt, b, b},
        {"freenet", "0815", std::nullopt, std::nullopt, EIGEN},
        {"freenet", "EIG", std::nullopt, std::nullopt, a},
        {"vodafone", "", "kunde", std::nullopt, EIGEN},
        {"freenet", "9999", std::nullopt, std::nullopt, UNZUGEORDNET},
        {"vodafone", "4711", std::nullopt, std::nullopt, UNZUGEORDNET},
    };
    // 0815 belongs only to an inactive dealer, so it counts as own, while EIG, held by active a,
    // goes to a. The empty Vodafone own entry catches positions without an identifier, and
    // identifiers are matched per carrier. finde is built from the data at this moment.
    auto finde = db.zuordner();
    for (const auto& f : faelle)
        EXPECT_EQ(finde(f.anbieter, f.kennung, f.name, f.fest), f.erwartet)
            << f.anbieter << " " << f.kennung << " " << f.name.value_or("-");

    // With the holder of the capitals rule inactive, the VO number decides.
    auto hb = *db.haendler(b);
    hb.aktiv = false;
    db.haendler_speichern(hb, {{"vodafone_caps", "*"}});
    EXPECT_EQ(finde("vodafone", "VO1", "SCHMIDT", std::nullopt), b);  // the old snapshot
    // A freshly built lookup skips the inactive rule holder, so the VO number sends the position
    // to a.
    EXPECT_EQ(db.zuordner()("vodafone", "VO1", "SCHMIDT", std::nullopt), a);
    EXPECT_EQ(db.eigene_kennungen(),
              (std::vector<Kennung>{{"freenet", "0815"}, {"freenet", "EIG"}, {"vodafone", ""}}));
    // Passing false removes an own identifier; removing one that does not exist changes nothing.
    db.eigene_setzen("freenet", "0815", false);
    db.eigene_setzen("freenet", "gibt es nicht", false);
    EXPECT_EQ(db.eigene_kennungen().size(), 2u);
}

TEST(Grossgeschrieben, namen) {
    struct Fall {
        std::optional<std::string_view> name;
        bool erwartet;
    };
    // By these cases a name counts as capitals when it has at least two letters and none of them
    // is lower case. Digits, spaces, apostrophes and hyphens are ignored; ß inside a capitalised
    // word does not spoil it, while a lone ß is false.
    const Fall faelle[] = {{"MÜLLER", true},  {"O'NEIL", true},      {"STRAßE", true},
                           {"Müller", false}, {"M", false},          {"123", false},
                           {"", false},       {std::nullopt, false}, {"AB-12 CD", true},
                           {"ÄÖ", true},      {"ABc", false},        {"ß", false}};
    for (const auto& f : faelle)
        EXPECT_EQ(ist_grossgeschrieben(f.name), f.erwartet) << f.name.value_or("-");
}

TEST_P(HaendlerTest, regelnTypenUndStaffeln) {
    auto a = haendler("A", {}, 90);
    db.regel_setzen(a, "Aktivierung", 80);
    db.regel_setzen(a, "Aktivierung", 75);
    // Rule names are case-sensitive keys: Aktivierung and aktivierung are kept apart, and setting
    // the same key again overwrites its value.
    db.regel_setzen(a, "aktivierung", 60);
    EXPECT_EQ(db.regeln(a),
              (std::map<std::string, double>{{"Aktivierung", 75}, {"aktivierung", 60}}));
    // nullopt deletes the rule.
    db.regel_setzen(a, "aktivierung", std::nullopt);
    EXPECT_EQ(db.regeln(a).size(), 1u);
    EXPECT_EQ(db.prozent_fuer(a, "Aktivierung"), 75);
    // Without a matching rule the dealer's own percentage applies (90 here); dealer 0 or an
    // unknown id gives 100.
    EXPECT_EQ(db.prozent_fuer(a, "Sonst"), 90);
    EXPECT_EQ(db.prozent_fuer(0, "Aktivierung"), 100);
    EXPECT_EQ(db.prozent_fuer(999, "Aktivierung"), 100);

    db.art_typ_setzen("Bonus", std::string("jahresbonus"));
    db.art_typ_setzen("Bonus", std::string("airtime"));
    db.art_typ_setzen("Leer", std::string("normal"));
    // Only known type names are accepted.
    EXPECT_THROW_MSG(db.art_typ_setzen("X", std::string("bonus")), UngueltigerWert,
                     "Unbekannter Typ: bonus");
    EXPECT_EQ(db.art_typen(), (FesteTypen{{"Bonus", "airtime"}, {"Leer", "normal"}}));
    db.art_typ_setzen("Leer", std::nullopt);
    EXPECT_EQ(db.art_typen().size(), 1u);

    EXPECT_EQ(db.standard_staffel(), STANDARD_STAFFEL);
    // An empty scale is refused.
    EXPECT_THROW(db.standard_staffel_setzen({}), UngueltigerWert);
    db.standard_staffel_setzen({{5, 100}, {1, 50}});
    EXPECT_EQ(db.standard_staffel(), (Staffel{{1, 50}, {5, 100}}));
    // Dealer a has no scale of its own, so it and id 0 both get the standard one.
    EXPECT_EQ(db.staffel_fuer(a), (Staffel{{1, 50}, {5, 100}}));
    EXPECT_EQ(db.staffel_fuer(0), (Staffel{{1, 50}, {5, 100}}));
}

TEST_P(HaendlerTest, provisionsarten) {
    auto aid = db.abrechnung_neu("Oktober");
    auto air = pos("freenet", "1", 100, "Provision");
    // Same kind, but the service marks this position as an airtime credit.
    air.dienst = "Airtime-Gutschrift";
    db.importieren(aid, erg({pos("freenet", "1", 100, "Provision"), air,
                             pos("freenet", "1", 100, "bonus"), pos("freenet", "1", 100, "Bonus"),
                             pos("freenet", "1", 100, "Jahresbonus 2026")}));
    db.art_typ_setzen("Zusatz", std::string("airtime"));
    db.art_typ_setzen("Provision", std::string("normal"));
    std::vector<std::tuple<std::string, std::string, std::int64_t>> liste;
    for (auto& z : db.provisionsarten()) liste.emplace_back(z.provisionsart, z.typ, z.anzahl);
    // bonus and Bonus are listed apart and both come out normal, and "Jahresbonus 2026" is
    // jahresbonus without any setting. Provision counts 2 and comes out airtime although set to
    // normal. Zusatz has no positions, but it is listed with count 0 and type normal although set
    // to airtime.
    EXPECT_EQ(liste, (std::vector<std::tuple<std::string, std::string, std::int64_t>>{
                         {"bonus", "normal", 1},
                         {"Bonus", "normal", 1},
                         {"Jahresbonus 2026", "jahresbonus", 1},
                         {"Provision", "airtime", 2},
                         {"Zusatz", "normal", 0}}));
}
