#include <db_hilfen.h>

using namespace kelvaro;
using namespace kelvaro::test;

class HaendlerTest : public SpeicherTest {};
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
    auto hid =
        db.haendler_speichern(h, {{"freenet", "  4711 "}, {"vodafone", " "}, {"vodafone", "VO1"}});
    auto gelesen = db.haendler(hid);
    ASSERT_TRUE(gelesen);
    EXPECT_EQ(gelesen->name, "Händler A");
    EXPECT_EQ(gelesen->email, "ute@example.org");
    EXPECT_EQ(gelesen->standard_prozent, 85.5);
    EXPECT_EQ(gelesen->airtime_prozent, 10);
    EXPECT_TRUE(gelesen->aktiv);
    EXPECT_EQ(gelesen->staffel, (Staffel{{1, 500}, {10, 1000}}));
    EXPECT_EQ(db.kennungen(hid), (std::vector<Kennung>{{"freenet", "4711"}, {"vodafone", "VO1"}}));

    gelesen->aktiv = false;
    gelesen->staffel.reset();
    EXPECT_EQ(
        db.haendler_speichern(*gelesen, {{std::string(CAPS_ANBIETER), std::string(CAPS_WERT)}}),
        hid);
    EXPECT_EQ(db.kennungen(hid), (std::vector<Kennung>{{"vodafone_caps", "*"}}));
    EXPECT_FALSE(db.haendler(hid)->aktiv);
    EXPECT_FALSE(db.haendler(hid)->staffel);
    db.haendler_speichern(*gelesen, {});
    EXPECT_TRUE(db.kennungen(hid).empty());
    EXPECT_FALSE(db.haendler(999));
}

TEST_P(HaendlerTest, listeNachNameOhneGrossKlein) {
    haendler("beta");
    haendler("Alpha");
    haendler("Gamma", {}, 100, false);
    std::vector<std::string> namen;
    for (auto& h : db.haendler_liste()) namen.push_back(h.name);
    EXPECT_EQ(namen, (std::vector<std::string>{"Alpha", "beta", "Gamma"}));
    EXPECT_EQ(db.haendler_liste(true).size(), 2u);
}

TEST_P(HaendlerTest, kennungSchonVergeben) {
    auto a = haendler("A", {{"freenet", "4711"}, {"vodafone", "VO7"}, {"vodafone_caps", "*"}}, 100,
                      false);
    auto b = haendler("B");
    struct Fall {
        std::int64_t id;
        std::vector<Kennung> kennungen;
        const char* meldung;
    };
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
    EXPECT_EQ(db.haendler(b)->notiz, "");
    EXPECT_EQ(db.kennungen(b), (std::vector<Kennung>{{"freenet", "alt"}}));
    EXPECT_EQ(db.kennungen(a).size(), 3u);
}

TEST_P(HaendlerTest, doppelterNameUndUngueltigeStaffel) {
    haendler("Händler A");
    Haendler h;
    h.name = "HÄNDLER a";  // only A–Z ignore case: Ä and ä differ
    EXPECT_NO_THROW(db.haendler_speichern(h, {}));
    h.name = "händler A";
    EXPECT_THROW(db.haendler_speichern(h, {}), HaendlerNameVergeben);
    h.name = "Neu";
    h.staffel = Staffel{{0, 100}};
    EXPECT_THROW_MSG(db.haendler_speichern(h, {}), UngueltigerWert,
                     "Die Anzahl Karten muss mindestens 1 sein.");
    EXPECT_EQ(db.haendler_liste().size(), 2u);

    // A damaged stored scale reads as none: the standard scale applies.
    auto hid = haendler("Mit Staffel");
    sql("UPDATE haendler SET staffel = '[[0, 5]]' WHERE id = " + std::to_string(hid));
    EXPECT_FALSE(db.haendler(hid)->staffel);
    EXPECT_EQ(db.staffel_fuer(hid), STANDARD_STAFFEL);
}

TEST_P(HaendlerTest, geloeschterHaendlerGibtSeineNummerNichtWeiter) {
    auto aid = db.abrechnung_neu("Oktober");
    db.importieren(aid, erg({pos("freenet", "1", 1000), pos("freenet", "1", 2000)}));
    auto a = haendler("A", {{"freenet", "1"}});
    auto pids = ids(aid);
    db.haendler_zuweisen({pids[0]}, a);
    db.abrechnen({pids[1]});
    db.haendler_loeschen(a);
    EXPECT_TRUE(db.kennungen(a).empty());
    auto neu = haendler("Neu");
    EXPECT_GT(neu, a);
    auto liste = db.positionen(aid);
    EXPECT_EQ(liste[0].haendler_id, UNZUGEORDNET);  // fixed to a deleted dealer
    EXPECT_EQ(liste[1].haendler_id, a);             // frozen when settled
}

