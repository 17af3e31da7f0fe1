// Two PCs on one database, and what only a server database does: a collision with another PC's
// change and its retries, the copy between a file and a server, the backup of a server into a file
// and its way back, the password and the messages of a connection that fails.
#include <anderer_platz.h>
#include <db_hilfen.h>

#include <gmock/gmock.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

using namespace kelvaro;
using namespace kelvaro::test;

// Two PCs, each with its own connection, work on one settlement at once: one imports the week's
// lists, the other assigns, changes percentages and settles; both settle the same lines. No line
// may be paid twice, no import may be half there, and the amounts are those of the rules, as if
// the operations had run one after the other.
class ZweiPlaetzeTest : public SpeicherTest {};
INSTANTIATE_TEST_SUITE_P(, ZweiPlaetzeTest, ::testing::ValuesIn(alle_speicher()),
                         speicher_testname);

TEST_P(ZweiPlaetzeTest, gleichzeitigWirdKeineZeileDoppeltBezahlt) {
    const auto ha = haendler("A", {{"freenet", "1"}}, 50);
    const auto hb = haendler("B", {{"freenet", "2"}}, 50);
    const auto okt = db.abrechnung_neu("Oktober");
    const auto nov = db.abrechnung_neu("November");
    constexpr int WOCHEN = 24;
    auto woche = [](int w) {
        std::vector<Position> zeilen;
        for (int i = 0; i < 5; ++i)
            zeilen.push_back(pos("freenet", i % 2 ? "1" : "2", 1000 + w * 10 + i, "Aktivierung",
                                 "Kunde", "0170" + std::to_string(w * 10 + i)));
        return erg(std::move(zeilen), "woche" + std::to_string(w) + ".csv",
                   std::string(63, 'a') + static_cast<char>('a' + w % 26));
    };

    std::atomic<int> fehler{0};
    std::string erster_fehler;
    std::mutex sperre;
    // Each place: its own connection, a few hundred operations in all.
    auto platz = [&](int nummer) {
        try {
            Datenbank eigene(pfad);
            const auto aid = nummer == 0 ? okt : nov;
            for (int w = 0; w < WOCHEN; ++w) {
                // Both places import the same week, each into its settlement: the same lines.
                eigene.importieren(aid, woche(w));
                auto ids = [&](std::int64_t a) {
                    std::vector<std::int64_t> out;
                    for (const auto& p : eigene.positionen(a))
                        if (!p.abgerechnet) out.push_back(p.id);
                    return out;
                };
                auto offen = ids(aid);
                eigene.haendler_zuweisen({offen.front()}, nummer == 0 ? hb : ha);
                eigene.regeln_wiederherstellen(offen);
                eigene.prozent_anwenden({offen.back()}, 50.0);
                eigene.neu_berechnen(aid);
                // Settle this settlement and, every third week, the other one too.
                eigene.abrechnen(offen);
                if (w % 3 == 2) eigene.abrechnen(ids(nummer == 0 ? nov : okt));
            }
        } catch (const std::exception& e) {
            std::lock_guard<std::mutex> l(sperre);
            if (fehler++ == 0) erster_fehler = e.what();
        }
    };
    std::thread erster(platz, 0), zweiter(platz, 1);
    erster.join();
    zweiter.join();
    ASSERT_EQ(fehler.load(), 0) << erster_fehler;

    // Every line is paid in one settlement only, and every paid line is remembered.
    std::map<std::string, std::set<std::int64_t>> bezahlt_in;
    std::int64_t summe = 0, bezahlt = 0;
    for (auto aid : {okt, nov}) {
        auto liste = db.positionen(aid);
        // Every file is complete: all its lines or none.
        for (const auto& d : db.dateien(aid))
            EXPECT_EQ(std::count_if(liste.begin(), liste.end(),
                                    [&](const auto& p) { return p.datei_id == d.id; }),
                      d.anzahl);
        EXPECT_EQ(liste.size(), 5u * WOCHEN);
        for (const auto& p : liste) {
            if (!p.abgerechnet) continue;
            bezahlt_in[*p.fp].insert(aid);
            summe += p.betrag;
            ++bezahlt;
        }
    }
    for (const auto& [fp, wo] : bezahlt_in) EXPECT_EQ(wo.size(), 1u) << fp;
    EXPECT_EQ(bezahlt_in.size(), 5u * WOCHEN);  // every line was paid somewhere …
    EXPECT_EQ(bezahlt, 5 * WOCHEN);             // … once
    EXPECT_EQ(zahl("SELECT COUNT(*) FROM abgerechnet_fp"), 5 * WOCHEN);

    // The same weeks one after the other into a new file: the same payout for the paid lines.
    TempOrdner ordner2;
    Datenbank seriell(ordner2.pfad() / "seriell.db");
    Haendler h;
    h.name = "A";
    h.standard_prozent = 50;
    seriell.haendler_speichern(h, {{"freenet", "1"}, {"freenet", "2"}});
    const auto aid = seriell.abrechnung_neu("Alles");
    for (int w = 0; w < WOCHEN; ++w) seriell.importieren(aid, woche(w));
    std::int64_t erwartet = 0;
    for (const auto& p : seriell.positionen(aid)) erwartet += p.betrag;
    EXPECT_EQ(summe, erwartet);
}

