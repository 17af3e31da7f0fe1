// The dealer list and the position table: which positions a view shows, group names and order,
// group sums and the % column, row texts and colours by state, the search, the dealer rows with
// their counts and sums, the title and status texts, ids, selections, and the open state and
// selection kept by group name across a refresh. Rows come from a real database file.
#include <kelvaro/export.h>
#include <kelvaro/gui/app/haendler_modell.h>
#include <kelvaro/gui/app/listen.h>
#include <kelvaro/gui/app/positionen_modell.h>
#include <kelvaro/gui/win95.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QItemSelectionModel>
#include <QTreeView>
#include <QtTest>

#include <db_hilfen.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace kelvaro;
using namespace kelvaro::gui;

namespace {

// Qt reads the std::string as UTF-8, so the umlauts in names and amounts compare correctly.
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// One settlement "Oktober 2026" in a fresh database file:
//   Zora (80 %): freenet 100 and Vodafone VO200; anton (100 %): freenet 300; Leer GmbH: nothing;
//   freenet 555 is an own identifier; freenet 999 and an empty identifier belong to nobody.
struct Bestand {
    // Declared before db, so the folder exists when db's path is built from it; reordering these
    // members would open the database in a folder not yet made.
    test::TempOrdner ordner;
    Datenbank db{ordner.pfad() / "provisionen.db"};
    std::int64_t zora = 0, anton = 0, leer = 0;
    std::int64_t aid = 0;
    // Position ids in import order: 0 Ute Kranz, 1 Jörg Ärger, 2 Vodafone, 3 Vodafone without
    // commission type, 4 anton, 5 unassigned 999, 6 empty identifier, 7 own identifier.
    std::vector<std::int64_t> pid;

    // Builds the whole fixture in one import of eight positions with checksum character 'a'; later
    // imports in the tests pass 'b', 'c' or 'd'. pid is filled from db.positionen after the
    // import, and the tests index it as listed above.
    Bestand() {
        zora = haendler("Zora", {{"freenet", "100"}, {"vodafone", "VO200"}}, 80);
        anton = haendler("anton", {{"freenet", "300"}});
        leer = haendler("Leer GmbH", {});
        db.eigene_setzen("freenet", "555");
        aid = db.abrechnung_neu("Oktober 2026");

        // Only Ute gets a first name, tariff, date and IMEI. The search rows "ute kra", "kranz
        // allnet", "0151123" and "35123456789" therefore each find exactly her.
        auto ute = test::pos("freenet", "100", 1000, "Aktivierung", "Kranz", "01511234567");
        ute.vorname = "Ute";
        ute.tarif = "Allnet Flat";
        ute.datum = std::chrono::year{2026} / 10 / 3;
        ute.imei = "351234567890123";
        auto joerg = test::pos("freenet", "100", 2000, "Aktivierung", "Ärger");
        joerg.vorname = "Jörg";
        // An empty name shows as "(ohne Name)". An empty commission type forms the group "(ohne)"
        // in the view of all positions and "(ohne Provisionsart)" in Zora's view.
        auto ohne_name = test::pos("vodafone", "VO200", 500, "Aktivierung", "");
        auto ohne_art = test::pos("vodafone", "VO200", 300, "");
        importieren({ute, joerg, ohne_name, ohne_art, test::pos("freenet", "300", 700),
                     test::pos("freenet", "999", 400), test::pos("freenet", "", 100),
                     test::pos("freenet", "555", 900)},
                    'a');
        for (const auto& p : db.positionen(aid)) pid.push_back(p.id);
    }

    std::int64_t haendler(const std::string& name, std::vector<Kennung> kennungen,
                          double prozent = 100) {
        Haendler h;
        h.name = name;
        h.standard_prozent = prozent;
        return db.haendler_speichern(h, kennungen);
    }

    // With in left at 0 the positions go into this fixture's settlement; any other id names
    // another settlement, as the November import does.
    void importieren(std::vector<Position> positionen, char sha, std::int64_t in = 0) {
        db.importieren(in ? in : aid,
                       test::erg(std::move(positionen), "liste.csv", std::string(64, sha)));
    }

    std::vector<PositionZeile> positionen() { return db.positionen(aid); }
    HaendlerNamen namen() { return haendler_namen(db.haendler_liste()); }
};

// A table view over a position model, checked by QAbstractItemModelTester at every change.
struct Tabelle {
    PositionenModell modell;
    // QtTest mode turns any break of the item-model rules, during any change, into a failure of
    // the running test.
    QAbstractItemModelTester pruefer{&modell,
                                     QAbstractItemModelTester::FailureReportingMode::QtTest};
    QTreeView baum;
    Tabelle() {
        baum.setModel(&modell);
        // Extended selection lets waehlen keep several rows selected at once, group rows and
        // position rows mixed.
        baum.setSelectionMode(QAbstractItemView::ExtendedSelection);
        baum.resize(800, 600);
    }