TEST_P(HaendlerTest, zuordnung) {
    auto a = haendler("A", {{"vodafone", "VO1"}, {"freenet", "4711"}, {"freenet", "EIG"}});
    auto b = haendler("B", {{"vodafone_caps", "*"}});
    auto inaktiv = haendler("C", {{"freenet", "0815"}}, 100, false);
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
    auto finde = db.zuordner();
    for (const auto& f : faelle)
        EXPECT_EQ(finde(f.anbieter, f.kennung, f.name, f.fest), f.erwartet)
            << f.anbieter << " " << f.kennung << " " << f.name.value_or("-");

    // With the holder of the capitals rule inactive, the VO number decides.
    auto hb = *db.haendler(b);
    hb.aktiv = false;
    db.haendler_speichern(hb, {{"vodafone_caps", "*"}});
    EXPECT_EQ(finde("vodafone", "VO1", "SCHMIDT", std::nullopt), b);  // the old snapshot
    EXPECT_EQ(db.zuordner()("vodafone", "VO1", "SCHMIDT", std::nullopt), a);
    EXPECT_EQ(db.eigene_kennungen(),
              (std::vector<Kennung>{{"freenet", "0815"}, {"freenet", "EIG"}, {"vodafone", ""}}));
    db.eigene_setzen("freenet", "0815", false);
    db.eigene_setzen("freenet", "gibt es nicht", false);
    EXPECT_EQ(db.eigene_kennungen().size(), 2u);
}

TEST(Grossgeschrieben, namen) {
    struct Fall {
        std::optional<std::string_view> name;
        bool erwartet;
    };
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
    db.regel_setzen(a, "aktivierung", 60);
    EXPECT_EQ(db.regeln(a),
              (std::map<std::string, double>{{"Aktivierung", 75}, {"aktivierung", 60}}));
    db.regel_setzen(a, "aktivierung", std::nullopt);
    EXPECT_EQ(db.regeln(a).size(), 1u);
    EXPECT_EQ(db.prozent_fuer(a, "Aktivierung"), 75);
    EXPECT_EQ(db.prozent_fuer(a, "Sonst"), 90);
    EXPECT_EQ(db.prozent_fuer(0, "Aktivierung"), 100);
    EXPECT_EQ(db.prozent_fuer(999, "Aktivierung"), 100);

    db.art_typ_setzen("Bonus", std::string("jahresbonus"));
    db.art_typ_setzen("Bonus", std::string("airtime"));
    db.art_typ_setzen("Leer", std::string("normal"));
    EXPECT_THROW_MSG(db.art_typ_setzen("X", std::string("bonus")), UngueltigerWert,
                     "Unbekannter Typ: bonus");
    EXPECT_EQ(db.art_typen(), (FesteTypen{{"Bonus", "airtime"}, {"Leer", "normal"}}));
    db.art_typ_setzen("Leer", std::nullopt);
    EXPECT_EQ(db.art_typen().size(), 1u);

    EXPECT_EQ(db.standard_staffel(), STANDARD_STAFFEL);
    EXPECT_THROW(db.standard_staffel_setzen({}), UngueltigerWert);
    db.standard_staffel_setzen({{5, 100}, {1, 50}});
    EXPECT_EQ(db.standard_staffel(), (Staffel{{1, 50}, {5, 100}}));
    EXPECT_EQ(db.staffel_fuer(a), (Staffel{{1, 50}, {5, 100}}));
    EXPECT_EQ(db.staffel_fuer(0), (Staffel{{1, 50}, {5, 100}}));
}

TEST_P(HaendlerTest, provisionsarten) {
    auto aid = db.abrechnung_neu("Oktober");
    auto air = pos("freenet", "1", 100, "Provision");
    air.dienst = "Airtime-Gutschrift";
    db.importieren(aid, erg({pos("freenet", "1", 100, "Provision"), air,
                             pos("freenet", "1", 100, "bonus"), pos("freenet", "1", 100, "Bonus"),
                             pos("freenet", "1", 100, "Jahresbonus 2026")}));
    db.art_typ_setzen("Zusatz", std::string("airtime"));
    db.art_typ_setzen("Provision", std::string("normal"));
    std::vector<std::tuple<std::string, std::string, std::int64_t>> liste;
    for (auto& z : db.provisionsarten()) liste.emplace_back(z.provisionsart, z.typ, z.anzahl);
    EXPECT_EQ(liste, (std::vector<std::tuple<std::string, std::string, std::int64_t>>{
                         {"bonus", "normal", 1},
                         {"Bonus", "normal", 1},
                         {"Jahresbonus 2026", "jahresbonus", 1},
                         {"Provision", "airtime", 2},
                         {"Zusatz", "normal", 0}}));
}
