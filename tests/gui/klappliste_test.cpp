// The drop-down lists of every dialog that has one, driven as a user does: a click on the arrow,
// F4 or Alt+Down opens the list; Escape then closes only the list and Return picks its entry,
// while the dialog stays open with what was typed; the next Escape closes the dialog as before.
#include <kelvaro/db.h>
#include <kelvaro/gui/app/app.h>
#include <kelvaro/gui/app/positionen_modell.h>
#include <kelvaro/gui/dialog.h>
#include <kelvaro/gui/dialogs/assistent.h>
#include <kelvaro/gui/modal.h>

#include <daten_ordner.h>
#include <fake_systemdialoge.h>
#include <gui_hilfen.h>
#include <kleiner_monat.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

#include <fstream>
#include <functional>

using namespace kelvaro;
using namespace kelvaro::gui;
using kelvaro::test::Daten;
namespace fs = std::filesystem;

namespace {

// The test's surroundings: the main window over a small month, and the system's dialogs.
struct Umfeld {
    Daten d;
    test::FakeSystemdialoge system;
    std::unique_ptr<App> app;

    explicit Umfeld(const QString& design) {
        {
            Datenbank db(d.db());
            test::kleiner_monat(db);
        }
        std::ofstream(d.einstellungen())
            << R"({"assistent_erledigt": true, "tipps_beim_start": false, "design": ")"
            << design.toStdString() << "\"}";
        app = std::make_unique<App>();
        app->setGeometry(40, 30, 1100, 700);
        app->show();
    }
};

// One dialog with a drop-down: the command that opens it, what is done in it first (a page to
// turn, a row to choose), the drop-down, the entry typed into, and the question its closing
// brings with the button that answers it.
struct Fall {
    const char* titel;
    std::function<void(Umfeld&)> oeffnen;
    std::function<void(Umfeld&, QWidget*, test::Boxen&)> vorher;
    const char* liste;
    const char* feld;     // null: the dialog has no entry
    const char* frage;    // null: Escape closes it without a question
    const char* antwort;  // the button of the question
};

void klick_auf(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton);
}

// The first row of a list in the dialog, chosen by a click.
void erste_zeile(QWidget* dialog, const QString& name) {
    auto* liste = dialog->findChild<QTreeView*>(name);
    QVERIFY(liste);
    const QRect zeile = liste->visualRect(liste->model()->index(0, 0));
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, zeile.center());
}

const Fall FAELLE[] = {
    {"Abrechnungen exportieren",
     [](Umfeld& u) { u.app->exportieren(); },
     {},
     "basis",
     "von",
     nullptr,
     nullptr},
    {"Händler verwalten",
     [](Umfeld& u) { u.app->haendler(); },
     {},
     "kennung_art",
     "name",
     "Händler",
     "Nein"},
    {"Kennung zuordnen",
     [](Umfeld& u) { u.app->kennung_zuordnen("freenet", "9999"); },
     {},
     "haendler",
     nullptr,
     nullptr,
     nullptr},
    {"Eigene Kennungen",
     [](Umfeld& u) { u.app->eigene_verwalten(); },
     {},
     "anbieter",
     "wert",
     nullptr,
     nullptr},
    {"Provisionsarten", [](Umfeld& u) { u.app->provisionsarten(); },
     [](Umfeld&, QWidget* d, test::Boxen&) { erste_zeile(d, QStringLiteral("liste")); },
     "behandlung", nullptr, nullptr, nullptr},
    {"Händler zuweisen",
     [](Umfeld& u) {
         u.app->ptree()->selectionModel()->select(
             u.app->pmodell()->index(0, 0),
             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
         u.app->haendler_zuweisen(false);
     },
     {},
     "haendler",
     nullptr,
     nullptr,
     nullptr},
    {"Kelvaro – Einrichtung", [](Umfeld& u) { u.app->assistent(); },
     [](Umfeld& u, QWidget* d, test::Boxen& boxen) {
         // The dealer page, its lists filled from a statement file.
         auto* w = qobject_cast<Einrichtungsassistent*>(d);
         QVERIFY(w);
         klick_auf(w->weiter_knopf());
         klick_auf(w->weiter_knopf());
         QCOMPARE(w->nr(), 2);
         u.system.antworten = {{QStringLiteral(KELVARO_FIXTURES "/freenet_cp1252.csv")}};
         boxen.taste(QStringLiteral("Nummern vorschlagen"), Qt::Key_Return);
         klick_auf(w->findChild<QPushButton*>(QStringLiteral("vorschlagen")));
         QVERIFY(w->fn_auswahl()->count() > 0);
     },
     "fn", "name", "Einrichtung abbrechen", "Ja"},
};

bool liste_offen(QComboBox* box) {
    return box->view()->isVisible() && QApplication::activePopupWidget() == box->view()->window();
}

// Waits until the list of `box` is closed and its dialog `d` is the active window again. A desktop
// leaves the dialog active while its list is open; the offscreen platform makes the list the
// active window and gives the activation back to nobody, so the test hands it back.
bool liste_zu(const QPointer<QComboBox>& box, const QPointer<QWidget>& d) {
    if (!QTest::qWaitFor([box] { return !box || !liste_offen(box); }) || !d) return false;
    d->activateWindow();
    return QTest::qWaitFor([d] { return d && QApplication::activeWindow() == d; });
}

// A key as the window system hands it over while the list is open: to the list's window.
void an_die_liste(Qt::Key taste) {
    QWidget* liste = QApplication::activePopupWidget();
    QVERIFY(liste && liste->windowHandle());
    QTest::keyClick(liste->windowHandle(), taste);
}

}  // namespace

class KlapplisteTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { test::plattform_hinweise_ausblenden(); }
    void init() { schliesst_setzen(false); }
    void cleanup() { QVERIFY(!offen()); }

    void escape_schliesst_nur_die_liste_data() {
        QTest::addColumn<int>("fall");
        QTest::addColumn<QString>("design");
        for (const QString& design : {QStringLiteral("win95"), QStringLiteral("modern")})
            for (int i = 0; i < static_cast<int>(std::size(FAELLE)); ++i)
                QTest::addRow("%s, %s", FAELLE[i].titel, qPrintable(design)) << i << design;
    }
    void escape_schliesst_nur_die_liste() {
        QFETCH(int, fall);
        QFETCH(QString, design);
        const Fall& f = FAELLE[fall];
        Umfeld u(design);
        QVERIFY(QTest::qWaitForWindowActive(u.app.get()));
        const QString titel = QString::fromUtf8(f.titel);
        const QString getippt = QStringLiteral("17");
        bool gesehen = false, geschlossen = false;
        test::beim_dialog(titel, [&](QWidget* d) {
            gesehen = true;
            const QPointer<QWidget> dialog(d);
            // Any box the dialog opens meanwhile is seen: a question its closing asks is
            // answered, any other one is cancelled and fails the test.
            test::Boxen wache([d](QWidget* w) { return w == d; });
            [&] {
                if (f.vorher) f.vorher(u, d, wache);
                if (QTest::currentTestFailed()) return;
                const QPointer<QComboBox> box =
                    d->findChild<QComboBox*>(QString::fromUtf8(f.liste));
                QVERIFY(box && box->isVisible() && box->isEnabled());
                QLineEdit* feld = nullptr;
                QString text;
                if (f.feld) {
                    feld = d->findChild<QLineEdit*>(QString::fromUtf8(f.feld));
                    QVERIFY(feld);
                    klick_auf(feld);
                    QTest::keyClick(feld, Qt::Key_End);
                    QTest::keyClicks(feld, getippt);
                    text = feld->text();
                    QVERIFY(text.endsWith(getippt));
                }
                const int gewaehlt = box->currentIndex();

                // A click on the arrow opens the list; Escape closes the list alone.
                QTest::mouseClick(box, Qt::LeftButton, {},
                                  QPoint(box->width() - 6, box->height() / 2));
                QTRY_VERIFY(liste_offen(box));
                an_die_liste(Qt::Key_Escape);
                QVERIFY(liste_zu(box, dialog));
                QVERIFY(dialog && dialog->isVisible());
                QCOMPARE(oberstes(), d);
                if (feld) QCOMPARE(feld->text(), text);
                QCOMPARE(box->currentIndex(), gewaehlt);

                // F4 with the focus on the drop-down opens it again; Escape again closes it.
                const auto fokus = [] { return QApplication::focusWidget(); };
                QVERIFY(fokus() == box || (box->lineEdit() && fokus() == box->lineEdit()));
                QTest::keyClick(fokus(), Qt::Key_F4);
                QTRY_VERIFY(liste_offen(box));
                an_die_liste(Qt::Key_Escape);
                QVERIFY(liste_zu(box, dialog));
                QVERIFY(dialog && dialog->isVisible());

                // Alt+Down opens it; Return picks the entry and leaves the dialog open.
                QTest::keyClick(fokus(), Qt::Key_Down, Qt::AltModifier);
                QTRY_VERIFY(liste_offen(box));
                QTest::keyClick(box->view(), Qt::Key_End);
                an_die_liste(Qt::Key_Return);
                QVERIFY(liste_zu(box, dialog));
                QVERIFY(dialog && dialog->isVisible());
                QCOMPARE(oberstes(), d);
                QCOMPARE(box->currentIndex(), box->count() - 1);
                if (feld) QCOMPARE(feld->text(), text);

                // With the list closed, Escape closes the dialog as it always did.
                if (f.frage)
                    wache.antwort(QString::fromUtf8(f.frage), QString::fromUtf8(f.antwort));
                QTest::keyClick(fokus(), Qt::Key_Escape);
                QTRY_VERIFY(!dialog || !dialog->isVisible());
                QVERIFY(wache.fertig());
                geschlossen = true;
            }();
            // A step that stopped at a failed check must not leave the dialog waiting.
            if (dialog && dialog->isVisible())
                if (auto* offen = qobject_cast<Dialog*>(dialog.data())) offen->destroy();
            wache.stoppen();
            const QStringList unerwartet = wache.unerwartete_melden();
            QVERIFY2(unerwartet.isEmpty(), qPrintable(unerwartet.join(QLatin1Char('|'))));
        });
        f.oeffnen(u);
        QVERIFY(gesehen);
        QVERIFY(geschlossen);
        QVERIFY(!offen());
    }
};

QTEST_MAIN(KlapplisteTest)
#include "klappliste_test.moc"
