// The export through the main window with PDF statements and e-mail drafts: every workbook gets
// its PDF, every dealer with an address a draft that a mail program reads back with his files
// attached byte for byte; dealers without a usable address are named, the drafts open through the
// system on request, a PDF that cannot be written is reported like a workbook. The sender entered
// in the settings dialog is stored and heads the PDF and the drafts.
#include <kelvaro/config.h>
#include <kelvaro/email.h>
#include <kelvaro/gui/app/app.h>
#include <kelvaro/gui/dialog.h>
#include <kelvaro/gui/fortschritt.h>
#include <kelvaro/gui/modal.h>
#include <kelvaro/money.h>
#include <kelvaro/text.h>

#include <daten_ordner.h>
#include <dialog_hilfen.h>
#include <fake_systemdialoge.h>
#include <gui_hilfen.h>
#include <kleiner_monat.h>

#include <QCheckBox>
#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

#include <fstream>
#include <set>
#include <sstream>

using namespace kelvaro;
using namespace kelvaro::gui;
using kelvaro::test::bis_fertig;
using kelvaro::test::Boxen;
using kelvaro::test::Daten;
namespace fs = std::filesystem;

using kelvaro::test::qs;

namespace {

std::string hex(const std::string& bytes) {
    return text::hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// The file names in a folder.
std::set<std::string> dateien(const fs::path& ordner) {
    std::set<std::string> namen;
    for (const auto& e : fs::directory_iterator(ordner))
        namen.insert(text::utf8_aus_pfad(e.path().filename()));
    return namen;
}

// What Python's e-mail parser makes of a draft (tests/core/eml_lesen.py).
nlohmann::json zurueckgelesen(const fs::path& eml) {
    const QString skript = QStringLiteral(KELVARO_FIXTURES "/../core/eml_lesen.py");
    QProcess python;
    python.start(QStringLiteral("python3"), {skript, qs(eml)});
    if (!python.waitForFinished(60'000) || python.exitCode() != 0) {
        qWarning("%s", python.readAllStandardError().constData());
        return nullptr;
    }
    return nlohmann::json::parse(python.readAllStandardOutput().toStdString());
}

QString pdf_text(const fs::path& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), qs(pdf), QStringLiteral("-")});
    p.waitForFinished(60'000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The e-mail address stored for a dealer.
void adresse_setzen(Datenbank& db, std::int64_t hid, const std::string& adresse) {
    Haendler h = *db.haendler(hid);
    h.email = adresse;
    db.haendler_speichern(h, db.kennungen(hid));
}

// The export dialog's step: both new options ticked by click, then Return.
void mit_pdf_und_entwurf(QWidget* b) {
    QTest::mouseClick(b->findChild<QCheckBox*>(QStringLiteral("pdf")), Qt::LeftButton);
    QTest::mouseClick(b->findChild<QCheckBox*>(QStringLiteral("email_entwurf")), Qt::LeftButton);
    QTest::keyClick(b, Qt::Key_Return);
}

// A data folder with the small month, the dealers' e-mail addresses as given (none while empty)
// and the export folder `ordner` in it.
struct Monat {
    Daten d;
    test::KleinerMonat m;
    fs::path ziel;
    Monat(const std::string& sued, const std::string& nord, const char* ordner = "export") {
        Datenbank db(d.db());
        m = test::kleiner_monat(db);
        if (!sued.empty()) adresse_setzen(db, m.sued, sued);
        if (!nord.empty()) adresse_setzen(db, m.nord, nord);
        ziel = d.ordner.pfad() / text::pfad_aus_utf8(ordner);
    }
};

// Ctrl+E in the shown main window with both options ticked; the closing box's text goes to
// `meldung` and the box is answered with the button `knopf`.
void exportieren(App& app, const QString& knopf, QString& meldung) {
    Boxen boxen;
    boxen.dann(QStringLiteral("Abrechnungen exportieren"), mit_pdf_und_entwurf)
        .dann(QStringLiteral("Export"), [&](QWidget* b) {
            meldung = test::texte(b);
            QVERIFY(test::klicken(b, knopf));
        });
    bis_fertig(boxen, [&] { QTest::keyClick(app.ptree(), Qt::Key_E, Qt::ControlModifier); });
}

// The payout of a dealer's open positions.
Cent offen_summe(App& app, std::int64_t hid) {
    Cent summe = 0;
    for (const auto& p : app.positionen())
        if (p.haendler_id == hid && !p.abgerechnet && !p.doppelt) summe += p.betrag;
    return summe;
}

}  // namespace

class ExportEntwurfTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        schliesst_setzen(false);
        Fortschritt::verzoegerung_ms = 1000;
    }

    // Both options on: a PDF beside every workbook (counted with the files), one draft for
    // "Mobilfunk Süd" (who has an address) read back by Python's parser: addresses, subject,
    // draft header, the body from the stored template with his payout, and his workbook and PDF
    // attached byte-equal. "Handy Shop Nord" has no address and is named; "Entwürfe öffnen" opens
    // the draft through the system, and the folder opens as before.
    void export_mit_pdf_und_entwurf() {
        const Monat monat(" sued@beispiel.de ", "", "Ausgang Mai–Juni");
        const fs::path& ziel = monat.ziel;
        test::FakeSystemdialoge system;
        App app;
        app.settings()["export_ordner"] = text::utf8_aus_pfad(ziel);
        app.settings()["absender_name"] = "Handy Laden Kranz";
        app.settings()["absender_adresse"] = "Hauptstraße 5\n50667 Köln";
        app.settings()["absender_email"] = "laden@kranz-mobil.de";
        app.settings()["email_vorlage"] = "Hallo {name},\n{bezeichnung}: {summe}";
        app.show();
        QVERIFY(QTest::qWaitForWindowActive(&app));
        const Cent summe = offen_summe(app, monat.m.sued);
        QVERIFY(summe != 0);
        QString meldung;
        exportieren(app, QStringLiteral("Entwürfe öffnen"), meldung);

        // Every workbook has its PDF; the only draft is the one of the dealer with an address.
        const auto namen = dateien(ziel);
        std::set<std::string> mappen;
        for (const auto& n : namen)
            if (n.ends_with(".xlsx")) mappen.insert(n.substr(0, n.size() - 5));
        QVERIFY(mappen.contains("Mobilfunk Süd - Oktober 2026"));
        QVERIFY(mappen.contains("Handy Shop Nord - Oktober 2026"));
        std::set<std::string> erwartet;
        for (const auto& stamm : mappen) {
            erwartet.insert(stamm + ".xlsx");
            erwartet.insert(stamm + ".pdf");
        }
        erwartet.insert("Mobilfunk Süd - Oktober 2026.eml");
        QCOMPARE(namen, erwartet);

        const fs::path eml = ziel / text::pfad_aus_utf8("Mobilfunk Süd - Oktober 2026.eml");
        QVERIFY2(meldung.startsWith(QStringLiteral("%1 Datei(en) gespeichert in:\n%2")
                                        .arg(2 * mappen.size())
                                        .arg(qs(ziel))),
                 qPrintable(meldung));
        QVERIFY2(meldung.contains(QStringLiteral("Mobilfunk Süd - Oktober 2026.pdf")),
                 qPrintable(meldung));
        QVERIFY2(meldung.contains(QStringLiteral("\n\n1 E-Mail-Entwurf erstellt.\n\nOhne "
                                                 "E-Mail-Adresse: Handy Shop Nord\n\nDie "
                                                 "E-Mail-Entwürfe jetzt im E-Mail-Programm "
                                                 "öffnen?")),
                 qPrintable(meldung));
        QCOMPARE(system.geoeffnete_dateien, QStringList{qs(eml)});
        QCOMPARE(system.geoeffnete_ordner, QStringList{qs(ziel)});

        const auto j = zurueckgelesen(eml);
        QVERIFY(!j.is_null());
        QCOMPARE(j["to"].get<std::string>(), std::string("sued@beispiel.de"));
        QCOMPARE(j["from"].get<std::string>(),
                 std::string("Handy Laden Kranz <laden@kranz-mobil.de>"));
        QCOMPARE(j["subject"].get<std::string>(), std::string("Provisionsabrechnung Oktober 2026"));
        QCOMPARE(j["x_unsent"].get<std::string>(), std::string("1"));
        QVERIFY(j["defekte"].empty());
        std::string koerper = j["text"];
        for (std::size_t i; (i = koerper.find("\r\n")) != std::string::npos;) koerper.erase(i, 1);
        QCOMPARE(koerper, "Hallo Mobilfunk Süd,\nOktober 2026: " + fmt(summe));
        QCOMPARE(j["anhaenge"].size(), std::size_t{2});
        for (int i = 0; i < 2; ++i) {
            const std::string name =
                std::string("Mobilfunk Süd - Oktober 2026") + (i == 0 ? ".xlsx" : ".pdf");
            QCOMPARE(j["anhaenge"][i]["name"].get<std::string>(), name);
            QVERIFY(j["anhaenge"][i]["inhalt"].get<std::string>() ==
                    hex(test::datei_inhalt(ziel / text::pfad_aus_utf8(name))));
        }

        // The PDF's head: the sender, the dealer, the title and the day of the export.
        const QString kopf =
            pdf_text(ziel / text::pfad_aus_utf8("Mobilfunk Süd - Oktober 2026.pdf"));
        for (const QString& teil : {QStringLiteral("Handy Laden Kranz"),
                                    QStringLiteral("Hauptstraße 5"), QStringLiteral("50667 Köln"),
                                    QStringLiteral("Mobilfunk Süd"), QStringLiteral("Oktober 2026"),
                                    QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))})
            QVERIFY2(kopf.contains(teil), qPrintable(teil + QStringLiteral(" fehlt in:\n") + kopf));
    }

    // An address a draft cannot carry is named with the address and gets no draft; "Schließen"
    // opens nothing. Without a stored sender or template the draft has no From header and the
    // standard text.
    void ungueltige_adresse_und_schliessen() {
        const Monat monat("süd@beispiel.de", "nord at beispiel.de");
        const fs::path& ziel = monat.ziel;
        test::FakeSystemdialoge system;
        App app;
        app.settings()["export_ordner"] = text::utf8_aus_pfad(ziel);
        app.show();
        QVERIFY(QTest::qWaitForWindowActive(&app));
        const Cent summe = offen_summe(app, monat.m.sued);
        QString meldung;
        exportieren(app, QStringLiteral("Schließen"), meldung);
        QVERIFY2(meldung.contains(QStringLiteral("Ungültige E-Mail-Adresse (kein Entwurf): Handy "
                                                 "Shop Nord („nord at beispiel.de“)")),
                 qPrintable(meldung));
        QVERIFY(!meldung.contains(QStringLiteral("Ohne E-Mail-Adresse")));
        QVERIFY(system.geoeffnete_dateien.isEmpty());
        QVERIFY(!fs::exists(ziel / "Handy Shop Nord - Oktober 2026.eml"));

        const auto j =
            zurueckgelesen(ziel / text::pfad_aus_utf8("Mobilfunk Süd - Oktober 2026.eml"));
        QVERIFY(!j.is_null());
        QCOMPARE(j["to"].get<std::string>(), std::string("süd@beispiel.de"));
        QCOMPARE(j["from"].get<std::string>(), std::string());
        std::string koerper = j["text"];
        for (std::size_t i; (i = koerper.find("\r\n")) != std::string::npos;) koerper.erase(i, 1);
        QCOMPARE(koerper, email::aus_vorlage(email::STANDARD_VORLAGE, "Mobilfunk Süd",
                                             "Oktober 2026", fmt(summe)));
    }

    // A PDF that cannot be written (a folder of its name) is reported as a workbook would be:
    // the file, the reason, and the dealers whose files were written, this one included since his
    // workbook is on disk; nothing is marked settled and no draft is offered.
    void pdf_schreibfehler() {
        const Monat monat("sued@beispiel.de", "");
        const fs::path& ziel = monat.ziel;
        const fs::path pdf = ziel / text::pfad_aus_utf8("Mobilfunk Süd - Oktober 2026.pdf");
        fs::create_directories(pdf);
        test::FakeSystemdialoge system;
        App app;
        app.settings()["export_ordner"] = text::utf8_aus_pfad(ziel);
        app.show();
        QVERIFY(QTest::qWaitForWindowActive(&app));
        std::set<std::int64_t> vorher;
        for (const auto& p : app.positionen())
            if (p.abgerechnet) vorher.insert(p.id);
        QString meldung;
        exportieren(app, QStringLiteral("OK"), meldung);
        QVERIFY2(meldung.startsWith(QStringLiteral("Die Datei konnte nicht geschrieben werden:\n") +
                                    qs(pdf)),
                 qPrintable(meldung));
        QVERIFY2(meldung.endsWith(QStringLiteral("NICHT als abgerechnet gekennzeichnet:\nHandy "
                                                 "Shop Nord\nMobilfunk Süd")),
                 qPrintable(meldung));
        QVERIFY(fs::exists(ziel / text::pfad_aus_utf8("Mobilfunk Süd - Oktober 2026.xlsx")));
        std::set<std::int64_t> nachher;
        for (const auto& p : app.positionen())
            if (p.abgerechnet) nachher.insert(p.id);
        QCOMPARE(nachher, vorher);
        QVERIFY(system.geoeffnete_dateien.isEmpty());
        QVERIFY(system.geoeffnete_ordner.isEmpty());
    }

    // A dealer whose positions all lie outside the period gets no file, so no draft, and is not
    // named for his missing address either.
    void ohne_dateien_kein_entwurf() {
        const Monat monat("sued@beispiel.de", "");
        test::FakeSystemdialoge system;
        App app;
        app.settings()["export_ordner"] = text::utf8_aus_pfad(monat.ziel);
        app.show();
        QVERIFY(QTest::qWaitForWindowActive(&app));
        QString meldung;
        Boxen boxen;
        boxen
            .dann(QStringLiteral("Abrechnungen exportieren"),
                  [](QWidget* b) {
                      // Only the day of the position of "Mobilfunk Süd".
                      for (const char* feld : {"von", "bis"}) {
                          auto* datum = b->findChild<QLineEdit*>(QString::fromLatin1(feld));
                          QTest::mouseClick(datum, Qt::LeftButton);
                          QTest::keyClicks(datum, QStringLiteral("05.10.2026"));
                      }
                      mit_pdf_und_entwurf(b);
                  })
            .dann(QStringLiteral("Export"), [&](QWidget* b) {
                meldung = test::texte(b);
                QVERIFY(test::klicken(b, QStringLiteral("Schließen")));
            });
        bis_fertig(boxen, [&] { QTest::keyClick(app.ptree(), Qt::Key_E, Qt::ControlModifier); });
        QCOMPARE(dateien(monat.ziel), (std::set<std::string>{"Mobilfunk Süd - Oktober 2026.xlsx",
                                                             "Mobilfunk Süd - Oktober 2026.pdf",
                                                             "Mobilfunk Süd - Oktober 2026.eml"}));
        QVERIFY2(meldung.contains(QStringLiteral("\n\n1 E-Mail-Entwurf erstellt.\n\nDie")),
                 qPrintable(meldung));
    }

    // The sender typed in the settings dialog is stored in the settings file; the standard
    // template is not stored, and an emptied field takes a stored one away again.
    void absender_gespeichert() {
        Daten d;
        test::FakeSystemdialoge system;
        App app;
        app.settings()["email_vorlage"] = "Alt {name}";
        app.show();
        QVERIFY(QTest::qWaitForWindowActive(&app));
        Boxen boxen;
        boxen.dann(QStringLiteral("Einstellungen"), [](QWidget* b) {
            auto* name = b->findChild<QLineEdit*>(QStringLiteral("absender_name"));
            QTest::mouseClick(name, Qt::LeftButton);
            test::zeichen_tippen(name, QStringLiteral("Jörg Kranz"));
            QTest::keyClick(name, Qt::Key_Tab);
            auto* anschrift = b->findChild<QPlainTextEdit*>(QStringLiteral("absender_adresse"));
            QCOMPARE(QApplication::focusWidget(), anschrift);
            QTest::keyClicks(anschrift, QStringLiteral("Weg 1"));
            QTest::keyClick(anschrift, Qt::Key_Return);
            test::zeichen_tippen(anschrift, QStringLiteral("Köln"));
            QTest::keyClick(anschrift, Qt::Key_Tab);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("jk@laden.de"));
            auto* vorlage = b->findChild<QPlainTextEdit*>(QStringLiteral("email_vorlage"));
            QCOMPARE(vorlage->toPlainText(), QStringLiteral("Alt {name}"));
            QTest::mouseClick(vorlage->viewport(), Qt::LeftButton);
            QTest::keyClick(vorlage, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(vorlage, Qt::Key_Delete);
            QVERIFY(test::klicken(b, QStringLiteral("OK")));
        });
        bis_fertig(boxen, [&] { app.einstellungen(); });
        const Einstellungen gespeichert = config::load();
        QCOMPARE(gespeichert["absender_name"], Einstellungen("Jörg Kranz"));
        QCOMPARE(gespeichert["absender_adresse"], Einstellungen("Weg 1\nKöln"));
        QCOMPARE(gespeichert["absender_email"], Einstellungen("jk@laden.de"));
        QVERIFY(!gespeichert.contains("email_vorlage"));
        QCOMPARE(app.settings(), gespeichert);
    }
};

QTEST_MAIN(ExportEntwurfTest)
#include "export_entwurf_test.moc"