#ifdef KELVARO_MIT_POSTGRES

namespace {

// Everything a user sees of a database, as comparable values.
struct Inhalt {
    std::vector<std::tuple<std::int64_t, std::string, double, bool, double, std::string>> haendler;
    std::vector<std::pair<std::int64_t, std::vector<Kennung>>> kennungen;
    std::vector<std::map<std::string, double>> regeln;
    std::vector<Kennung> eigene;
    FesteTypen typen;
    Staffel staffel;
    std::vector<std::tuple<std::int64_t, std::string, std::int64_t, std::int64_t, std::string>>
        abrechnungen;
    std::vector<std::tuple<std::int64_t, std::string, Cent, Cent, std::string, std::string,
                           std::string, std::int64_t>>
        positionen;

    bool operator==(const Inhalt&) const = default;
};

Inhalt inhalt(Datenbank& db) {
    Inhalt i;
    for (const auto& h : db.haendler_liste()) {
        i.haendler.emplace_back(h.id, h.name, h.standard_prozent, h.aktiv, h.airtime_prozent,
                                h.staffel ? staffel_text(*h.staffel) : "");
        i.kennungen.emplace_back(h.id, db.kennungen(h.id));
        i.regeln.push_back(db.regeln(h.id));
    }
    i.eigene = db.eigene_kennungen();
    i.typen = db.art_typen();
    i.staffel = db.standard_staffel();
    for (const auto& a : db.abrechnungen()) {
        i.abrechnungen.emplace_back(a.id, a.titel, a.anzahl, a.abgerechnet, a.dateien.value_or(""));
        for (const auto& p : db.positionen(a.id))
            i.positionen.emplace_back(p.id, p.kennung.value_or(""), p.betrag_orig, p.betrag,
                                      p.fp.value_or(""), p.abgerechnet.value_or(""),
                                      p.doppelt.value_or(""), p.haendler_id);
    }
    return i;
}

// A small shop: two dealers with identifiers, a rule and a scale, own identifiers, a fixed type,
// two settlements, one of them partly paid.
void laden_fuellen(Datenbank& db) {
    Haendler a;
    a.name = "Müller Mobilfunk";
    a.standard_prozent = 80;
    a.staffel = Staffel{{1, 5}, {10, 8}};
    const auto ha = db.haendler_speichern(a, {{"freenet", "1"}, {"vodafone", "V1"}});
    Haendler b;
    b.name = "Shop Süd";
    b.airtime_prozent = 25;
    const auto hb = db.haendler_speichern(b, {{"freenet", "2"}});
    db.regel_setzen(ha, "Aktivierung", 75.5);
    db.eigene_setzen("freenet", "9");
    db.art_typ_setzen("Sonderbonus", std::string(JAHRESBONUS));
    db.standard_staffel_setzen(Staffel{{1, 3}});
    const auto okt = db.abrechnung_neu("Oktober 2026");
    db.importieren(
        okt, erg({pos("freenet", "1", 10000), pos("freenet", "2", 2500), pos("freenet", "9", 100),
                  pos("freenet", "7", 333, "Aktivierung", "Jürgen „Tab\tZeile\nEnde“ \\ Ö")},
                 "woche 1.csv", "s1"));
    db.importieren(okt, erg({pos("freenet", "1", -500)}, "woche 2.csv", "s2"));
    auto liste = db.positionen(okt);
    db.abrechnen({liste[0].id, liste[1].id});
    db.haendler_zuweisen({liste[3].id}, hb);
    db.betrag_setzen(liste[4].id, -123);
    const auto nov = db.abrechnung_neu("November 2026");
    db.importieren(nov, erg({pos("freenet", "1", 10000)}, "woche 1.csv", "s1"));
    (void)hb;
}

}  // namespace

