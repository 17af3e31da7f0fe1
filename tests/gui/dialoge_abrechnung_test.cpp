// The settlement list (open, rename, delete and what closing reports), the imported files (remove
// one, refused in a closed settlement), the import report (its tables and the two hand-overs),
// the own identifiers, and the two assignment dialogs, on a real database file.
#include <kelvaro/db.h>
#include <kelvaro/gui/dialogs/abrechnungen.h>
#include <kelvaro/gui/dialogs/dateien.h>
#include <kelvaro/gui/dialogs/eigene_kennungen.h>
#include <kelvaro/gui/dialogs/haendler_waehlen.h>
#include <kelvaro/gui/dialogs/import_bericht.h>
#include <kelvaro/gui/dialogs/kennung_zuordnen.h>
#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/win95.h>

#include <db_hilfen.h>
#include <kleiner_monat.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSizeGrip>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <dialog_hilfen.h>
#include <gui_hilfen.h>

#include <functional>

using namespace kelvaro;
using namespace kelvaro::gui;

using kelvaro::test::aktiver_dialog;
using kelvaro::test::im_dialog;

using kelvaro::test::Hauptfenster;
using kelvaro::test::Meldung;
using kelvaro::test::meldung_lesen;

namespace {

// Answers the next message box with the button `antwort` (empty: Return) and records it;
// `danach` runs just before answering, to prepare for a box that the answer opens. Waits for a
// turn of the event loop in which a message box is on top (one opened by the answer to another
// box appears only after that box's wait has ended).
void antworten(Meldung* gesehen, const QString& antwort = {}, std::function<void()> danach = {},
               int versuch = 0) {
    // The check runs on a later turn of the event loop, so antworten returns at once and must be
    // called before the click that opens the box; that click then waits inside the box while this
    // timer fires. The captures are copies because the timer outlives this call, and only the
    // Meldung behind `gesehen` has to live until the answer.
    QTimer::singleShot(0, qApp, [gesehen, antwort, danach, versuch] {
        // Only a window named "meldung" counts as a message box. While the dialog that opened it
        // is still on top, the lookup is retried on the next turn.
        QWidget* oben = oberstes();
        const bool meldung = oben && oben->objectName() == QStringLiteral("meldung");
        // The retry is capped at 1000 turns; after that the answer goes ahead with whatever
        // aktiver_dialog finds, and the checks below report the wrong window instead of the test
        // waiting forever.
        if (!meldung && versuch < 1000) {
            antworten(gesehen, antwort, danach, versuch + 1);
            return;
        }
        im_dialog([gesehen, antwort, danach] {
            QWidget* b = aktiver_dialog();
            QVERIFY(b);
            meldung_lesen(b, gesehen);
            // A failed read ends the answer here, before any button is pressed.
            if (QTest::currentTestFailed()) return;
            // `danach` runs before the answer so that a follow-up antworten is already queued when
            // the answer opens the next box. In dateien_erledigte_abrechnung, "Ja" to the question
            // leads to the refusal message this way.
            if (danach) danach();
            // An empty answer presses Return, which takes the box's default button; for the delete
            // question that is "Nein".
            if (antwort.isEmpty()) {
                QTest::keyClick(b, Qt::Key_Return);
                return;
            }
            // The first button whose text matches exactly is clicked. If no button matches, the
            // test fails and the box stays unanswered.
            for (auto* k : b->findChildren<QPushButton*>())
                if (k->text() == antwort) {
                    k->click();
                    return;
                }
            QFAIL("Knopf fehlt");
        });
    });
}

// Answers the next input box with `text`.
void eingeben(const QString& text, QString* vorher = nullptr) {
    // Like antworten, this must be queued before the click that opens the input box. It insists on
    // the window named "eingabe" with its field "feld", so a message box on top fails the check
    // instead of being typed into.
    im_dialog([text, vorher] {
        QWidget* b = aktiver_dialog();
        QVERIFY(b);
        QCOMPARE(b->objectName(), QStringLiteral("eingabe"));
        auto* feld = b->findChild<QLineEdit*>(QStringLiteral("feld"));
        QVERIFY(feld);
        // The proposal is read before it is overwritten, so a test can see what the dialog
        // suggested.
        if (vorher) *vorher = feld->text();
        // setText replaces the whole proposal, unlike typing into a preselected text.
        feld->setText(text);
        QTest::keyClick(feld, Qt::Key_Return);
    });
}

// findChildren searches the whole widget tree, so buttons in nested layouts are found too. The
// first exact text match is returned, or nullptr if there is none.
QPushButton* knopf_mit(QWidget* w, const QString& text) {
    for (auto* k : w->findChildren<QPushButton*>())
        if (k->text() == text) return k;
    return nullptr;
}

// The display texts of one row, one entry per model column. A row number past the end gives empty
// strings, since the index is invalid.
QStringList zeile(QTreeView* liste, int nr) {
    QStringList texte;
    for (int s = 0; s < liste->model()->columnCount(); ++s)
        texte << liste->model()->index(nr, s).data().toString();
    return texte;
}

// The horizontal header texts in column order, for comparing a list's columns in one step.
QStringList koepfe(QTreeView* liste) {
    QStringList texte;
    for (int s = 0; s < liste->model()->columnCount(); ++s)
        texte << liste->model()->headerData(s, Qt::Horizontal).toString();
    return texte;
}

// Gives -1 both for no selection and for several selected rows, so a test can tell "exactly one"
// from the rest.
int gewaehlt(QTreeView* liste) {
    const auto zeilen = liste->selectionModel()->selectedRows();
    return zeilen.size() == 1 ? zeilen.front().row() : -1;
}

// Any earlier selection is cleared first, then each given row is selected whole, in the order
// listed.
void waehlen(QTreeView* liste, std::initializer_list<int> zeilen) {
    liste->selectionModel()->clearSelection();
    for (int z : zeilen)
        liste->selectionModel()->select(liste->model()->index(z, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The database file lies inside the temporary folder. `db` is declared after `ordner`, so it is
// opened after the folder exists and closed before the folder goes.
struct Bestand {
    test::TempOrdner ordner;
    Datenbank db{ordner.pfad() / "provisionen.db"};

    // Stores a dealer with its name, active flag and identifiers, and returns the id that
    // haendler_speichern gives back.
    std::int64_t haendler(const std::string& name, std::vector<Kennung> kennungen = {},
                          bool aktiv = true) {
        Haendler h;
        h.name = name;
        h.aktiv = aktiv;
        return db.haendler_speichern(h, kennungen);
    }
};

}  // namespace

class DialogeAbrechnungTest : public QObject {
    Q_OBJECT

  private slots:
    // Each test starts with the closing mark off, so dialogs may open, and with no dialog left
    // over from an earlier test.
    void init() {
        schliesst_setzen(false);
        QVERIFY(!offen());
    }
    // Every test has to close all its dialogs; one left open fails here.
    void cleanup() { QVERIFY(!offen()); }

    // The columns of the settlement list, the current settlement selected, and Return opening
    // the selected row.
    void abrechnungen_liste_und_oeffnen() {
        Bestand b;
        const test::KleinerMonat m = test::kleiner_monat(b.db);
        // Besides the small month, one open settlement without positions and one closed one give
        // the three status texts.
        const std::int64_t leer = b.db.abrechnung_neu("November 2026");
        const std::int64_t zu = b.db.abrechnung_neu("September 2026");
        b.db.erledigt_setzen(zu, true);
        Hauptfenster haupt;
        auto* dialog = new AbrechnungenDialog(&haupt.fenster, b.db, m.aid);
        QTreeView* liste = dialog->liste();
        // The tester checks the model's consistency for as long as it lives and reports any breach
        // as a QtTest failure.
        QAbstractItemModelTester tester(liste->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // These checks run while zeigen below is waiting with the dialog open; the Return at the
        // end closes it.
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Abrechnung öffnen"));
            QCOMPARE(koepfe(liste), (QStringList{"Bezeichnung", "Status", "Zuletzt geändert",
                                                 "Positionen", "Dateien"}));
            QCOMPARE(liste->columnWidth(0), 180);
            QCOMPARE(liste->columnWidth(4), 260);
            // "Positionen" is wider than its 70 pixels: the column takes what its heading needs.
            QVERIFY(liste->columnWidth(3) >= liste->header()->sectionSizeHint(3));
            QVERIFY(liste->columnWidth(3) >= 70);
            QCOMPARE(liste->model()->rowCount(), 3);
            // The rows are compared one by one with the database's list, so the dialog must show
            // the settlements in the same order. Each row is then recognised by its id, not by its
            // place.
            const auto rows = b.db.abrechnungen();
            for (int i = 0; i < 3; ++i) {
                const QStringList z = zeile(liste, i);
                const auto& a = rows[static_cast<std::size_t>(i)];
                // The list shows only the first 16 characters of the stored change time.
                QCOMPARE(z.value(2), QString::fromStdString(a.geaendert.substr(0, 16)));
                if (a.id == m.aid)
                    QCOMPARE(z, (QStringList{"Oktober 2026", "1 abgerechnet", z.value(2), "8",
                                             "freenet_KW41.csv, Euronics_2610.xlsx"}));
                else if (a.id == leer)
                    QCOMPARE(z, (QStringList{"November 2026", "offen", z.value(2), "0", ""}));
                else
                    QCOMPARE(z, (QStringList{"September 2026", "erledigt", z.value(2), "0", ""}));
            }
            // The position count is right-aligned.
            QVERIFY(liste->model()->index(0, 3).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                    Qt::AlignRight);
            // The settlement passed in as the current one is preselected when the dialog opens.
            const int aktuelle = gewaehlt(liste);
            QVERIFY(aktuelle >= 0);
            QCOMPARE(zeile(liste, aktuelle).value(0), QStringLiteral("Oktober 2026"));
            QTest::keyClick(liste, Qt::Key_Return);
        });
        // Return on the selected row closes the dialog with "oeffnen" and that row's id.
        QCOMPARE(dialog->zeigen(), std::optional(AbrechnungenErgebnis{"oeffnen", m.aid}));
    }

    // Renaming to blanks changes nothing; a real rename moves the settlement to the top and keeps
    // it selected; Escape keeps the last change as the result. Without a current settlement the
    // first row is selected.
    void abrechnungen_umbenennen() {
        Bestand b;
        const std::int64_t alt = b.db.abrechnung_neu("Oktober 2026");
        // The change time keeps whole seconds, so waiting a little over one second makes November
        // the newer settlement; the list puts it first.
        QTest::qWait(1100);  // the change time has whole seconds
        const std::int64_t neu = b.db.abrechnung_neu("November 2026");
        Hauptfenster haupt;
        // With no current settlement, the first row is selected.
        auto* dialog = new AbrechnungenDialog(&haupt.fenster, b.db, std::nullopt);
        QTreeView* liste = dialog->liste();
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            QCOMPARE(gewaehlt(liste), 0);
            QCOMPARE(zeile(liste, 0).value(0), QStringLiteral("November 2026"));
            waehlen(liste, {1});
            QString vorher;
            // Blanks only: the rename is dropped, and the title and the row stay as they were.
            // `vorher` shows the input box suggests the current title.
            eingeben(QStringLiteral("   "), &vorher);
            dialog->findChild<QPushButton*>(QStringLiteral("umbenennen"))->click();
            QCOMPARE(vorher, QStringLiteral("Oktober 2026"));
            QCOMPARE(b.db.abrechnung(alt)->titel, std::string("Oktober 2026"));
            QCOMPARE(zeile(liste, 1).value(0), QStringLiteral("Oktober 2026"));

            // A second wait gives the rename a newer change time than November, so the renamed
            // settlement moves to row 0.
            QTest::qWait(1100);
            // Surrounding blanks are trimmed before saving, as the stored title shows.
            eingeben(QStringLiteral("  Oktober 2026 (Korrektur) "));
            dialog->findChild<QPushButton*>(QStringLiteral("umbenennen"))->click();
            QCOMPARE(b.db.abrechnung(alt)->titel, std::string("Oktober 2026 (Korrektur)"));
            QCOMPARE(zeile(liste, 0).value(0), QStringLiteral("Oktober 2026 (Korrektur)"));
            // The selection follows the renamed settlement to its new row.
            QCOMPARE(gewaehlt(liste), 0);
            QVERIFY(oberstes() == dialog);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        // Closing with Escape still reports the last change, with the renamed settlement's id.
        QCOMPARE(dialog->zeigen(), std::optional(AbrechnungenErgebnis{"geaendert", alt}));
        QVERIFY(b.db.abrechnung(neu));
    }

    // "Nein" keeps the settlement; deleting the only one leaves an empty list in which "Öffnen"
    // does nothing, and "Abbrechen" still reports the deletion. Nothing done reports nothing.
    void abrechnungen_loeschen() {
        Bestand b;
        const test::KleinerMonat m = test::kleiner_monat(b.db);
        Hauptfenster haupt;
        auto* dialog = new AbrechnungenDialog(&haupt.fenster, b.db, m.aid);
        QTreeView* liste = dialog->liste();
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            Meldung frage;
            // No button is named, so Return answers, and the default "Nein" keeps the settlement.
            antworten(&frage);  // Return: the default is "Nein"
            dialog->findChild<QPushButton*>(QStringLiteral("loeschen"))->click();
            QCOMPARE(frage.titel, QStringLiteral("Löschen"));
            QCOMPARE(frage.text, QStringLiteral("Abrechnung „Oktober 2026“ mit allen Positionen "
                                                "und Änderungen endgültig löschen?"));
            QVERIFY(b.db.abrechnung(m.aid));

            // This time "Ja": the settlement goes, and so do its positions.
            antworten(&frage, QStringLiteral("Ja"));
            dialog->findChild<QPushButton*>(QStringLiteral("loeschen"))->click();
            QVERIFY(!b.db.abrechnung(m.aid));
            QVERIFY(b.db.positionen(m.aid).empty());
            QCOMPARE(liste->model()->rowCount(), 0);
            // On an empty list neither "Öffnen" nor Return opens anything; the dialog stays on
            // top.
            dialog->findChild<QPushButton*>(QStringLiteral("oeffnen"))->click();
            QTest::keyClick(liste, Qt::Key_Return);
            QVERIFY(oberstes() == dialog);
            dialog->findChild<QPushButton*>(QStringLiteral("abbrechen"))->click();
        });
        // "Abbrechen" after a deletion reports "geloescht", not nothing.
        QCOMPARE(dialog->zeigen(), std::optional(AbrechnungenErgebnis{"geloescht", m.aid}));

        // A second dialog in which nothing is done closes with no result at all.
        auto* nichts = new AbrechnungenDialog(&haupt.fenster, b.db, std::nullopt);
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), nichts);
            QTest::keyClick(nichts, Qt::Key_Escape);
        });
        QCOMPARE(nichts->zeigen(), std::nullopt);
    }

    // The imported files in import order, each carrier as it writes its name; "Nein" keeps a
    // file, "Ja" removes it with its positions; closing reports the removal.
    void dateien_entfernen() {
        Bestand b;
        const test::KleinerMonat m = test::kleiner_monat(b.db);
        Hauptfenster haupt;
        auto* dialog = new DateienDialog(&haupt.fenster, b.db, m.aid);
        QTreeView* liste = dialog->liste();
        QAbstractItemModelTester tester(liste->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The database's own import times are read here, so row 0's time can be compared with what
        // the list shows.
        const auto dateien = b.db.dateien(m.aid);
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Importierte Dateien"));
            QCOMPARE(koepfe(liste), (QStringList{"Datei", "Format", "Positionen", "Importiert"}));
            QCOMPARE(liste->model()->rowCount(), 2);
            QCOMPARE(zeile(liste, 0),
                     (QStringList{"freenet_KW41.csv", "freenet", "6",
                                  QString::fromStdString(dateien[0].importiert.substr(0, 16))}));
            // The second file's carrier is shown as "Vodafone". Its import time is left out of the
            // comparison.
            QCOMPARE(zeile(liste, 1).mid(0, 3),
                     (QStringList{"Euronics_2610.xlsx", "Vodafone", "2"}));
            // Without a selection nothing is asked.
            dialog->findChild<QPushButton*>(QStringLiteral("entfernen"))->click();
            // Without a selection the question never opens; the dialog stays on top.
            QVERIFY(oberstes() == dialog);

            waehlen(liste, {1});
            Meldung frage;
            // Return takes the default answer, and the file and all 8 positions stay.
            antworten(&frage);
            dialog->findChild<QPushButton*>(QStringLiteral("entfernen"))->click();
            QCOMPARE(frage.titel, QStringLiteral("Datei entfernen"));
            QCOMPARE(frage.text, QStringLiteral("Alle Positionen aus „Euronics_2610.xlsx“ aus "
                                                "dieser Abrechnung entfernen?\nVon Hand geänderte "
                                                "Beträge dieser Datei gehen verloren."));
            QCOMPARE(b.db.positionen(m.aid).size(), std::size_t(8));

            // The row is selected again before the second attempt.
            waehlen(liste, {1});
            antworten(&frage, QStringLiteral("Ja"));
            dialog->findChild<QPushButton*>(QStringLiteral("entfernen"))->click();
            // Removing the second file takes its 2 positions: 8 − 2 = 6 remain, and one row is
            // left.
            QCOMPARE(b.db.positionen(m.aid).size(), std::size_t(6));
            QCOMPARE(liste->model()->rowCount(), 1);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        // zeigen gives true once a file was removed.
        QCOMPARE(dialog->zeigen(), true);
    }

    // In a closed settlement the database refuses; its message is shown and nothing changes.
    void dateien_erledigte_abrechnung() {
        Bestand b;
        const test::KleinerMonat m = test::kleiner_monat(b.db);
        b.db.erledigt_setzen(m.aid, true);
        const std::size_t vorher = b.db.positionen(m.aid).size();
        Hauptfenster haupt;
        auto* dialog = new DateienDialog(&haupt.fenster, b.db, m.aid);
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            waehlen(dialog->liste(), {0});
            Meldung frage, hinweis;
            // The "Ja" answer opens the database's refusal, so its answerer is queued in `danach`,
            // just before "Ja" is pressed.
            antworten(&frage, QStringLiteral("Ja"), [&] { antworten(&hinweis); });
            dialog->findChild<QPushButton*>(QStringLiteral("entfernen"))->click();
            QCOMPARE(hinweis.titel, QStringLiteral("Datei entfernen"));
            QCOMPARE(hinweis.text,
                     QStringLiteral("Diese Abrechnung ist als erledigt gekennzeichnet."));
            QCOMPARE(dialog->liste()->model()->rowCount(), 2);
            dialog->findChild<QPushButton*>(QStringLiteral("schliessen"))->click();
        });
        // zeigen gives false because nothing was removed; both files and all positions are still
        // there.
        QCOMPARE(dialog->zeigen(), false);
        QCOMPARE(b.db.positionen(m.aid).size(), vorher);
        QCOMPARE(b.db.dateien(m.aid).size(), std::size_t(2));
    }

    // The file table: its columns, the carriers by their own names, an empty sum for a file
    // without positions, and its height (at least 2 and at most 6 rows); without open
    // identifiers only "OK", which reports nothing.
    void import_bericht_dateien() {
        Hauptfenster haupt;
        // Builds a report with n identical rows, reads the minimum height of the file list's
        // container, and discards the dialog without showing it.
        auto hoehe = [&](int zeilen) {
            std::vector<BerichtZeile> z(static_cast<std::size_t>(zeilen),
                                        BerichtZeile{"a.csv", "freenet", 1, 100, ""});
            auto* d = new ImportBericht(&haupt.fenster, z, {});
            const int h = d->dateiliste()->parentWidget()->minimumHeight();
            d->destroy();
            return h;
        };
        // One and two rows need the same height, three need more, and ten are held to the height
        // of six: at least 2 and at most 6 rows.
        QCOMPARE(hoehe(1), hoehe(2));
        QVERIFY(hoehe(2) < hoehe(3));
        QCOMPARE(hoehe(10), hoehe(6));
        // The event loop takes one turn here before the real dialog is shown.
        QTest::qWait(0);

        // The sum is given in hundredths: 1234567 is shown as "12.345,67 €". The unreadable file
        // has 0 positions and its note.
        auto* dialog =
            new ImportBericht(&haupt.fenster,
                              {{"freenet_KW41.csv", "freenet", 3, 1234567, ""},
                               {"kaputt.xlsx", "–", 0, 0, "Datei konnte nicht gelesen werden"},
                               {"Euronics_2610.xlsx", "freenet+vodafone", 2, 500, ""}},
                              {});
        QAbstractItemModelTester tester(dialog->dateiliste()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Import abgeschlossen"));
            QTreeView* liste = dialog->dateiliste();
            QCOMPARE(koepfe(liste), (QStringList{"Datei", "Format", "Pos.", "Summe", "Hinweis"}));
            QCOMPARE(zeile(liste, 0),
                     (QStringList{"freenet_KW41.csv", "freenet", "3", "12.345,67 €", ""}));
            // A file with no positions shows an empty sum rather than "0,00 €".
            QCOMPARE(zeile(liste, 1), (QStringList{"kaputt.xlsx", "–", "0", "",
                                                   "Datei konnte nicht gelesen werden"}));
            // The combined carrier text is rewritten with each carrier's own name:
            // "freenet+vodafone" becomes "freenet+Vodafone".
            QCOMPARE(zeile(liste, 2).mid(0, 2),
                     (QStringList{"Euronics_2610.xlsx", "freenet+Vodafone"}));
            // Without open identifiers the report has no identifier list and only an "OK" button;
            // Return closes it with no result.
            QVERIFY(!dialog->kennungsliste());
            QStringList knoepfe;
            for (auto* k : dialog->findChildren<QPushButton*>()) knoepfe << k->text();
            QCOMPARE(knoepfe, QStringList{"OK"});
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        QCOMPARE(dialog->zeigen(), std::nullopt);
    }

    // A long note is read in full: it wraps in its row (no "…"), shows whole as a tooltip, and a
    // wider dialog gives it more room, so it needs fewer lines. The dialog can be pulled larger.
    void import_bericht_hinweis_ganz() {
        Hauptfenster haupt;
        const std::string lang =
            "Zeilen 17, 18, 44 ohne Betrag übersprungen; 3 Zeilen schon in „freenet_KW41.csv“; "
            "2 Pos. bereits abgerechnet (werden nicht erneut exportiert); Nur die erste Seite "
            "„All“ übernommen, ignoriert: VF2609, CY202609UM";
        auto* dialog = new ImportBericht(
            &haupt.fenster,
            {{"kurz.csv", "freenet", 1, 100, "OK"}, {"lang.xlsx", "freenet", 41, 512300, lang}},
            {});
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            QTreeView* liste = dialog->dateiliste();
            // Column 4 holds the note. Row 0 has a short note that fits on one line, row 1 the
            // long one.
            const QModelIndex kurz = liste->model()->index(0, 4);
            const QModelIndex hinweis = liste->model()->index(1, 4);
            QCOMPARE(hinweis.data(Qt::ToolTipRole).toString(), QString::fromStdString(lang));
            QCOMPARE(liste->textElideMode(), Qt::ElideNone);
            QVERIFY(liste->wordWrap());
            const int zeile = liste->visualRect(kurz).height();
            const int umbrochen = liste->visualRect(hinweis).height();
            // The wrapped row must be about two lines high or more; 2 pixels are allowed for
            // rounding.
            QVERIFY2(umbrochen >= 2 * zeile - 2,
                     qPrintable(QStringLiteral("%1 gegen %2").arg(umbrochen).arg(zeile)));
            // Every line of the note fits its column at the width it has.
            const QFontMetrics fm(liste->font());
            // The height the note needs when wrapped to the column's width, less 8 pixels for
            // margins; the row must be at least that high.
            const QRect platz = fm.boundingRect(QRect(0, 0, liste->columnWidth(4) - 8, 10000),
                                                Qt::TextWordWrap, QString::fromStdString(lang));
            QVERIFY(umbrochen >= platz.height());

            // A maximum width above the minimum means the dialog can be pulled wider.
            QVERIFY(dialog->maximumWidth() > dialog->minimumWidth());
            // In the classic design, a visible size grip is what lets the user pull it.
            if (KLASSISCH) {
                auto* griff = dialog->findChild<QSizeGrip*>();
                QVERIFY(griff && griff->isVisible());
            }
            const int breiter = liste->columnWidth(4);
            // After the dialog grows by 500 pixels, QTRY waits for the layout to settle: the note
            // column must get wider and the wrapped row lower.
            dialog->resize(dialog->width() + 500, dialog->height());
            QTRY_VERIFY(liste->columnWidth(4) > breiter);
            QTRY_VERIFY(liste->visualRect(hinweis).height() < umbrochen);
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        QCOMPARE(dialog->zeigen(), std::nullopt);
    }

    // The open identifiers: "(leer)" for an empty one; the first selected row is handed on for
    // assignment, all selected rows to be hidden as own; without a selection nothing happens; an
    // empty identifier cannot be assigned and is refused with a message.
    void import_bericht_kennungen() {
        Hauptfenster haupt;
        const std::vector<OffeneKennung> offene{
            {"freenet", "555555", 2, 3998}, {"vodafone", "", 1, 500}, {"vodafone", "VO9", 1, -250}};
        auto neu = [&] {
            return new ImportBericht(&haupt.fenster, {{"liste.csv", "freenet", 4, 4248, ""}},
                                     offene);
        };

        auto* dialog = neu();
        QAbstractItemModelTester tester(dialog->kennungsliste()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            QTreeView* liste = dialog->kennungsliste();
            QCOMPARE(koepfe(liste), (QStringList{"Anbieter", "Kennung", "Pos.", "Summe"}));
            QCOMPARE(zeile(liste, 0), (QStringList{"freenet", "555555", "2", "39,98 €"}));
            QCOMPARE(zeile(liste, 1), (QStringList{"Vodafone", "(leer)", "1", "5,00 €"}));
            QCOMPARE(zeile(liste, 2), (QStringList{"Vodafone", "VO9", "1", "-2,50 €"}));
            bool kopf = false;
            for (auto* l : dialog->findChildren<QLabel*>())
                kopf = kopf || l->text() == QStringLiteral(
                                                "Nicht zugeordnete Kennungen (kein "
                                                "Händler hinterlegt – z. B. eigene "
                                                "Filiale):");
            QVERIFY(kopf);
            // With nothing selected, neither button closes the dialog or opens a box.
            liste->selectionModel()->clearSelection();
            dialog->findChild<QPushButton*>(QStringLiteral("zuordnen"))->click();
            dialog->findChild<QPushButton*>(QStringLiteral("eigene"))->click();
            QVERIFY(oberstes() == dialog);

            // Row 1 holds the empty identifier; assigning it brings up a warning, and the dialog
            // stays open.
            waehlen(liste, {1});
            Meldung warnung;
            antworten(&warnung);
            dialog->findChild<QPushButton*>(QStringLiteral("zuordnen"))->click();
            QCOMPARE(warnung.titel, QStringLiteral("Kennung zuordnen"));
            QVERIFY(warnung.text.startsWith(
                QStringLiteral("Eine leere Kennung kann keinem Händler zugeordnet werden.")));
            QVERIFY(oberstes() == dialog);

            // Rows are selected in the order 2, then 0, yet row 0's pair is handed on. The row
            // order decides, not the order of selection.
            waehlen(liste, {2, 0});
            dialog->findChild<QPushButton*>(QStringLiteral("zuordnen"))->click();
        });
        QCOMPARE(dialog->zeigen(),
                 std::optional<ImportBerichtErgebnis>(KennungZuordnenWahl{"freenet", "555555"}));

        // The first dialog is gone after zeigen, so a new one is built for the "eigene" case.
        dialog = neu();
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            // Selected as 2, then 1, the two pairs come back in row order: the empty identifier
            // first, then VO9.
            waehlen(dialog->kennungsliste(), {2, 1});
            dialog->findChild<QPushButton*>(QStringLiteral("eigene"))->click();
        });
        QCOMPARE(dialog->zeigen(), std::optional<ImportBerichtErgebnis>(
                                       EigeneWahl{{{"vodafone", ""}, {"vodafone", "VO9"}}}));
    }

    // Adding (also with Return, also a pair already there), ignoring a blank entry, removing
    // several at once, and what closing reports.
    void eigene_kennungen() {
        Bestand b;
        // Two pairs are stored beforehand so both the list and the removal have rows to work on.
        b.db.eigene_setzen("vodafone", "VO1");
        b.db.eigene_setzen("freenet", "999999");
        Hauptfenster haupt;

        auto* leer = new EigeneKennungenDialog(&haupt.fenster, b.db);
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), leer);
            auto* wert = leer->findChild<QLineEdit*>(QStringLiteral("wert"));
            // A value of blanks only is ignored: still two rows, and Escape reports false, meaning
            // no change.
            wert->setText(QStringLiteral("   "));
            QTest::keyClick(wert, Qt::Key_Return);
            QCOMPARE(leer->liste()->model()->rowCount(), 2);
            QTest::keyClick(leer, Qt::Key_Escape);
        });
        QCOMPARE(leer->zeigen(), false);

        auto* dialog = new EigeneKennungenDialog(&haupt.fenster, b.db);
        QTreeView* liste = dialog->liste();
        QAbstractItemModelTester tester(liste->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Eigene Kennungen"));
            QCOMPARE(koepfe(liste), (QStringList{"Anbieter", "Unterhändler-Nr. / VO-Nr."}));
            // freenet comes first, although the Vodafone pair was stored first.
            QCOMPARE(zeile(liste, 0), (QStringList{"freenet", "999999"}));
            QCOMPARE(zeile(liste, 1), (QStringList{"Vodafone", "VO1"}));
            auto* anbieter = dialog->findChild<QComboBox*>(QStringLiteral("anbieter"));
            QCOMPARE(anbieter->count(), 2);
            QCOMPARE(anbieter->currentText(), QStringLiteral("freenet"));
            QCOMPARE(anbieter->itemText(1), QStringLiteral("Vodafone"));
            anbieter->setCurrentIndex(1);
            auto* wert = dialog->findChild<QLineEdit*>(QStringLiteral("wert"));
            // The blanks around the number are trimmed. After adding, the field is emptied for the
            // next entry.
            QTest::keyClicks(wert, QStringLiteral(" 12345 "));
            dialog->findChild<QPushButton*>(QStringLiteral("hinzufuegen"))->click();
            QVERIFY(wert->text().isEmpty());
            QCOMPARE(zeile(liste, 1), (QStringList{"Vodafone", "12345"}));
            // The same pair again, this time confirmed with Return, adds no third Vodafone row:
            // the count stays at 3.
            QTest::keyClicks(wert, QStringLiteral("12345"));
            QTest::keyClick(wert, Qt::Key_Return);
            QCOMPARE(liste->model()->rowCount(), 3);

            // Rows 0 and 1 are freenet 999999 and Vodafone 12345; removing both leaves only VO1.
            waehlen(liste, {0, 1});
            dialog->findChild<QPushButton*>(QStringLiteral("entfernen"))->click();
            QCOMPARE(liste->model()->rowCount(), 1);
            QCOMPARE(zeile(liste, 0), (QStringList{"Vodafone", "VO1"}));
            knopf_mit(dialog, QStringLiteral("Schließen"))->click();
        });
        QCOMPARE(dialog->zeigen(), true);
        // The database keeps the carrier in lower case, as "vodafone", while the list shows
        // "Vodafone".
        QCOMPARE(b.db.eigene_kennungen(), (std::vector<Kennung>{{"vodafone", "VO1"}}));

        // A pair entered a second time changes nothing visible but still counts as a change.
        auto* nochmal = new EigeneKennungenDialog(&haupt.fenster, b.db);
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), nochmal);
            nochmal->findChild<QComboBox*>(QStringLiteral("anbieter"))->setCurrentIndex(1);
            auto* wert = nochmal->findChild<QLineEdit*>(QStringLiteral("wert"));
            QTest::keyClicks(wert, QStringLiteral("VO1"));
            QTest::keyClick(wert, Qt::Key_Return);
            QCOMPARE(nochmal->liste()->model()->rowCount(), 1);
            QTest::keyClick(nochmal, Qt::Key_Escape);
        });
        QCOMPARE(nochmal->zeigen(), true);
    }

    // Without dealers only "Neuem Händler ..." is offered and "OK" asks for a new one.
    void kennung_zuordnen_ohne_haendler() {
        Bestand b;
        Hauptfenster haupt;
        // A fresh database has no dealers, so only the choice of a new dealer can be offered.
        auto* dialog = new KennungZuordnen(&haupt.fenster, b.db, "freenet", "111");
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Kennung zuordnen"));
            QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("text"))->text(),
                     QStringLiteral("freenet-Kennung 111 zuordnen zu:"));
            QCOMPARE(dialog->findChildren<QRadioButton*>().size(), 1);
            QVERIFY(dialog->findChild<QRadioButton*>(QStringLiteral("neu"))->isChecked());
            QVERIFY(!dialog->findChild<QComboBox*>());
            knopf_mit(dialog, QStringLiteral("OK"))->click();
        });
        // "OK" gives the "neu" result without a dealer id.
        QCOMPARE(dialog->zeigen(), std::optional(KennungZuordnenErgebnis{"neu", std::nullopt}));
    }

    // An existing dealer (inactive ones listed too): "OK" without a name warns, an identifier
    // another dealer owns is refused with the database's message, else it joins the dealer's
    // identifiers. An empty identifier is refused.
    void kennung_zuordnen_bestehend() {
        Bestand b;
        const std::int64_t nord = b.haendler("Nord", {{"freenet", "100"}});
        // "Alt" is inactive and already owns VO7, the identifier this dialog tries to assign.
        const std::int64_t alt = b.haendler("Alt", {{"vodafone", "VO7"}}, false);
        Hauptfenster haupt;
        auto* dialog = new KennungZuordnen(&haupt.fenster, b.db, "vodafone", "VO7");
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            auto* bestehend = dialog->findChild<QRadioButton*>(QStringLiteral("bestehend"));
            auto* auswahl = dialog->findChild<QComboBox*>(QStringLiteral("haendler"));
            QVERIFY(bestehend && auswahl);
            QCOMPARE(auswahl->count(), 2);
            // The inactive dealer is listed too, before "Nord".
            QCOMPARE(auswahl->itemText(0), QStringLiteral("Alt"));
            QCOMPARE(auswahl->itemText(1), QStringLiteral("Nord"));
            // The option for an existing dealer is checked while no dealer is chosen, so "OK" only
            // warns.
            bestehend->setChecked(true);
            Meldung m;
            antworten(&m);
            knopf_mit(dialog, QStringLiteral("OK"))->click();
            QCOMPARE(m.titel, QStringLiteral("Kennung zuordnen"));
            QCOMPARE(m.text, QStringLiteral("Bitte einen Händler auswählen."));

            // The option is set back to "neu" first, to show that choosing a dealer checks
            // "bestehend" again.
            dialog->findChild<QRadioButton*>(QStringLiteral("neu"))->setChecked(true);
            auswahl->setCurrentIndex(1);
            // setCurrentIndex does not emit activated, so the signal is emitted here the way a
            // user's choice would emit it.
            emit auswahl->activated(1);
            QVERIFY(bestehend->isChecked());
            antworten(&m);
            // Return acts as "OK". VO7 belongs to "Alt", so the database refuses, the dialog stays
            // open and Nord's identifiers are unchanged.
            QTest::keyClick(dialog, Qt::Key_Return);
            QCOMPARE(m.titel, QStringLiteral("Kennung zuordnen"));
            QCOMPARE(m.text, QStringLiteral("Die Kennung VO7 (Vodafone) ist bereits dem Händler "
                                            "„Alt“ zugeordnet."));
            QVERIFY(oberstes() == dialog);
            QCOMPARE(b.db.kennungen(nord), (std::vector<Kennung>{{"freenet", "100"}}));
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QCOMPARE(dialog->zeigen(), std::nullopt);

        dialog = new KennungZuordnen(&haupt.fenster, b.db, "vodafone", "VO8");
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            auto* auswahl = dialog->findChild<QComboBox*>(QStringLiteral("haendler"));
            auswahl->setCurrentIndex(1);
            emit auswahl->activated(1);
            knopf_mit(dialog, QStringLiteral("OK"))->click();
        });
        // The result carries "alt" and Nord's id, and VO8 is now one of Nord's identifiers.
        QCOMPARE(dialog->zeigen(), std::optional(KennungZuordnenErgebnis{"alt", nord}));
        auto kennungen = b.db.kennungen(nord);
        // The identifiers are sorted, so the check does not depend on the order the database
        // returns them in.
        std::sort(kennungen.begin(), kennungen.end());
        QCOMPARE(kennungen, (std::vector<Kennung>{{"freenet", "100"}, {"vodafone", "VO8"}}));
        QCOMPARE(b.db.haendler(nord)->name, std::string("Nord"));
        QCOMPARE(b.db.kennungen(alt), (std::vector<Kennung>{{"vodafone", "VO7"}}));

        // An empty identifier is refused for both choices, a new dealer and an existing one. The
        // label then shows two blanks where the identifier would stand.
        for (bool bestehend : {false, true}) {
            dialog = new KennungZuordnen(&haupt.fenster, b.db, "vodafone", "");
            im_dialog([&] {
                QCOMPARE(aktiver_dialog(), dialog);
                QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("text"))->text(),
                         QStringLiteral("Vodafone-Kennung  zuordnen zu:"));
                if (bestehend) {
                    auto* auswahl = dialog->findChild<QComboBox*>(QStringLiteral("haendler"));
                    auswahl->setCurrentIndex(1);
                    emit auswahl->activated(1);
                }
                Meldung m;
                antworten(&m);
                knopf_mit(dialog, QStringLiteral("OK"))->click();
                QCOMPARE(m.text, QStringLiteral(
                                     "Eine leere Kennung kann keinem Händler zugeordnet werden."));
                QVERIFY(oberstes() == dialog);
                QTest::keyClick(dialog, Qt::Key_Escape);
            });
            QCOMPARE(dialog->zeigen(), std::nullopt);
        }
        // Nord still has only its two identifiers, so neither empty attempt stored anything.
        QCOMPARE(b.db.kennungen(nord).size(), std::size_t(2));
    }

    // Only active dealers, then "(keinem Händler – nicht auszahlen)"; the focus in the choice;
    // "OK" without a choice warns; Return confirms; the entry for no dealer gives 0.
    void haendler_waehlen_data() {
        QTest::addColumn<int>("eintrag");
        QTest::addColumn<bool>("keiner");
        // Entry 0 is "Nord". Entry 2 is the no-dealer entry, which follows the two active dealers.
        QTest::newRow("Händler") << 0 << false;
        QTest::newRow("keinem Händler") << 2 << true;
    }
    void haendler_waehlen() {
        QFETCH(int, eintrag);
        QFETCH(bool, keiner);
        Bestand b;
        const std::int64_t nord = b.haendler("Nord");
        b.haendler("Alt", {}, false);
        const std::int64_t sued = b.haendler("Süd");
        Hauptfenster haupt;
        // The number 7 is the count of positions to assign and shows up in the label text.
        auto* dialog = new HaendlerWaehlen(&haupt.fenster, b.db, 7);
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Händler zuweisen"));
            QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("text"))->text(),
                     QStringLiteral("7 Position(en) fest zuweisen an:"));
            QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("hinweis"))->text(),
                     QStringLiteral("Die feste Zuweisung hat Vorrang vor Kennungen und der "
                                    "GROSSBUCHSTABEN-Regel.\nRückgängig: Rechtsklick > "
                                    "„Automatisch zuordnen“."));
            auto* auswahl = dialog->findChild<QComboBox*>(QStringLiteral("haendler"));
            QCOMPARE(QApplication::focusWidget(), auswahl);
            QStringList eintraege;
            for (int i = 0; i < auswahl->count(); ++i) eintraege << auswahl->itemText(i);
            // The inactive "Alt" is left out, and the no-dealer entry comes last.
            QCOMPARE(eintraege, (QStringList{"Nord", "Süd", "(keinem Händler – nicht auszahlen)"}));
            Meldung m;
            antworten(&m);
            // The first Return comes before any dealer is chosen and only brings up the warning.
            QTest::keyClick(auswahl, Qt::Key_Return);
            QCOMPARE(m.titel, QStringLiteral("Händler zuweisen"));
            QCOMPARE(m.text, QStringLiteral("Bitte einen Händler auswählen."));
            auswahl->setCurrentIndex(eintrag);
            QTest::keyClick(auswahl, Qt::Key_Return);
        });
        // The no-dealer entry gives 0; a dealer gives that dealer's id.
        QCOMPARE(dialog->zeigen(), std::optional<std::int64_t>(keiner ? 0 : nord));
        (void)sued;
    }
};

// QTEST_MAIN creates the application and runs every private slot of the test class in turn.
QTEST_MAIN(DialogeAbrechnungTest)
#include "dialoge_abrechnung_test.moc"
