// The percentage dialog (texts, pre-filled entry, live preview, validation, result flags, and a
// preview that equals the amount the database stores) and the commission-type dialog (its list,
// what "Übernehmen" stores, and what closing reports), on a real database file.
#include <kelvaro/db.h>
#include <kelvaro/gui/dialogs/provisionsarten.h>
#include <kelvaro/gui/dialogs/prozent.h>
#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/win95.h>
#include <kelvaro/money.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <db_hilfen.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtTest>

#include <dialog_hilfen.h>
#include <gui_hilfen.h>

#include <functional>

using namespace kelvaro;
using namespace kelvaro::gui;
using kelvaro::test::erg;
using kelvaro::test::pos;

// Registers std::optional<std::string> with Qt's meta-type system. QTest::addColumn and QFETCH in
// kopf_und_merken need this to carry the optional commission type as a data column.
Q_DECLARE_METATYPE(std::optional<std::string>)

using kelvaro::test::aktiver_dialog;
using kelvaro::test::im_dialog;

using kelvaro::test::Hauptfenster;
using kelvaro::test::Meldung;
using kelvaro::test::meldung_bestaetigen;
using kelvaro::test::tippen;

namespace {

// Looks up the label by its object name. If the label is missing, it returns a fixed marker text,
// so a QCOMPARE against a preview string fails and shows a readable value instead of dereferencing
// null.
QString vorschau(QWidget* dialog) {
    auto* label = dialog->findChild<QLabel*>(QStringLiteral("vorschau"));
    return label ? label->text() : QStringLiteral("<keine Vorschau>");
}

// A database file in a temporary folder with one settlement.
struct Bestand {
    // Members are initialised in declaration order, and that order is required. db needs the
    // folder's path, and aid needs the open database.
    test::TempOrdner ordner;
    Datenbank db{ordner.pfad() / "provisionen.db"};
    // Creates the one settlement that every import in this helper goes into. Its id is kept for
    // db.positionen and prozent_anwenden.
    std::int64_t aid = db.abrechnung_neu("Oktober 2026");

    // Imports the given positions into the settlement and returns all positions of that
    // settlement. After a second import, the returned list also holds the earlier ones.
    std::vector<PositionZeile> importieren(std::vector<Position> positionen) {
        // The counter is static, so it is shared by every Bestand in the process and keeps rising
        // across tests. Each call therefore passes a different file name ("liste1.csv",
        // "liste2.csv", ...).
        static int datei = 0;
        ++datei;
        db.importieren(aid, erg(std::move(positionen), "liste" + std::to_string(datei) + ".csv",
                                std::string(63, 'a') + static_cast<char>('a' + datei % 6)));
        return db.positionen(aid);
    }
};

// Reads the display text of one cell straight from the view's model, which is what the user sees
// in that column.
QString zelle(QTreeView* liste, int zeile, int spalte) {
    return liste->model()->index(zeile, spalte).data().toString();
}

// visualRect is in viewport coordinates, so the click goes to the viewport at the centre of the
// row's first cell. This selects the row the way a user would, so the dialog's selection handling
// runs.
void zeile_klicken(QTreeView* liste, int zeile) {
    const QRect r = liste->visualRect(liste->model()->index(zeile, 0));
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, r.center());
}

}  // namespace

// Each slot builds its own Hauptfenster and dialog and sets the global KLASSISCH first, so every
// test picks its design itself. The checks inside im_dialog expect the dialog to be the active
// one, and zeigen is called only after that lambda is set up.
class DialogeProzentTest : public QObject {
    Q_OBJECT

  private slots:
    // Before each test, schliesst_setzen is reset to false and offen() must be false. cleanup
    // repeats the offen() check, so a test that leaves it true fails there.
    void init() {
        schliesst_setzen(false);
        QVERIFY(!offen());
    }
    void cleanup() { QVERIFY(!offen()); }

    // Shared data table with one row per design. The _data slots of the tests that run in both
    // designs return it unchanged.
    void beide_designs_data() {
        QTest::addColumn<bool>("klassisch");
        QTest::newRow("win95") << true;
        QTest::newRow("modern") << false;
    }