class ServerTest : public ::testing::Test {
  protected:
    void SetUp() override { SPEICHER_ODER_UEBERSPRINGEN(Speicher::server); }
    TempOrdner ordner;
};

// A shop moves onto the server and back: everything arrives, the counts are checked and
// reported, new rows get new numbers, and a target with data is refused untouched.
TEST_F(ServerTest, kopierenInBeideRichtungen) {
    const auto datei = ordner.pfad() / "laden.db";
    Inhalt vorher;
    {
        Datenbank db(datei);
        laden_fuellen(db);
        vorher = inhalt(db);
    }
    FrischerSpeicher server(Speicher::server, ordner);
    const Anzahlen anzahlen = Datenbank::kopieren(datei, server.pfad());
    const Anzahlen erwartet{
        {"meta", 1},     {"haendler", 2},      {"art_typ", 1},    {"kennung", 3},
        {"regel", 1},    {"eigen", 1},         {"abrechnung", 2}, {"abrechnung_datei", 3},
        {"position", 6}, {"abgerechnet_fp", 2}};
    EXPECT_EQ(anzahlen, erwartet);
    {
        Datenbank db(server.pfad());
        EXPECT_TRUE(db.ist_server());
        EXPECT_EQ(inhalt(db), vorher);
        // The server goes on numbering above the copied rows.
        EXPECT_GT(db.abrechnung_neu("Dezember 2026"), 2);
        Haendler neu;
        neu.name = "Neu";
        EXPECT_GT(db.haendler_speichern(neu, {}), 2);
    }

    // Into a target that holds data: refused, and nothing changed there.
    const auto zweite = ordner.pfad() / "zweite.db";
    {
        Datenbank db(zweite);
        db.abrechnung_neu("Schon da");
    }
    EXPECT_THROW_MSG(Datenbank::kopieren(server.pfad(), zweite), DatenbankFehler,
                     "Die Zieldatenbank „" + text::utf8_aus_pfad(zweite) +
                         "“ enthält bereits Daten. Kelvaro kopiert nur in eine leere Datenbank; "
                         "an ihr wurde nichts geändert.");
    EXPECT_EQ(Datenbank(zweite).abrechnungen().size(), 1u);
    EXPECT_THROW(Datenbank::kopieren(datei, server.pfad()), DatenbankFehler);

    // And back into a new file.
    const auto zurueck = ordner.pfad() / "zurück.db";
    const auto rueck = Datenbank::kopieren(server.pfad(), zurueck);
    EXPECT_EQ(rueck[6], (std::pair<std::string, std::int64_t>{"abrechnung", 3}));
    Datenbank db(zurueck);
    EXPECT_FALSE(db.ist_server());
    auto jetzt = inhalt(db);
    EXPECT_EQ(jetzt.positionen, vorher.positionen);
    EXPECT_EQ(jetzt.kennungen.size(), 3u);
}

