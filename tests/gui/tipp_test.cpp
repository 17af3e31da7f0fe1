// The tip of the day: which tip a counter shows and what it stores (also for a negative or
// wrongly typed counter), "Nächster Tipp" and the wrap after the last tip, the check box on every
// way of closing, and the picture compiled into the program or the light bulb in its place.
#include <kelvaro/config.h>
#include <kelvaro/gui/dialog.h>
#include <kelvaro/gui/dialogs/tipp.h>
#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/win95.h>

#include <gui_hilfen.h>
#include <pruefen.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <fstream>
#include <optional>

using namespace kelvaro;
using namespace kelvaro::gui;
using kelvaro::test::aktiver_dialog;
using kelvaro::test::spaeter;

namespace {

QString tipp_text(QWidget* dialog) {
    return dialog->findChild<QLabel*>(QStringLiteral("text"))->text();
}

// The tip index shown for a settings text, and the counter stored afterwards.
struct Gezeigt {
    int index = -1;
    Einstellungen danach;
};

Gezeigt oeffnen(Einstellungen e, QWidget* master) {
    auto* d = new TippDesTages(master, e);
    Gezeigt g;
    const auto it = std::find(TIPPS.begin(), TIPPS.end(), tipp_text(d));
    g.index = it == TIPPS.end() ? -1 : static_cast<int>(it - TIPPS.begin());
    d->destroy();
    g.danach = e;
    return g;
}

// A place where the picture cannot be read, restored at the end of the test.
class AnderesBild {
  public:
    explicit AnderesBild(const QString& pfad) : alt_(TIPP_BILD) { TIPP_BILD = pfad; }
    ~AnderesBild() { TIPP_BILD = alt_; }

  private:
    QString alt_;
};

}  // namespace

class TippTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        schliesst_setzen(false);
        design_setzen(QStringLiteral("win95"));
        KLASSISCH = true;
        master_.setGeometry(50, 50, 700, 500);
        master_.show();
    }
    void cleanup() { QTRY_VERIFY(!offen()); }

    void tipps() {
        QCOMPARE(TIPPS.size(), std::size_t(14));
        QVERIFY(TIPPS.front().startsWith(QStringLiteral("Airtime wird pro Händler")));
        QVERIFY(TIPPS.back().endsWith(QStringLiteral("die Zuordnung passt sich sofort an.")));
        for (const QString& t : TIPPS) QVERIFY(!t.isEmpty());
    }

    // The counter modulo fourteen; anything that is no whole number counts as 0.
    void zaehler_data() {
        QTest::addColumn<QString>("einstellungen");
        QTest::addColumn<int>("index");
        QTest::newRow("0") << R"({"tipp_nr": 0})" << 0;
        QTest::newRow("5") << R"({"tipp_nr": 5})" << 5;
        QTest::newRow("13: der letzte") << R"({"tipp_nr": 13})" << 13;
        QTest::newRow("14: wieder der erste") << R"({"tipp_nr": 14})" << 0;
        QTest::newRow("29") << R"({"tipp_nr": 29})" << 1;
        QTest::newRow("-1") << R"({"tipp_nr": -1})" << 13;
        QTest::newRow("-14") << R"({"tipp_nr": -14})" << 0;
        QTest::newRow("-15") << R"({"tipp_nr": -15})" << 13;
        QTest::newRow("kleinste Zahl") << R"({"tipp_nr": -9223372036854775808})" << 6;
        QTest::newRow("größte Zahl") << R"({"tipp_nr": 9223372036854775807})" << 7;
        QTest::newRow("zu groß für eine Zahl") << R"({"tipp_nr": 18446744073709551615})" << 0;
        QTest::newRow("Text") << R"({"tipp_nr": "drei"})" << 0;
        QTest::newRow("Kommazahl") << R"({"tipp_nr": 2.5})" << 0;
        QTest::newRow("Wahrheitswert") << R"({"tipp_nr": true})" << 0;
        QTest::newRow("null") << R"({"tipp_nr": null})" << 0;
        QTest::newRow("fehlt") << R"({})" << 0;
    }
    void zaehler() {
        QFETCH(QString, einstellungen);
        QFETCH(int, index);
        const Gezeigt g = oeffnen(Einstellungen::parse(einstellungen.toStdString()), &master_);
        QCOMPARE(g.index, index);
        QCOMPARE(g.danach.at("tipp_nr"), Einstellungen(index + 1));
    }

    // "Nächster Tipp" goes on from the shown tip and wraps after the fourteenth.
    void naechster() {
        Einstellungen e = Einstellungen::parse(R"({"tipp_nr": 12})");
        auto* d = new TippDesTages(&master_, e);
        QCOMPARE(tipp_text(d), TIPPS[12]);
        QCOMPARE(e["tipp_nr"], Einstellungen(13));
        const QList<int> folge{13, 0, 1};
        for (int i : folge) {
            d->findChild<QPushButton*>(QStringLiteral("naechster"))->click();
            QCOMPARE(tipp_text(d), TIPPS[static_cast<std::size_t>(i)]);
            QCOMPARE(e["tipp_nr"], Einstellungen(i + 1));
        }
        d->destroy();
        // The next opening starts after the tip shown last.
        QCOMPARE(oeffnen(e, &master_).index, 2);
    }

    // The check box starts from the setting and is stored however the dialog is closed.
    void beim_start_data() {
        QTest::addColumn<QString>("einstellungen");
        QTest::addColumn<bool>("umschalten");
        QTest::addColumn<QString>("schliessen");
        QTest::addColumn<bool>("vorher");
        QTest::addColumn<bool>("gespeichert");
        const QString an = R"({"tipps_beim_start": true})";
        const QString aus = R"({"tipps_beim_start": false})";
        for (const char* w : {"Schließen", "Return", "Escape", "Fenster schließen"})
            QTest::addRow("abwählen, %s", w) << an << true << QString::fromUtf8(w) << true << false;
        QTest::newRow("ausgeschaltet bleibt aus") << aus << false << "Schließen" << false << false;
        QTest::newRow("wieder einschalten") << aus << true << "Return" << false << true;
        QTest::newRow("fehlt: an") << R"({})" << false << "Escape" << true << true;
        QTest::newRow("Text statt Wahrheitswert: an")
            << R"({"tipps_beim_start": "nein"})" << false << "Schließen" << true << true;
        // The shutdown closes the dialog without asking it; the choice is kept all the same.
        QTest::newRow("Programmende") << an << true << "Programmende" << true << false;
    }
    void beim_start() {
        QFETCH(QString, einstellungen);
        QFETCH(bool, umschalten);
        QFETCH(QString, schliessen);
        QFETCH(bool, vorher);
        QFETCH(bool, gespeichert);
        Einstellungen e = Einstellungen::parse(einstellungen.toStdString());
        bool gesehen = false;
        spaeter([&] {
            QWidget* b = aktiver_dialog();
            QVERIFY(b);
            auto* kasten = b->findChild<QCheckBox*>(QStringLiteral("beim_start"));
            QCOMPARE(kasten->text(), QStringLiteral("Tipps beim Start anzeigen"));
            QCOMPARE(kasten->isChecked(), vorher);
            if (umschalten) kasten->click();
            gesehen = true;
            if (schliessen == QStringLiteral("Schließen"))
                QVERIFY(kelvaro::test::klicken(b, schliessen));
            else if (schliessen == QStringLiteral("Return"))
                QTest::keyClick(b, Qt::Key_Return);
            else if (schliessen == QStringLiteral("Escape"))
                QTest::keyClick(b, Qt::Key_Escape);
            else if (schliessen == QStringLiteral("Fenster schließen"))
                b->close();
            else
                static_cast<Dialog*>(b)->destroy();
        });
        (new TippDesTages(&master_, e))->zeigen();
        QVERIFY(gesehen);
        QCOMPARE(e["tipps_beim_start"], Einstellungen(gespeichert));
    }

    // The picture comes from the program itself; where it cannot be read, the light bulb stands
    // in and the text area still holds the longest tip.
    void bild_data() {
        QTest::addColumn<QString>("pfad");
        QTest::addColumn<bool>("ok");
        QTest::newRow("eingebaut") << QString() << true;
        QTest::newRow("fehlt") << QStringLiteral(":/bilder/gibt_es_nicht.png") << false;
        QTest::newRow("kaputt") << QStringLiteral("kaputt") << false;
    }
    void bild() {
        QFETCH(QString, pfad);
        QFETCH(bool, ok);
        kelvaro::test::TempOrdner ordner;
        if (pfad == QStringLiteral("kaputt")) {
            const auto datei = ordner.pfad() / "tipp.png";
            std::ofstream(datei, std::ios::binary) << "\x89PNG\r\n\x1a\nkein Bild";
            pfad = QString::fromStdString(datei.string());
        }
        std::optional<AnderesBild> anders;
        if (!pfad.isEmpty()) anders.emplace(pfad);

        QCOMPARE(tipp_bild().isNull(), !ok);
        Einstellungen e = Einstellungen::object();
        auto* d = new TippDesTages(&master_, e);
        QCOMPARE(d->bild_ok(), ok);
        const QPixmap gezeigt = d->findChild<QLabel*>(QStringLiteral("bild"))->pixmap();
        QCOMPARE(gezeigt.size(), ok ? QSize(110, 150) : QSize(48, 48));
        if (!ok) QCOMPARE(gezeigt.toImage(), make_icon(QStringLiteral("birne"), 3).toImage());
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        auto* flaeche = d->findChild<QWidget*>(QStringLiteral("flaeche"));
        QCOMPARE(flaeche->width(), 380);
        if (ok) QCOMPARE(flaeche->height(), 150 + 20);
        auto* text = d->findChild<QLabel*>(QStringLiteral("text"));
        for (std::size_t i = 0; i < TIPPS.size(); ++i) {
            d->naechster();
            QVERIFY2(text->y() + text->heightForWidth(356) <= flaeche->height() - 10,
                     qPrintable(tipp_text(d)));
        }
        d->destroy();
    }

  private:
    QWidget master_;
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TippTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tipp_test.moc"
