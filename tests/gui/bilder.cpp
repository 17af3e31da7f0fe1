// Renders the interface kit in one design to PNG files for review: a message box of each kind,
// the input box, an open menu with its bar, and the main frame with an empty content area.
//   kelvaro_bilder DESIGN OUT [WIDTHxHEIGHT] [--skala=FAKTOR]
// Offscreen, the screen is 1366 × 768 pixels (a shop's laptop) unless another size is given: the
// dialogs are fitted into it as on a real screen. --skala=1.25 or 1.5 makes it a screen scaled as
// Windows scales it (its logical DPI 96 × FAKTOR), so the program's rounding policy for the scale
// factor applies as on Windows and the pictures show what users see at that setting; the pictures
// then have FAKTOR times as many pixels. (QT_SCALE_FACTOR scales past the policy;
// QT_SCALE_FACTOR_ROUNDING_POLICY=RoundPreferFloor shows the program under another policy.)
#include <kelvaro/config.h>
#include <kelvaro/db.h>
#include <kelvaro/gui/anmeldung.h>
#include <kelvaro/gui/app/app.h>
#include <kelvaro/gui/app/positionen_modell.h>
#include <kelvaro/gui/dialog.h>
#include <kelvaro/gui/dialogs/abrechnungen.h>
#include <kelvaro/gui/dialogs/assistent.h>
#include <kelvaro/gui/dialogs/dateien.h>
#include <kelvaro/gui/dialogs/eigene_kennungen.h>
#include <kelvaro/gui/dialogs/einstellungen.h>
#include <kelvaro/gui/dialogs/export.h>
#include <kelvaro/gui/dialogs/haendler.h>
#include <kelvaro/gui/dialogs/haendler_waehlen.h>
#include <kelvaro/gui/dialogs/import_bericht.h>
#include <kelvaro/gui/dialogs/info.h>
#include <kelvaro/gui/dialogs/kennung_zuordnen.h>
#include <kelvaro/gui/dialogs/provisionsarten.h>
#include <kelvaro/gui/dialogs/prozent.h>
#include <kelvaro/gui/dialogs/staffel.h>
#include <kelvaro/gui/dialogs/tipp.h>
#include <kelvaro/gui/fortschritt.h>
#include <kelvaro/gui/meldungen.h>
#include <kelvaro/gui/menue.h>
#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/rahmen.h>
#include <kelvaro/gui/rundgang.h>
#include <kelvaro/gui/sprache.h>
#include <kelvaro/gui/win95.h>
#include <kelvaro/importer.h>
#include <kleiner_monat.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

using namespace kelvaro::gui;