// "Datensicherung erstellen" on a server writes a database file; "Datensicherung einspielen"
// replaces everything on the server by it, in one step.
TEST_F(ServerTest, sicherungAlsDateiUndZurueck) {
    FrischerSpeicher server(Speicher::server, ordner);
    Datenbank db(server.pfad());
    laden_fuellen(db);
    const auto stand = inhalt(db);
    const auto sicherung = ordner.pfad() / "Sicherung Montag.db";
    db.backup(sicherung);
    EXPECT_EQ(inhalt(*std::make_unique<Datenbank>(sicherung)), stand);

    db.abrechnung_loeschen(db.abrechnungen()[0].id);
    db.haendler_loeschen(db.haendler_liste()[0].id);
    ASSERT_NE(inhalt(db), stand);
    db.einspielen(sicherung);
    EXPECT_EQ(inhalt(db), stand);
    EXPECT_NO_THROW(db.abrechnung_neu("Danach"));

    // The safety copy before a restore lies in the data folder.
    Umgebung daten("KELVARO_HOME", ordner.pfad() / "Daten Ü");
    const auto kopie = db.sicherheitskopie();
    EXPECT_EQ(kopie.parent_path(), ordner.pfad() / "Daten Ü");
    EXPECT_EQ(inhalt(*std::make_unique<Datenbank>(kopie)).abrechnungen.size(),
              stand.abrechnungen.size() + 1);

    // A file that is no database changes nothing.
    const auto kaputt = ordner.pfad() / "kaputt.db";
    std::ofstream(kaputt) << "keine Datenbank";
    EXPECT_THROW(db.einspielen(kaputt), DatenbankFehler);
    EXPECT_EQ(inhalt(db).abrechnungen.size(), stand.abrechnungen.size() + 1);
}

// The server dropped the connection (a restart, the network): the next operation connects anew
// instead of failing from then on. A source that does not exist is not created by a copy.
TEST_F(ServerTest, verbindetSichNeuUndKopiertNichtAusDemNichts) {
    FrischerSpeicher server(Speicher::server, ordner);
    Datenbank db(server.pfad());
    db.abrechnung_neu("Vorher");
    server.sql(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
        "current_database() AND pid <> pg_backend_pid()");
    EXPECT_EQ(db.abrechnungen().size(), 1u);
    db.abrechnung_neu("Nachher");
    EXPECT_EQ(db.abrechnungen().size(), 2u);

    const auto fehlt = ordner.pfad() / "gibt es nicht.db";
    EXPECT_THROW_MSG(Datenbank::kopieren(fehlt, server.pfad()), DatenbankFehler,
                     "Die Datenbank „" + text::utf8_aus_pfad(fehlt) +
                         "“, aus der kopiert werden soll, gibt es nicht.");
    EXPECT_FALSE(std::filesystem::exists(fehlt));
}

// The server's tables carry the schema version as the file does: a database that a newer
// program left is refused untouched.
TEST_F(ServerTest, neuereVersionWirdAbgelehnt) {
    FrischerSpeicher server(Speicher::server, ordner);
    Datenbank(server.pfad()).abrechnung_neu("Alt");
    EXPECT_EQ(server.wert("SELECT wert FROM meta WHERE schluessel = 'schema_version'"),
              std::to_string(SCHEMA_VERSION));
    server.sql("UPDATE meta SET wert = '99' WHERE schluessel = 'schema_version'");
    EXPECT_THROW_MSG(Datenbank(server.pfad()), DatenbankFehler,
                     "Die Datenbank „" + server.uri() +
                         "“ stammt von einer neueren Kelvaro-Version (Datenbankversion 99, "
                         "dieses Programm kennt Version " +
                         std::to_string(SCHEMA_VERSION) +
                         "). Bitte die neuere Kelvaro-Version verwenden; an der Datenbank wurde "
                         "nichts geändert.");
    EXPECT_EQ(server.wert("SELECT wert FROM meta WHERE schluessel = 'schema_version'"), "99");
}

