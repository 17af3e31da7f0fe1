// The main window: start-up with a missing or unusable database file, settings of the wrong type,
// keys that must not act behind a dialog, the error handler and its log, and the shutdown that
// closes open dialogs first and saves divider, geometry and maximised state.
#include <kelvaro/config.h>
#include <kelvaro/gui/app/app.h>
#include <kelvaro/gui/dialog.h>
#include <kelvaro/gui/meldungen.h>
#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/rahmen.h>
#include <kelvaro/gui/win95.h>

#include <pruefen.h>

#include <QApplication>
#include <QSplitter>
#include <QTimer>
#include <QtTest>

#include <fstream>
#include <sstream>

using namespace kelvaro;
using namespace kelvaro::gui;
namespace fs = std::filesystem;

namespace {

void spaeter(std::function<void()> schritt) {
    QTimer::singleShot(0, qApp, std::move(schritt));
}

// The topmost dialog once it is the active window.
QWidget* box() {
    QWidget* b = oberstes();
    if (b && !QTest::qWaitForWindowActive(b)) return nullptr;
    return b;
}

std::string lesen(const fs::path& p) {
    std::ifstream ein(p, std::ios::binary);
    std::stringstream s;
    s << ein.rdbuf();
    return s.str();
}

void schreiben(const fs::path& p, const std::string& inhalt) {
    std::ofstream(p, std::ios::binary) << inhalt;
}

// A fresh data folder for one test.
struct Daten {
    test::TempOrdner ordner;
    test::Umgebung home{"KELVARO_HOME", ordner.pfad().string().c_str()};
    fs::path einstellungen() const { return ordner.pfad() / "einstellungen.json"; }
};

}  // namespace

class AppTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { schliesst_setzen(false); }

    // A configured database file that has gone is not recreated empty behind the user's back.
    void fehlende_datenbank_data() {
        QTest::addColumn<bool>("neu_anlegen");
        QTest::newRow("Standardort") << false;
        QTest::newRow("dort neu anlegen") << true;
    }
    void fehlende_datenbank() {
        QFETCH(bool, neu_anlegen);
        Daten d;
        const fs::path weg = d.ordner.pfad() / "netz" / "provisionen.db";
        fs::create_directories(weg.parent_path());
        schreiben(d.einstellungen(), R"({"db_pfad": ")" + weg.string() + R"("})");
        int gefragt = 0;
        fs::path gefragt_fehlt, gefragt_standard;
        {
            App app([&](const fs::path& fehlt, const fs::path& standard) {
                ++gefragt;
                gefragt_fehlt = fehlt;
                gefragt_standard = standard;
                return neu_anlegen;
            });
            QCOMPARE(gefragt, 1);
            QCOMPARE(gefragt_fehlt, weg);
            QCOMPARE(gefragt_standard, d.ordner.pfad() / "provisionen.db");
            QCOMPARE(app.db().path(), neu_anlegen ? weg : d.ordner.pfad() / "provisionen.db");
            QCOMPARE(fs::exists(weg), neu_anlegen);
        }
        // An existing file is opened without a question.
        if (neu_anlegen) {
            App app([&](const fs::path&, const fs::path&) {
                ++gefragt;
                return false;
            });
            QCOMPARE(gefragt, 1);
            QCOMPARE(app.db().path(), weg);
        }
    }

    // A path that cannot be opened at all ends in a clear message and the default location.
    void unbrauchbare_datenbank() {
        Daten d;
        const fs::path datei = d.ordner.pfad() / "keinordner";
        schreiben(datei, "x");
        const fs::path unmoeglich = datei / "provisionen.db";
        schreiben(d.einstellungen(), R"({"db_pfad": ")" + unmoeglich.string() + R"("})");
        QString meldung;
        spaeter([&] {
            QWidget* b = box();
            QVERIFY(b);
            meldung = b->findChild<QLabel*>(QStringLiteral("text"))->text();
            QTest::keyClick(b, Qt::Key_Return);
        });
        App app([](const fs::path&, const fs::path&) { return true; });
        QCOMPARE(app.db().path(), d.ordner.pfad() / "provisionen.db");
        QVERIFY2(meldung.startsWith(QStringLiteral("Die Datenbank „")), qPrintable(meldung));
        QVERIFY(
            meldung.contains(QStringLiteral("verwendet stattdessen die Datenbank am Standardort")));
    }

    // Values of the wrong type in a hand-edited settings file do not stop the start.
    void einstellungen_falscher_art() {
        Daten d;
        schreiben(d.einstellungen(),
                  R"({"design": 5, "maximiert": "ja", "trenner": "breit", "fenster": 17,
                      "tipp_nr": -4, "db_pfad": false})");
        App app;
        QCOMPARE(DESIGN, QStringLiteral("modern"));
        QVERIFY(!app.rahmen()->maximiert());
        QCOMPARE(app.db().path(), d.ordner.pfad() / "provisionen.db");
    }

    // An error that escapes a command is logged and shown once; while closing only logged.
    void fehler_handler() {
        Daten d;
        App app;
        QString meldung;
        spaeter([&] {
            QWidget* b = box();
            QVERIFY(b);
            QCOMPARE(b->windowTitle(), QStringLiteral("Allgemeine Schutzverletzung"));
            meldung = b->findChild<QLabel*>(QStringLiteral("text"))->text();
            QTest::keyClick(b, Qt::Key_Return);
        });
        app.ausfuehren([] { throw std::runtime_error("Kaputt"); });
        QVERIFY(meldung.startsWith(
            QStringLiteral("Im Programm ist ein Fehler aufgetreten:\n\nKaputt\n\n"
                           "Details stehen in ")));
        const std::string log = lesen(d.ordner.pfad() / "fehler.log");
        QVERIFY(log.rfind("--- ", 0) == 0);
        QVERIFY(log.find(" Kelvaro\nstd::runtime_error: Kaputt\n\n") != std::string::npos);

        app.beenden();
        app.ausfuehren([] { throw std::logic_error("Beim Schließen"); });
        QVERIFY(!offen());
        QVERIFY(lesen(d.ordner.pfad() / "fehler.log").find("Beim Schließen") != std::string::npos);
    }

    // The application-wide keys do nothing while a dialog is open.
    void tasten_hinter_dialog() {
        Daten d;
        App app;
        app.show();
        QVERIFY(QTest::qWaitForWindowActive(&app));
        QWidget* zweite = nullptr;
        spaeter([&] {
            QWidget* b = box();
            QVERIFY(b);
            QTest::keyClick(b, Qt::Key_H, Qt::ControlModifier);
            QCoreApplication::processEvents();
            zweite = oberstes() != b ? oberstes() : nullptr;
            QTest::keyClick(b, Qt::Key_Return);
        });
        info(&app, QStringLiteral("Info"), QStringLiteral("Offen"));
        QVERIFY(zweite == nullptr);
    }

    // Shutdown with a question open: the question goes first (its caller sees a cancel), then
    // the settings are saved with divider, geometry and maximised state.
    void beenden_schliesst_dialoge_und_speichert() {
        Daten d;
        App app;
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        app.pw()->setSizes({333, 700});
        const QString geometrie = app.rahmen()->normale_geometrie();
        std::optional<bool> antwort;
        spaeter([&] {
            QVERIFY(box());
            app.beenden();
        });
        antwort = frage(&app, QStringLiteral("Frage"), QStringLiteral("Wirklich?"));
        QCOMPARE(antwort, std::optional<bool>(false));
        QTRY_VERIFY(app.beendet());
        const auto e = Einstellungen::parse(lesen(d.einstellungen()));
        QCOMPARE(e.value("trenner", 0), 333);
        QCOMPARE(QString::fromStdString(e.value("fenster", std::string())), geometrie);
        QCOMPARE(e.value("maximiert", true), false);
        // Nothing opens any more once shutdown has begun.
        QVERIFY(!frage(&app, QStringLiteral("Frage"), QStringLiteral("Noch einmal?")));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    AppTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "app_test.moc"
