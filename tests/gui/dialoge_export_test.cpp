// The export dialog (dealer list with its ticks, options read from and written to the settings
// map, the period fields, the folder chooser, PDF and e-mail drafts), the settings dialog (with the
// sender of the statements) and the about box, driven as a user would on the offscreen platform.
#include <kelvaro/config.h>
#include <kelvaro/email.h>
#include <kelvaro/gui/dialogs/einstellungen.h>
#include <kelvaro/gui/dialogs/export.h>
#include <kelvaro/gui/dialogs/info.h>
#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/win95.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <dialog_hilfen.h>
#include <gui_hilfen.h>

#include <chrono>
#include <functional>

using namespace kelvaro;
using namespace kelvaro::gui;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(std::optional<Zeitraum>)

using kelvaro::test::aktiver_dialog;
using kelvaro::test::im_dialog;

using kelvaro::test::Hauptfenster;
using kelvaro::test::Meldung;
using kelvaro::test::meldung_bestaetigen;
using kelvaro::test::tippen;

namespace {

// Dialogs built while it lives draw their own frame (win95) or use the system's (modern).
struct Design {
    // Holds the value KLASSISCH had when the guard was built, so the destructor can restore it
    // even when a failed check leaves the test early. The member initializer runs before the
    // constructor body overwrites the flag, so the old value is the one saved.
    bool vorher = KLASSISCH;
    explicit Design(bool klassisch) { KLASSISCH = klassisch; }
    ~Design() { KLASSISCH = vorher; }
    // Copying is deleted so that exactly one guard restores the saved flag for each scope.
    Design(const Design&) = delete;
    Design& operator=(const Design&) = delete;
};

// Looks up a child widget of type W by object name anywhere below the dialog. A missing name
// aborts the whole run through qFatal instead of returning null, so callers never dereference a
// null pointer.
template <class W>
W* kind(QWidget* dialog, const char* name) {
    auto* w = dialog->findChild<W*>(QString::fromLatin1(name));
    if (!w) qFatal("kein Element %s", name);
    return w;
}

// Presses the named push button with a real left mouse click, so its clicked signal fires the way
// it would for a user.
void klicken(QWidget* dialog, const char* name) {
    QTest::mouseClick(kind<QPushButton>(dialog, name), Qt::LeftButton);
}

// Finds a button by its visible label, for buttons the tests reach by text such as "Exportieren"
// or "OK". The first match in findChildren order wins. No match aborts through qFatal, which does
// not return, so no return statement follows the loop.
QPushButton* knopf_mit_text(QWidget* dialog, const QString& text) {
    for (auto* k : dialog->findChildren<QPushButton*>())
        if (k->text() == text) return k;
    qFatal("kein Knopf %s", qPrintable(text));
}

// Reads the display text of one cell through the view's model, so it checks what the model reports
// rather than what is painted.
QString zelle(QTreeView* liste, int zeile, int spalte) {
    return liste->model()->index(zeile, spalte).data().toString();
}

// Collects column 0 of every row from top to bottom. The list shows its ticks there as the text
// "[x]" or "[ ]", so {"[ ]", "[x]", "[x]"} means the second and third rows are ticked.
QStringList haken_spalte(QTreeView* liste) {
    QStringList h;
    for (int i = 0; i < liste->model()->rowCount(); ++i) h << zelle(liste, i, 0);
    return h;
}

// Clicks the centre of the cell's visual rectangle on the viewport, because the view receives its
// mouse events there. The modifiers let a test extend the selection, for example with Ctrl.
void zelle_klicken(QTreeView* liste, int zeile, int spalte, Qt::KeyboardModifiers mod = {}) {
    const QRect r = liste->visualRect(liste->model()->index(zeile, spalte));
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, mod, r.center());
}

// Three dealers in a fixed order whose ids 7, 3 and 9 are not sorted, so tests can tell list order
// from id order. The tests read the fields as id, name, position count and payout in cents: 12345
// shows as "123,45 €" and -250 as "-2,50 €".
std::vector<ExportHaendler> drei_haendler() {
    return {{7, "Alpha Mobil", 3, 12345}, {3, "Beta Telecom", 1, 0}, {9, "Funk Schmidt", 12, -250}};
}

// A folder chooser that records its calls and answers from a list.
struct Ordnerwahl {
    // Answers handed out one per call, taken from the front. An empty QString stands for a
    // cancelled chooser, and an empty QString is also returned once the list runs out.
    QStringList antworten;
    // Every start folder the dialog passed in, in call order, so a test can check where the
    // chooser opened and also that it was never opened at all.
    QStringList starts;
    // The returned callable captures this object by pointer, so the Ordnerwahl must stay alive as
    // long as the dialog may call it. Each test keeps it on the stack next to the dialog.
    OrdnerWahl wahl() {
        return [this](QWidget*, const QString& start) {
            starts << start;
            return antworten.isEmpty() ? QString() : antworten.takeFirst();
        };
    }
};

// What the settings dialog returns when only the path and the design were touched.
EinstellungenWahl wahl_ohne_absender(std::string pfad, std::string design) {
    // Every sender and template field keeps its default-constructed value. Comparing this against
    // a returned choice therefore also checks that untouched sender fields come back in that
    // state.
    EinstellungenWahl w;
    w.pfad = std::move(pfad);
    w.design = std::move(design);
    return w;
}

}  // namespace