namespace {

QString ZIEL;

void speichern(QWidget* w, const QString& name) {
    const QString pfad = QDir(ZIEL).filePath(DESIGN + QLatin1Char('-') + name + ".png");
    if (!w->grab().save(pfad)) std::fprintf(stderr, "kann %s nicht schreiben\n", qPrintable(pfad));
}

// Grabs the dialog that `oeffnen` shows, then cancels it.
void box_bild(const QString& name, const std::function<void()>& oeffnen) {
    QTimer::singleShot(50, qApp, [name] {
        if (QWidget* box = oberstes()) {
            speichern(box, name);
            if (auto* a = dynamic_cast<Abbrechbar*>(box)) a->abbrechen();
        }
    });
    oeffnen();
}

// Grabs the dialogs that `oeffnen` shows one after another, in the order of `namen`, cancelling
// each; dialogs beyond the names are cancelled without a picture.
void boxen_bild(QStringList namen, const std::function<void()>& oeffnen) {
    auto* uhr = new QTimer(qApp);
    uhr->setInterval(50);
    QObject::connect(uhr, &QTimer::timeout, uhr, [namen]() mutable {
        QWidget* box = oberstes();
        if (!box || !box->isVisible()) return;
        if (!namen.isEmpty()) speichern(box, namen.takeFirst());
        if (auto* a = dynamic_cast<Abbrechbar*>(box)) a->abbrechen();
    });
    uhr->start();
    oeffnen();
    delete uhr;
}

// Answers the first question with its first button, then grabs the one that follows and
// cancels it.
void ja_dann_bild(const QString& name, const std::function<void()>& oeffnen) {
    auto* uhr = new QTimer(qApp);
    uhr->setInterval(50);
    QPointer<QWidget> letzte;
    int gesehen = 0;
    QObject::connect(uhr, &QTimer::timeout, uhr, [name, uhr, &letzte, &gesehen] {
        QWidget* box = oberstes();
        if (!box || !box->isVisible() || box == letzte) return;
        letzte = box;
        if (gesehen++ == 0) {
            if (auto* ja = box->findChild<QPushButton*>(QStringLiteral("knopf_0"))) ja->click();
            return;
        }
        speichern(box, name);
        if (auto* a = dynamic_cast<Abbrechbar*>(box)) a->abbrechen();
        uhr->stop();
    });
    uhr->start();
    oeffnen();
    delete uhr;
}

// The dealer dialog (a dealer with identifiers, the capitals rule, rules and an own scale; a new
// dealer for an unknown identifier) and the bonus-scale dialog, over a database of their own.
void haendler_bilder(QWidget* haupt) {
    QTemporaryDir ordner;
    kelvaro::Datenbank db(
        std::filesystem::path(ordner.filePath(QStringLiteral("provisionen.db")).toStdString()));
    kelvaro::Haendler nord;
    nord.name = "Handy Shop Nord";
    nord.ansprechpartner = "Frau Öztürk";
    nord.email = "nord@example.de";
    nord.notiz = "Abrechnung monatlich per E-Mail";
    nord.standard_prozent = 85.5;
    nord.airtime_prozent = 50;
    nord.staffel = kelvaro::Staffel{{1, 400}, {10, 800}, {25, std::nullopt}};
    const auto id = db.haendler_speichern(
        nord, {{"freenet", "100234"},
               {"vodafone", "VO4711"},
               {std::string(kelvaro::CAPS_ANBIETER), std::string(kelvaro::CAPS_WERT)}});
    kelvaro::Haendler sued;
    sued.name = "Mobilfunk Süd";
    sued.aktiv = false;
    db.haendler_speichern(sued, {{"freenet", "100777"}});
    db.regel_setzen(id, "Aktivierung Vertrag", 72.5);
    db.regel_setzen(id, "Vertragsverlängerung", 60);

    box_bild(QStringLiteral("haendler"), [&] { (new HaendlerDialog(haupt, db, id))->zeigen(); });
    // Input typed and the dialog closed: the question before it is dropped.
    {
        auto* dialog = new HaendlerDialog(haupt, db, id);
        QTimer::singleShot(30, dialog, [dialog] {
            dialog->findChild<QLineEdit*>(QStringLiteral("email"))
                ->setText(QStringLiteral("info@handy-nord.de"));
            QTimer::singleShot(50, qApp, [] {
                QWidget* box = oberstes();
                if (!box) return;
                speichern(box, QStringLiteral("haendler-frage"));
                for (auto* k : box->findChildren<QPushButton*>())
                    if (k->text() == QStringLiteral("Nein")) k->click();
            });
            dialog->abbrechen();
        });
        dialog->zeigen();
    }
    box_bild(QStringLiteral("haendler-neu"), [&] {
        (new HaendlerDialog(haupt, db, std::nullopt, kelvaro::Kennung{"vodafone", "VO9999"}))
            ->zeigen();
    });
    box_bild(QStringLiteral("staffel"), [&] {
        (new StaffelDialog(haupt, *db.haendler(id)->staffel,
                           QStringLiteral("Jahresbonus-Staffel – Handy Shop Nord"),
                           db.standard_staffel()))
            ->zeigen();
    });
}

// The percentage dialog for one dealer's commission type, and the commission-type dialog with
// detected, fixed and empty commission types (one row selected), over a database of their own.
void prozent_bilder(QWidget* haupt) {
    QTemporaryDir ordner;
    kelvaro::Datenbank db(
        std::filesystem::path(ordner.filePath(QStringLiteral("provisionen.db")).toStdString()));
    kelvaro::ImportErgebnis liste;
    liste.datei = "freenet_KW41.csv";
    liste.sha256 = std::string(64, 'b');
    liste.format = "freenet";
    const auto position = [&](std::string art, kelvaro::Cent betrag, std::string dienst = {}) {
        kelvaro::Position p;
        p.anbieter = "freenet";
        p.kennung = "100234";
        p.provisionsart = std::move(art);
        p.dienst = std::move(dienst);
        p.betrag_cent = betrag;
        p.rufnummer = std::to_string(1000 + liste.positionen.size());
        liste.positionen.push_back(std::move(p));
    };
    for (int i = 0; i < 4; ++i) position("Aktivierung Vertrag", 12000);
    for (int i = 0; i < 4; ++i) position("Sonderbonus Aktion", 4250);
    position("Provision", 1875, "Airtime-Gutschrift");
    position("Jahresbonus Neuaktivierung 2026", 4000);
    position("", -2500);
    db.importieren(db.abrechnung_neu("Oktober 2026"), liste);
    db.art_typ_setzen("Sonderbonus Aktion", std::string(kelvaro::JAHRESBONUS));

    box_bild(QStringLiteral("frage_ueber_hundert"),
             [&] { prozent_bestaetigen(haupt, QStringLiteral("Auszahlung"), 120); });
    box_bild(QStringLiteral("frage_grosser_betrag"),
             [&] { betrag_bestaetigen(haupt, QStringLiteral("Betrag ändern"), 15000000); });
    box_bild(QStringLiteral("warnung_betrag_unklar"), [&] {
        try {
            kelvaro::parse_eingabe_cent("1234.567");
        } catch (const kelvaro::UnklarerBetrag& e) {
            warnung(haupt, QStringLiteral("Betrag ändern"), QString::fromUtf8(e.what()));
        }
    });
    box_bild(QStringLiteral("prozent"), [&] {
        (new ProzentDialog(haupt, "Handy Shop Nord", std::string("Sonderbonus Aktion"), 4, 17000,
                           80, true))
            ->zeigen();
    });
    QTimer::singleShot(20, qApp, [] {
        if (QWidget* dialog = oberstes())
            if (auto* tabelle = dialog->findChild<QTreeView*>(QStringLiteral("liste")))
                tabelle->setCurrentIndex(tabelle->model()->index(4, 0));
    });
    box_bild(QStringLiteral("provisionsarten"),
             [&] { (new ProvisionsartenDialog(haupt, db))->zeigen(); });
}

// The dialogs of a month's work, over a database with a small month: the settlement list, the
// imported files, the import report, the identifier assignment, the own identifiers, the export,
// the settings and the about box.
void monat_dialoge_bilder(QWidget* haupt) {
    QTemporaryDir ordner;
    kelvaro::Datenbank db(
        std::filesystem::path(ordner.filePath(QStringLiteral("provisionen.db")).toStdString()));
    db.abrechnung_neu("September 2026");
    const auto m = kelvaro::test::kleiner_monat(db);
    kelvaro::Einstellungen einstellungen = kelvaro::config::DEFAULTS();
    einstellungen["export_ordner"] = "/home/laden/Abrechnungen";
    einstellungen["export_pdf"] = true;
    einstellungen["export_email_entwurf"] = true;
    einstellungen["absender_name"] = "Handy Laden Kranz";
    einstellungen["absender_adresse"] = "Hauptstraße 5\n50667 Köln";
    einstellungen["absender_email"] = "info@kranz-mobil.de";

    box_bild(QStringLiteral("abrechnungen"),
             [&] { (new AbrechnungenDialog(haupt, db, m.aid))->zeigen(); });
    box_bild(QStringLiteral("dateien"), [&] { (new DateienDialog(haupt, db, m.aid))->zeigen(); });
    box_bild(QStringLiteral("import_bericht"), [&] {
        (new ImportBericht(
             haupt,
             {{"freenet_KW41.csv", "freenet", 6, 33549, ""},
              {"Euronics_2610.xlsx", "vodafone", 2, 18000, "Nur die erste Seite „All“ übernommen"},
              {"freenet_Oktober_gesamt.xlsx", "freenet", 41, 512300,
               "Zeilen 17, 18, 44 ohne Betrag übersprungen; 3 Zeilen schon in „freenet_KW41.csv“; "
               "2 Pos. bereits abgerechnet (werden nicht erneut exportiert)"}},
             {{"freenet", "555555", 1, 1999}}))
            ->zeigen();
    });
    box_bild(QStringLiteral("kennung_zuordnen"),
             [&] { (new KennungZuordnen(haupt, db, "freenet", "555555"))->zeigen(); });
    box_bild(QStringLiteral("eigene_kennungen"),
             [&] { (new EigeneKennungenDialog(haupt, db))->zeigen(); });
    box_bild(QStringLiteral("export"), [&] {
        (new ExportDialog(
             haupt, {{m.nord, "Handy Shop Nord", 5, 32118}, {m.sued, "Mobilfunk Süd", 1, 4000}},
             {m.nord, m.sued}, einstellungen, "Oktober 2026"))
            ->zeigen();
    });
    box_bild(QStringLiteral("einstellungen"), [&] {
        (new EinstellungenDialog(haupt, einstellungen,
                                 QStringLiteral("/home/laden/provisionen.db")))
            ->zeigen();
    });
    box_bild(QStringLiteral("einstellungen-server"), [&] {
        (new EinstellungenDialog(haupt, einstellungen,
                                 QStringLiteral("postgresql://laden@db.firma.de:5432/kelvaro")))
            ->zeigen();
    });
    box_bild(QStringLiteral("info_dialog"), [&] { (new InfoDialog(haupt))->zeigen(); });
    box_bild(QStringLiteral("haendler_waehlen"),
             [&] { (new HaendlerWaehlen(haupt, db, 3))->zeigen(); });
}

// The main window with every other window of the program on top (the tour's bubble and frame),
// as the user sees them.
void mit_fenstern_speichern(QWidget* haupt, const QString& name) {
    QImage bild(haupt->size(), QImage::Format_ARGB32);
    bild.fill(Qt::white);
    QPainter maler(&bild);
    maler.drawPixmap(0, 0, haupt->grab());
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != haupt && w->isVisible() && !w->isAncestorOf(haupt))
            maler.drawPixmap(w->geometry().topLeft() - haupt->geometry().topLeft(), w->grab());
    maler.end();
    const QString pfad = QDir(ZIEL).filePath(DESIGN + QLatin1Char('-') + name + ".png");
    if (!bild.save(pfad)) std::fprintf(stderr, "kann %s nicht schreiben\n", qPrintable(pfad));
}