    // One dealer's commission type: the texts, the ticked remember box, the selected proposal
    // with the focus in it, the preview following the typing, and Return as "OK".
    void gruppe_einer_provisionsart() {
        QFETCH(bool, klassisch);
        // Set before the dialog is constructed, because the design is read from this global.
        KLASSISCH = klassisch;
        Hauptfenster haupt;
        // Dealer, commission type, 4 positions, 17000 cents (shown as 170,00 €), a proposal of 100
        // and a rule that can be stored. The dialog gets the main window as its parent.
        auto* dialog = new ProzentDialog(&haupt.fenster, "Mobilfunk Schmidt",
                                         std::string("Sonderbonus Aktion"), 4, 17000, 100, true);
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Auszahlung festlegen"));
            QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("text"))->text(),
                     QStringLiteral("Händler: Mobilfunk Schmidt\nProvisionsart „Sonderbonus "
                                    "Aktion“\nProvision laut Abrechnung: 170,00 €"));
            QVERIFY(!dialog->findChild<QLabel*>(QStringLiteral("icon"))->pixmap().isNull());
            QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("icon"))->pixmap().size(),
                     QSize(32, 32));
            auto* feld = dialog->findChild<QLineEdit*>(QStringLiteral("prozent"));
            QCOMPARE(QApplication::focusWidget(), feld);
            // The whole proposal is selected, so the keyClicks below replace it rather than append
            // to it.
            QCOMPARE(feld->selectedText(), QStringLiteral("100"));
            // The preview for the proposal: 17000 × 100 % = 17000 cents, shown as 170,00 €.
            QCOMPARE(vorschau(dialog), QStringLiteral("-> Auszahlung ca. 170,00 €"));
            auto* merken = dialog->findChild<QCheckBox*>(QStringLiteral("merken"));
            QVERIFY(merken && merken->isChecked());
            QCOMPARE(merken->text(), QStringLiteral("Als Standard für diesen Händler und diese "
                                                    "Provisionsart merken"));
            auto* manuelle = dialog->findChild<QCheckBox*>(QStringLiteral("auch_manuelle"));
            QVERIFY(manuelle && !manuelle->isChecked());
            QCOMPARE(manuelle->text(),
                     QStringLiteral("Auch von Hand geänderte Beträge überschreiben"));
            // Typing "80" over the selected "100" leaves 80. The preview becomes 17000 × 0.80 =
            // 13600 cents, or 136,00 €.
            QTest::keyClicks(feld, QStringLiteral("80"));
            QCOMPARE(vorschau(dialog), QStringLiteral("-> Auszahlung ca. 136,00 €"));
            // Return in the entry acts as OK and closes the dialog with the typed value.
            QTest::keyClick(feld, Qt::Key_Return);
        });
        // The result holds the percentage, the remember flag and the overwrite flag. Here that is
        // 80, the box left ticked, and overwrite left unticked.
        QCOMPARE(dialog->zeigen(),
                 std::optional<ProzentErgebnis>(ProzentErgebnis{80, true, false}));
    }
    void gruppe_einer_provisionsart_data() { beide_designs_data(); }

    // The second line names the commission type only when there is one; the remember box shows
    // only when a rule can be stored for it, and without the box nothing is remembered.
    void kopf_und_merken_data() {
        // Five columns per row: the optional commission type, the position count, whether a rule
        // can be stored, the expected second header line, and whether the remember box exists.
        QTest::addColumn<std::optional<std::string>>("art");
        QTest::addColumn<qint64>("anzahl");
        QTest::addColumn<bool>("regel_moeglich");
        QTest::addColumn<QString>("was");
        QTest::addColumn<bool>("merken");
        // No commission type: the second line shows the count and no box appears.
        QTest::newRow("eine Position") << std::optional<std::string>() << qint64(1) << false
                                       << QStringLiteral("1 ausgewählte Position(en)") << false;
        // A rule can be stored, but without a type there is still no box. regel_moeglich alone is
        // not enough.
        QTest::newRow("Auswahl über Provisionsarten")
            << std::optional<std::string>() << qint64(12) << true
            << QStringLiteral("12 ausgewählte Position(en)") << false;
        // A type is named in the header, but the box is absent because no rule can be stored.
        QTest::newRow("Provisionsart, aber keine Regel möglich")
            << std::optional<std::string>("Aktivierung") << qint64(3) << false
            << QStringLiteral("Provisionsart „Aktivierung“") << false;
        // An empty type string is treated like no type: the header shows the count ("2 ausgewählte
        // Position(en)") and no box appears.
        QTest::newRow("leere Provisionsart")
            << std::optional<std::string>("") << qint64(2) << true
            << QStringLiteral("2 ausgewählte Position(en)") << false;
        // The only row where the box appears: a non-empty type together with a storable rule.
        QTest::newRow("Provisionsart mit Regel")
            << std::optional<std::string>("Aktivierung") << qint64(3) << true
            << QStringLiteral("Provisionsart „Aktivierung“") << true;
    }
    void kopf_und_merken() {
        QFETCH(std::optional<std::string>, art);
        QFETCH(qint64, anzahl);
        QFETCH(bool, regel_moeglich);
        QFETCH(QString, was);
        QFETCH(bool, merken);
        KLASSISCH = false;
        Hauptfenster haupt;
        // A negative amount of -1234567 cents, which the header formats as -12.345,67 € with dot
        // thousands and a decimal comma. The proposal 85.5 is left unchanged so that OK returns
        // it.
        auto* dialog = new ProzentDialog(&haupt.fenster, "Nicht zugeordnet", art, anzahl, -1234567,
                                         85.5, regel_moeglich);
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("text"))->text(),
                     QStringLiteral("Händler: Nicht zugeordnet\n%1\nProvision laut Abrechnung: "
                                    "-12.345,67 €")
                         .arg(was));
            // Compares whether the box exists at all, not its state.
            QCOMPARE(dialog->findChild<QCheckBox*>(QStringLiteral("merken")) != nullptr, merken);
            // knopf_0 is the OK button. Clicking it accepts the pre-filled 85.5 without typing.
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("knopf_0")),
                              Qt::LeftButton);
        });
        auto ergebnis = dialog->zeigen();
        QVERIFY(ergebnis);
        QCOMPARE(ergebnis->prozent, 85.5);
        // Where no box is shown, the result reports merken as false even though the rule flag may
        // be true.
        QCOMPARE(ergebnis->merken, merken);
    }

    // Both boxes as the user leaves them: remember switched off, overwrite switched on.
    void haken_im_ergebnis() {
        KLASSISCH = true;
        Hauptfenster haupt;
        // Proposal 90 on 5000 cents, with a type and a storable rule, so both boxes are present.
        auto* dialog =
            new ProzentDialog(&haupt.fenster, "A", std::string("Aktivierung"), 2, 5000, 90, true);
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            // The remember box starts ticked, so this click clears it. The overwrite box starts
            // unticked, so the next click sets it. That gives {90, false, true}.
            QTest::mouseClick(dialog->findChild<QCheckBox*>(QStringLiteral("merken")),
                              Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QCheckBox*>(QStringLiteral("auch_manuelle")),
                              Qt::LeftButton);
            QTest::keyClick(dialog, Qt::Key_Enter);  // the keypad's Enter as well
        });
        QCOMPARE(dialog->zeigen(),
                 std::optional<ProzentErgebnis>(ProzentErgebnis{90, false, true}));
    }

    // The proposal stands in the entry in its display form without " %".
    void vorbelegung_data() {
        // Each row pairs a proposal with the text expected in the entry. The text uses a decimal
        // comma, has at most two decimals, and has no trailing zeros or percent sign.
        QTest::addColumn<double>("vorschlag");
        QTest::addColumn<QString>("text");
        QTest::newRow("ganz") << 100.0 << "100";
        QTest::newRow("eine Nachkommastelle") << 85.5 << "85,5";
        QTest::newRow("zwei Nachkommastellen") << 72.25 << "72,25";
        // 33.333 is shown rounded to two places, as 33,33.
        QTest::newRow("auf zwei Stellen gerundet") << 33.333 << "33,33";
        QTest::newRow("null") << 0.0 << "0";
        QTest::newRow("höchster Wert") << 1000.0 << "1000";
    }
    void vorbelegung() {
        QFETCH(double, vorschlag);
        QFETCH(QString, text);
        KLASSISCH = false;
        Hauptfenster haupt;
        // No type and no storable rule. Only the entry's text, selection and alignment are
        // checked.
        auto* dialog =
            new ProzentDialog(&haupt.fenster, "A", std::nullopt, 1, 100, vorschlag, false);
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            auto* feld = dialog->findChild<QLineEdit*>(QStringLiteral("prozent"));
            QCOMPARE(feld->text(), text);
            // The whole pre-filled text is selected, so typing replaces it.
            QCOMPARE(feld->selectedText(), text);
            QCOMPARE(feld->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
            // Cancels from inside the dialog, so zeigen below returns no result.
            dialog->abbrechen();
        });
        QCOMPARE(dialog->zeigen(), std::optional<ProzentErgebnis>());
    }

    // The preview after typing: comma, dot, spaces and "%" read as the percentage rules say;
    // anything out of 0 to 1000 or no number shows "(ungültiger Wert)".
    void vorschau_beim_tippen_data() {
        // Each row types one input over the proposal on 17000 cents and expects either the preview
        // line or the invalid marker.
        QTest::addColumn<QString>("eingabe");
        QTest::addColumn<QString>("erwartet");
        const QString ungueltig = QStringLiteral("(ungültiger Wert)");
        // 72.5 % of 17000 = 12325 cents, or 123,25 €.
        QTest::newRow("Dezimalkomma mit Prozentzeichen") << "72,5 %"
                                                         << "-> Auszahlung ca. 123,25 €";
        // A dot before fewer than three digits is read as a decimal point, giving the same 72.5.
        QTest::newRow("Dezimalpunkt") << "72.5"
                                      << "-> Auszahlung ca. 123,25 €";
        // The spaces are dropped, giving 85: 17000 × 0.85 = 14450 cents, or 144,50 €.
        QTest::newRow("Leerzeichen in der Zahl") << " 8 5 "
                                                 << "-> Auszahlung ca. 144,50 €";
        // A dot followed by exactly three digits is read as a thousands separator, so "1.000" is 1
        // %: 17000 × 0.01 = 170 cents, or 1,70 €.
        QTest::newRow("1.000 ist eins") << "1.000"
                                        << "-> Auszahlung ca. 1,70 €";
        QTest::newRow("null") << "0"
                              << "-> Auszahlung ca. 0,00 €";
        // 1000 is the upper bound and is still valid: 17000 × 10 = 170000 cents, or 1.700,00 €.
        QTest::newRow("tausend") << "1000"
                                 << "-> Auszahlung ca. 1.700,00 €";
        QTest::newRow("über tausend") << "1001" << ungueltig;
        // Just above the bound: 1000,01 is already rejected.
        QTest::newRow("knapp über tausend") << "1000,01" << ungueltig;
        QTest::newRow("negativ") << "-1" << ungueltig;
        QTest::newRow("leer") << "" << ungueltig;
        QTest::newRow("nur Prozentzeichen") << "%" << ungueltig;
        QTest::newRow("Text") << "achtzig" << ungueltig;
        // A second comma makes the text not a number.
        QTest::newRow("zwei Kommas") << "8,5,5" << ungueltig;
    }
    void vorschau_beim_tippen() {
        QFETCH(QString, eingabe);
        QFETCH(QString, erwartet);
        KLASSISCH = true;
        Hauptfenster haupt;
        auto* dialog =
            new ProzentDialog(&haupt.fenster, "A", std::string("Aktivierung"), 3, 17000, 100, true);
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            // tippen puts the row's input into the entry. The preview is then read at once,
            // without pressing OK.
            tippen(dialog->findChild<QLineEdit*>(QStringLiteral("prozent")), eingabe);
            QCOMPARE(vorschau(dialog), erwartet);
            dialog->abbrechen();
        });
        QCOMPARE(dialog->zeigen(), std::optional<ProzentErgebnis>());
    }

    // "OK" on an invalid percentage warns and keeps the dialog open with the text to correct;
    // the corrected value is then the result.
    void ok_mit_ungueltigem_wert_data() {
        // Each row is an input that OK must refuse: empty, above 1000, negative, or not a number.
        QTest::addColumn<QString>("eingabe");
        QTest::newRow("leer") << "";
        QTest::newRow("über tausend") << "1001";
        QTest::newRow("negativ") << "-5";
        QTest::newRow("kein Wert") << "viel";
    }
    void ok_mit_ungueltigem_wert() {
        QFETCH(QString, eingabe);
        KLASSISCH = true;
        Hauptfenster haupt;
        auto* dialog =
            new ProzentDialog(&haupt.fenster, "A", std::string("Aktivierung"), 3, 17000, 100, true);
        // Collects the title and text of the warning that OK raises.
        Meldung gesehen;
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            auto* feld = dialog->findChild<QLineEdit*>(QStringLiteral("prozent"));
            tippen(feld, eingabe);
            // Armed before the click, because the warning's title and text are compared as soon as
            // the click returns.
            meldung_bestaetigen(&gesehen);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("knopf_0")),
                              Qt::LeftButton);
            QCOMPARE(gesehen.titel, QStringLiteral("Auszahlung"));
            QCOMPARE(gesehen.text, QStringLiteral("Bitte einen Prozentwert eingeben, z. B. 100, "
                                                  "80 oder 72,5."));
            // After the warning, the percentage dialog is still the topmost window, so it was not
            // closed.
            QCOMPARE(oberstes(), dialog);
            // The refused input is kept in the entry for correcting.
            QCOMPARE(feld->text(), eingabe);
            // The corrected value replaces the refused text. Return then accepts 72.5 with the
            // boxes as they started.
            tippen(feld, QStringLiteral("72,5"));
            QTest::keyClick(feld, Qt::Key_Return);
        });
        QCOMPARE(dialog->zeigen(),
                 std::optional<ProzentErgebnis>(ProzentErgebnis{72.5, true, false}));
    }

    // Above 100 % the dealer would get more than the carrier paid: "OK" asks first. Return
    // answers the default "Nein" and leaves the dialog open with the value to correct; "Ja"
    // gives the result. 100 % itself is not asked about.
    void ueber_hundert_fragt() {
        KLASSISCH = false;
        Hauptfenster haupt;
        auto* dialog =
            new ProzentDialog(&haupt.fenster, "A", std::string("Aktivierung"), 3, 17000, 100, true);
        // Two records: nein for the question answered by Return, ja for the question answered with
        // the "Ja" button.
        Meldung nein, ja;
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            auto* feld = dialog->findChild<QLineEdit*>(QStringLiteral("prozent"));
            tippen(feld, QStringLiteral("120"));
            // Armed before Return, so the question raised by 120 is answered with its default
            // button, which the test expects to be "Nein".
            meldung_bestaetigen(&nein);
            QTest::keyClick(feld, Qt::Key_Return);
            QCOMPARE(oberstes(), dialog);
            QCOMPARE(feld->text(), QStringLiteral("120"));
            // After "Nein" the value is selected again, so the user can type a correction over it
            // at once.
            QCOMPARE(feld->selectedText(), QStringLiteral("120"));
            // Set up before the second Return. The nested lambda handles the question that pops up
            // over the dialog: it records its text and clicks "Ja".
            im_dialog([&] {
                QWidget* b = aktiver_dialog();
                QVERIFY(b);
                test::meldung_lesen(b, &ja);
                QVERIFY(test::klicken(b, QStringLiteral("Ja")));
            });
            // Return again raises the same question, which is now answered "Ja", so the dialog
            // closes with 120.
            QTest::keyClick(feld, Qt::Key_Return);
        });
        QCOMPARE(dialog->zeigen(),
                 std::optional<ProzentErgebnis>(ProzentErgebnis{120, true, false}));
        // The question repeats the typed percentage ("120 %") and has a blank line before the
        // final question.
        const QString frage = QStringLiteral(
            "Der Prozentsatz von 120 % zahlt dem Händler mehr als die Provision laut Abrechnung "
            "aus.\n\nTrotzdem speichern?");
        QCOMPARE(nein.titel, QStringLiteral("Auszahlung"));
        QCOMPARE(nein.text, frage);
        QCOMPARE(ja.text, frage);

        // 100 % goes through without a question.
        auto* hundert =
            new ProzentDialog(&haupt.fenster, "A", std::string("Aktivierung"), 3, 17000, 100, true);
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), hundert);
            QTest::keyClick(hundert->findChild<QLineEdit*>(QStringLiteral("prozent")),
                            Qt::Key_Return);
        });
        QCOMPARE(hundert->zeigen(),
                 std::optional<ProzentErgebnis>(ProzentErgebnis{100, true, false}));
    }

    // Cancelling in any way gives no result, whatever was typed or ticked.
    void abbrechen_data() {
        QTest::addColumn<bool>("klassisch");
        QTest::addColumn<QString>("wie");
        // Builds six rows: each of the three ways to cancel, once per design.
        for (bool k : {true, false}) {
            const char* d = k ? "win95 " : "modern ";
            QTest::addRow("%sAbbrechen", d) << k << "knopf";
            QTest::addRow("%sEscape", d) << k << "escape";
            QTest::addRow("%sSchließen", d) << k << "schliessen";
        }
    }
    void abbrechen() {
        QFETCH(bool, klassisch);
        QFETCH(QString, wie);
        KLASSISCH = klassisch;
        Hauptfenster haupt;
        auto* dialog =
            new ProzentDialog(&haupt.fenster, "A", std::string("Aktivierung"), 3, 17000, 100, true);
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            auto* feld = dialog->findChild<QLineEdit*>(QStringLiteral("prozent"));
            // A new value and a ticked overwrite box are set before cancelling, so the test shows
            // that neither reaches a result.
            tippen(feld, QStringLiteral("50"));
            QTest::mouseClick(dialog->findChild<QCheckBox*>(QStringLiteral("auch_manuelle")),
                              Qt::LeftButton);
            if (wie == "knopf") {
                // knopf_1 is the second button, and its caption is checked to be "Abbrechen".
                auto* knopf = dialog->findChild<QPushButton*>(QStringLiteral("knopf_1"));
                QCOMPARE(knopf->text(), QStringLiteral("Abbrechen"));
                QTest::mouseClick(knopf, Qt::LeftButton);
            } else if (wie == "escape") {
                QTest::keyClick(feld, Qt::Key_Escape);
            } else {
                // Closes the window directly, like the title bar's close button.
                dialog->close();
            }
        });
        QCOMPARE(dialog->zeigen(), std::optional<ProzentErgebnis>());
    }

    // The preview shows exactly what is stored when the percentage is applied to a position of
    // that amount: exact decimals, halves away from zero, also where a computation in binary
    // reals lands on the other side of the half cent, and for negative amounts.
    void vorschau_gleich_gespeichertem_betrag() {
        // One case: the original amount in cents, the text typed as the percentage, and the cents
        // expected in the database afterwards.
        struct Fall {
            Cent betrag;
            const char* eingabe;
            Cent erwartet;
        };
        // The cases without a note round as follows. 1999 × 50 % = 999.5 → 1000. 3 × 50 % = 1.5 →
        // 2. -1 × 50 % = -0.5 → -1. 12345 × 85.5 % = 10554.975 → 10555. 333 × 33.3 % = 110.889 →
        // 111. 1005 × 0.5 % = 5.025 → 5. -250000 × 1000 % = -2500000.
        const Fall faelle[] = {
            {10000, "1,005", 101},        // 100 × 1.005 = 100.5: binary reals give 100
            {50000, "33,333", 16667},     // 16666.5
            {-150000, "33,333", -50000},  // -49999.5
            {-1500, "33,3", -500},        // -499.5
            {100, "100,5", 101},          // 100.5
            {-1999, "50", -1000},         // -999.5: away from zero, not up
            {1999, "50", 1000},          {3, "50", 2},       {-1, "50", -1},
            {12345, "85,5 %", 10555},    {333, "33.3", 111}, {1005, "0,5", 5},
            {-250000, "1000", -2500000},
        };
        // All amounts go into one settlement as positions of the same type. The returned rows are
        // matched to the cases by index.
        Bestand b;
        std::vector<Position> positionen;
        for (const Fall& f : faelle)
            positionen.push_back(pos("freenet", "4711", f.betrag, "Aktivierung"));
        const auto zeilen = b.importieren(positionen);
        // The import must yield exactly one row per case, in case order. The loop below pairs them
        // by position and checks betrag_orig against each case's amount.
        QCOMPARE(zeilen.size(), std::size(faelle));

        KLASSISCH = false;
        Hauptfenster haupt;
        for (std::size_t i = 0; i < std::size(faelle); ++i) {
            const Fall& f = faelle[i];
            const PositionZeile& p = zeilen[i];
            QCOMPARE(p.betrag_orig, f.betrag);
            // Each case gets its own dialog built from the stored original amount. The preview is
            // therefore computed from the same cents that prozent_anwenden works on.
            auto* dialog = new ProzentDialog(&haupt.fenster, "A", std::string("Aktivierung"), 1,
                                             p.betrag_orig, 100, true);
            QString gezeigt;
            im_dialog([&] {
                QCOMPARE(aktiver_dialog(), dialog);
                auto* feld = dialog->findChild<QLineEdit*>(QStringLiteral("prozent"));
                tippen(feld, QString::fromUtf8(f.eingabe));
                // The preview is captured before OK, while the dialog is still open.
                gezeigt = vorschau(dialog);
                // Above 100 % "OK" asks first; here the percentage is meant.
                if (parse_percent(f.eingabe) > 100)
                    im_dialog([] { test::klicken(aktiver_dialog(), QStringLiteral("Ja")); });
                // Only "100,5" and "1000" exceed 100, so only those two cases set up the nested
                // handler that answers the question with "Ja" before Return.
                QTest::keyClick(feld, Qt::Key_Return);
            });
            const auto ergebnis = dialog->zeigen();
            QVERIFY2(ergebnis, f.eingabe);
            // Applies the percentage the dialog returned to just this position. The returned count
            // of 1 shows that exactly one row was changed.
            QCOMPARE(b.db.prozent_anwenden({p.id}, ergebnis->prozent), std::int64_t{1});
            // Stays 0 if no row has the id. No case expects 0, so a missing row fails the
            // comparison below.
            Cent gespeichert = 0;
            for (const auto& z : b.db.positionen(b.aid))
                if (z.id == p.id) gespeichert = z.betrag;
            QCOMPARE(gespeichert, f.erwartet);
            // The preview must match the stored amount formatted by fmt, which ties both roundings
            // together.
            QCOMPARE(gezeigt, QStringLiteral("-> Auszahlung ca. ") +
                                  QString::fromStdString(fmt(gespeichert)));
        }
    }

    // ---- commission types ---------------------------------------------------------------------

    // An empty database lists nothing; "Übernehmen" then asks for a selection, and closing
    // reports no change.
    void provisionsarten_leer() {
        // A fresh database with one settlement and no positions or fixed types.
        Bestand b;
        KLASSISCH = true;
        Hauptfenster haupt;
        // The dialog gets the database itself, so the list and any stored choice go straight to
        // this file.
        auto* dialog = new ProvisionsartenDialog(&haupt.fenster, b.db);
        Meldung gesehen;
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Provisionsarten"));
            auto* liste = dialog->findChild<QTreeView*>(QStringLiteral("liste"));
            QCOMPARE(liste->model()->rowCount(), 0);
            auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("behandlung"));
            // With nothing selected, the treatment box shows its first choice, "Automatisch".
            QCOMPARE(combo->currentText(), QStringLiteral("Automatisch"));
            // Armed before Übernehmen, because with no row selected that click raises a notice
            // instead of storing anything.
            meldung_bestaetigen(&gesehen);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("uebernehmen")),
                              Qt::LeftButton);
            QCOMPARE(gesehen.titel, QStringLiteral("Provisionsarten"));
            QCOMPARE(gesehen.text,
                     QStringLiteral("Bitte zuerst eine Provisionsart in der Liste auswählen."));
            QCOMPARE(oberstes(), dialog);
            auto* schliessen = dialog->findChild<QPushButton*>(QStringLiteral("knopf_0"));
            // knopf_0 is the closing button here, captioned "Schließen" rather than OK.
            QCOMPARE(schliessen->text(), QStringLiteral("Schließen"));
            QTest::mouseClick(schliessen, Qt::LeftButton);
        });
        // zeigen returns false because nothing was taken over.
        QCOMPARE(dialog->zeigen(), false);
        // No fixed types were stored.
        QVERIFY(b.db.art_typen().empty());
    }

    // Every commission type of every settlement, sorted without case, with its count and its
    // treatment: fixed by name, else "Automatisch: " and the detected type; the empty type as
    // "(ohne)", a fixed type without positions with 0. The headings, widths and choices.
    void provisionsarten_liste() {
        Bestand b;
        // A position typed "Provision" whose service field is "Airtime-Gutschrift". Its expected
        // row shows that detection yields Airtime here.
        auto airtime_dienst = pos("freenet", "1", 700, "Provision");
        airtime_dienst.dienst = "Airtime-Gutschrift";
        // The first settlement: three rows typed Aktivierung (one here, one more below in the
        // second settlement), an empty type, a yearly bonus type, the airtime service row and a
        // lowercase type.
        b.importieren({pos("freenet", "1", 1000, "Aktivierung"),
                       pos("freenet", "1", 2000, "Aktivierung"), pos("freenet", "1", 500, ""),
                       pos("vodafone", "2", 300, "Jahresbonus 2026"), airtime_dienst,
                       pos("freenet", "1", 100, "bonus neuaktivierung")});
        // A second settlement whose single Aktivierung position raises that type's count to 3, so
        // the counts cover every settlement.
        const auto andere = b.db.abrechnung_neu("September 2026");
        b.db.importieren(andere, erg({pos("freenet", "1", 900, "Aktivierung")}, "alt.csv",
                                     std::string(64, 'f')));
        // A fixed type with no positions at all. It is still listed, with count 0 and its fixed
        // treatment.
        b.db.art_typ_setzen("Zusatz", std::string(AIRTIME));
        // A fixed treatment is shown by its name alone, without the "Automatisch: " prefix.
        b.db.art_typ_setzen("Jahresbonus 2026", std::string(NORMAL));

        KLASSISCH = false;
        Hauptfenster haupt;
        auto* dialog = new ProvisionsartenDialog(&haupt.fenster, b.db);
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            auto* liste = dialog->findChild<QTreeView*>(QStringLiteral("liste"));
            // Checks the model's consistency as long as it lives, reporting any breach as a QtTest
            // failure.
            QAbstractItemModelTester pruefer(
                liste->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
            // Sorted without regard to case. "(ohne)" comes first, and the lowercase "bonus
            // neuaktivierung" falls between "Aktivierung" and "Jahresbonus 2026".
            const QStringList erwartet[] = {
                {"(ohne)", "1", "Automatisch: Normale Provision"},
                {"Aktivierung", "3", "Automatisch: Normale Provision"},
                {"bonus neuaktivierung", "1", "Automatisch: Jahresbonus Neuaktivierung (Staffel)"},
                {"Jahresbonus 2026", "1", "Normale Provision"},
                {"Provision", "1", "Automatisch: Airtime"},
                {"Zusatz", "0", "Airtime"},
            };
            QCOMPARE(liste->model()->rowCount(), int(std::size(erwartet)));
            for (int z = 0; z < liste->model()->rowCount(); ++z)
                QCOMPARE((QStringList{zelle(liste, z, 0), zelle(liste, z, 1), zelle(liste, z, 2)}),
                         erwartet[z]);
            QCOMPARE(liste->model()->headerData(0, Qt::Horizontal).toString(),
                     QStringLiteral("Provisionsart"));
            QCOMPARE(liste->model()->headerData(1, Qt::Horizontal).toString(),
                     QStringLiteral("Pos."));
            QCOMPARE(liste->model()->headerData(2, Qt::Horizontal).toString(),
                     QStringLiteral("Behandlung"));
            // Reads the alignment role of the first row's cell in the given column and keeps only
            // the horizontal bits, so vertical flags do not affect the comparison.
            const auto ausrichtung = [&](int spalte) {
                return Qt::Alignment(liste->model()
                                         ->index(0, spalte)
                                         .data(Qt::TextAlignmentRole)
                                         .value<Qt::Alignment>() &
                                     Qt::AlignHorizontal_Mask);
            };
            QCOMPARE(ausrichtung(0), Qt::AlignLeft);
            QCOMPARE(ausrichtung(1), Qt::AlignRight);
            QCOMPARE(ausrichtung(2), Qt::AlignLeft);
            // The count column has a fixed width of 50, while the other two are only checked for
            // minimums.
            QCOMPARE(liste->header()->sectionSize(1), 50);
            QVERIFY(liste->header()->sectionSize(0) >= 300);
            QVERIFY(liste->header()->sectionSize(2) >= 230);
            QCOMPARE(liste->selectionMode(), QAbstractItemView::SingleSelection);
            QVERIFY(dialog->width() >= 620 && dialog->height() >= 380);

            auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("behandlung"));
            QVERIFY(!combo->isEditable());
            QStringList texte;
            for (int i = 0; i < combo->count(); ++i) texte << combo->itemText(i);
            // The treatment choices in order. Their texts match the treatment column's wording.
            QCOMPARE(texte, (QStringList{"Automatisch", "Normale Provision", "Airtime",
                                         "Jahresbonus Neuaktivierung (Staffel)"}));
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QCOMPARE(dialog->zeigen(), false);
    }

    // Selecting a row shows the treatment stored for it now, read afresh from the database.
    void provisionsarten_auswahl() {
        Bestand b;
        // Two types, sorted as Aktivierung (row 0) and Bonus (row 1).
        b.importieren(
            {pos("freenet", "1", 1000, "Aktivierung"), pos("freenet", "1", 500, "Bonus")});
        b.db.art_typ_setzen("Bonus", std::string(JAHRESBONUS));
        KLASSISCH = true;
        Hauptfenster haupt;
        auto* dialog = new ProvisionsartenDialog(&haupt.fenster, b.db);
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            auto* liste = dialog->findChild<QTreeView*>(QStringLiteral("liste"));
            auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("behandlung"));
            // Selecting Bonus shows its stored fixed treatment.
            zeile_klicken(liste, 1);
            QCOMPARE(combo->currentText(), QStringLiteral("Jahresbonus Neuaktivierung (Staffel)"));
            // Aktivierung has no fixed treatment, so "Automatisch" is shown.
            zeile_klicken(liste, 0);
            QCOMPARE(combo->currentText(), QStringLiteral("Automatisch"));
            // Changed behind the list's back: the choice follows the database, not the list.
            b.db.art_typ_setzen("Aktivierung", std::string(AIRTIME));
            // Selecting the other row first makes the next click on row 0 a real change of
            // selection, so the treatment is read again.
            zeile_klicken(liste, 1);
            zeile_klicken(liste, 0);
            QCOMPARE(combo->currentText(), QStringLiteral("Airtime"));
            // The list row itself is not refreshed by that read and still shows the detected
            // treatment.
            QCOMPARE(zelle(liste, 0, 2), QStringLiteral("Automatisch: Normale Provision"));
            dialog->close();
        });
        QCOMPARE(dialog->zeigen(), false);
    }

    // "Übernehmen" fixes the chosen treatment at once, keeps the row selected and shows the new
    // treatment; "Automatisch" releases it so that the detected type shows again. Closing then
    // reports the change.
    void provisionsarten_uebernehmen() {
        QFETCH(bool, klassisch);
        Bestand b;
        // Three types that sort as "(ohne)", "Airtime Q3", "Aktivierung". Row indexes below rely
        // on this order.
        b.importieren({pos("freenet", "1", 1000, "Aktivierung"), pos("freenet", "1", 500, ""),
                       pos("freenet", "1", 200, "Airtime Q3")});
        KLASSISCH = klassisch;
        Hauptfenster haupt;
        auto* dialog = new ProvisionsartenDialog(&haupt.fenster, b.db);
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            auto* liste = dialog->findChild<QTreeView*>(QStringLiteral("liste"));
            auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("behandlung"));
            auto* uebernehmen = dialog->findChild<QPushButton*>(QStringLiteral("uebernehmen"));
            // Selects the row, picks the treatment by its text and takes it over. It then requires
            // that the same single row is still selected and that the box still shows the chosen
            // treatment.
            const auto waehlen_und_uebernehmen = [&](int zeile, const QString& behandlung) {
                zeile_klicken(liste, zeile);
                combo->setCurrentIndex(combo->findText(behandlung));
                // findText returns -1 for an unknown text. This catches a choice missing from the
                // box before the click.
                QVERIFY(combo->currentIndex() >= 0);
                QTest::mouseClick(uebernehmen, Qt::LeftButton);
                const auto gewaehlt = liste->selectionModel()->selectedRows();
                QCOMPARE(gewaehlt.size(), 1);
                QCOMPARE(gewaehlt.first().row(), zeile);
                QCOMPARE(combo->currentText(), behandlung);
            };

            // The rows: (ohne), Airtime Q3, Aktivierung.
            waehlen_und_uebernehmen(0, QStringLiteral("Airtime"));
            QCOMPARE(zelle(liste, 0, 2), QStringLiteral("Airtime"));
            // The empty type is stored under the key "", next to its fixed value.
            QCOMPARE(b.db.art_typen(), (FesteTypen{{"", "airtime"}}));

            // "Airtime Q3" is fixed as normal even though detection would say Airtime.
            waehlen_und_uebernehmen(1, QStringLiteral("Normale Provision"));
            QCOMPARE(zelle(liste, 1, 2), QStringLiteral("Normale Provision"));
            waehlen_und_uebernehmen(2, QStringLiteral("Jahresbonus Neuaktivierung (Staffel)"));
            QCOMPARE(b.db.art_typen(), (FesteTypen{{"", "airtime"},
                                                   {"Airtime Q3", "normal"},
                                                   {"Aktivierung", "jahresbonus"}}));

            // "Automatisch" removes the stored entry, so the row shows the detected treatment
            // again, which here is "Airtime".
            waehlen_und_uebernehmen(1, QStringLiteral("Automatisch"));
            QCOMPARE(zelle(liste, 1, 2), QStringLiteral("Automatisch: Airtime"));
            waehlen_und_uebernehmen(0, QStringLiteral("Automatisch"));
            QCOMPARE(zelle(liste, 0, 2), QStringLiteral("Automatisch: Normale Provision"));
            QCOMPARE(zelle(liste, 0, 0), QStringLiteral("(ohne)"));
            // Only the Aktivierung entry remains after both releases.
            QCOMPARE(b.db.art_typen(), (FesteTypen{{"Aktivierung", "jahresbonus"}}));
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        // true because changes were taken over during the session, even though some were released
        // again.
        QCOMPARE(dialog->zeigen(), true);
    }
    void provisionsarten_uebernehmen_data() { beide_designs_data(); }

    // A choice made but not taken over changes nothing, however the dialog is closed.
    void provisionsarten_ohne_uebernehmen() {
        QFETCH(bool, klassisch);
        Bestand b;
        b.importieren({pos("freenet", "1", 1000, "Aktivierung")});
        // A stored fixed value that must survive the dialog.
        b.db.art_typ_setzen("Aktivierung", std::string(NORMAL));
        KLASSISCH = klassisch;
        Hauptfenster haupt;
        auto* dialog = new ProvisionsartenDialog(&haupt.fenster, b.db);
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            zeile_klicken(dialog->findChild<QTreeView*>(QStringLiteral("liste")), 0);
            auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("behandlung"));
            // Changes only the selection in the box. Übernehmen is not clicked.
            combo->setCurrentIndex(combo->findText(QStringLiteral("Airtime")));
            dialog->close();
        });
        QCOMPARE(dialog->zeigen(), false);
        // The stored value is still "normal".
        QCOMPARE(b.db.art_typen(), (FesteTypen{{"Aktivierung", "normal"}}));
    }
    void provisionsarten_ohne_uebernehmen_data() { beide_designs_data(); }

    // A database file that refuses the change: the error is shown, the dialog stays open,
    // nothing is stored and closing reports no change.
    void provisionsarten_schreibfehler() {
        Bestand b;
        b.importieren({pos("freenet", "1", 1000, "Aktivierung")});
        {
            // Another program's hold on the file, as a refusal that needs no waiting.
            SQLite::Database fremd(b.db.path().string(), SQLite::OPEN_READWRITE);
            // The trigger makes every insert into art_typ fail with the message "gesperrt".
            fremd.exec(
                "CREATE TRIGGER nein BEFORE INSERT ON art_typ "
                "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END");
        }
        // The extra connection closed at the end of the block above, so only the trigger remains
        // in the file.
        KLASSISCH = true;
        Hauptfenster haupt;
        auto* dialog = new ProvisionsartenDialog(&haupt.fenster, b.db);
        Meldung gesehen;
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            auto* liste = dialog->findChild<QTreeView*>(QStringLiteral("liste"));
            zeile_klicken(liste, 0);
            auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("behandlung"));
            combo->setCurrentIndex(combo->findText(QStringLiteral("Airtime")));
            // Armed before Übernehmen, which fails and shows the database's error text.
            meldung_bestaetigen(&gesehen);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("uebernehmen")),
                              Qt::LeftButton);
            QCOMPARE(gesehen.titel, QStringLiteral("Provisionsarten"));
            // The error message is printed if the check fails, which makes the failure easier to
            // read.
            QVERIFY2(gesehen.text.contains(QStringLiteral("gesperrt")), qPrintable(gesehen.text));
            QCOMPARE(oberstes(), dialog);
            // The row still shows the detected treatment, because the failed write left the list
            // unchanged.
            QCOMPARE(zelle(liste, 0, 2), QStringLiteral("Automatisch: Normale Provision"));
            dialog->close();
        });
        QCOMPARE(dialog->zeigen(), false);
        // The failed insert stored nothing.
        QVERIFY(b.db.art_typen().empty());
    }
};

// The QApplication must exist before any widget is built.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Selects the design before apply styles the application. Each test still sets KLASSISCH for
    // its own dialogs.
    design_setzen(QStringLiteral("win95"));
    apply(app);
    DialogeProzentTest test;
    // Runs every private slot, calling init before each one and cleanup after it, and returns the
    // number of failures as the exit code.
    return QTest::qExec(&test, argc, argv);
}

#include "dialoge_prozent_test.moc"
