// A month run from the main window on real files: importing statement files with the questions
// about files and lines imported before, the import report and its cancel; the export of every
// dealer's workbook with the name clash between dealers, read back and marked; backup, restore
// with its safety copies, and switching the database in the settings.
#include <kelvaro/config.h>
#include <kelvaro/gui/app/app.h>
#include <kelvaro/gui/app/haendler_modell.h>
#include <kelvaro/gui/app/positionen_modell.h>
#include <kelvaro/gui/dialog.h>
#include <kelvaro/gui/fortschritt.h>
#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/win95.h>
#include <kelvaro/importer/blatt.h>

#include <blatt_sammler.h>
#include <daten_ordner.h>
#include <fake_systemdialoge.h>
#include <gui_hilfen.h>
#include <kleiner_monat.h>

#include <QCheckBox>
#include <QDate>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QUrl>
#include <QtTest>

#include <cmath>
#include <fstream>
#include <set>

using namespace kelvaro;
using namespace kelvaro::gui;
using kelvaro::test::bis_fertig;
using kelvaro::test::Boxen;
using kelvaro::test::Daten;
namespace fs = std::filesystem;

using kelvaro::test::qs;

namespace {

// A freenet weekly list with one line per (identifier, amount in cents, surname).
struct Zeile {
    std::string kennung;
    Cent cent;
    std::string name;
    std::string aktiv = "02.10.2026";
};

fs::path freenet_liste(const fs::path& pfad, const std::vector<Zeile>& zeilen) {
    std::ofstream aus(pfad, std::ios::binary);
    aus << "Zeitraum;Vergütungsart;Unterhändler;Haendlernummer;Aktiv;Rufnummer;IMEI_SN;"
           "Kundenvorname;Kundename;Tarif;Betrag\n";
    for (const auto& z : zeilen)
        aus << "2026.10.01-2026.10.07;Aktivierung;" << z.kennung << ";;" << z.aktiv << ";0151"
            << z.cent << ";35;Eva;" << z.name << ";Allnet;" << z.cent / 100 << ","
            << (z.cent % 100) / 10 << z.cent % 10 << "\n";
    return pfad;
}

// The rows of the import report: file name and hint per file.
std::vector<std::pair<QString, QString>> bericht(QWidget* b) {
    auto* liste = b->findChild<QTreeView*>(QStringLiteral("dateien"));
    std::vector<std::pair<QString, QString>> zeilen;
    for (int i = 0; i < liste->model()->rowCount(); ++i)
        zeilen.emplace_back(liste->model()->index(i, 0).data().toString(),
                            liste->model()->index(i, 4).data().toString());
    return zeilen;
}

// Imports `pfade`, answering the question titled `titel` with "Ja" or with Return (its default,
// "Nein"); returns the question's text and the report's rows.
QString mit_frage(App& app, const QStringList& pfade, const QString& titel, bool ja,
                  std::vector<std::pair<QString, QString>>& zeilen) {
    QString frage;
    Boxen boxen;
    boxen
        .dann(titel,
              [&](QWidget* b) {
                  frage = test::texte(b);
                  if (ja)
                      test::klicken(b, QStringLiteral("Ja"));
                  else
                      QTest::keyClick(b, Qt::Key_Return);
              })
        .dann(QStringLiteral("Import abgeschlossen"), [&](QWidget* b) {
            zeilen = bericht(b);
            QTest::keyClick(b, Qt::Key_Escape);
        });
    bis_fertig(boxen, [&] { app.importieren(pfade); });
    return frage;
}

// Runs `befehl`, confirms the export dialog with Return (after setting the title for the file
// names, when given) and returns the closing message.
QString mit_export(const std::function<void()>& befehl, std::optional<QString> titel = {}) {
    QString meldung;
    Boxen boxen;
    boxen
        .dann(QStringLiteral("Abrechnungen exportieren"),
              [&](QWidget* b) {
                  if (titel) b->findChild<QLineEdit*>(QStringLiteral("titel"))->setText(*titel);
                  QTest::keyClick(b, Qt::Key_Return);
              })
        .dann(QStringLiteral("Export"), [&](QWidget* b) {
            meldung = test::texte(b);
            QTest::keyClick(b, Qt::Key_Return);
        });
    bis_fertig(boxen, befehl);
    return meldung;
}

// The main window over a test's data folder, shown, with the system's dialogs replaced and the
// export folder "export" in the data folder set in its settings.
struct Exportfenster {
    fs::path ziel;
    test::FakeSystemdialoge system;
    App app;
    explicit Exportfenster(const Daten& d) : ziel(d.ordner.pfad() / "export") {
        app.settings()["export_ordner"] = ziel.string();
        app.show();
    }
};

// Clicks "Abbrechen" once in the progress window as soon as it shows. The window reacts only
// between files: a zero timer finds it there.
struct Abbrechen {
    bool geklickt = false;
    QTimer suche;
    Abbrechen() {
        suche.setInterval(0);
        QObject::connect(&suche, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (!geklickt && w->isVisible() &&
                    w->findChild<QWidget*>(QStringLiteral("fortschritt_text")))
                    geklickt = test::klicken(w, QStringLiteral("Abbrechen"));
        });
        suche.start();
    }
};

std::int64_t haendler_anlegen(Datenbank& db, const std::string& name, const std::string& kennung) {
    Haendler h;
    h.name = name;
    h.standard_prozent = 50;
    return db.haendler_speichern(h, {{"freenet", kennung}});
}