// The five pages of the setup wizard (a dealer added on the third), the tip of the day, and two
// steps of the tour over the main window.
void fuehrung_bilder(kelvaro::gui::App& app) {
    auto* assistent = new Einrichtungsassistent(app);
    QTimer uhr;
    uhr.setInterval(150);
    QObject::connect(&uhr, &QTimer::timeout, [&] {
        QWidget* oben = oberstes();
        if (oben != assistent) {
            if (auto* a = dynamic_cast<Abbrechbar*>(oben)) a->abbrechen();
            return;
        }
        const int nr = assistent->nr();
        if (nr == 2 && app.db().haendler_liste().empty()) {
            assistent->v_name()->setText(QStringLiteral("Handy Shop Nord"));
            assistent->v_fn()->setText(QStringLiteral("100234"));
            assistent->_haendler_dazu();
            return;
        }
        speichern(assistent, QStringLiteral("assistent-%1").arg(nr + 1));
        if (nr == 4)
            assistent->destroy();
        else
            assistent->_weiter();
    });
    uhr.start();
    assistent->zeigen();
    uhr.stop();

    box_bild(QStringLiteral("tipp"), [&] { (new TippDesTages(&app, app.settings()))->zeigen(); });

    app.rundgang();
    QCoreApplication::processEvents();
    mit_fenstern_speichern(&app, QStringLiteral("rundgang-1"));
    for (int i = 0; i < 5; ++i) app._rundgang()->weiter();
    QCoreApplication::processEvents();
    mit_fenstern_speichern(&app, QStringLiteral("rundgang-6"));
    app._rundgang()->beenden();
    QCoreApplication::processEvents();
}