    // The table's refresh as the main window runs it.
    void neu(Bestand& b, std::int64_t ansicht, const QString& suche = {}) {
        // Open state and selection are read before setzen rebuilds the rows and written back after
        // it. Read afterwards, they would describe the new rows, not the ones the user had.
        auto stand = klappstand(baum);
        auto sel = auswahl_merken(baum);
        modell.setzen(b.positionen(), b.namen(), ansicht, suche);
        klappen_herstellen(baum, stand);
        auswahl_wiederherstellen(baum, sel);
    }

    QStringList gruppen() const {
        QStringList namen;
        for (const auto& g : modell.gruppen()) namen << q(g.name);
        return namen;
    }
    // Gives -1 for a name not shown, which gruppen_nach_namen_wiedererkannt uses to check that a
    // group has gone.
    int gruppe(const QString& name) const { return static_cast<int>(gruppen().indexOf(name)); }
    // Invalid for a position the current view or search does not show.
    QModelIndex zeile(std::int64_t pid, int spalte = 0) const {
        return modell.index_von_pid(pid, spalte);
    }
    QString text(const QModelIndex& i) const { return i.data().toString(); }
    // selectedRows yields column-0 indexes; only group rows are kept, and their row number names
    // the group in gruppen().
    QStringList ausgewaehlte_gruppen() const {
        QStringList namen;
        for (const auto& i : baum.selectionModel()->selectedRows())
            if (modell.ist_gruppe(i)) namen << gruppen().at(i.row());
        return namen;
    }
    // Each index selects its whole row; clearing first makes the result exactly the given rows.
    void waehlen(const QModelIndexList& zeilen) {
        baum.selectionModel()->clearSelection();
        for (const auto& i : zeilen)
            baum.selectionModel()->select(i,
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

// A bare row for gruppen_prozent: the paid amount equals the original one, the type is "normal",
// it is not set by hand, and it belongs to dealer 1 unless hid says otherwise.
PositionZeile zeile(std::optional<double> prozent, Cent orig, std::string typ = "normal",
                    std::int64_t manuell = 0, std::int64_t hid = 1) {
    PositionZeile p;
    p.prozent = prozent;
    p.betrag_orig = orig;
    p.betrag = orig;
    p.typ = std::move(typ);
    p.manuell = manuell;
    p.haendler_id = hid;
    return p;
}

}  // namespace

// QTest::addColumn and QFETCH can only carry types registered with the meta-type system.
Q_DECLARE_METATYPE(std::optional<std::string>)
Q_DECLARE_METATYPE(std::vector<kelvaro::PositionZeile>)

class ListenTest : public QObject {
    Q_OBJECT

  private slots:
    // An ISO date becomes DD.MM.YYYY, and any other date text is kept. A week
    // "YYYY.MM.DD-YYYY.MM.DD" becomes "DD.MM.–DD.MM.", even with spaces around the parts. Text
    // after the week, a one-digit month or a Vodafone run stay unchanged, and a missing value
    // gives an empty text.
    void datum_und_zeitraum_data() {
        QTest::addColumn<QString>("art");
        QTest::addColumn<std::optional<std::string>>("eingabe");
        QTest::addColumn<QString>("erwartet");
        using O = std::optional<std::string>;
        QTest::newRow("ISO-Datum") << "datum" << O("2026-10-03") << "03.10.2026";
        QTest::newRow("leeres Datum") << "datum" << O("") << "";
        QTest::newRow("kein Datum") << "datum" << O() << "";
        QTest::newRow("Datum anderer Form bleibt") << "datum" << O("3.10.2026") << "3.10.2026";
        QTest::newRow("Woche") << "zeitraum" << O("2026.10.01-2026.10.07") << "01.10.–07.10.";
        QTest::newRow("Woche mit Leerzeichen")
            << "zeitraum" << O("  2026.10.01 - 2026.10.07 ") << "01.10.–07.10.";
        QTest::newRow("Vodafone-Lauf") << "zeitraum" << O("VF2609") << "VF2609";
        QTest::newRow("Rest hinter der Woche")
            << "zeitraum" << O("2026.10.01-2026.10.07 neu") << "2026.10.01-2026.10.07 neu";
        QTest::newRow("einstelliger Monat")
            << "zeitraum" << O("2026.1.01-2026.1.07") << "2026.1.01-2026.1.07";
        QTest::newRow("kein Zeitraum") << "zeitraum" << O() << "";
    }
    void datum_und_zeitraum() {
        QFETCH(QString, art);
        QFETCH(std::optional<std::string>, eingabe);
        QFETCH(QString, erwartet);
        QCOMPARE(q(art == "datum" ? datum_de(eingabe) : zeitraum_kurz(eingabe)), erwartet);
    }

    // Group names and their order in the three kinds of view; own identifiers only in theirs.
    void gruppen_der_ansichten() {
        Bestand b;
        Tabelle t;
        t.neu(b, ALLE);
        // Character codes: "(" before letters, upper case before lower case.
        QCOMPARE(t.gruppen(), (QStringList{"(Nicht zugeordnet) · Aktivierung", "Zora · (ohne)",
                                           "Zora · Aktivierung", "anton · Aktivierung"}));
        QCOMPARE(t.modell.gesamt().anzahl, std::size_t(7));

        t.neu(b, b.zora);
        QCOMPARE(t.gruppen(), (QStringList{"Vodafone · (ohne Provisionsart)",
                                           "Vodafone · Aktivierung", "freenet · Aktivierung"}));
        t.neu(b, UNZUGEORDNET);
        QCOMPARE(t.gruppen(), (QStringList{"freenet · Kennung (leer)", "freenet · Kennung 999"}));
        t.neu(b, EIGEN);
        QCOMPARE(t.gruppen(), QStringList{"freenet · Kennung 555"});
        // Leer GmbH has no identifiers, so its view has no rows.
        t.neu(b, b.leer);
        QCOMPARE(t.modell.rowCount(), 0);

        // A settled position of a dealer deleted since stays under "(Nicht zugeordnet)".
        b.db.abrechnen({b.pid[4]});
        b.db.haendler_loeschen(b.anton);
        t.neu(b, ALLE);
        QCOMPARE(t.gruppen().first(), "(Nicht zugeordnet) · Aktivierung");
        QCOMPARE(t.modell.gruppen().front().positionen.size(), std::size_t(3));
    }

    // Group rows: text with count, sums, % column; positions in export order below.
    void gruppenzeilen() {
        Bestand b;
        Tabelle t;
        t.neu(b, ALLE);
        QModelIndex g = t.modell.gruppen_index(t.gruppe("Zora · Aktivierung"));
        QCOMPARE(t.text(g), "Zora · Aktivierung  (3)");
        QCOMPARE(t.text(g.siblingAtColumn(PositionenModell::orig)), "35,00 €");
        QCOMPARE(t.text(g.siblingAtColumn(PositionenModell::ausz)), "28,00 €");
        QCOMPARE(t.text(g.siblingAtColumn(PositionenModell::proz)), "80 %");
        for (int s = PositionenModell::datum; s <= PositionenModell::kennung; ++s)
            QCOMPARE(t.text(g.siblingAtColumn(s)), QString());
        QCOMPARE(g.data(Qt::FontRole).value<QFont>().bold(), true);
        QCOMPARE(g.data(Qt::BackgroundRole).value<QBrush>().color(), LIGHT);
        // No date sorts before a date; then import order.
        QCOMPARE(t.modell.gruppen_pids(g.row()),
                 (std::vector<std::int64_t>{b.pid[1], b.pid[2], b.pid[0]}));
        // Unassigned positions keep the full amount at 100 %.
        QCOMPARE(t.text(t.modell.gruppen_index(0, PositionenModell::proz)), "100 %");
    }

    // The table keeps the export order of the statements, without moving the rows.
    void exportreihenfolge() {
        using O = std::optional<std::string>;
        const std::vector<O> zeitraeume{O(),      "",      "2026.10.01-2026.10.07",
                                        "VF2609", "Ärger", "2026.09.24-2026.09.30"};
        const std::vector<O> arten{O(), "", "Aktivierung", "aktivierung", "Öko", "Zusatz"};
        const std::vector<O> daten{O(), "", "2026-10-01", "2026-09-30", "2026-10-10"};
        // A fixed seed gives the same 400 rows on every run.
        std::mt19937 zufall(17);
        std::vector<PositionZeile> zeilen(400);
        for (std::size_t i = 0; i < zeilen.size(); ++i) {
            auto& p = zeilen[i];
            p.id = static_cast<std::int64_t>(i);
            p.zeitraum = zeitraeume[zufall() % zeitraeume.size()];
            p.provisionsart = arten[zufall() % arten.size()];
            p.datum = daten[zufall() % daten.size()];
            // 400 rows over 150 values force many equal keys, so a wrong tie order shows up.
            p.reihenfolge = zufall() % 150;  // ties too: equal keys keep their order
        }
        std::vector<std::int64_t> erwartet, ist;
        for (const auto& p : sortiert(zeilen)) erwartet.push_back(p.id);
        for (std::uint32_t i : export_reihe(zeilen)) ist.push_back(zeilen[i].id);
        QCOMPARE(ist, erwartet);
    }

    // One shared percentage prints with a decimal comma ("85,5 %"), and a group of scale bonuses
    // only prints "Staffel". Two percentages, percent with a hand-set amount, or scale with
    // percent give "gemischt". So does a bonus without a dealer, since no scale applies. Whenever
    // the group's original sum is 0,00 € the column is empty, as in 1000 − 1000 cents.
    void gruppen_prozent_data() {
        QTest::addColumn<std::vector<PositionZeile>>("positionen");
        QTest::addColumn<QString>("erwartet");
        using V = std::vector<PositionZeile>;
        const std::string bonus = "jahresbonus";
        QTest::newRow("nur Staffel")
            << V{zeile({}, 500, bonus), zeile({}, 700, bonus)} << "Staffel";
        QTest::newRow("ein Prozentsatz") << V{zeile(85.5, 500), zeile(85.5, -200)} << "85,5 %";
        QTest::newRow("zwei Prozentsätze") << V{zeile(80, 500), zeile(50, 700)} << "gemischt";
        QTest::newRow("zwei Prozentsätze, Summe 0,00 €")
            << V{zeile(80, 1000), zeile(50, -1000)} << "";
        QTest::newRow("Prozent und von Hand")
            << V{zeile(80, 500), zeile({}, 700, "normal", 1)} << "gemischt";
        QTest::newRow("Staffel und Prozent")
            << V{zeile({}, 500, bonus), zeile(80, 700, bonus)} << "gemischt";
        // Without a dealer the bonus came from no scale.
        QTest::newRow("Jahresbonus ohne Händler")
            << V{zeile({}, 500, bonus, 0, UNZUGEORDNET)} << "gemischt";
        QTest::newRow("nur von Hand, Summe 0,00 €") << V{zeile({}, 0, "normal", 1)} << "";
    }
    // The group holds pointers into the fetched vector, valid while this slot runs; only orig is
    // summed, the other sums stay at their defaults.
    void gruppen_prozent() {
        QFETCH(std::vector<PositionZeile>, positionen);
        QFETCH(QString, erwartet);
        Gruppe g;
        for (const auto& p : positionen) {
            g.positionen.push_back(&p);
            g.orig += p.betrag_orig;
        }
        QCOMPARE(q(kelvaro::gui::gruppen_prozent(g)), erwartet);
    }

    // Position rows: texts, % column and colour by state, first match winning.
    void positionszeilen() {
        Bestand b;
        b.importieren({test::pos("freenet", "100", 5000, "Jahresbonus 2026")}, 'b');
        b.db.betrag_setzen(b.pid[1], 1234);           // Jörg: by hand
        b.db.abrechnen({b.pid[2]});                   // Vodafone: settled
        b.db.haendler_zuweisen({b.pid[4]}, b.anton);  // anton's: fixed
        b.db.betrag_setzen(b.pid[5], 400);            // same amount by hand: blue, not plain
        // Assumes the new bonus comes last in db.positionen.
        const std::int64_t bonus = b.positionen().back().id;

        Tabelle t;
        t.neu(b, ALLE);
        const QColor blau(0x00, 0x00, 0xc0), rot(0xa0, 0x00, 0x00);
        struct Fall {
            std::int64_t pid;
            QString kunde, datum, zeitraum, kennung, proz, orig, ausz;
            std::optional<QColor> farbe;
        };
        const std::vector<Fall> faelle{
            {b.pid[0], "Ute Kranz", "03.10.2026", "01.10.–07.10.", "100", "80 %", "10,00 €",
             "8,00 €", rot},
            {b.pid[1], "Jörg Ärger", "", "01.10.–07.10.", "100", "manuell", "20,00 €", "12,34 €",
             blau},
            {b.pid[2], "(ohne Name)", "", "01.10.–07.10.", "VO200", "abgerechnet", "5,00 €",
             "4,00 €", SHADOW},
            {b.pid[4], "Kunde", "", "01.10.–07.10.", "300 (fest)", "100 %", "7,00 €", "7,00 €",
             std::nullopt},
            {b.pid[5], "Kunde", "", "01.10.–07.10.", "999", "manuell", "4,00 €", "4,00 €", blau},
            // One card on the standard scale pays 5,00 € of the 50,00 € bonus: red, it differs.
            {bonus, "Kunde", "", "01.10.–07.10.", "100", "Staffel", "50,00 €", "5,00 €", rot},
        };
        // An invalid index means the position is missing from the view; the customer text names
        // the failing case.
        for (const auto& f : faelle) {
            QModelIndex i = t.zeile(f.pid);
            QVERIFY2(i.isValid(), qPrintable(f.kunde));
            QCOMPARE(t.text(i), f.kunde);
            QCOMPARE(t.text(i.siblingAtColumn(PositionenModell::datum)), f.datum);
            QCOMPARE(t.text(i.siblingAtColumn(PositionenModell::zeitraum)), f.zeitraum);
            QCOMPARE(t.text(i.siblingAtColumn(PositionenModell::kennung)), f.kennung);
            QCOMPARE(t.text(i.siblingAtColumn(PositionenModell::proz)), f.proz);
            QCOMPARE(t.text(i.siblingAtColumn(PositionenModell::orig)), f.orig);
            QCOMPARE(t.text(i.siblingAtColumn(PositionenModell::ausz)), f.ausz);
            for (int s = 0; s < PositionenModell::SPALTENZAHL; ++s) {
                QVariant v = i.siblingAtColumn(s).data(Qt::ForegroundRole);
                if (f.farbe)
                    QCOMPARE(v.value<QBrush>().color(), *f.farbe);
                else
                    QVERIFY(!v.isValid());
            }
            // Position rows never set a font, unlike the bold group rows.
            QVERIFY(!i.data(Qt::FontRole).isValid());
        }
        QCOMPARE(t.text(t.zeile(b.pid[0], PositionenModell::rufnummer)), "01511234567");
        QCOMPARE(t.text(t.zeile(b.pid[0], PositionenModell::tarif)), "Allnet Flat");
        // The bonus forms its own group, whose % column reads "Staffel" because its only position
        // is on the scale.
        QModelIndex g = t.modell.gruppen_index(t.gruppe("Zora · Jahresbonus 2026"));
        QCOMPARE(t.text(g.siblingAtColumn(PositionenModell::proz)), "Staffel");
        const auto rechts = QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(g.siblingAtColumn(PositionenModell::ausz).data(Qt::TextAlignmentRole), rechts);
        QCOMPARE(t.modell.headerData(PositionenModell::proz, Qt::Horizontal), QVariant("%"));

        // The same line again in the next month was paid in October: grey there too.
        auto november = b.db.abrechnung_neu("November 2026");
        b.importieren({test::pos("vodafone", "VO200", 500, "Aktivierung", "")}, 'c', november);
        auto zeilen = b.db.positionen(november);
        QCOMPARE(zeilen.front().doppelt, std::optional<std::string>("Oktober 2026"));
        t.modell.setzen(zeilen, b.namen(), ALLE, {});
        QModelIndex d = t.zeile(zeilen.front().id, PositionenModell::proz);
        QCOMPARE(t.text(d), "abgerechnet");
        QCOMPARE(d.data(Qt::ForegroundRole).value<QBrush>().color(), SHADOW);
    }

    // Matching ignores case, umlauts included, and surrounding whitespace. Every word must match,
    // though words may hit different fields such as name and tariff. Prefixes of phone number,
    // IMEI, identifier and period also match. A search of only whitespace shows all 7. The own
    // identifier is found only in its own view, and a dealer's view limits the search to that
    // dealer.
    void suche_data() {
        QTest::addColumn<QString>("ansicht");
        QTest::addColumn<QString>("suche");
        QTest::addColumn<int>("treffer");
        QTest::newRow("Vorname und Anfang des Namens") << "alle"
                                                       << "ute kra" << 1;
        QTest::newRow("groß und mit Leerraum") << "alle"
                                               << "  UTE KRA\t" << 1;
        QTest::newRow("Umlaut klein gesucht") << "alle"
                                              << "ärger" << 1;
        QTest::newRow("Umlaut groß gesucht") << "alle"
                                             << "JÖRG ÄR" << 1;
        QTest::newRow("Name und Tarif") << "alle"
                                        << "kranz allnet" << 1;
        QTest::newRow("Rufnummer") << "alle"
                                   << "0151123" << 1;
        QTest::newRow("IMEI") << "alle"
                              << "35123456789" << 1;
        QTest::newRow("Kennung") << "alle"
                                 << "vo200" << 2;
        // All 7 shown positions carry that week, so a period search finds every one.
        QTest::newRow("Zeitraum") << "alle"
                                  << "2026.10.01" << 7;
        QTest::newRow("nur Leerraum") << "alle"
                                      << "   " << 7;
        QTest::newRow("nichts") << "alle"
                                << "xyz" << 0;
        QTest::newRow("eigene Kennung nicht in Alle") << "alle"
                                                      << "555" << 0;
        QTest::newRow("eigene Kennung in ihrer Ansicht") << "eigen"
                                                         << "555" << 1;
        QTest::newRow("nur in der Ansicht") << "anton"
                                            << "ute" << 0;
    }
    // The number of hits must agree with the total and with the rows summed over all groups.
    // suche_aktiv must be true exactly when the trimmed search is not empty.
    void suche() {
        QFETCH(QString, ansicht);
        QFETCH(QString, suche);
        QFETCH(int, treffer);
        Bestand b;
        Tabelle t;
        t.neu(b, ansicht == "alle" ? ALLE : ansicht == "eigen" ? EIGEN : b.anton, suche);
        QCOMPARE(t.modell.gesamt().anzahl, std::size_t(treffer));
        std::size_t in_gruppen = 0;
        for (const auto& g : t.modell.gruppen()) in_gruppen += g.positionen.size();
        QCOMPARE(in_gruppen, std::size_t(treffer));
        QCOMPARE(t.modell.suche_aktiv(), !suche.trimmed().isEmpty());
    }

    // Open groups: all at the first fill, kept by name, all while searching and after it.
    void offene_gruppen() {
        Bestand b;
        Tabelle t;
        t.neu(b, ALLE);
        for (int g = 0; g < t.modell.rowCount(); ++g)
            QVERIFY(t.baum.isExpanded(t.modell.gruppen_index(g)));
        t.baum.collapseAll();
        t.baum.expand(t.modell.gruppen_index(t.gruppe("Zora · Aktivierung")));
        t.neu(b, ALLE);
        for (int g = 0; g < t.modell.rowCount(); ++g)
            QCOMPARE(t.baum.isExpanded(t.modell.gruppen_index(g)),
                     t.gruppen().at(g) == "Zora · Aktivierung");

        t.baum.collapseAll();
        // "kunde" matches neither Ute, Jörg nor the nameless position, so Zora · Aktivierung drops
        // out and 3 groups remain.
        t.neu(b, ALLE, QStringLiteral("kunde"));
        QCOMPARE(t.modell.rowCount(), 3);
        for (int g = 0; g < t.modell.rowCount(); ++g)
            QVERIFY(t.baum.isExpanded(t.modell.gruppen_index(g)));
        t.neu(b, ALLE);
        // The groups the search showed stay open; the one it hid stays closed.
        for (const QString& name : QStringList{"(Nicht zugeordnet) · Aktivierung", "Zora · (ohne)",
                                               "Zora · Aktivierung", "anton · Aktivierung"})
            QCOMPARE(t.baum.isExpanded(t.modell.gruppen_index(t.gruppe(name))),
                     name != QStringLiteral("Zora · Aktivierung"));

        // A table emptied by a search opens everything at the next fill.
        t.neu(b, ALLE, QStringLiteral("xyz"));
        t.neu(b, ALLE);
        for (int g = 0; g < t.modell.rowCount(); ++g)
            QVERIFY(t.baum.isExpanded(t.modell.gruppen_index(g)));
    }

    // A refresh that adds a group in front of a remembered one: the same group stays open and
    // selected, so the next command acts on its positions, not on the group now at its place.
    void gruppen_nach_namen_wiedererkannt() {
        Bestand b;
        Tabelle t;
        t.neu(b, ALLE);
        t.baum.collapseAll();
        const int vorher = t.gruppe("Zora · Aktivierung");
        QModelIndex g = t.modell.gruppen_index(vorher);
        t.baum.expand(g);
        t.waehlen({g, t.zeile(b.pid[4])});
        auto pids = t.modell.ausgewaehlte_pids(t.baum.selectionModel()->selectedRows());

        auto anna = b.haendler("Anna", {{"freenet", "400"}});
        b.importieren({test::pos("freenet", "400", 100)}, 'd');
        t.neu(b, ALLE);
        QCOMPARE(t.gruppe("Anna · Aktivierung"), 1);
        const int jetzt = t.gruppe("Zora · Aktivierung");
        QCOMPARE(jetzt, vorher + 1);
        QCOMPARE(t.ausgewaehlte_gruppen(), QStringList{"Zora · Aktivierung"});
        QCOMPARE(t.modell.ausgewaehlte_pids(t.baum.selectionModel()->selectedRows()), pids);
        for (int i = 0; i < t.modell.rowCount(); ++i)
            QCOMPARE(t.baum.isExpanded(t.modell.gruppen_index(i)), i == jetzt);

        // The old ids now name other rows; the remembered names do not.
        QCOMPARE(t.modell.gruppen()[vorher].name, std::string("Zora · (ohne)"));
        // Once Anna is deleted, her position leaves her group and Zora · Aktivierung returns to
        // its old row. The keys still map to it and to anton's row.
        auto sel = t.modell.schluessel(t.baum.selectionModel()->selectedRows());
        b.db.haendler_loeschen(anna);
        t.neu(b, ALLE);
        QCOMPARE(t.modell.indizes(sel),
                 (QModelIndexList{t.modell.gruppen_index(vorher), t.zeile(b.pid[4])}));

        // A group that is gone leaves nothing selected in its place.
        t.waehlen({t.modell.gruppen_index(t.gruppe("anton · Aktivierung"))});
        b.db.haendler_zuweisen({b.pid[4]}, b.zora);
        t.neu(b, ALLE);
        QCOMPARE(t.gruppe("anton · Aktivierung"), -1);
        QVERIFY(t.baum.selectionModel()->selectedRows().isEmpty());
    }

    // Selected ids in selection order without repeats, and the selection's status texts.
    void auswahl() {
        Bestand b;
        Tabelle t;
        t.neu(b, ALLE);
        QModelIndex g = t.modell.gruppen_index(t.gruppe("Zora · Aktivierung"));
        QModelIndexList liste{t.zeile(b.pid[0]), t.zeile(b.pid[0], PositionenModell::ausz), g,
                              g.siblingAtColumn(PositionenModell::orig), t.zeile(b.pid[4])};
        QCOMPARE(t.modell.ausgewaehlte_pids(liste),
                 (std::vector<std::int64_t>{b.pid[0], b.pid[1], b.pid[2], b.pid[4]}));

        // The group gives 3 positions, 35,00 € original and 28,00 € paid. Ute's 800 cents plus
        // anton's 700 give 15,00 €.
        auto status = t.modell.auswahl_status({g});
        QVERIFY(status);
        QCOMPARE(q(status->pos), " 3 ausgewählt");
        QCOMPARE(q(status->orig), " Provision: 35,00 €");
        QCOMPARE(q(status->ausz), " Auszahlung: 28,00 €");
        status = t.modell.auswahl_status({t.zeile(b.pid[0]), t.zeile(b.pid[4])});
        QVERIFY(status);
        QCOMPARE(q(status->pos), " 2 ausgewählt");
        QCOMPARE(q(status->ausz), " Auszahlung: 15,00 €");
        // One position or nothing gives no selection status.
        QVERIFY(!t.modell.auswahl_status({t.zeile(b.pid[0])}));
        QVERIFY(!t.modell.auswahl_status({}));
        // A group of one position counts as a selection of positions.
        QVERIFY(t.modell.auswahl_status({t.modell.gruppen_index(t.gruppe("anton · Aktivierung"))}));

        // Seven positions: 1000 + 2000 + 500 + 300 + 700 + 400 + 100 = 5000 cents original. Paid:
        // Zora's 3800 at 80 % is 3040, plus anton's 700 and 500 unassigned at full amount, 4240
        // cents = 42,40 €.
        auto gesamt = t.modell.status();
        QCOMPARE(q(gesamt.pos), " 7 Positionen");
        QCOMPARE(q(gesamt.orig), " Provision: 50,00 €");
        QCOMPARE(q(gesamt.ausz), " Auszahlung: 42,40 €");
    }

    // Group ids are "g" plus the row, and position ids "p" plus the position id; both map back to
    // the same index. With four groups, "g4" is out of range. The other bad ids test a negative
    // row, an unknown position, an unknown prefix, a missing number and an empty text.
    void ids() {
        Bestand b;
        Tabelle t;
        t.neu(b, ALLE);
        QModelIndex g = t.modell.gruppen_index(2);
        QCOMPARE(t.modell.id(g), "g2");
        QCOMPARE(g.data(PositionenModell::IdRole).toString(), "g2");
        QCOMPARE(t.modell.index_von_id(u"g2"), g);
        QModelIndex p = t.zeile(b.pid[3]);
        QCOMPARE(t.modell.id(p), QStringLiteral("p%1").arg(b.pid[3]));
        QCOMPARE(t.modell.index_von_id(t.modell.id(p)), p);
        QCOMPARE(t.modell.position(p)->id, b.pid[3]);
        QCOMPARE(t.modell.gruppe_von_index(p), t.gruppe("Zora · (ohne)"));
        for (const QString& falsch : QStringList{"g4", "g-1", "p999999", "x1", "p", ""})
            QVERIFY2(!t.modell.index_von_id(falsch).isValid(), qPrintable(falsch));
        // Own identifiers are hidden in the view of all positions but known to the model.
        QVERIFY(!t.zeile(b.pid[7]).isValid());
        QCOMPARE(t.modell.position_von_pid(b.pid[7])->kennung, std::optional<std::string>("555"));
        // A search rebuilds the rows, so the nameless Vodafone position drops out while Ute stays.
        t.modell.suche_setzen(QStringLiteral("ute"));
        QVERIFY(!t.zeile(b.pid[3]).isValid());
        QVERIFY(t.zeile(b.pid[0]).isValid());
        // An index kept across a rebuild that left fewer rows names nothing.
        t.modell.suche_setzen(QStringLiteral("xyz"));
        QVERIFY(!t.modell.position(p));
        QVERIFY(!t.modell.ist_gruppe(g));
        QCOMPARE(t.modell.id(p), QString());
    }

    // The hand-set 50 cents must not show in the own row: it shows the carrier's 900 cents, 9,00
    // €. The rows are all positions, the dealers, unassigned and own. Zora's 4 positions pay 3040
    // cents. A row with no positions (Leer GmbH) shows empty count and sum. Grey marks Leer GmbH,
    // unassigned and own, and only the first row is bold.
    void haendlerliste() {
        Bestand b;
        b.db.betrag_setzen(b.pid[7], 50);  // own identifier: its row shows the carrier amount
        HaendlerModell m;
        QAbstractItemModelTester pruefer(&m,
                                         QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.setzen(haendler_zeilen(b.positionen(), b.db.haendler_liste()));
        struct Erwartet {
            std::int64_t wert;
            QString text, anzahl, summe;
            bool grau, fett;
        };
        const std::vector<Erwartet> erwartet{
            {ALLE, "(Alle Positionen)", "7", "42,40 €", false, true},
            {b.anton, "anton", "1", "7,00 €", false, false},
            {b.leer, "Leer GmbH", "", "", true, false},
            {b.zora, "Zora", "4", "30,40 €", false, false},
            {UNZUGEORDNET, "(Nicht zugeordnet)", "2", "5,00 €", true, false},
            {EIGEN, "(Eigene – ausgeblendet)", "1", "9,00 €", true, false},
        };
        QCOMPARE(m.rowCount(), int(erwartet.size()));
        for (int r = 0; r < m.rowCount(); ++r) {
            const auto& e = erwartet[std::size_t(r)];
            QCOMPARE(m.wert(m.index(r, 0)), e.wert);
            // Each row's id is its view value as a number. So "-2" finding the own row shows that
            // EIGEN is -2.
            QCOMPARE(m.id(m.index(r, 0)), QString::number(e.wert));
            QCOMPARE(m.index(r, HaendlerModell::baum).data().toString(), e.text);
            QCOMPARE(m.index(r, HaendlerModell::anzahl).data().toString(), e.anzahl);
            QCOMPARE(m.index(r, HaendlerModell::summe).data().toString(), e.summe);
            for (int s = 0; s < HaendlerModell::SPALTENZAHL; ++s) {
                QModelIndex i = m.index(r, s);
                QCOMPARE(i.data(Qt::ForegroundRole).isValid(), e.grau);
                if (e.grau) QCOMPARE(i.data(Qt::ForegroundRole).value<QBrush>().color(), SHADOW);
                QCOMPARE(i.data(Qt::FontRole).value<QFont>().bold(), e.fett);
            }
        }
        QCOMPARE(m.index(0, HaendlerModell::summe).data(Qt::TextAlignmentRole),
                 QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)));
        QCOMPARE(m.headerData(HaendlerModell::anzahl, Qt::Horizontal), QVariant("Pos."));
        QCOMPARE(m.index_von_id(u"-2"), m.index(5, 0));
        QCOMPARE(m.zeile_fuer_ansicht(b.anton), m.index(1, 0));
        // A view whose row is gone (dealer deleted) falls back to "(Alle Positionen)".
        QCOMPARE(m.zeile_fuer_ansicht(4711), m.index(0, 0));

        // No settlement open: zero in the first row, every dealer grey, nothing else.
        m.setzen(haendler_zeilen({}, b.db.haendler_liste()));
        QCOMPARE(m.rowCount(), 4);
        QCOMPARE(m.index(0, HaendlerModell::anzahl).data().toString(), "0");
        QCOMPARE(m.index(0, HaendlerModell::summe).data().toString(), "0,00 €");
        for (int r = 1; r < 4; ++r) {
            QVERIFY(m.index(r, HaendlerModell::anzahl).data().toString().isEmpty());
            QVERIFY(m.index(r, 0).data(Qt::ForegroundRole).isValid());
        }
        PositionenModell leer;
        leer.setzen({}, b.namen(), ALLE, {});
        QCOMPARE(leer.rowCount(), 0);
        QCOMPARE(q(leer.status().pos), " 0 Positionen");
        QCOMPARE(q(leer.status().orig), " Provision: 0,00 €");
        QCOMPARE(q(leer.status().ausz), " Auszahlung: 0,00 €");
        // One position is "1 Position", never "1 Positionen".
        for (const auto& [anzahl, text] : std::vector<std::pair<std::size_t, QString>>{
                 {0, " 0 Positionen"}, {1, " 1 Position"}, {2, " 2 Positionen"}}) {
            Summen s;
            s.anzahl = anzahl;
            QCOMPARE(q(status_gesamt(s).pos), text);
        }
    }

    // A settlement done adds "– erledigt" inside the brackets of the window title. An unknown
    // dealer id leaves the name after the dash empty.
    void titel() {
        HaendlerNamen namen{{7, "Zora"}};
        QCOMPARE(q(fenster_titel(std::nullopt)), "Kelvaro");
        QCOMPARE(q(fenster_titel(abrechnung_titel("Oktober 2026", true))),
                 "Kelvaro - [Oktober 2026 – erledigt]");
        QCOMPARE(q(info_text(abrechnung_titel("Oktober 2026", false))),
                 " Abrechnung: Oktober 2026");
        QCOMPARE(q(info_text(std::nullopt)),
                 " Keine Abrechnung geöffnet – Datei > Neue Abrechnung oder Import");
        QCOMPARE(q(tabellen_titel(ALLE, namen)), "Positionen – Alle Positionen");
        QCOMPARE(q(tabellen_titel(UNZUGEORDNET, namen)), "Positionen – Nicht zugeordnet");
        QCOMPARE(q(tabellen_titel(EIGEN, namen)),
                 "Positionen – Eigene Kennungen (ausgeblendet, werden nicht exportiert)");
        QCOMPARE(q(tabellen_titel(7, namen)), "Positionen – Zora");
        QCOMPARE(q(tabellen_titel(8, namen)), "Positionen – ");
    }
};

// The widgets need a QApplication, and the win95 design is set and applied before any slot runs.
// qExec returns non-zero when a test fails.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    design_setzen(QStringLiteral("win95"));
    apply(app);
    ListenTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "listen_test.moc"