// Another PC changes the same line at the same moment: the server refuses the program's
// transaction, which runs again and goes through. When the other PC collides with every try, the
// operation is given up after the last one with the German message, and nothing of it is stored.
TEST_F(ServerTest, konfliktWirdWiederholtUndZuletztGemeldet) {
    FrischerSpeicher server(Speicher::server, ordner);
    Datenbank db(server.pfad());
    const auto aid = db.abrechnung_neu("Oktober");
    db.importieren(aid, erg({pos("freenet", "1", 1000)}));
    const auto pid = db.positionen(aid).at(0).id;
    const std::string zeile =
        "UPDATE position SET betrag = betrag WHERE id = " + std::to_string(pid);
    AndererPlatz anderer(server.uri());
    std::vector<int> versuche;
    bool immer = false;
    NachKonflikt zaehlen([&](int versuch) {
        versuche.push_back(versuch);
        if (immer) anderer.zuvorkommen(zeile);
    });

    anderer.zuvorkommen(zeile);
    db.betrag_setzen(pid, 4321);
    EXPECT_EQ(anderer.abwarten(), "");
    EXPECT_EQ(anderer.runden(), 1);
    EXPECT_EQ(versuche, std::vector<int>{2});
    EXPECT_EQ(db.positionen(aid).at(0).betrag, 4321);

    versuche.clear();
    immer = true;
    anderer.zuvorkommen(zeile);
    try {
        db.betrag_setzen(pid, 1);
        ADD_FAILURE() << "gespeichert";
    } catch (const DatenbankKonflikt& e) {
        EXPECT_THAT(e.what(), ::testing::StartsWith(
                                  "Ein anderer Arbeitsplatz hat dieselben Daten gleichzeitig "
                                  "geändert. Es wurde nichts gespeichert; bitte noch einmal "
                                  "versuchen (ERROR:  could not serialize access"));
    }
    EXPECT_EQ(anderer.abwarten(), "");
    EXPECT_EQ(versuche, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(anderer.runden(), 1 + 12);
    EXPECT_EQ(db.positionen(aid).at(0).betrag, 4321);
}

// A backup whose dealers' names differ only in case cannot go onto the server: refused before
// anything is asked or changed, naming the dealers and what to do. A file database takes it.
TEST_F(ServerTest, sicherungMitNamensgleichenWirdAbgelehnt) {
    const auto sicherung = ordner.pfad() / "alt.db";
    namensgleiche_alte_datei(sicherung);
    FrischerSpeicher server(Speicher::server, ordner);
    Datenbank db(server.pfad());
    laden_fuellen(db);
    const auto stand = inhalt(db);
    const std::string meldung =
        "„alt.db“ kann nicht auf dem Server eingespielt werden: Die Händler „Müller“ und „MÜLLER“ "
        "unterscheiden sich nur in der Groß- und Kleinschreibung. Der Server hält solche Namen "
        "nicht auseinander. Bitte die Sicherung als Datenbankdatei öffnen (Datei > "
        "Einstellungen), einen der Händler umbenennen (Händler > Händler verwalten) und sie dann "
        "von dort aus einspielen oder kopieren.";
    EXPECT_THROW_MSG(db.sicherung_pruefen(sicherung), DatenbankFehler, meldung);
    EXPECT_THROW_MSG(db.einspielen(sicherung), DatenbankFehler, meldung);
    EXPECT_EQ(inhalt(db), stand);
    EXPECT_NO_THROW(Datenbank(ordner.pfad() / "datei.db").sicherung_pruefen(sicherung));
}

// A password never stands in the settings: an address with one is refused before anything is
// sent. A server out of reach names host and database in German.
TEST(ServerAdresse, kennwortInDerAdresseUndNichtErreichbar) {
    EXPECT_TRUE(ist_server_adresse("postgresql://kasse@laden/kelvaro"));
    EXPECT_TRUE(ist_server_adresse("postgres://kasse@laden/kelvaro"));
    EXPECT_FALSE(ist_server_adresse("/home/kasse/postgresql://x.db"));
    EXPECT_FALSE(ist_server_adresse("provisionen.db"));

    EXPECT_THROW_MSG(
        Datenbank(std::filesystem::path("postgresql://kasse:geheim@127.0.0.1:1/laden")),
        DatenbankFehler,
        "Die Adresse der Datenbank „laden“ auf dem Server „127.0.0.1:1“ enthält ein "
        "Kennwort. Kennwörter werden nicht gespeichert: bitte die Adresse ohne "
        "Kennwort angeben, Kelvaro fragt danach.");
    try {
        Datenbank db(std::filesystem::path("postgresql://kasse@127.0.0.1:1/laden"));
        FAIL() << "verbunden";
    } catch (const DatenbankFehler& e) {
        EXPECT_THAT(e.what(), ::testing::StartsWith("Die Verbindung zur Datenbank „laden“ auf dem "
                                                    "Server „127.0.0.1:1“ ist nicht möglich: "));
    }
}

// A server that wants a password: asked for through the program, again when the server refuses
// it, kept for the run, and a cancel is reported as such.
TEST_F(ServerTest, kennwortWirdErfragt) {
    FrischerSpeicher server(Speicher::server, ordner);
    // The test server's role that must give a password, on this database.
    const std::string uri = server.uri_mit_kennwort();
    // libpq's own sources of a password are empty here.
    Umgebung passdatei("PGPASSFILE", ordner.pfad() / "keine");
    Umgebung passwort("PGPASSWORD", "");

    std::vector<std::tuple<std::string, std::string, bool>> fragen;
    std::vector<std::optional<std::string>> antworten{"falsch", FrischerSpeicher::KENNWORT};
    passwort_abfrage_setzen([&](const std::string& host, const std::string& datenbank,
                                bool erneut) -> std::optional<std::string> {
        fragen.emplace_back(host, datenbank, erneut);
        if (fragen.size() > antworten.size()) return std::nullopt;
        return antworten[fragen.size() - 1];
    });
    // Host with port, and the database: "postgresql://postgres@HOST:PORT/NAME".
    const auto at = uri.find('@') + 1, strich = uri.rfind('/');
    const auto ort = std::make_pair(uri.substr(at, strich - at), uri.substr(strich + 1));
    {
        Datenbank db(text::pfad_aus_utf8(uri));
        db.abrechnung_neu("Mit Kennwort");
    }
    ASSERT_EQ(fragen.size(), 2u);
    EXPECT_EQ(fragen[0], std::make_tuple(ort.first, ort.second, false));
    EXPECT_EQ(fragen[1], std::make_tuple(ort.first, ort.second, true));
    // Kept for the run: the next connection does not ask.
    EXPECT_EQ(Datenbank(text::pfad_aus_utf8(uri)).abrechnungen().size(), 1u);
    EXPECT_EQ(fragen.size(), 2u);

    // Cancelled: a message that says so. (Another address, so nothing is remembered for it.)
    antworten = {std::nullopt};
    fragen.clear();
    const std::string andere = uri + "?application_name=zweiter";
    EXPECT_THROW_MSG(Datenbank(text::pfad_aus_utf8(andere)), DatenbankFehler,
                     "Die Anmeldung an der Datenbank „" + ort.second + "“ auf dem Server „" +
                         ort.first + "“ wurde abgebrochen.");
    passwort_abfrage_setzen({});
}

#endif