// The main window on a small month, in a data folder of its own, with one group selected.
void hauptfenster_bild() {
    QTemporaryDir ordner;
    qputenv("KELVARO_HOME", ordner.path().toLocal8Bit());
    std::ofstream(std::filesystem::path(ordner.filePath("einstellungen.json").toStdString()))
        << "{\"design\": \"" << DESIGN.toStdString() << "\"}";
    {
        kelvaro::Datenbank db(kelvaro::config::db_path());
        kelvaro::test::kleiner_monat(db);
    }
    kelvaro::gui::App::start_hilfen = false;
    kelvaro::gui::App app;
    app.resize(1200, 720);
    app.show();
    app.ptree()->expandAll();
    app.ptree()->setCurrentIndex(app.ptree()->model()->index(1, 0));
    QCoreApplication::processEvents();
    speichern(&app, QStringLiteral("hauptfenster"));
    // The same over the whole screen, as a maximised window shows it.
    app.setGeometry(app.screen()->availableGeometry());
    QCoreApplication::processEvents();
    speichern(&app, QStringLiteral("hauptfenster-ganz"));
    app.resize(1200, 720);
    QCoreApplication::processEvents();

    // The amount editor over the first position's cell, and the context menu of that row.
    const auto pid = app.positionen().front().id;
    app.ptree()->setFocus();
    app.betrag_bearbeiten(pid);
    QCoreApplication::processEvents();
    speichern(&app, QStringLiteral("betrag_inline"));
    // A text that is no amount: the red field with its reason in the status bar.
    const auto taste = [](QWidget* w, Qt::Key k) {
        QKeyEvent druck(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(w, &druck);
    };
    if (QLineEdit* feld = app.edit()) {
        feld->setText(QStringLiteral("12,5x"));
        taste(feld, Qt::Key_Return);
        QCoreApplication::processEvents();
        speichern(&app, QStringLiteral("betrag_ungueltig"));
        taste(feld, Qt::Key_Escape);
    }
    const QModelIndex zeile = app.pmodell()->index_von_pid(pid);
    app.ptree()->setCurrentIndex(zeile);
    app._kontextmenue(app.ptree()->visualRect(zeile).center());
    QCoreApplication::processEvents();
    for (Popup* m : app.findChildren<Popup*>())
        if (m->offen()) {
            speichern(m->fenster(), QStringLiteral("kontextmenue"));
            m->schliessen();
        }

    box_bild(QStringLiteral("kurzanleitung"), [&] { app.hilfe(); });

    // A second export under the same title: the question before a statement is replaced.
    const QString export_ordner = ordner.filePath(QStringLiteral("Export"));
    QDir().mkpath(export_ordner);
    std::ofstream(
        std::filesystem::path(QDir(export_ordner)
                                  .filePath(QStringLiteral("Handy Shop Nord - Oktober 2026.xlsx"))
                                  .toStdString()))
        << "x";
    app.settings()["export_ordner"] = export_ordner.toStdString();
    ja_dann_bild(QStringLiteral("frage_export_ersetzen"), [&] { app.exportieren(); });
    {
        Fortschritt::verzoegerung_ms = 0;
        Fortschritt fortschritt(&app, QStringLiteral("Dateien importieren"), 4);
        fortschritt.schritt(1, QStringLiteral("freenet_KW42.csv"));
        QCoreApplication::processEvents();
        speichern(fortschritt.fenster(), QStringLiteral("fortschritt"));
    }
    QCoreApplication::processEvents();

    // A weekly list imported, the month's list with its lines after it, and the weekly list
    // again: the report and both questions of the real import.
    const auto liste = [&](const char* name, int zeilen) {
        const QString pfad = ordner.filePath(QString::fromUtf8(name));
        std::ofstream aus(std::filesystem::path(pfad.toStdString()), std::ios::binary);
        aus << "Zeitraum;Vergütungsart;Unterhändler;Haendlernummer;Aktiv;Rufnummer;IMEI_SN;"
               "Kundenvorname;Kundename;Tarif;Betrag\n";
        for (int i = 0; i < zeilen; ++i)
            aus << "2026.10.01-2026.10.07;Aktivierung;100234;;02.10.2026;0151" << i
                << ";35;Eva;Brand;Allnet;" << 10 + i << ",00\n";
        return pfad;
    };
    const QString woche = liste("freenet_KW42.csv", 3);
    boxen_bild({QStringLiteral("import_bericht_echt")}, [&] { app.importieren({woche}); });
    boxen_bild({QStringLiteral("frage_zeilen_importiert")},
               [&] { app.importieren({liste("freenet_Oktober.csv", 5)}); });
    boxen_bild({QStringLiteral("frage_bereits_importiert")}, [&] { app.importieren({woche}); });

    // The questions before lines could be paid twice: releasing a settled position, closing
    // the month with positions never exported, and releasing all when reopening it.
    const auto abgerechnet = std::find_if(app.positionen().begin(), app.positionen().end(),
                                          [](const auto& p) { return p.abgerechnet.has_value(); });
    if (abgerechnet != app.positionen().end()) {
        app.ptree()->setCurrentIndex(app.pmodell()->index_von_pid(abgerechnet->id));
        boxen_bild({QStringLiteral("frage_abgerechnet_aufheben")},
                   [&] { app.abgerechnet_aufheben(); });
    }
    boxen_bild({QStringLiteral("frage_erledigt")}, [&] { app.erledigt_umschalten(); });
    ja_dann_bild(QStringLiteral("frage_freigeben"), [&] {
        app.db().erledigt_setzen(*app.aid(), true);
        app._aktualisieren();
        app.erledigt_umschalten();
    });
    fuehrung_bilder(app);
    app.beenden();
    QCoreApplication::processEvents();
}

// The start on a database file that has gone: the question with its three answers, and the main
// window on the standard file, whose title bar says so, as large as the screen.
void datenbank_fehlt_bilder() {
    QTemporaryDir ordner;
    qputenv("KELVARO_HOME", ordner.path().toLocal8Bit());
    const QString weg =
        QDir::toNativeSeparators(ordner.filePath(QStringLiteral("Netzlaufwerk/provisionen.db")));
    std::ofstream(std::filesystem::path(ordner.filePath("einstellungen.json").toStdString()))
        << "{\"design\": \"" << DESIGN.toStdString() << "\", \"db_pfad\": \"" << weg.toStdString()
        << "\"}";
    {
        kelvaro::Datenbank db(
            std::filesystem::path(ordner.filePath("provisionen.db").toStdString()));
        kelvaro::test::kleiner_monat(db);
    }
    kelvaro::gui::App::start_hilfen = false;
    box_bild(QStringLiteral("datenbank-fehlt-start"), [] {
        try {
            kelvaro::gui::App app;
        } catch (const kelvaro::gui::StartBeendet&) {
        }
    });
    QTimer::singleShot(50, qApp, [] {
        if (QWidget* box = oberstes())
            if (auto* standardort = box->findChild<QPushButton*>(QStringLiteral("knopf_1")))
                standardort->click();
    });
    kelvaro::gui::App app;
    const QRect bildschirm = verfuegbarer_bereich(nullptr);
    app.rahmen()->geometrie_setzen(QStringLiteral("%1x%2+%3+%4")
                                       .arg(bildschirm.width())
                                       .arg(bildschirm.height())
                                       .arg(bildschirm.x())
                                       .arg(bildschirm.y()),
                                   false);
    app.show();
    QCoreApplication::processEvents();
    speichern(&app, QStringLiteral("hauptfenster-andere-datenbank"));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "Aufruf: kelvaro_bilder DESIGN ZIELORDNER [BREITExHOEHE] [--skala=FAKTOR]\n");
        return 2;
    }
    int breite = 1366, hoehe = 768;
    double skala = 1.0;
    for (int i = 3; i < argc; ++i) {
        if (std::sscanf(argv[i], "--skala=%lf", &skala) == 1) continue;
        if (std::sscanf(argv[i], "%dx%d", &breite, &hoehe) != 2) {
            std::fprintf(stderr, "unbekannte Angabe: %s\n", argv[i]);
            return 2;
        }
    }
    if (!(skala >= 1.0 && skala <= 4.0)) {
        std::fprintf(stderr, "Skala zwischen 1 und 4 erwartet\n");
        return 2;
    }
    // The offscreen screen in the size and scale asked for, through the platform's configuration
    // file: a scaled screen reports a higher logical DPI over the base of 96, as Windows does.
    QTemporaryDir bildschirm_ordner;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        const QString datei = bildschirm_ordner.filePath(QStringLiteral("bildschirm.json"));
        std::ofstream(datei.toStdString())
            << R"({"screens": [{"name": "bildschirm", "x": 0, "y": 0, "width": )" << breite
            << R"(, "height": )" << hoehe << R"(, "logicalDpi": )" << qRound(96 * skala)
            << R"(, "logicalBaseDpi": 96, "dpr": 1}]})";
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + datei).toUtf8());
    }
    skalierung_waehlen();
    QApplication app(argc, argv);
    qt_deutsch_laden();
    design_setzen(QString::fromLocal8Bit(argv[1]));
    KLASSISCH = !MODERN;
    apply(app);
    ZIEL = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(ZIEL);

    QWidget haupt;
    haupt.setWindowTitle(QStringLiteral("Kelvaro"));
    auto* rahmen = new Hauptrahmen(
        &haupt, QStringLiteral("Kelvaro – Provisionen"), make_icon(QStringLiteral("app")), [] {},
        KLASSISCH);
    auto* inhalt = new QVBoxLayout(rahmen->inhalt());
    inhalt->setContentsMargins(0, 0, 0, 0);
    inhalt->setSpacing(0);
    auto* leiste = new Menueleiste(rahmen->inhalt(), &haupt);
    inhalt->addWidget(leiste);
    Popup& datei = leiste->menue(QStringLiteral("Datei"), 0);
    datei.add_command(
        QStringLiteral("Neue Abrechnung..."), [] {}, QStringLiteral("Strg+N"));
    datei.add_command(
        QStringLiteral("Abrechnung öffnen..."), [] {}, QStringLiteral("Strg+O"));
    datei.add_separator();
    datei.add_command(
        QStringLiteral("Exportieren..."), [] {}, QStringLiteral("Strg+E"),
        Popup::Zustand::disabled);
    datei.add_separator();
    datei.add_command(
        QStringLiteral("Beenden"), [] {}, QStringLiteral("Alt+F4"));
    leiste->menue(QStringLiteral("Bearbeiten"), 0).add_command(QStringLiteral("Suchen"), [] {});
    leiste->menue(QStringLiteral("Händler"), 0).add_command(QStringLiteral("Neu..."), [] {});
    leiste->menue(QStringLiteral("?"), -1).add_command(QStringLiteral("Über Kelvaro"), [] {});
    inhalt->addStretch(1);
    auto* status = new Statusleiste(rahmen->inhalt(),
                                    {{QStringLiteral("text"), 0}, {QStringLiteral("summe"), 24}});
    status->set(QStringLiteral("text"), QStringLiteral(" Bereit"));
    status->set(QStringLiteral("summe"), QStringLiteral(" 1.234,56 €"));
    if (QLabel* griff = rahmen->griff(status)) status->layout()->addWidget(griff);
    inhalt->addWidget(status);
    haupt.setGeometry(0, 0, 900, 520);
    haupt.show();
    QCoreApplication::processEvents();
    speichern(&haupt, QStringLiteral("hauptrahmen"));

    // The open "Datei" menu over the frame, with its second row marked.
    leiste->oeffnen(leiste->knopf(QStringLiteral("Datei")));
    QCoreApplication::processEvents();
    if (QWidget* fenster = datei.fenster()) {
        speichern(fenster, QStringLiteral("menue"));
        QPixmap bild = haupt.grab();
        QPainter maler(&bild);
        maler.drawPixmap(fenster->pos() - haupt.pos(), fenster->grab());
        maler.end();
        bild.save(QDir(ZIEL).filePath(DESIGN + QStringLiteral("-menueleiste.png")));
    }
    leiste->schliessen();

    const QString lang = QStringLiteral(
        "Die Datei „Provision_Oktober.xlsx“ wurde schon am 03.11.2026 importiert. Soll sie "
        "trotzdem noch einmal importiert werden? Die Positionen erscheinen dann doppelt.");
    box_bild(QStringLiteral("info"), [&] {
        info(&haupt, QStringLiteral("Export"),
             QStringLiteral("3 Abrechnungen wurden gespeichert."));
    });
    // The export's closing message when drafts were written.
    box_bild(QStringLiteral("export-entwuerfe"), [&] {
        frage(&haupt, QStringLiteral("Export"),
              QStringLiteral("6 Datei(en) gespeichert in:\n/home/laden/Abrechnungen\n\nHandy Shop "
                             "Nord - Oktober 2026.xlsx\nHandy Shop Nord - Airtime - Oktober "
                             "2026.xlsx\nHandy Shop Nord - Oktober 2026.pdf\nHandy Shop Nord - "
                             "Airtime - Oktober 2026.pdf\nMobilfunk Süd - Oktober 2026.xlsx\n"
                             "Mobilfunk Süd - Oktober 2026.pdf\n\n5 Position(en) als abgerechnet "
                             "gekennzeichnet.\n\n1 E-Mail-Entwurf erstellt.\n\nOhne "
                             "E-Mail-Adresse: Handy Shop Nord\n\nDie E-Mail-Entwürfe jetzt im "
                             "E-Mail-Programm öffnen?"),
              QStringLiteral("Entwürfe öffnen"), QStringLiteral("Schließen"), false);
    });
    box_bild(QStringLiteral("warnung"), [&] {
        warnung(&haupt, QStringLiteral("Ungültiger Betrag"),
                QStringLiteral("Bitte einen Betrag wie 12,50 eingeben."));
    });
    box_bild(QStringLiteral("fehler"), [&] {
        fehler(&haupt, QStringLiteral("Allgemeine Schutzverletzung"),
               QStringLiteral("Die Datenbank kann nicht geschrieben werden.\n\nDetails stehen in "
                              "fehler.log."));
    });
    box_bild(QStringLiteral("frage-behalten"), [&] {
        frage(&haupt, QStringLiteral("Neu berechnen"),
              QStringLiteral("Von Hand geänderte Beträge behalten oder neu berechnen?"),
              QStringLiteral("Ja, neu berechnen"), QStringLiteral("Nein, behalten"), false);
    });
    box_bild(QStringLiteral("frage"), [&] {
        frage(&haupt, QStringLiteral("Datei schon importiert"), lang,
              QStringLiteral("Ja, importieren"), QStringLiteral("Nein"), false);
    });
    box_bild(QStringLiteral("eingabe"), [&] {
        eingabe(&haupt, QStringLiteral("Neue Abrechnung"), QStringLiteral("Titel der Abrechnung:"),
                QStringLiteral("Oktober 2026"));
    });
    // The password box of a server database, after a password was refused.
    box_bild(QStringLiteral("kennwort"),
             [&] { kennwort_fragen(&haupt, "db.firma.de:5432", "kelvaro", true); });
    // The messages that say what went wrong: an export file that could not be written, a
    // database file that is not there, a settlement title already in use.
    // An export file that could not be written: a full disk after another dealer's file was
    // written, and a folder that takes no files.
    const std::pair<QString, QString> export_fehler[] = {
        {QStringLiteral("export-fehler"),
         QStringLiteral("Die Datei konnte nicht geschrieben werden:\n"
                        "C:\\Users\\Laden\\Documents\\Provisionen\\Export\\Mobilfunk Süd - "
                        "Oktober 2026.xlsx\n\nDer Datenträger ist voll (Auf dem Datenträger ist "
                        "nicht genügend Speicherplatz verfügbar).\n\nDie Dateien dieser Händler "
                        "wurden gespeichert, ihre Positionen aber NICHT als abgerechnet "
                        "gekennzeichnet:\nHandy Shop Nord\nHandy Shop Süd")},
        {QStringLiteral("export-ordner-schreibgeschuetzt"),
         QStringLiteral("Die Datei konnte nicht geschrieben werden:\n"
                        "C:\\Users\\Laden\\Documents\\Provisionen\\Export\\Handy Shop "
                        "Nord - Oktober 2026.xlsx\n\nIn den Ordner „C:\\Users\\Laden\\"
                        "Documents\\Provisionen\\Export“ darf nicht geschrieben werden "
                        "(Zugriff verweigert).\n\nEs wurde keine Position als abgerechnet "
                        "gekennzeichnet.")},
    };
    for (const auto& [name, text] : export_fehler)
        box_bild(name, [&] { fehler(&haupt, QStringLiteral("Export"), text); });
    box_bild(QStringLiteral("datenbank-fehlt"), [&] {
        frage(&haupt, QStringLiteral("Datenbank nicht gefunden"),
              QStringLiteral("Die Datenbank „\\\\server\\daten\\Kelvaro\\provisionen.db“ gibt es "
                             "nicht.\n\nSoll dort eine neue, leere Datenbank angelegt werden?"),
              QStringLiteral("Neu anlegen"), QStringLiteral("Abbrechen"), false);
    });
    box_bild(QStringLiteral("titel-vergeben"), [&] {
        warnung(&haupt, QStringLiteral("Neue Abrechnung"),
                QStringLiteral("Eine Abrechnung mit der Bezeichnung „Oktober 2026“ gibt es "
                               "bereits. Bitte eine andere Bezeichnung wählen."));
    });
    {
        // Qt's own file dialog, in German from Qt's translations.
        QFileDialog datei(&haupt, QStringLiteral("Provisionsabrechnungen importieren"));
        datei.setOption(QFileDialog::DontUseNativeDialog);
        datei.setNameFilter(
            QStringLiteral("Abrechnungen (CSV, Excel) (*.csv *.xlsx *.xlsm *.xls)"));
        datei.show();
        QCoreApplication::processEvents();
        speichern(&datei, QStringLiteral("dateidialog"));
    }
    haendler_bilder(&haupt);
    prozent_bilder(&haupt);
    haupt.hide();
    monat_dialoge_bilder(&haupt);
    datenbank_fehlt_bilder();
    hauptfenster_bild();
    return 0;
}
