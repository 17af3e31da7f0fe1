// The dialog base, the message boxes and the modal lock: placement, results by button, Return,
// Escape and the close request, the closing mark, locked content (events cut off, the dialog
// brought forward), nested dialogs and two dialogs over one window.
#include <kelvaro/gui/dialog.h>
#include <kelvaro/gui/meldungen.h>
#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/rahmen.h>
#include <kelvaro/gui/win95.h>

#include <gui_hilfen.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

using namespace kelvaro::gui;
using kelvaro::test::aktiver_dialog;
using kelvaro::test::spaeter;

namespace {

QPushButton* knopf_mit(QWidget* fenster, const QString& text) {
    for (auto* k : fenster->findChildren<QPushButton*>())
        if (k->text() == text) return k;
    return nullptr;
}

// A dialog that records how it was brought forward.
class ProbeDialog : public ErgebnisDialog<int> {
  public:
    ProbeDialog(QWidget* master, QList<bool>* aufrufe)
        : ErgebnisDialog<int>(master, QStringLiteral("Probe")), aufrufe_(aufrufe) {
        knopf_ = new QPushButton(QStringLiteral("Fertig"), this);
        hauptlayout()->addWidget(knopf_);
        connect(knopf_, &QPushButton::clicked, this, [this] { fertig(7); });
    }
    void nach_vorn(bool blinken) override {
        if (aufrufe_) aufrufe_->append(blinken);
        Dialog::nach_vorn(blinken);
    }
    QPushButton* knopf_;

  private:
    QList<bool>* aufrufe_;
};

// A main window stand-in: a button in its content.
struct Hauptfenster {
    QWidget fenster;
    QPushButton* knopf = new QPushButton(QStringLiteral("Inhalt"), &fenster);
    int klicks = 0;
    Hauptfenster() {
        auto* l = new QVBoxLayout(&fenster);
        l->addWidget(knopf);
        QObject::connect(knopf, &QPushButton::clicked, [this] { ++klicks; });
        fenster.setGeometry(100, 50, 900, 600);
        fenster.show();
    }
};

}  // namespace

class DialogTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        schliesst_setzen(false);
        QVERIFY(!offen());
    }

    void platzierung_data() {
        QTest::addColumn<QRect>("aufrufer");
        QTest::addColumn<QSize>("groesse");
        QTest::addColumn<QPoint>("erwartet");
        QTest::newRow("mitte, ein Drittel")
            << QRect(100, 50, 900, 600) << QSize(300, 200) << QPoint(400, 183);
        QTest::newRow("breiter als der Aufrufer")
            << QRect(100, 50, 900, 600) << QSize(1000, 200) << QPoint(100, 183);
        QTest::newRow("höher als der Aufrufer")
            << QRect(100, 50, 900, 600) << QSize(300, 700) << QPoint(400, 50);
        QTest::newRow("Aufrufer links oben außerhalb")
            << QRect(-500, -400, 600, 500) << QSize(300, 200) << QPoint(0, 0);
    }
    void platzierung() {
        QFETCH(QRect, aufrufer);
        QFETCH(QSize, groesse);
        QFETCH(QPoint, erwartet);
        QCOMPARE(kelvaro::gui::platzierung(aufrufer, groesse), erwartet);
    }

    void beide_designs_data() {
        QTest::addColumn<bool>("klassisch");
        QTest::newRow("win95") << true;
        QTest::newRow("modern") << false;
    }

    // frage: Return takes the default button, Escape and the close request give false, the
    // buttons give their value; the labels are the caller's.
    void frage_data() {
        QTest::addColumn<bool>("klassisch");
        QTest::addColumn<bool>("default_ja");
        QTest::addColumn<QString>("aktion");
        QTest::addColumn<bool>("erwartet");
        for (bool k : {true, false}) {
            const char* d = k ? "win95 " : "modern ";
            QTest::addRow("%sReturn, Ja vorbelegt", d) << k << true << "return" << true;
            QTest::addRow("%sReturn, Nein vorbelegt", d) << k << false << "return" << false;
            QTest::addRow("%sEscape", d) << k << true << "escape" << false;
            QTest::addRow("%sSchließen", d) << k << true << "schliessen" << false;
            QTest::addRow("%sKnopf Ja", d) << k << false << "ja" << true;
            QTest::addRow("%sKnopf Nein", d) << k << true << "nein" << false;
        }
    }
    void frage() {
        QFETCH(bool, klassisch);
        QFETCH(bool, default_ja);
        QFETCH(QString, aktion);
        QFETCH(bool, erwartet);
        KLASSISCH = klassisch;
        Hauptfenster haupt;
        QString titel;
        spaeter([&] {
            QWidget* b = aktiver_dialog();
            QVERIFY(b);
            titel = b->windowTitle();
            QVERIFY(knopf_mit(b, QStringLiteral("Ja, alle")));
            if (aktion == "return")
                QTest::keyClick(b, Qt::Key_Return);
            else if (aktion == "escape")
                QTest::keyClick(b, Qt::Key_Escape);
            else if (aktion == "schliessen")
                b->close();
            else
                QTest::mouseClick(knopf_mit(b, aktion == "ja" ? QStringLiteral("Ja, alle")
                                                              : QStringLiteral("Nein, behalten")),
                                  Qt::LeftButton);
        });
        const bool antwort = kelvaro::gui::frage(
            &haupt.fenster, QStringLiteral("Frage"), QStringLiteral("Wirklich?"),
            QStringLiteral("Ja, alle"), QStringLiteral("Nein, behalten"), default_ja);
        QCOMPARE(antwort, erwartet);
        QCOMPARE(titel, QStringLiteral("Frage"));
        QVERIFY(!offen());
    }

    // The tests' box answerer: a box nobody expected (an error in between) is cancelled, so the
    // test cannot hang, and fails the test unless the test allowed extras.
    void boxen_unerwartet_data() {
        QTest::addColumn<bool>("erlaubt");
        QTest::newRow("schlägt fehl") << false;
        QTest::newRow("erlaubt") << true;
    }
    void boxen_unerwartet() {
        QFETCH(bool, erlaubt);
        Hauptfenster haupt;
        bool antwort = false;
        QStringList gesehen;
        {
            kelvaro::test::Boxen boxen;
            boxen.antwort(QStringLiteral("Frage"), QStringLiteral("Ja"));
            if (erlaubt) boxen.extras_erlaubt();
            info(&haupt.fenster, QStringLiteral("Fehler"), QStringLiteral("Dazwischen"));
            antwort = kelvaro::gui::frage(&haupt.fenster, QStringLiteral("Frage"),
                                          QStringLiteral("Weiter?"));
            QTRY_VERIFY(boxen.fertig());
            gesehen = boxen.gesehen;
            // The failure comes when the answerer goes; a check after it would pass unexpectedly.
            if (!erlaubt) QEXPECT_FAIL("", "an unexpected box fails the test", Continue);
        }
        QVERIFY(antwort);
        QCOMPARE(gesehen, (QStringList{QStringLiteral("Fehler: Dazwischen"),
                                       QStringLiteral("Frage: Weiter?")}));
    }

    // eingabe: the text exactly as typed, an empty text is no cancel, cancelling gives nothing.
    void eingabe_data() {
        QTest::addColumn<bool>("klassisch");
        QTest::addColumn<QString>("tippen");
        QTest::addColumn<bool>("abbrechen");
        QTest::addColumn<QVariant>("erwartet");
        for (bool k : {true, false}) {
            const char* d = k ? "win95 " : "modern ";
            QTest::addRow("%sersetzt den Vorschlag", d)
                << k << " Neu " << false << QVariant(" Neu ");
            QTest::addRow("%sleer bestätigt", d) << k << "" << false << QVariant(QString(""));
            QTest::addRow("%sabgebrochen", d) << k << "x" << true << QVariant();
        }
    }
    void eingabe() {
        QFETCH(bool, klassisch);
        QFETCH(QString, tippen);
        QFETCH(bool, abbrechen);
        QFETCH(QVariant, erwartet);
        KLASSISCH = klassisch;
        Hauptfenster haupt;
        spaeter([&] {
            QWidget* b = aktiver_dialog();
            QVERIFY(b);
            auto* feld = b->findChild<QLineEdit*>(QStringLiteral("feld"));
            QVERIFY(feld);
            QCOMPARE(feld->selectedText(), QStringLiteral("Oktober 2026"));
            if (tippen.isEmpty())
                QTest::keyClick(feld, Qt::Key_Delete);
            else
                QTest::keyClicks(feld, tippen);
            QTest::keyClick(feld, abbrechen ? Qt::Key_Escape : Qt::Key_Return);
        });
        auto antwort =
            kelvaro::gui::eingabe(&haupt.fenster, QStringLiteral("Titel"), QStringLiteral("Name:"),
                                  QStringLiteral("Oktober 2026"));
        if (erwartet.isValid()) {
            QVERIFY(antwort.has_value());
            QCOMPARE(*antwort, erwartet.toString());
        } else {
            QVERIFY(!antwort.has_value());
        }
    }

    // While shutting down no dialog opens: the caller gets "cancelled" at once.
    void schliessmarke() {
        Hauptfenster haupt;
        schliesst_setzen(true);
        int gezeigt = 0;
        spaeter([&] { gezeigt += aktiver_dialog() != nullptr; });
        QVERIFY(!kelvaro::gui::frage(&haupt.fenster, QStringLiteral("F"), QStringLiteral("?")));
        QVERIFY(!kelvaro::gui::eingabe(&haupt.fenster, QStringLiteral("E"), QStringLiteral("?")));
        QCoreApplication::processEvents();
        QCOMPARE(gezeigt, 0);
        schliesst_setzen(false);
    }

    // With a dialog open, a click on the caller's content does nothing but bring the dialog
    // forward with a flash; a release or a key brings it forward without one.
    void sperre_schneidet_ab() {
        QFETCH(bool, klassisch);
        KLASSISCH = klassisch;
        Hauptfenster haupt;
        QList<bool> aufrufe;
        auto* dialog = new ProbeDialog(&haupt.fenster, &aufrufe);
        bool geprueft = false;
        spaeter([&] {
            QVERIFY(gesperrt(haupt.knopf));
            QVERIFY(!gesperrt(dialog->knopf_));
            QTest::mouseClick(haupt.knopf, Qt::LeftButton);
            QCOMPARE(haupt.klicks, 0);
            QTest::keyClick(haupt.knopf, Qt::Key_Space);
            QCOMPARE(haupt.klicks, 0);
            QCOMPARE(aufrufe.value(0), true);   // press: forward and flash
            QCOMPARE(aufrufe.value(1), false);  // release: forward only
            geprueft = true;
            QTest::mouseClick(dialog->knopf_, Qt::LeftButton);
        });
        QCOMPARE(dialog->zeigen(), std::optional<int>(7));
        QVERIFY(geprueft);
        QVERIFY(!gesperrt(haupt.knopf));
        QTest::mouseClick(haupt.knopf, Qt::LeftButton);
        QCOMPARE(haupt.klicks, 1);
    }
    void sperre_schneidet_ab_data() { beide_designs_data(); }

    // A box opened from a dialog locks the dialog's content but not its self-drawn title bar,
    // and the main window stays locked by the first dialog until that one closes.
    void verschachtelt() {
        KLASSISCH = true;
        Hauptfenster haupt;
        auto* dialog = new ProbeDialog(&haupt.fenster, nullptr);
        bool innen = false;
        spaeter([&] {
            spaeter([&] {
                QWidget* b = aktiver_dialog();
                QVERIFY(b && b != dialog);
                QVERIFY(gesperrt(dialog->knopf_));
                QVERIFY(dialog->titelleiste());
                QVERIFY(!gesperrt(dialog->titelleiste()));
                QVERIFY(gesperrt(haupt.knopf));
                innen = true;
                QTest::keyClick(b, Qt::Key_Return);
            });
            kelvaro::gui::info(dialog, QStringLiteral("Info"), QStringLiteral("Gespeichert."));
            QVERIFY(!gesperrt(dialog->knopf_));
            QVERIFY(gesperrt(haupt.knopf));
            QCOMPARE(oberstes(), dialog);
            dialog->abbrechen();
        });
        QCOMPARE(dialog->zeigen(), std::optional<int>());
        QVERIFY(innen);
        QVERIFY(!gesperrt(haupt.knopf));
        QVERIFY(!offen());
    }

    // The self-drawn close button of a dialog stays clickable while a box opened from it is
    // open; it must not close the dialog under the box's wait, only bring the box forward.
    void schliessen_unter_offener_aktiver_dialog() {
        KLASSISCH = true;
        Hauptfenster haupt;
        QList<bool> aufrufe;
        auto* dialog = new ProbeDialog(&haupt.fenster, &aufrufe);
        bool innen = false;
        spaeter([&] {
            spaeter([&] {
                QWidget* b = aktiver_dialog();
                QVERIFY(b && b != dialog);
                TitelKnopf* zu = dialog->titelleiste()->knopf(QStringLiteral("close"));
                QVERIFY(zu && !gesperrt(zu));
                QTest::mouseClick(zu, Qt::LeftButton);
                QCoreApplication::processEvents();
                QCOMPARE(oberstes(), b);
                innen = true;
                QTest::keyClick(b, Qt::Key_Return);
            });
            kelvaro::gui::info(dialog, QStringLiteral("Info"), QStringLiteral("Offen"));
            dialog->abbrechen();
        });
        QCOMPARE(dialog->zeigen(), std::optional<int>());
        QVERIFY(innen);
        QVERIFY(!offen());
    }

    // Two dialogs over the same window (a question at start and the tip of the day): closing
    // the first leaves the window locked while the second is open.
    void zwei_sperren_auf_einem_fenster() {
        KLASSISCH = false;
        Hauptfenster haupt;
        auto* erster = new ProbeDialog(&haupt.fenster, nullptr);
        auto* zweiter = new ProbeDialog(&haupt.fenster, nullptr);
        bool fertig = false;
        spaeter([&] {
            spaeter([&] {
                QCOMPARE(oberstes(), zweiter);
                erster->abbrechen();
                QCoreApplication::processEvents();
                QVERIFY(gesperrt(haupt.knopf));
                QCOMPARE(oberstes(), zweiter);
                QTest::mouseClick(haupt.knopf, Qt::LeftButton);
                QCOMPARE(haupt.klicks, 0);
                QTest::mouseClick(zweiter->knopf_, Qt::LeftButton);
            });
            QCOMPARE(zweiter->zeigen(), std::optional<int>(7));
            fertig = true;
        });
        QCOMPARE(erster->zeigen(), std::optional<int>());
        QVERIFY(fertig);
        QVERIFY(!gesperrt(haupt.knopf));
        QVERIFY(!offen());
    }

    // A dialog that vanished without releasing its lock does not block: oberstes drops it, and a
    // widget destroyed while locked does not disturb the release.
    void tote_eintraege() {
        QWidget fenster;
        auto* kind = new QPushButton(&fenster);
        auto* weg = new QPushButton(&fenster);
        auto* dialog = new QWidget;
        {
            Sperre sperre(&fenster, dialog);
            QCOMPARE(oberstes(), dialog);
            QVERIFY(gesperrt(kind));
            delete weg;
            delete dialog;
            QVERIFY(!offen());
        }
        QVERIFY(!gesperrt(kind));
    }

    // Escape, the close request and the window's result: the dialog is gone when zeigen returns,
    // and the caller's content is free again.
    void geschlossen_ist_weg() {
        QFETCH(bool, klassisch);
        KLASSISCH = klassisch;
        Hauptfenster haupt;
        auto* dialog = new ProbeDialog(&haupt.fenster, nullptr);
        QPointer<QWidget> beobachter(dialog);
        QPoint lage;
        QSize groesse;
        spaeter([&] {
            // move() places the window with its frame, if the system draws one.
            lage = dialog->frameGeometry().topLeft();
            groesse = dialog->size();
            QVERIFY(aktiver_dialog() == dialog);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QCOMPARE(dialog->zeigen(), std::optional<int>());
        QVERIFY(beobachter.isNull());
        QCOMPARE(lage, kelvaro::gui::platzierung(haupt.fenster.geometry(), groesse));
    }
    void geschlossen_ist_weg_data() { beide_designs_data(); }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    design_setzen(QStringLiteral("win95"));
    apply(app);
    DialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "dialog_test.moc"