// The column "Name" (I) and "Betrag" (K) of every data row of a statement workbook.
std::vector<std::pair<std::string, double>> statement(const fs::path& pfad) {
    test::BlattSammler sammler;
    importer::lies_xlsx(pfad, sammler);
    std::vector<std::pair<std::string, double>> zeilen;
    for (const auto& z : sammler.blaetter.at(0).zeilen) {
        const auto* name = z.size() > 10 ? std::get_if<std::string>(&z[8]) : nullptr;
        if (!name) continue;  // the sum row has no name
        if (const auto* d = std::get_if<double>(&z[10]))
            zeilen.emplace_back(*name, *d);
        else if (const auto* i = std::get_if<std::int64_t>(&z[10]))
            zeilen.emplace_back(*name, static_cast<double>(*i));
    }
    return zeilen;
}

}  // namespace

class MonatTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        schliesst_setzen(false);
        Fortschritt::verzoegerung_ms = 1000;
    }

    // The first import asks for a settlement; a damaged file becomes a report row while the
    // other file is imported; the same file again is skipped on "Nein" and imported on "Ja",
    // where the report counts the lines paid before.
    void import_mit_fragen_und_bericht() {
        Daten d;
        {
            Datenbank db(d.db());
            haendler_anlegen(db, "Nord", "4711");
        }
        const fs::path liste = freenet_liste(d.ordner.pfad() / "KW41.csv",
                                             {{"4711", 12000, "Kraus"}, {"555", 1999, "Berg"}});
        const fs::path kaputt = d.ordner.pfad() / "kaputt.xlsx";
        std::ofstream(kaputt) << "kein zip";
        test::FakeSystemdialoge system;
        App app;
        app.show();
        QVERIFY(!app.aid());

        system.antworten = {{qs(kaputt), qs(liste)}};
        std::vector<std::pair<QString, QString>> zeilen;
        Boxen boxen;
        boxen
            .dann(QStringLiteral("Neue Abrechnung"),
                  [](QWidget* b) { QTest::keyClick(b, Qt::Key_Return); })
            .dann(QStringLiteral("Import abgeschlossen"), [&](QWidget* b) {
                zeilen = bericht(b);
                // The unassigned identifier is offered for assignment.
                auto* offen = b->findChild<QTreeView*>(QStringLiteral("kennungen"));
                QVERIFY(offen);
                QCOMPARE(offen->model()->rowCount(), 1);
                QTest::keyClick(b, Qt::Key_Escape);
            });
        bis_fertig(boxen, [&] { app.importieren(); });
        QCOMPARE(system.aufrufe.value(0),
                 QStringLiteral("dateien_oeffnen: Provisionsabrechnungen importieren"));
        QVERIFY(app.aid());
        QCOMPARE(zeilen.size(), std::size_t{2});
        QCOMPARE(zeilen[0].first, QStringLiteral("kaputt.xlsx"));
        QVERIFY(!zeilen[0].second.isEmpty() && !zeilen[0].second.contains(QLatin1Char('\n')));
        QCOMPARE(zeilen[1], std::make_pair(QStringLiteral("KW41.csv"), QStringLiteral("OK")));
        QCOMPARE(app.positionen().size(), std::size_t{2});
        QCOMPARE(app.settings()["import_ordner"].get<std::string>(), d.ordner.pfad().string());

        // Settle the lines, then bring the same file again.
        std::vector<std::int64_t> alle;
        for (const auto& p : app.positionen()) alle.push_back(p.id);
        app.db().abrechnen(alle);
        for (bool ja : {false, true}) {
            const QString frage =
                mit_frage(app, {qs(liste)}, QStringLiteral("Bereits importiert"), ja, zeilen);
            QVERIFY2(frage.contains(
                         QStringLiteral("„KW41.csv“ wurde bereits importiert (in: %1).")
                             .arg(QString::fromStdString(app.db().abrechnung(*app.aid())->titel))),
                     qPrintable(frage));
            QCOMPARE(zeilen.size(), std::size_t{1});
            if (!ja) {
                QCOMPARE(zeilen[0].second, QStringLiteral("übersprungen (bereits importiert)"));
                QCOMPARE(app.positionen().size(), std::size_t{2});
            } else {
                // Only the dealer's line was settled; the unassigned one never is.
                QCOMPARE(zeilen[0].second,
                         QStringLiteral("1 Pos. bereits abgerechnet (werden nicht erneut "
                                        "exportiert)"));
                QCOMPARE(app.positionen().size(), std::size_t{4});
            }
        }
    }

    // A weekly list and the month's list share lines: before the second file is imported the
    // user is asked (default "Nein"), and the report names the count either way.
    void gleiche_zeilen_aus_zwei_dateien() {
        Daten d;
        {
            Datenbank db(d.db());
            haendler_anlegen(db, "Nord", "4711");
            db.abrechnung_neu("Oktober 2026");
        }
        const std::vector<Zeile> woche{{"4711", 12000, "Kraus"}, {"4711", 4000, "Lind"}};
        std::vector<Zeile> monat = woche;
        monat.push_back({"4711", 2550, "Weiß"});
        const fs::path kw = freenet_liste(d.ordner.pfad() / "KW41.csv", woche);
        const fs::path gesamt = freenet_liste(d.ordner.pfad() / "Oktober.csv", monat);
        test::FakeSystemdialoge system;
        App app;
        app.show();
        {
            Boxen boxen;
            boxen.dann(QStringLiteral("Import abgeschlossen"),
                       [](QWidget* b) { QTest::keyClick(b, Qt::Key_Escape); });
            bis_fertig(boxen, [&] { app.importieren({qs(kw)}); });
        }
        for (bool ja : {false, true}) {
            std::vector<std::pair<QString, QString>> zeilen;
            const QString frage = mit_frage(
                app, {qs(gesamt)}, QStringLiteral("Zeilen bereits importiert"), ja, zeilen);
            QVERIFY2(frage.contains(
                         QStringLiteral("2 Zeilen stehen schon in „KW41.csv“ dieser Abrechnung.")),
                     qPrintable(frage));
            QCOMPARE(zeilen.size(), std::size_t{1});
            QVERIFY2(zeilen[0].second.contains(QStringLiteral("2 Zeilen schon in „KW41.csv“")),
                     qPrintable(zeilen[0].second));
            QCOMPARE(zeilen[0].second.startsWith(QStringLiteral("übersprungen")), !ja);
            QCOMPARE(app.positionen().size(), ja ? std::size_t{5} : std::size_t{2});
        }
    }

    // The import report comes back after an identifier was assigned to a dealer or hidden as
    // the shop's own, with the identifiers still open, until "OK" closes it.
    void bericht_kommt_zurueck() {
        Daten d;
        std::int64_t nord = 0;
        {
            Datenbank db(d.db());
            db.abrechnung_neu("Oktober 2026");
            nord = haendler_anlegen(db, "Handy Shop Nord", "4711");
        }
        const fs::path liste = freenet_liste(
            d.ordner.pfad() / "KW41.csv",
            {{"4711", 1000, "Kraus"}, {"5001", 2000, "Lind"}, {"5002", 3000, "Weiß"}});
        test::FakeSystemdialoge system;
        App app;
        app.show();
        QVERIFY(QTest::qWaitForWindowActive(&app));
        // Selects the first identifier of the report's list and clicks `knopf`.
        const auto waehlen = [](QWidget* b, const QString& kennung, const char* knopf) {
            auto* kennungen = b->findChild<QTreeView*>(QStringLiteral("kennungen"));
            QVERIFY(kennungen);
            QCOMPARE(kennungen->model()->index(0, 1).data().toString(), kennung);
            const QRect zeile = kennungen->visualRect(kennungen->model()->index(0, 1));
            QTest::mouseClick(kennungen->viewport(), Qt::LeftButton, {}, zeile.center());
            QTest::mouseClick(b->findChild<QPushButton*>(QLatin1String(knopf)), Qt::LeftButton);
        };
        QList<int> offen;  // rows of open identifiers each time the report shows
        const auto zaehlen = [&](QWidget* b) {
            auto* kennungen = b->findChild<QTreeView*>(QStringLiteral("kennungen"));
            offen << (kennungen ? kennungen->model()->rowCount() : 0);
        };
        Boxen boxen;
        boxen
            .dann(QStringLiteral("Import abgeschlossen"),
                  [&](QWidget* b) {
                      zaehlen(b);
                      waehlen(b, QStringLiteral("5001"), "zuordnen");
                  })
            .dann(QStringLiteral("Kennung zuordnen"),
                  [](QWidget* b) {
                      QTest::mouseClick(b->findChild<QRadioButton*>(QStringLiteral("bestehend")),
                                        Qt::LeftButton);
                      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
                      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                  })
            .dann(QStringLiteral("Import abgeschlossen"),
                  [&](QWidget* b) {
                      zaehlen(b);
                      waehlen(b, QStringLiteral("5002"), "eigene");
                  })
            .taste(QStringLiteral("Eigene Kennung ausblenden"), Qt::Key_Return)
            .dann(QStringLiteral("Import abgeschlossen"), [&](QWidget* b) {
                zaehlen(b);
                QTest::keyClick(b, Qt::Key_Return);
            });
        bis_fertig(boxen, [&] { app.importieren({qs(liste)}); });
        QCOMPARE(offen, (QList<int>{2, 1, 0}));
        QCOMPARE(app.db().kennungen(nord),
                 (std::vector<Kennung>{{"freenet", "4711"}, {"freenet", "5001"}}));
        QCOMPARE(app.db().eigene_kennungen(), (std::vector<Kennung>{{"freenet", "5002"}}));
    }

    // A closed settlement takes no files: files dropped or named at start are refused, and
    // Ctrl+I refuses before the file dialog opens, not after a file was chosen.
    void import_in_erledigte_abrechnung_data() {
        QTest::addColumn<bool>("strg_i");
        QTest::newRow("Dateien übergeben") << false;
        QTest::newRow("Strg+I") << true;
    }
    void import_in_erledigte_abrechnung() {
        QFETCH(bool, strg_i);
        Daten d;
        {
            Datenbank db(d.db());
            db.erledigt_setzen(db.abrechnung_neu("Oktober 2026"), true);
        }
        const fs::path liste = freenet_liste(d.ordner.pfad() / "KW41.csv", {{"1", 100, "A"}});
        test::FakeSystemdialoge system;
        system.antworten = {{qs(liste)}};
        App app;
        app.show();
        QVERIFY(QTest::qWaitForWindowActive(&app));
        Boxen boxen;
        boxen.antwort(QStringLiteral("Abrechnung erledigt"), QStringLiteral("OK"));
        bis_fertig(boxen, [&] {
            if (strg_i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_I, Qt::ControlModifier);
            else
                app.importieren({qs(liste)});
        });
        QVERIFY(app.positionen().empty());
        QCOMPARE(boxen.gesehen.size(), 1);
        QCOMPARE(system.aufrufe, QStringList());
    }

    // Cancelling the progress window stops after the file in hand: that file stays imported, the
    // others are named in the report as not read.
    void import_abbrechen() {
        Daten d;
        {
            Datenbank db(d.db());
            db.abrechnung_neu("Oktober 2026");
        }
        QStringList pfade;
        for (int i = 1; i <= 3; ++i)
            pfade << qs(freenet_liste(d.ordner.pfad() / ("KW4" + std::to_string(i) + ".csv"),
                                      {{"1", 100 * i, "A"}}));
        Fortschritt::verzoegerung_ms = 0;
        test::FakeSystemdialoge system;
        App app;
        app.show();
        Abbrechen abbrechen;
        std::vector<std::pair<QString, QString>> zeilen;
        Boxen boxen;
        boxen.dann(QStringLiteral("Import abgeschlossen"), [&](QWidget* b) {
            zeilen = bericht(b);
            QTest::keyClick(b, Qt::Key_Escape);
        });
        bis_fertig(boxen, [&] { app.importieren(pfade); });
        QVERIFY(abbrechen.geklickt);
        QCOMPARE(zeilen.size(), std::size_t{3});
        QCOMPARE(zeilen[0].second, QStringLiteral("OK"));
        QCOMPARE(zeilen[1].second, QStringLiteral("nicht eingelesen (abgebrochen)"));
        QCOMPARE(zeilen[2].second, QStringLiteral("nicht eingelesen (abgebrochen)"));
        QCOMPARE(app.positionen().size(), std::size_t{1});
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // Ctrl+E and Return: every open dealer's statement lands in the folder from the settings and
    // its lines are marked settled.
    void export_ctrl_e_data() {
        QTest::addColumn<QString>("design");
        QTest::newRow("win95") << QStringLiteral("win95");
        QTest::newRow("modern") << QStringLiteral("modern");
    }
    void export_ctrl_e() {
        QFETCH(QString, design);
        Daten d;
        std::ofstream(d.einstellungen()) << "{\"design\": \"" << design.toStdString() << "\"}";
        test::KleinerMonat m;
        {
            Datenbank db(d.db());
            m = test::kleiner_monat(db);
        }
        Exportfenster fenster(d);
        auto& [ziel, system, app] = fenster;
        QVERIFY(QTest::qWaitForWindowActive(&app));
        QCOMPARE(DESIGN, design);
        const QString meldung =
            mit_export([&] { QTest::keyClick(app.ptree(), Qt::Key_E, Qt::ControlModifier); });
        // Airtime at 0 % pays nothing: no airtime list.
        QVERIFY2(meldung.startsWith(QStringLiteral("2 Datei(en) gespeichert in:\n") + qs(ziel)),
                 qPrintable(meldung));
        QVERIFY(meldung.contains(QStringLiteral("Position(en) als abgerechnet gekennzeichnet.")));
        const fs::path nord = ziel / "Handy Shop Nord - Oktober 2026.xlsx";
        QVERIFY(fs::exists(nord));
        QVERIFY(fs::exists(ziel / "Mobilfunk Süd - Oktober 2026.xlsx"));
        // Zoë Weiß's line was settled before and Greta Lind's airtime pays 0,00 €: both stay out.
        using Zeilen = std::vector<std::pair<std::string, double>>;
        QCOMPARE(statement(nord),
                 (Zeilen{{"Kraus", 102.0}, {"Müßig", 70.0}, {"PETER HAAS", 127.5}}));
        QCOMPARE(statement(ziel / "Mobilfunk Süd - Oktober 2026.xlsx"), (Zeilen{{"Straße", 40.0}}));
        for (const auto& p : app.positionen())
            if (p.haendler_id > 0) QVERIFY2(p.abgerechnet, p.name.value_or("").c_str());
        QCOMPARE(system.geoeffnete_ordner, QStringList{qs(ziel)});
        // Nothing is left to export.
        Boxen nochmal;
        nochmal.antwort(QStringLiteral("Export"), QStringLiteral("OK"));
        bis_fertig(nochmal, [&] { app.exportieren(); });
        QVERIFY(nochmal.gesehen.value(0).contains(
            QStringLiteral("Alle Positionen dieser Abrechnung sind bereits abgerechnet.")));
    }

    // The export through the main window (Ctrl+E where the focus is at start), read back row by
    // row: a line settled before, a line paid in an earlier settlement and imported again, and a
    // line of 0,00 € stay out; the period of the dialog limits the lines, and only the lines
    // passed are marked; with marking off every line stays open and no fingerprint is recorded,
    // so the same lines imported into another settlement are not taken for paid ones.
    void export_zeilen_data() {
        QTest::addColumn<QString>("von");
        QTest::addColumn<QString>("bis");
        QTest::addColumn<bool>("kennzeichnen");
        QTest::addColumn<QStringList>("zeilen");       // name: amount of each statement row
        QTest::addColumn<QStringList>("abgerechnet");  // names settled after the export
        QTest::addColumn<QString>("hinweis");          // the end of the closing message
        const QStringList alle{"Alpha: 50", "Beta: 12.34", "Spät: 38.89"};
        QTest::newRow("alles") << QString() << QString() << true << alle
                               << QStringList{"Alpha", "Beta", "Erledigt", "Null", "Spät"}
                               << QStringLiteral(
                                      "\n\n4 Position(en) als abgerechnet gekennzeichnet.");
        QTest::newRow("Zeitraum") << QStringLiteral("01.10.2026") << QStringLiteral("06.10.2026")
                                  << true << QStringList{"Alpha: 50", "Beta: 12.34"}
                                  << QStringList{"Alpha", "Beta", "Erledigt", "Null"}
                                  << QStringLiteral(
                                         "\n\n3 Position(en) als abgerechnet gekennzeichnet.");
        QTest::newRow("ohne Kennzeichnen")
            << QString() << QString() << false << alle << QStringList{"Erledigt"}
            << QStringLiteral("Nord - Oktober 2026.xlsx");
    }
    void export_zeilen() {
        QFETCH(QString, von);
        QFETCH(QString, bis);
        QFETCH(bool, kennzeichnen);
        QFETCH(QStringList, zeilen);
        QFETCH(QStringList, abgerechnet);
        QFETCH(QString, hinweis);
        Daten d;
        // Paid in September and imported again in October.
        const Zeile vorher{"11", 6000, "Vorher", "01.10.2026"};
        const fs::path kw41 =
            freenet_liste(d.ordner.pfad() / "KW41.csv", {{"11", 10000, "Alpha", "02.10.2026"},
                                                         {"11", 2468, "Beta", "06.10.2026"},
                                                         {"11", 0, "Null", "03.10.2026"},
                                                         {"11", 5000, "Erledigt", "04.10.2026"},
                                                         {"11", 7777, "Spät", "20.10.2026"},
                                                         vorher});
        {
            Datenbank db(d.db());
            haendler_anlegen(db, "Nord", "11");
            const auto september = db.abrechnung_neu("September 2026");
            db.importieren(september,
                           lies_datei(freenet_liste(d.ordner.pfad() / "KW40.csv", {vorher})));
            db.abrechnen({db.positionen(september).at(0).id});
            const auto oktober = db.abrechnung_neu("Oktober 2026");
            db.importieren(oktober, lies_datei(kw41));
            for (const auto& p : db.positionen(oktober))
                if (p.name == "Erledigt") db.abrechnen({p.id});
        }
        Exportfenster fenster(d);
        auto& [ziel, system, app] = fenster;
        QVERIFY(QTest::qWaitForWindowActive(&app));
        QCOMPARE(app.windowTitle(), QStringLiteral("Kelvaro - [Oktober 2026]"));

        QString meldung;
        Boxen boxen;
        boxen
            .dann(QStringLiteral("Abrechnungen exportieren"),
                  [&](QWidget* b) {
                      b->findChild<QLineEdit*>(QStringLiteral("von"))->setText(von);
                      b->findChild<QLineEdit*>(QStringLiteral("bis"))->setText(bis);
                      auto* haken = b->findChild<QCheckBox*>(QStringLiteral("kennzeichnen"));
                      QVERIFY(haken->isChecked());
                      if (!kennzeichnen) QTest::mouseClick(haken, Qt::LeftButton);
                      QCOMPARE(haken->isChecked(), kennzeichnen);
                      QTest::keyClick(b, Qt::Key_Return);
                  })
            .dann(QStringLiteral("Export"), [&](QWidget* b) {
                meldung = test::texte(b);
                QTest::keyClick(b, Qt::Key_Return);
            });
        bis_fertig(boxen, [&] {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::ControlModifier);
        });
        QVERIFY2(meldung.startsWith(QStringLiteral("1 Datei(en) gespeichert in:\n") + qs(ziel)),
                 qPrintable(meldung));
        QVERIFY2(meldung.endsWith(hinweis), qPrintable(meldung));
        QCOMPARE(meldung.contains(QStringLiteral("\nZeitraum: ")), !von.isEmpty());

        QStringList gelesen;
        for (const auto& [name, euro] : statement(ziel / "Nord - Oktober 2026.xlsx"))
            gelesen << QString::fromStdString(name) + QStringLiteral(": ") + QString::number(euro);
        QCOMPARE(gelesen, zeilen);
        QStringList erledigt;
        for (const auto& p : app.positionen())
            if (p.abgerechnet) erledigt << QString::fromStdString(p.name.value_or(""));
        erledigt.sort();
        QCOMPARE(erledigt, abgerechnet);

        // The same lines in another settlement: those whose fingerprint was recorded (the settled
        // ones, and the line paid in September) are taken for paid ones.
        const auto november = app.db().abrechnung_neu("November 2026");
        app.db().importieren(november, lies_datei(kw41));
        QStringList schon_bezahlt;
        for (const auto& p : app.db().positionen(november))
            if (p.doppelt) schon_bezahlt << QString::fromStdString(p.name.value_or(""));
        schon_bezahlt.sort();
        QStringList erwartet = abgerechnet;
        erwartet << QStringLiteral("Vorher");
        erwartet.sort();
        QCOMPARE(schon_bezahlt, erwartet);
    }

    // A list imported again repeats a line paid in October: the report says so, the line stands
    // grey as settled, and every payout sum on screen (dealer list, "(Alle Positionen)", the group
    // row, the status bar, a selected group) leaves it out, so each is what the export of the
    // month then writes.
    void bezahlte_zeile_nicht_in_summen() {
        Daten d;
        const Zeile frueher{"11", 1875, "Früher"};
        const fs::path kw41 = freenet_liste(d.ordner.pfad() / "KW41.csv", {frueher});
        const fs::path kw45 =
            freenet_liste(d.ordner.pfad() / "KW45.csv", {frueher, {"11", 2750, "Neu"}});
        std::int64_t alpha = 0, november = 0;
        {
            Datenbank db(d.db());
            Haendler h;
            h.name = "Alpha";
            alpha = db.haendler_speichern(h, {{"freenet", "11"}});
            const auto oktober = db.abrechnung_neu("Oktober 2026");
            db.importieren(oktober, lies_datei(kw41));
            db.abrechnen({db.positionen(oktober).at(0).id});
            november = db.abrechnung_neu("November 2026");
        }
        Exportfenster fenster(d);
        auto& [ziel, system, app] = fenster;
        app.oeffnen(november);
        QVERIFY(QTest::qWaitForWindowActive(&app));
        std::vector<std::pair<QString, QString>> bericht_zeilen;
        Boxen boxen;
        boxen.dann(QStringLiteral("Import abgeschlossen"), [&](QWidget* b) {
            bericht_zeilen = bericht(b);
            QTest::keyClick(b, Qt::Key_Escape);
        });
        bis_fertig(boxen, [&] { app.importieren({qs(kw45)}); });
        QCOMPARE(bericht_zeilen.size(), std::size_t{1});
        QCOMPARE(bericht_zeilen[0].second,
                 QStringLiteral("1 Pos. bereits abgerechnet (werden nicht erneut exportiert)"));

        std::int64_t bezahlt = 0;
        for (const auto& p : app.positionen())
            if (p.name == "Früher") bezahlt = p.id;
        const QModelIndex zeile = app.pmodell()->index_von_pid(bezahlt, PositionenModell::ausz);
        QVERIFY(zeile.isValid());
        QCOMPARE(zeile.data(Qt::ForegroundRole).value<QColor>(), SHADOW);
        QCOMPARE(zeile.siblingAtColumn(PositionenModell::proz).data().toString(),
                 QStringLiteral("abgerechnet"));

        const auto& gruppen = app.pmodell()->gruppen();
        QCOMPARE(gruppen.size(), std::size_t{1});
        const QModelIndex gruppe = app.pmodell()->gruppen_index(0, PositionenModell::ausz);
        const QStringList angezeigt{
            app.hmodell()->index_von_wert(alpha, HaendlerModell::summe).data().toString(),
            app.hmodell()->index_von_wert(ALLE, HaendlerModell::summe).data().toString(),
            gruppe.data().toString(),
            app.status()->feld(QStringLiteral("ausz"))->text(),
        };
        app.ptree()->setFocus();
        app.ptree()->selectionModel()->setCurrentIndex(
            gruppe.siblingAtColumn(0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QCOMPARE(app.status()->feld(QStringLiteral("pos"))->text(),
                 QStringLiteral(" 2 ausgewählt"));
        const QString auswahl = app.status()->feld(QStringLiteral("ausz"))->text();

        mit_export([&] { app.exportieren(); });
        const auto zeilen = statement(ziel / "Alpha - November 2026.xlsx");
        QCOMPARE(zeilen, (std::vector<std::pair<std::string, double>>{{"Neu", 27.5}}));
        double euro = 0;
        for (const auto& z : zeilen) euro += z.second;
        const QString exportiert =
            QString::fromStdString(fmt(static_cast<Cent>(std::llround(euro * 100))));
        QCOMPARE(angezeigt, (QStringList{exportiert, exportiert, exportiert,
                                         QStringLiteral(" Auszahlung: ") + exportiert}));
        QCOMPARE(auswahl, QStringLiteral(" Auszahlung: ") + exportiert);
    }

    // Dealers whose names give the same file name get distinct files, each with only his own
    // lines; the closing message says which names carry the dealer number.
    void export_namensgleichheit_data() {
        QTest::addColumn<QString>("erster");
        QTest::addColumn<QString>("zweiter");
        QTest::addColumn<QString>("titel");
        QTest::newRow("Schrägstrich")
            << QStringLiteral("A/B") << QStringLiteral("A_B") << QStringLiteral("Okt");
        // The dot is dropped only at the end of the name, so without a title.
        QTest::newRow("Punkt am Ende")
            << QStringLiteral("Meier.") << QStringLiteral("Meier") << QString();
        // Two names that are not the same dealer's (the dotless ı folds to no i) but the same
        // file name on Windows, which writes both in capitals as YILDIZ.
        QTest::newRow("Groß und klein")
            << QStringLiteral("Yıldız") << QStringLiteral("Yildiz") << QStringLiteral("Okt");
    }
    void export_namensgleichheit() {
        QFETCH(QString, erster);
        QFETCH(QString, zweiter);
        QFETCH(QString, titel);
        Daten d;
        std::int64_t h1 = 0, h2 = 0;
        const fs::path liste = freenet_liste(d.ordner.pfad() / "KW41.csv",
                                             {{"11", 10000, "Eins"}, {"22", 20000, "Zwei"}});
        {
            Datenbank db(d.db());
            h1 = haendler_anlegen(db, erster.toStdString(), "11");
            h2 = haendler_anlegen(db, zweiter.toStdString(), "22");
            const auto aid = db.abrechnung_neu("Okt");
            db.importieren(aid, lies_datei(liste));
        }
        Exportfenster fenster(d);
        auto& [ziel, system, app] = fenster;
        const QString meldung = mit_export([&] { app.exportieren(); }, titel);
        QVERIFY2(meldung.startsWith(QStringLiteral("2 Datei(en) gespeichert")),
                 qPrintable(meldung));
        std::vector<fs::path> dateien;
        for (const auto& e : fs::directory_iterator(ziel)) dateien.push_back(e.path());
        QCOMPARE(dateien.size(), std::size_t{2});
        // One file carries the dealer number of the dealer whose lines it holds.
        std::multiset<std::string> namen;
        int mit_nummer = 0;
        for (const auto& datei : dateien) {
            const auto zeilen = statement(datei);
            QCOMPARE(zeilen.size(), std::size_t{1});
            namen.insert(zeilen[0].first);
            const std::int64_t hid = zeilen[0].first == "Eins" ? h1 : h2;
            if (datei.filename().string().find("(Nr. ") == std::string::npos) continue;
            ++mit_nummer;
            QVERIFY(datei.filename().string().find("(Nr. " + std::to_string(hid) + ")") !=
                    std::string::npos);
            QVERIFY(meldung.contains(QStringLiteral("(Nr. %1)").arg(hid)));
        }
        QCOMPARE(mit_nummer, 1);
        QCOMPARE(namen, (std::multiset<std::string>{"Eins", "Zwei"}));
    }

    // A backup is a database of its own; each restore leaves its own safety copy, the copy itself
    // can be restored, and a file that is no backup is refused in one sentence before anything
    // is asked or copied.
    void sicherung_und_wiederherstellung() {
        Daten d;
        {
            Datenbank db(d.db());
            test::kleiner_monat(db);
        }
        test::FakeSystemdialoge system;
        App app;
        app.show();
        const fs::path sicherung = d.ordner.pfad() / "sicherung.db";
        QCOMPARE(test::sicherung_erstellen(app, system, sicherung).value(0),
                 QStringLiteral("Datensicherung: Sicherung gespeichert:\n") + qs(sicherung));
        QCOMPARE(
            system.vorschlaege,
            QStringList{QStringLiteral("Provisionen-Sicherung-%1.db")
                            .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))});
        QVERIFY(Datenbank(sicherung).abrechnungen().size() == 1);

        auto einspielen = [&](const fs::path& quelle, const QString& schluss) {
            system.antworten = {{qs(quelle)}};
            Boxen boxen;
            boxen.antwort(QStringLiteral("Datensicherung einspielen"), QStringLiteral("Ja"))
                .antwort(QStringLiteral("Datensicherung"), QStringLiteral("OK"));
            bis_fertig(boxen, [&] { app.wiederherstellen(); });
            return boxen.gesehen.value(1).startsWith(QStringLiteral("Datensicherung: ") + schluss);
        };
        auto kopien = [&] {
            std::vector<fs::path> k;
            for (const auto& e : fs::directory_iterator(d.ordner.pfad()))
                if (e.path().filename().string().starts_with("provisionen.vor-wiederherstellung"))
                    k.push_back(e.path());
            std::sort(k.begin(), k.end());
            return k;
        };

        app.db().abrechnung_neu("Später");
        QCOMPARE(app.db().abrechnungen().size(), std::size_t{2});
        QVERIFY(einspielen(sicherung, QStringLiteral("Die Sicherung wurde eingespielt.")));
        QCOMPARE(app.db().abrechnungen().size(), std::size_t{1});
        const auto erste = kopien();
        QCOMPARE(erste.size(), std::size_t{1});
        QCOMPARE(Datenbank(erste[0]).abrechnungen().size(), std::size_t{2});

        // Restoring that safety copy brings "Später" back and leaves a second copy beside it.
        QVERIFY(einspielen(erste[0], QStringLiteral("Die Sicherung wurde eingespielt.")));
        QCOMPARE(app.db().abrechnungen().size(), std::size_t{2});
        QCOMPARE(kopien().size(), std::size_t{2});
        QVERIFY(fs::exists(erste[0]));

        const fs::path text = d.ordner.pfad() / "notiz.db";
        std::ofstream(text) << "keine Datenbank\n";
        QCOMPARE(test::einspielen_abgelehnt(app, system, text),
                 QStringList{QStringLiteral("Datensicherung: „notiz.db“ ist keine "
                                            "Kelvaro-Datenbank.")});
        QCOMPARE(kopien().size(), std::size_t{2});
        QCOMPARE(app.db().abrechnungen().size(), std::size_t{2});
        QCOMPARE(app.db().path(), d.db());
    }

    // The settings switch to another database file and remember it; a file that cannot be a
    // database leaves the open one in use.
    void datenbank_wechseln() {
        Daten d;
        {
            Datenbank db(d.db());
            db.abrechnung_neu("Oktober 2026");
        }
        test::FakeSystemdialoge system;
        App app;
        app.show();
        auto einstellen = [&](const fs::path& pfad,
                              std::vector<std::pair<QString, QString>> danach) {
            Boxen boxen;
            boxen.dann(QStringLiteral("Einstellungen"), [&](QWidget* b) {
                auto* feld = b->findChild<QLineEdit*>(QStringLiteral("pfad"));
                feld->setText(qs(pfad));
                test::klicken(b, QStringLiteral("OK"));
            });
            for (const auto& [titel, knopf] : danach) boxen.antwort(titel, knopf);
            bis_fertig(boxen, [&] { app.einstellungen(); });
            return boxen.gesehen;
        };
        const fs::path zweite = d.ordner.pfad() / "filiale2" / "provisionen.db";
        einstellen(zweite,
                   {{QStringLiteral("Datenbank nicht gefunden"), QStringLiteral("Neu anlegen")}});
        QCOMPARE(app.db().path(), zweite);
        QVERIFY(!app.aid());
        QCOMPARE(config::load()["db_pfad"].get<std::string>(), zweite.string());

        const fs::path kaputt = d.ordner.pfad() / "kaputt.db";
        std::ofstream(kaputt) << std::string(4096, 'x');
        const auto gesehen =
            einstellen(kaputt, {{QStringLiteral("Einstellungen"), QStringLiteral("OK")}});
        QVERIFY2(gesehen.value(1).startsWith(
                     QStringLiteral("Einstellungen: Datenbank konnte nicht geöffnet werden:\n")),
                 qPrintable(gesehen.join(QLatin1Char('|'))));
        QCOMPARE(app.db().path(), zweite);
        QVERIFY(app.db().abrechnungen().empty());
        QCOMPARE(config::load()["db_pfad"].get<std::string>(), zweite.string());
    }

    // Files dropped on the window are imported as if chosen in the import dialog.
    void dateien_ablegen() {
        Daten d;
        {
            Datenbank db(d.db());
            db.abrechnung_neu("Oktober 2026");
        }
        const fs::path liste = freenet_liste(d.ordner.pfad() / "KW41.csv", {{"1", 100, "A"}});
        test::FakeSystemdialoge system;
        App app;
        app.show();
        QMimeData daten;
        daten.setUrls({QUrl::fromLocalFile(qs(liste))});
        QDragEnterEvent hinein(QPoint(50, 50), Qt::CopyAction, &daten, Qt::LeftButton, {});
        QApplication::sendEvent(&app, &hinein);
        QVERIFY(hinein.isAccepted());
        std::vector<std::pair<QString, QString>> zeilen;
        Boxen boxen;
        boxen.dann(QStringLiteral("Import abgeschlossen"), [&](QWidget* b) {
            zeilen = bericht(b);
            QTest::keyClick(b, Qt::Key_Escape);
        });
        bis_fertig(boxen, [&] {
            QDropEvent ablegen(QPointF(50, 50), Qt::CopyAction, &daten, Qt::LeftButton, {});
            QApplication::sendEvent(&app, &ablegen);
        });
        QCOMPARE(zeilen, (std::vector<std::pair<QString, QString>>{{"KW41.csv", "OK"}}));
        QCOMPARE(app.positionen().size(), std::size_t{1});
        QVERIFY(system.aufrufe.isEmpty());
    }

    // A new design is stored and takes effect at the next start; F1 shows the short guide.
    void design_und_kurzanleitung() {
        Daten d;
        test::FakeSystemdialoge system;
        App app;
        app.show();
        QVERIFY(QTest::qWaitForWindowActive(&app));
        const QString anderes =
            DESIGN == QLatin1String("win95") ? QStringLiteral("modern") : QStringLiteral("win95");
        Boxen boxen;
        boxen
            .dann(QStringLiteral("Einstellungen"),
                  [&](QWidget* b) {
                      b->findChild<QRadioButton*>(anderes)->setChecked(true);
                      test::klicken(b, QStringLiteral("OK"));
                  })
            .antwort(QStringLiteral("Einstellungen"), QStringLiteral("OK"));
        bis_fertig(boxen, [&] { app.einstellungen(); });
        QCOMPARE(boxen.gesehen.value(1),
                 QStringLiteral("Einstellungen: Das neue Design wird beim nächsten Programmstart "
                                "wirksam."));
        QCOMPARE(config::load()["design"].get<std::string>(), anderes.toStdString());
        QCOMPARE(app.db().path(), d.db());

        Boxen hilfe;
        hilfe.antwort(QStringLiteral("Kurzanleitung"), QStringLiteral("OK"));
        bis_fertig(hilfe, [&] { QTest::keyClick(app.ptree(), Qt::Key_F1); });
        QVERIFY(hilfe.gesehen.value(0).contains(
            QStringLiteral("2.  Neue Abrechnung (Strg+N), z. B. „Oktober 2026“.")));
        QVERIFY(hilfe.gesehen.value(0).endsWith(
            QStringLiteral("Alles wird automatisch in der Datenbank gespeichert.")));
    }

    // A statement of an earlier export under the same title is not replaced unasked: one
    // question names the file that is there; "Nein" (also Return, the default) writes and marks
    // nothing, "Ersetzen" exports as usual.
    void export_ersetzen_data() {
        QTest::addColumn<QString>("antwort");
        QTest::newRow("Return") << QString();
        QTest::newRow("Nein") << QStringLiteral("Nein");
        QTest::newRow("Ersetzen") << QStringLiteral("Ersetzen");
    }
    void export_ersetzen() {
        QFETCH(QString, antwort);
        Daten d;
        {
            Datenbank db(d.db());
            test::kleiner_monat(db);
        }
        Exportfenster fenster(d);
        auto& [ziel, system, app] = fenster;
        QVERIFY(QTest::qWaitForWindowActive(&app));
        const fs::path nord = ziel / "Handy Shop Nord - Oktober 2026.xlsx";
        const fs::path sued = ziel / "Mobilfunk Süd - Oktober 2026.xlsx";
        fs::create_directories(ziel);
        std::ofstream(nord) << "früher exportiert";
        std::set<std::int64_t> vorher;
        for (const auto& p : app.positionen())
            if (p.abgerechnet) vorher.insert(p.id);

        QString frage, meldung;
        Boxen boxen;
        boxen.taste(QStringLiteral("Abrechnungen exportieren"), Qt::Key_Return)
            .dann(QStringLiteral("Export"), [&](QWidget* b) {
                frage = test::texte(b);
                if (antwort.isEmpty())
                    QTest::keyClick(b, Qt::Key_Return);
                else
                    QVERIFY(test::klicken(b, antwort));
            });
        if (antwort == QLatin1String("Ersetzen"))
            boxen.dann(QStringLiteral("Export"), [&](QWidget* b) {
                meldung = test::texte(b);
                QTest::keyClick(b, Qt::Key_Return);
            });
        bis_fertig(boxen, [&] { QTest::keyClick(app.ptree(), Qt::Key_E, Qt::ControlModifier); });
        QCOMPARE(frage, QStringLiteral("Im Ordner „") + qs(ziel) +
                            QStringLiteral("“ gibt es schon 1 der Dateien dieses Exports (wohl "
                                           "von einem früheren Export unter derselben "
                                           "Bezeichnung):\n\nHandy Shop Nord - Oktober 2026.xlsx"
                                           "\n\nSollen sie ersetzt werden? Bei „Nein“ wird "
                                           "nichts gespeichert und nichts als abgerechnet "
                                           "gekennzeichnet."));
        std::set<std::int64_t> nachher;
        for (const auto& p : app.positionen())
            if (p.abgerechnet) nachher.insert(p.id);
        if (antwort != QLatin1String("Ersetzen")) {
            QCOMPARE(test::datei_inhalt(nord), std::string("früher exportiert"));
            QVERIFY(!fs::exists(sued));
            QCOMPARE(nachher, vorher);
            return;
        }
        QVERIFY2(meldung.startsWith(QStringLiteral("2 Datei(en) gespeichert")),
                 qPrintable(meldung));
        QCOMPARE(statement(nord).size(), std::size_t{3});
        QVERIFY(fs::exists(sued));
        QVERIFY(nachher.size() > vorher.size());
    }

    // Cancelling the export stops after the dealer in hand: his files stay and his lines are
    // marked, the other dealer's lines stay open, and the message says so.
    void export_abbrechen() {
        Daten d;
        test::KleinerMonat m;
        {
            Datenbank db(d.db());
            m = test::kleiner_monat(db);
        }
        Fortschritt::verzoegerung_ms = 0;
        Exportfenster fenster(d);
        auto& [ziel, system, app] = fenster;
        Abbrechen abbrechen;
        const QString meldung = mit_export([&] { app.exportieren(); });
        QVERIFY(abbrechen.geklickt);
        QVERIFY2(meldung.startsWith(QStringLiteral("1 Datei(en) gespeichert")),
                 qPrintable(meldung));
        QVERIFY(
            meldung.contains(QStringLiteral("Abgebrochen: 1 Händler wurden nicht exportiert.")));
        QVERIFY(fs::exists(ziel / "Handy Shop Nord - Oktober 2026.xlsx"));
        QVERIFY(!fs::exists(ziel / "Mobilfunk Süd - Oktober 2026.xlsx"));
        for (const auto& p : app.positionen())
            if (p.haendler_id == m.nord)
                QVERIFY(p.abgerechnet);
            else if (p.haendler_id == m.sued)
                QVERIFY(!p.abgerechnet);
    }
};

QTEST_MAIN(MonatTest)
#include "monat_test.moc"