// Each private slot is one test function run by QTest::qExec. A slot ending in _data supplies the
// rows for the slot of the same name. init and cleanup run around every row.
class DialogeExportTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        schliesst_setzen(false);
        // Every test must start with no dialog open and end the same way, so cleanup catches a
        // dialog left open by one test before it can disturb the next.
        QVERIFY(!offen());
    }
    void cleanup() { QVERIFY(!offen()); }

    // The list as given, ticks from the pre-ticked set, the texts and the options read from the
    // settings map; a successful export returns every choice and writes them back, dropping the
    // old key export_pro_anbieter and keeping unknown keys.
    void anzeige_und_erfolg_data() {
        QTest::addColumn<bool>("klassisch");
        QTest::newRow("win95") << true;
        QTest::newRow("modern") << false;
    }
    // The steps given to im_dialog act on the dialog while it is active, as the first check in
    // each block shows. They are set up before zeigen() and end with the click or key that closes
    // the dialog, after which zeigen() returns the choice.
    void anzeige_und_erfolg() {
        QFETCH(bool, klassisch);
        // The guard is built before the dialog so the dialog is created under the chosen design.
        // It resets the flag when the test returns.
        const Design design(klassisch);
        Hauptfenster haupt;
        Einstellungen e = config::DEFAULTS();
        e["export_ordner"] = "/daten/export";
        e["export_anbieter_getrennt"] = true;
        e["export_null_weglassen"] = false;
        e["export_kopfzeile"] = true;
        e["export_summe"] = false;
        e["export_basis"] = "abrechnung";
        // export_pro_anbieter is the older key, which a successful export removes. "unbekannt"
        // stands for a key the dialog does not know and must keep untouched.
        e["export_pro_anbieter"] = true;
        e["unbekannt"] = 5;
        Ordnerwahl ordner;
        // The pre-tick set {3, 9} is matched by dealer id, not by row, so the second and third
        // rows start ticked. The recording chooser lets the test prove it was never opened while
        // the folder field was filled.
        auto* dialog = new ExportDialog(&haupt.fenster, drei_haendler(), {3, 9}, e, "Oktober 2026",
                                        ordner.wahl());
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Abrechnungen exportieren"));
            auto* liste = kind<QTreeView>(dialog, "liste");
            // While it is in scope, the model tester checks the list's model for consistency on
            // every change and reports breaches as QtTest failures. It ends with the steps, before
            // the dialog goes away.
            QAbstractItemModelTester pruefer(
                liste->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
            // The list holds keyboard focus when the dialog opens, so Space can toggle ticks
            // without a click first.
            QCOMPARE(QApplication::focusWidget(), liste);
            QCOMPARE(liste->model()->rowCount(), 3);
            QCOMPARE(liste->model()->headerData(0, Qt::Horizontal).toString(), QString());
            QCOMPARE(liste->model()->headerData(1, Qt::Horizontal).toString(),
                     QStringLiteral("Händler"));
            QCOMPARE(liste->model()->headerData(2, Qt::Horizontal).toString(),
                     QStringLiteral("Pos."));
            QCOMPARE(liste->model()->headerData(3, Qt::Horizontal).toString(),
                     QStringLiteral("Auszahlung"));
            QCOMPARE(liste->header()->sectionSize(0), 40);
            QCOMPARE(haken_spalte(liste), (QStringList{"[ ]", "[x]", "[x]"}));
            QCOMPARE(zelle(liste, 0, 1), QStringLiteral("Alpha Mobil"));
            QCOMPARE(zelle(liste, 0, 2), QStringLiteral("3"));
            // The payout is stored in cents and shown with a decimal comma and the euro sign,
            // keeping the sign for negative amounts: -250 becomes "-2,50 €".
            QCOMPARE(zelle(liste, 0, 3), QStringLiteral("123,45 €"));
            QCOMPARE(zelle(liste, 2, 3), QStringLiteral("-2,50 €"));
            QCOMPARE(kind<QLineEdit>(dialog, "titel")->text(), QStringLiteral("Oktober 2026"));
            QCOMPARE(kind<QLineEdit>(dialog, "ordner")->text(), QStringLiteral("/daten/export"));
            QVERIFY(kind<QCheckBox>(dialog, "getrennt")->isChecked());
            QVERIFY(!kind<QCheckBox>(dialog, "null_weglassen")->isChecked());
            QVERIFY(kind<QCheckBox>(dialog, "kopfzeile")->isChecked());
            QVERIFY(!kind<QCheckBox>(dialog, "summe")->isChecked());
            QVERIFY(kind<QCheckBox>(dialog, "oeffnen")->isChecked());
            QVERIFY(kind<QCheckBox>(dialog, "kennzeichnen")->isChecked());
            QCOMPARE(kind<QCheckBox>(dialog, "kennzeichnen")->text(),
                     QStringLiteral("Exportierte Positionen als abgerechnet kennzeichnen "
                                    "(werden dann nicht noch einmal abgerechnet)"));
            auto* basis = kind<QComboBox>(dialog, "basis");
            QCOMPARE(basis->count(), 2);
            QCOMPARE(basis->itemText(0), QStringLiteral("nach Aktivierungsdatum"));
            // The stored basis "abrechnung" selects the second entry of the combo box. The box is
            // not editable, so only its two entries can ever be chosen.
            QCOMPARE(basis->currentText(),
                     QStringLiteral("nach Abrechnungszeitraum des Anbieters"));
            QVERIFY(!basis->isEditable());

            // Title and folder are typed with blanks around them and come back stripped, so "  Okt
            // " becomes "Okt". The two dates use a four-digit and a two-digit year, and both must
            // give the same year in the returned period.
            tippen(kind<QLineEdit>(dialog, "titel"), QStringLiteral("  Okt  "));
            tippen(kind<QLineEdit>(dialog, "ordner"), QStringLiteral(" /ziel/neu "));
            tippen(kind<QLineEdit>(dialog, "von"), QStringLiteral("1.10.2026"));
            tippen(kind<QLineEdit>(dialog, "bis"), QStringLiteral("31.10.26"));
            kind<QCheckBox>(dialog, "oeffnen")->setChecked(false);
            kind<QCheckBox>(dialog, "kennzeichnen")->setChecked(false);
            kind<QCheckBox>(dialog, "summe")->setChecked(true);
            QTest::mouseClick(knopf_mit_text(dialog, QStringLiteral("Exportieren")),
                              Qt::LeftButton);
        });
        // zeigen() returns an empty optional for a cancel and a filled choice after a successful
        // export.
        const auto wahl = dialog->zeigen();
        QVERIFY(wahl);
        // Only the ticked rows are returned, as ids in list order.
        QCOMPARE(wahl->ids, (std::vector<std::int64_t>{3, 9}));
        QCOMPARE(wahl->ordner, std::string("/ziel/neu"));
        QCOMPARE(wahl->titel, std::string("Okt"));
        QVERIFY(wahl->pro_anbieter && !wahl->null_weglassen && wahl->kopfzeile && wahl->summe);
        QVERIFY(!wahl->oeffnen && !wahl->kennzeichnen);
        QVERIFY(wahl->zeitraum);
        // The period carries the basis from the combo box as the ABRECHNUNG string, next to both
        // parsed days.
        QVERIFY(*wahl->zeitraum ==
                (Zeitraum{2026y / 10 / 1, 2026y / 10 / 31, std::string(ABRECHNUNG)}));
        // The chooser was never called, because a non-blank folder field lets the export go ahead
        // without asking.
        QVERIFY(ordner.starts.isEmpty());

        // The write-back stores every option, including summe, which was changed in the dialog. It
        // erases the old key and leaves the unknown key as it was.
        QCOMPARE(e["export_ordner"], Einstellungen("/ziel/neu"));
        QCOMPARE(e["export_anbieter_getrennt"], Einstellungen(true));
        QCOMPARE(e["export_null_weglassen"], Einstellungen(false));
        QCOMPARE(e["export_kopfzeile"], Einstellungen(true));
        QCOMPARE(e["export_summe"], Einstellungen(true));
        QCOMPARE(e["export_basis"], Einstellungen("abrechnung"));
        QVERIFY(!e.contains("export_pro_anbieter"));
        QCOMPARE(e["unbekannt"], Einstellungen(5));
    }

    // A hand-edited settings file: wrong types and unknown values give the defaults without any
    // error; nothing is stored before a successful export.
    void einstellungen_falscher_art() {
        Hauptfenster haupt;
        // Starting from an empty object instead of DEFAULTS shows that the dialog reads only what
        // it finds. Most values have the wrong JSON type, and export_basis has the right type but
        // an unknown value.
        Einstellungen e = Einstellungen::object();
        e["export_ordner"] = 17;
        e["export_anbieter_getrennt"] = "ja";
        e["export_null_weglassen"] = nullptr;
        // An integer 1 is not taken as true: kopfzeile opens unticked, so there is no
        // number-to-bool conversion.
        e["export_kopfzeile"] = 1;
        e["export_summe"] = "nein";
        e["export_basis"] = "woche";
        e["export_pro_anbieter"] = false;
        // Snapshot to prove that a cancelled dialog writes nothing. That includes the kopfzeile
        // tick made in the dialog and any repair of the wrong-typed keys.
        const Einstellungen vorher = e;
        // An empty pre-tick set leaves every row unticked, and an empty title is accepted when the
        // dialog is built.
        auto* dialog = new ExportDialog(&haupt.fenster, drei_haendler(), {}, e, "");
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            QCOMPARE(kind<QLineEdit>(dialog, "ordner")->text(), QString());
            QVERIFY(!kind<QCheckBox>(dialog, "getrennt")->isChecked());
            // Wrong types fall back to these values: null_weglassen and summe on, getrennt and
            // kopfzeile off, basis by activation date, folder empty.
            QVERIFY(kind<QCheckBox>(dialog, "null_weglassen")->isChecked());
            QVERIFY(!kind<QCheckBox>(dialog, "kopfzeile")->isChecked());
            QVERIFY(kind<QCheckBox>(dialog, "summe")->isChecked());
            QCOMPARE(kind<QComboBox>(dialog, "basis")->currentText(),
                     QStringLiteral("nach Aktivierungsdatum"));
            QCOMPARE(haken_spalte(kind<QTreeView>(dialog, "liste")),
                     (QStringList{"[ ]", "[ ]", "[ ]"}));
            kind<QCheckBox>(dialog, "kopfzeile")->setChecked(true);
            // Escape cancels the dialog the same way a cancel button would.
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QCOMPARE(dialog->zeigen(), std::optional<ExportWahl>());
        QCOMPARE(e, vorher);
    }

    // A click into the tick column toggles its dealer; a click elsewhere only selects; Space
    // toggles every selected row; "Alle" and "Keine" tick and untick all.
    void haken_setzen() {
        Hauptfenster haupt;
        Einstellungen e = config::DEFAULTS();
        e["export_ordner"] = "/ziel";
        // Only id 7, the first row, starts ticked.
        auto* dialog = new ExportDialog(&haupt.fenster, drei_haendler(), {7}, e, "T");
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            auto* liste = kind<QTreeView>(dialog, "liste");
            QAbstractItemModelTester pruefer(
                liste->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
            // A click into the name column selects the second row without changing any tick.
            zelle_klicken(liste, 1, 1);
            QCOMPARE(haken_spalte(liste), (QStringList{"[x]", "[ ]", "[ ]"}));
            QCOMPARE(liste->selectionModel()->selectedRows().size(), 1);
            QCOMPARE(liste->selectionModel()->selectedRows().front().row(), 1);
            // Two clicks into the tick column of the third row turn its tick on and then off
            // again.
            zelle_klicken(liste, 2, 0);
            QCOMPARE(haken_spalte(liste), (QStringList{"[x]", "[ ]", "[x]"}));
            zelle_klicken(liste, 2, 0);
            QCOMPARE(haken_spalte(liste), (QStringList{"[x]", "[ ]", "[ ]"}));

            // Rows 0 and 1 selected: Space flips both.
            zelle_klicken(liste, 0, 1);
            // Ctrl-click adds the second row to the selection without clearing the first. Column 2
            // behaves like any column other than the tick column.
            zelle_klicken(liste, 1, 2, Qt::ControlModifier);
            QCOMPARE(liste->selectionModel()->selectedRows().size(), 2);
            // Space flips each selected row on its own, from on to off for the first row and from
            // off to on for the second. It does not set all selected rows to one shared state.
            QTest::keyClick(liste, Qt::Key_Space);
            QCOMPARE(haken_spalte(liste), (QStringList{"[ ]", "[x]", "[ ]"}));

            klicken(dialog, "alle");
            QCOMPARE(haken_spalte(liste), (QStringList{"[x]", "[x]", "[x]"}));
            klicken(dialog, "keine");
            QCOMPARE(haken_spalte(liste), (QStringList{"[ ]", "[ ]", "[ ]"}));
            // The third row is ticked before the first, so the id order of the result cannot come
            // from the order of ticking.
            zelle_klicken(liste, 2, 0);
            zelle_klicken(liste, 0, 0);
            QTest::mouseClick(knopf_mit_text(dialog, QStringLiteral("Exportieren")),
                              Qt::LeftButton);
        });
        const auto wahl = dialog->zeigen();
        QVERIFY(wahl);
        // List order, not the order of ticking.
        QCOMPARE(wahl->ids, (std::vector<std::int64_t>{7, 9}));
    }

    // Refused exports: a warning each, the dialog stays open and the settings stay untouched;
    // afterwards a valid input still exports.
    void abgelehnt_data() {
        // With keine set, the test unticks every dealer through "Keine" before exporting.
        QTest::addColumn<bool>("keine");
        QTest::addColumn<QString>("von");
        QTest::addColumn<QString>("bis");
        QTest::addColumn<QString>("titel");
        QTest::addColumn<QString>("text");
        // Each row gives one cause of refusal, with the expected title and text of the message
        // box. The date fields stay empty where they are not part of the cause.
        QTest::newRow("kein Händler angehakt")
            << true << QString() << QString() << QStringLiteral("Export")
            << QStringLiteral("Bitte mindestens einen Händler anhaken.");
        // A day that is readable but does not exist in the calendar gets its own reason, separate
        // from text that cannot be read as a date.
        QTest::newRow("kein Kalendertag")
            << false << QStringLiteral("32.10.2026") << QString() << QStringLiteral("Zeitraum")
            << QStringLiteral(
                   "Kein gültiges Datum: '32.10.2026' (diesen Tag gibt es im Kalender "
                   "nicht)");
        QTest::newRow("bis unlesbar")
            << false << QString() << QStringLiteral("morgen") << QStringLiteral("Zeitraum")
            << QStringLiteral("Kein gültiges Datum: 'morgen' (bitte TT.MM.JJJJ)");
        // A von date after bis is refused as an empty period, and both dates are echoed back in a
        // two-digit form.
        QTest::newRow("Beginn nach dem Ende")
            << false << QStringLiteral("01.11.2026") << QStringLiteral("31.10.2026")
            << QStringLiteral("Zeitraum")
            << QStringLiteral(
                   "Der Zeitraum ist leer: „von“ (01.11.2026) liegt nach „bis“ "
                   "(31.10.2026).\nBitte die beiden Daten prüfen.");
    }
    void abgelehnt() {
        QFETCH(bool, keine);
        QFETCH(QString, von);
        QFETCH(QString, bis);
        QFETCH(QString, titel);
        QFETCH(QString, text);
        Hauptfenster haupt;
        Einstellungen e = config::DEFAULTS();
        e["export_ordner"] = "/ziel";
        e["export_pro_anbieter"] = true;
        const Einstellungen vorher = e;
        Ordnerwahl ordner;
        auto* dialog =
            new ExportDialog(&haupt.fenster, drei_haendler(), {7}, e, "T", ordner.wahl());
        // gesehen receives the title and text of the box that meldung_bestaetigen answers. It is
        // armed before the click that raises the box.
        Meldung gesehen;
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            if (keine) klicken(dialog, "keine");
            tippen(kind<QLineEdit>(dialog, "von"), von);
            tippen(kind<QLineEdit>(dialog, "bis"), bis);
            meldung_bestaetigen(&gesehen);
            QTest::mouseClick(knopf_mit_text(dialog, QStringLiteral("Exportieren")),
                              Qt::LeftButton);
            QCOMPARE(gesehen.titel, titel);
            QCOMPARE(gesehen.text, text);
            // After the warning the export dialog is still on top, so a refusal never closes it.
            QCOMPARE(oberstes(), dialog);
            // Nothing is written on refusal. The chooser stays unused because the folder field is
            // filled.
            QCOMPARE(e, vorher);
            QVERIFY(ordner.starts.isEmpty());
            // Put right, the same dialog exports.
            if (keine) klicken(dialog, "alle");
            tippen(kind<QLineEdit>(dialog, "von"), QString());
            tippen(kind<QLineEdit>(dialog, "bis"), QString());
            // Return in the title field exports, the same as clicking "Exportieren".
            QTest::keyClick(kind<QLineEdit>(dialog, "titel"), Qt::Key_Return);
        });
        const auto wahl = dialog->zeigen();
        QVERIFY(wahl);
        QVERIFY(!wahl->ids.empty());
        QVERIFY(!wahl->zeitraum);
        // The old key disappears only once the export succeeds.
        QVERIFY(!e.contains("export_pro_anbieter"));
    }

    // Which period the date fields give: none while both are empty (whatever the basis), open
    // ends, one single day, and the chosen basis.
    void zeitraum_data() {
        // basis is the combo box index: 0 stores "aktivierung" and 1 stores "abrechnung". The
        // returned period carries the same string.
        QTest::addColumn<QString>("von");
        QTest::addColumn<QString>("bis");
        QTest::addColumn<int>("basis");
        QTest::addColumn<std::optional<Zeitraum>>("erwartet");
        // Both an empty field and one holding only blanks count as empty. With both fields empty
        // there is no period, even with basis 1 chosen.
        QTest::newRow("leer, Abrechnung")
            << QString() << QStringLiteral("  ") << 1 << std::optional<Zeitraum>();
        QTest::newRow("nur bis") << QString() << QStringLiteral("30.09.2026") << 0
                                 << std::optional<Zeitraum>(
                                        Zeitraum{std::nullopt, 2026y / 9 / 30, "aktivierung"});
        // An ISO spelling of year, month and day is also accepted, and a single filled field gives
        // a period open at the other end.
        QTest::newRow("nur von") << QStringLiteral("2026-09-01") << QString() << 1
                                 << std::optional<Zeitraum>(
                                        Zeitraum{2026y / 9 / 1, std::nullopt, "abrechnung"});
        // A leap day in a leap year, typed with and without a leading zero, gives a period of one
        // day whose start and end are equal.
        QTest::newRow("ein Tag") << QStringLiteral("29.02.2028") << QStringLiteral("29.2.2028") << 0
                                 << std::optional<Zeitraum>(
                                        Zeitraum{2028y / 2 / 29, 2028y / 2 / 29, "aktivierung"});
    }
    void zeitraum() {
        QFETCH(QString, von);
        QFETCH(QString, bis);
        QFETCH(int, basis);
        QFETCH(std::optional<Zeitraum>, erwartet);
        Hauptfenster haupt;
        Einstellungen e = config::DEFAULTS();
        e["export_ordner"] = "/ziel";
        auto* dialog = new ExportDialog(&haupt.fenster, drei_haendler(), {9}, e, "T");
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            tippen(kind<QLineEdit>(dialog, "von"), von);
            tippen(kind<QLineEdit>(dialog, "bis"), bis);
            kind<QComboBox>(dialog, "basis")->setCurrentIndex(basis);
            QTest::mouseClick(knopf_mit_text(dialog, QStringLiteral("Exportieren")),
                              Qt::LeftButton);
        });
        const auto wahl = dialog->zeigen();
        QVERIFY(wahl);
        QVERIFY(wahl->zeitraum == erwartet);
        // The basis is stored even when no period results.
        QCOMPARE(e["export_basis"], Einstellungen(basis == 0 ? "aktivierung" : "abrechnung"));
    }

    // "Vormonat" fills the previous calendar month, across the turn of the year.
    void vormonat_knopf() {
        Hauptfenster haupt;
        Einstellungen e = config::DEFAULTS();
        // The last argument supplies today's date, so the result does not depend on the clock. A
        // date in January makes the previous month fall in December of the year before. The empty
        // {} passes no folder chooser.
        auto* dialog = new ExportDialog(&haupt.fenster, drei_haendler(), {}, e, "T", {},
                                        [] { return Datum{2026y / 1 / 5}; });
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            // The von field holds unreadable text before the click. "Vormonat" overwrites both
            // fields whatever they held.
            tippen(kind<QLineEdit>(dialog, "von"), QStringLiteral("egal"));
            klicken(dialog, "vormonat");
            QCOMPARE(kind<QLineEdit>(dialog, "von")->text(), QStringLiteral("01.12.2025"));
            QCOMPARE(kind<QLineEdit>(dialog, "bis")->text(), QStringLiteral("31.12.2025"));
            // abbrechen() closes the dialog from code like a cancel, so zeigen() returns an empty
            // optional.
            dialog->abbrechen();
        });
        QCOMPARE(dialog->zeigen(), std::optional<ExportWahl>());
    }

    // The folder: "Durchsuchen..." starts in the entry's folder and a cancel leaves the entry;
    // with a blank entry "Exportieren" asks for a folder and silently stays open when none is
    // chosen, and exports into the one chosen next.
    void zielordner() {
        Hauptfenster haupt;
        Einstellungen e = config::DEFAULTS();
        e["export_ordner"] = "/alt";
        Ordnerwahl ordner;
        // The answers are used in order: cancel, a folder, cancel, and then a folder again.
        ordner.antworten = {QString(), QStringLiteral("/gewaehlt"), QString(),
                            QStringLiteral("/zuletzt")};
        auto* dialog =
            new ExportDialog(&haupt.fenster, drei_haendler(), {3}, e, "T", ordner.wahl());
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            auto* feld = kind<QLineEdit>(dialog, "ordner");
            // The first browse is cancelled, so the field keeps its value.
            klicken(dialog, "durchsuchen");
            QCOMPARE(feld->text(), QStringLiteral("/alt"));
            // The second browse also starts at the field's folder and puts the chosen folder into
            // the field.
            klicken(dialog, "durchsuchen");
            QCOMPARE(feld->text(), QStringLiteral("/gewaehlt"));
            // With the field blank, "Exportieren" opens the chooser from an empty start. The third
            // answer cancels, so the dialog stays open without a warning and stores nothing.
            tippen(feld, QStringLiteral("   "));
            QTest::mouseClick(knopf_mit_text(dialog, QStringLiteral("Exportieren")),
                              Qt::LeftButton);
            QCOMPARE(oberstes(), dialog);
            QCOMPARE(ordner.starts, (QStringList{"/alt", "/alt", ""}));
            QCOMPARE(e["export_ordner"], Einstellungen("/alt"));
            // The second click takes the fourth answer and exports into that folder, which is also
            // stored as the new export folder.
            QTest::mouseClick(knopf_mit_text(dialog, QStringLiteral("Exportieren")),
                              Qt::LeftButton);
        });
        const auto wahl = dialog->zeigen();
        QVERIFY(wahl);
        QCOMPARE(wahl->ordner, std::string("/zuletzt"));
        QCOMPARE(e["export_ordner"], Einstellungen("/zuletzt"));
    }

    // The settings dialog shows the stored design (anything but "win95" counts as modern) and
    // the database path; OK returns the stripped path and the chosen design.
    void einstellungen_data() {
        QTest::addColumn<QString>("design");
        QTest::addColumn<bool>("klassisch");
        QTest::newRow("win95") << QStringLiteral("win95") << true;
        QTest::newRow("modern") << QStringLiteral("modern") << false;
        QTest::newRow("unbekannt") << QStringLiteral("bunt") << false;
        // A missing design key counts as modern, the same as an unknown value.
        QTest::newRow("fehlt") << QString() << false;
    }
    void einstellungen() {
        QFETCH(QString, design);
        QFETCH(bool, klassisch);
        Hauptfenster haupt;
        Einstellungen e = Einstellungen::object();
        // A null QString marks the case where the design key is left out of the settings entirely.
        if (!design.isNull()) e["design"] = design.toStdString();
        auto* dialog = new EinstellungenDialog(&haupt.fenster, e, QStringLiteral("/daten/a.db"));
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Einstellungen"));
            QCOMPARE(kind<QLineEdit>(dialog, "pfad")->text(), QStringLiteral("/daten/a.db"));
            QCOMPARE(kind<QRadioButton>(dialog, "win95")->isChecked(), klassisch);
            QCOMPARE(kind<QRadioButton>(dialog, "modern")->isChecked(), !klassisch);
            QCOMPARE(kind<QRadioButton>(dialog, "modern")->text(),
                     QStringLiteral("Modern (wie Windows 11)"));
            QCOMPARE(kind<QRadioButton>(dialog, "win95")->text(),
                     QStringLiteral("Klassisch (Windows 95, Legacy)"));
            // Switch to the other design and type a path with spaces around it.
            kind<QRadioButton>(dialog, klassisch ? "modern" : "win95")->click();
            tippen(kind<QLineEdit>(dialog, "pfad"), QStringLiteral("  /netz/b.db "));
            QTest::mouseClick(knopf_mit_text(dialog, QStringLiteral("OK")), Qt::LeftButton);
        });
        // The choice holds the stripped path and the switched design. The sender fields were never
        // touched and keep their default state.
        QCOMPARE(dialog->zeigen(), std::optional<EinstellungenWahl>(wahl_ohne_absender(
                                       "/netz/b.db", klassisch ? "modern" : "win95")));
    }

    // "Ändern..." starts at the entry's path; a chosen file replaces it, a cancel leaves it.
    // Cancelling after choosing returns nothing, and Return confirms.
    void einstellungen_datei_waehlen() {
        Hauptfenster haupt;
        const Einstellungen e = config::DEFAULTS();
        QStringList starts;
        QStringList antworten{QStringLiteral("/anders/neu.db"), QString()};
        // Unlike Ordnerwahl, this chooser takes an answer without checking for an empty list, so
        // the list holds exactly the two answers the steps use. The empty second answer stands for
        // a cancel.
        const DateiWahl wahl = [&](QWidget*, const QString& start) {
            starts << start;
            return antworten.takeFirst();
        };
        auto* dialog = new EinstellungenDialog(&haupt.fenster, e, QStringLiteral("/a.db"), wahl);
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            klicken(dialog, "aendern");
            QCOMPARE(kind<QLineEdit>(dialog, "pfad")->text(), QStringLiteral("/anders/neu.db"));
            klicken(dialog, "aendern");
            QCOMPARE(kind<QLineEdit>(dialog, "pfad")->text(), QStringLiteral("/anders/neu.db"));
            // The second call starts at the path the first call put into the field.
            QCOMPARE(starts, (QStringList{"/a.db", "/anders/neu.db"}));
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        // Escape after choosing discards the chosen file: the result is an empty optional.
        QCOMPARE(dialog->zeigen(), std::optional<EinstellungenWahl>());

        // A fresh dialog confirmed with Return and no edits returns the path it was given. With
        // DEFAULTS it reports the modern design.
        auto* zweiter = new EinstellungenDialog(&haupt.fenster, e, QStringLiteral("/a.db"), wahl);
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), zweiter);
            QTest::keyClick(zweiter, Qt::Key_Return);
        });
        QCOMPARE(zweiter->zeigen(),
                 std::optional<EinstellungenWahl>(wahl_ohne_absender("/a.db", "modern")));
    }

    // "Zusätzlich als PDF speichern" and "E-Mail-Entwürfe für die Händler erstellen" are off in
    // fresh settings; a click turns each on, the choice is returned and kept for the next export,
    // where a click turns it off again. A cancelled dialog keeps the settings as they were.
    void pdf_und_entwuerfe_data() {
        QTest::addColumn<bool>("klassisch");
        QTest::newRow("win95") << true;
        QTest::newRow("modern") << false;
    }
    void pdf_und_entwuerfe() {
        QFETCH(bool, klassisch);
        const Design design(klassisch);
        Hauptfenster haupt;
        Einstellungen e = config::DEFAULTS();
        e["export_ordner"] = "/ziel";
        // Each run builds a new dialog on the same settings map, so a run sees what the previous
        // successful run stored. an is the expected state of both boxes before the clicks, and
        // schluss closes the dialog: Escape cancels, Return exports.
        const auto durchgang = [&](bool an, Qt::Key schluss) {
            auto* dialog = new ExportDialog(&haupt.fenster, drei_haendler(), {7}, e, "Okt");
            im_dialog([&] {
                QCOMPARE(aktiver_dialog(), dialog);
                // Room for the title bar and the taskbar of a 1366 × 768 screen.
                QVERIFY2(dialog->frameGeometry().height() <= 768 - 48 - (klassisch ? 0 : 32),
                         qPrintable(QString::number(dialog->frameGeometry().height())));
                auto* pdf = kind<QCheckBox>(dialog, "pdf");
                auto* entwurf = kind<QCheckBox>(dialog, "email_entwurf");
                QCOMPARE(pdf->text(), QStringLiteral("Zusätzlich als PDF speichern"));
                QCOMPARE(entwurf->text(),
                         QStringLiteral("E-Mail-Entwürfe für die Händler erstellen"));
                QVERIFY(pdf->isVisible() && entwurf->isVisible());
                QCOMPARE(pdf->isChecked(), an);
                QCOMPARE(entwurf->isChecked(), an);
                QTest::mouseClick(pdf, Qt::LeftButton);
                QTest::mouseClick(entwurf, Qt::LeftButton);
                QCOMPARE(pdf->isChecked(), !an);
                QCOMPARE(entwurf->isChecked(), !an);
                QTest::keyClick(kind<QLineEdit>(dialog, "titel"), schluss);
            });
            return dialog->zeigen();
        };
        // Run 1 is cancelled, so both settings stay false even though both boxes were clicked on.
        QVERIFY(!durchgang(false, Qt::Key_Escape));
        QCOMPARE(e["export_pdf"], Einstellungen(false));
        QCOMPARE(e["export_email_entwurf"], Einstellungen(false));
        // Run 2 starts with both boxes off, turns them on and exports, so the choice and the
        // settings both become true.
        auto wahl = durchgang(false, Qt::Key_Return);
        QVERIFY(wahl);
        QVERIFY(wahl->pdf && wahl->email_entwurf);
        QCOMPARE(e["export_pdf"], Einstellungen(true));
        QCOMPARE(e["export_email_entwurf"], Einstellungen(true));
        // Run 3 starts with both boxes on from the stored values, turns them off and stores false
        // again.
        wahl = durchgang(true, Qt::Key_Return);
        QVERIFY(wahl);
        QVERIFY(!wahl->pdf && !wahl->email_entwurf);
        QCOMPARE(e["export_pdf"], Einstellungen(false));
        QCOMPARE(e["export_email_entwurf"], Einstellungen(false));
    }

    // The sender of the statements: the fields show what is stored, the template its standard
    // text while none is stored, and a hint names the placeholders. Return in the address adds a
    // line. An e-mail address a draft cannot carry is refused with a box and the focus goes back
    // to its field; put right, OK returns every field stripped. The taller dialog still fits a
    // 1366 × 768 screen with its taskbar.
    void einstellungen_absender_data() {
        QTest::addColumn<bool>("klassisch");
        QTest::newRow("win95") << true;
        QTest::newRow("modern") << false;
    }
    void einstellungen_absender() {
        QFETCH(bool, klassisch);
        const Design design(klassisch);
        Hauptfenster haupt;
        Einstellungen e = config::DEFAULTS();
        // Only the name is stored, so the address and e-mail fields open empty and the template
        // shows the standard text.
        e["absender_name"] = "Handy Laden Kranz";
        auto* dialog = new EinstellungenDialog(&haupt.fenster, e, QStringLiteral("/a.db"));
        Meldung gesehen;
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            QVERIFY2(dialog->frameGeometry().height() <= 768 - 48 - (klassisch ? 0 : 32),
                     qPrintable(QString::number(dialog->frameGeometry().height())));
            QCOMPARE(kind<QLineEdit>(dialog, "absender_name")->text(),
                     QStringLiteral("Handy Laden Kranz"));
            auto* anschrift = kind<QPlainTextEdit>(dialog, "absender_adresse");
            auto* mail = kind<QLineEdit>(dialog, "absender_email");
            auto* vorlage = kind<QPlainTextEdit>(dialog, "email_vorlage");
            QCOMPARE(anschrift->toPlainText(), QString());
            QCOMPARE(mail->text(), QString());
            // The standard template is converted using its data and its length, so it does not
            // need a terminating null.
            QCOMPARE(vorlage->toPlainText(), QString::fromUtf8(email::STANDARD_VORLAGE.data(),
                                                               email::STANDARD_VORLAGE.size()));
            // The placeholders must appear somewhere in the dialog's gathered texts, which is
            // where the hint lists them.
            const QString texte = test::texte(dialog);
            for (const char* platzhalter : {"{name}", "{bezeichnung}", "{summe}"})
                QVERIFY2(texte.contains(QLatin1String(platzhalter)), platzhalter);

            QTest::mouseClick(anschrift->viewport(), Qt::LeftButton);
            test::zeichen_tippen(anschrift, QStringLiteral("Hauptstraße 5"));
            // Return inside the multi-line address inserts a line break instead of confirming the
            // dialog, so the dialog is still on top afterwards.
            QTest::keyClick(anschrift, Qt::Key_Return);
            // Trailing blanks stay in the field but are stripped from the returned choice.
            test::zeichen_tippen(anschrift, QStringLiteral("50667 Köln  "));
            QCOMPARE(oberstes(), dialog);
            QCOMPARE(anschrift->toPlainText(), QStringLiteral("Hauptstraße 5\n50667 Köln  "));

            QTest::mouseClick(mail, Qt::LeftButton);
            // An address containing a space is one a draft cannot carry, so OK must refuse it.
            QTest::keyClicks(mail, QStringLiteral("laden kranz@beispiel.de"));
            meldung_bestaetigen(&gesehen);
            QTest::mouseClick(knopf_mit_text(dialog, QStringLiteral("OK")), Qt::LeftButton);
            QCOMPARE(gesehen.titel, QStringLiteral("Einstellungen"));
            QCOMPARE(gesehen.text,
                     QStringLiteral("„laden kranz@beispiel.de“ ist keine gültige E-Mail-Adresse."
                                    "\n\nBitte die Adresse in der Form name@beispiel.de eingeben "
                                    "oder das Feld leer lassen."));
            QCOMPARE(oberstes(), dialog);
            // QTRY_COMPARE polls because focus returns to the e-mail field only after the box has
            // closed.
            QTRY_COMPARE(QApplication::focusWidget(), mail);
            // The corrected address is typed with blanks around it, and the choice returns it
            // stripped.
            tippen(mail, QStringLiteral(" laden@kranz-mobil.de "));

            QTest::mouseClick(vorlage->viewport(), Qt::LeftButton);
            // Ctrl+A selects the whole standard text, so the typing that follows replaces it.
            QTest::keyClick(vorlage, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(vorlage, QStringLiteral("Hallo {name},"));
            QTest::keyClick(vorlage, Qt::Key_Return);
            QTest::keyClicks(vorlage, QStringLiteral("{bezeichnung}: {summe}"));
            QTest::mouseClick(knopf_mit_text(dialog, QStringLiteral("OK")), Qt::LeftButton);
        });
        const auto wahl = dialog->zeigen();
        QVERIFY(wahl);
        // The design comes from the stored setting, not from the Design guard, so both rows return
        // "modern".
        QCOMPARE(wahl->design, std::string("modern"));
        QCOMPARE(wahl->absender_name, std::string("Handy Laden Kranz"));
        // Stripping trims only the ends of the address, and the line break inside it is kept.
        QCOMPARE(wahl->absender_adresse, std::string("Hauptstraße 5\n50667 Köln"));
        QCOMPARE(wahl->absender_email, std::string("laden@kranz-mobil.de"));
        QCOMPARE(wahl->email_vorlage, std::string("Hallo {name},\n{bezeichnung}: {summe}"));
    }

    // The about box: title, the teal picture with the program icon in its middle, name, version
    // and maker; OK, Return and Escape each close it.
    void info_data() {
        // wie picks how the box is closed: 0 clicks OK, 1 presses Return and 2 presses Escape.
        QTest::addColumn<int>("wie");
        QTest::newRow("OK") << 0;
        QTest::newRow("Return") << 1;
        QTest::newRow("Escape") << 2;
    }
    void info() {
        QFETCH(int, wie);
        Hauptfenster haupt;
        // QPointer becomes null once the box is deleted after closing, which the final wait
        // depends on.
        QPointer<InfoDialog> dialog = new InfoDialog(&haupt.fenster);
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog.data());
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Info über Kelvaro"));
            auto* bild = kind<QFrame>(dialog, "bild");
            QCOMPARE(bild->size(), QSize(110, 110));
            QCOMPARE(bild->focusPolicy(), Qt::NoFocus);
            const QImage gemalt = bild->grab().toImage();
            // Teal inside the border, the icon's own picture around its centre.
            QCOMPARE(QColor(gemalt.pixel(4, 4)), TEAL);
            // Only fully opaque icon pixels are compared, because translucent ones blend with the
            // teal fill behind them.
            const QImage icon = make_icon(QStringLiteral("app"), 6).toImage();
            QCOMPARE(icon.size(), QSize(96, 96));
            int deckend = 0;
            for (int y = 0; y < icon.height(); ++y)
                for (int x = 0; x < icon.width(); ++x) {
                    if (qAlpha(icon.pixel(x, y)) != 255) continue;
                    ++deckend;
                    // Each opaque icon pixel must appear unchanged at the same fixed offset in the
                    // grabbed picture.
                    QCOMPARE(QColor(gemalt.pixel(9 + x, 9 + y)).rgb(),
                             QColor(icon.pixel(x, y)).rgb());
                }
            // At least one pixel must be opaque, so the loop cannot pass without comparing
            // anything.
            QVERIFY(deckend > 0);
            QCOMPARE(kind<QLabel>(dialog, "name")->text(), QStringLiteral("Kelvaro"));
            QCOMPARE(kind<QLabel>(dialog, "version")->text(), QStringLiteral("Version 1.4.0"));
            QCOMPARE(kind<QLabel>(dialog, "hersteller")->text(), QStringLiteral("Velmora"));
            if (wie == 0)
                QTest::mouseClick(knopf_mit_text(dialog, QStringLiteral("OK")), Qt::LeftButton);
            else
                QTest::keyClick(dialog, wie == 1 ? Qt::Key_Return : Qt::Key_Escape);
        });
        // Deletion may arrive later from the event loop, so qWaitFor keeps processing events until
        // the pointer turns null.
        dialog->zeigen();
        QVERIFY(QTest::qWaitFor([&] { return dialog.isNull(); }));
    }
};

int main(int argc, char** argv) {
    // The QApplication must exist before any widget is built.
    QApplication app(argc, argv);
    // Sets the process-wide design to win95 and applies it to the application before any test
    // runs. Tests that need the other look switch KLASSISCH with a Design guard.
    design_setzen(QStringLiteral("win95"));
    apply(app);
    DialogeExportTest test;
    // argc and argv go through to qExec, so test functions and data rows can be selected from the
    // command line.
    return QTest::qExec(&test, argc, argv);
}

#include "dialoge_export_test.moc"
