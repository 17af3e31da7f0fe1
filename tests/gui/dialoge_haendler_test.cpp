// The dealer dialog and the bonus-scale dialog on a real database file: creating, editing and
// deleting dealers, identifiers and the capitals rule, the rules per commission type, the own
// bonus scale, the checks and messages of both dialogs, and that cancelling stores nothing.
#include <kelvaro/db.h>
#include <kelvaro/gui/dialogs/haendler.h>
#include <kelvaro/gui/dialogs/staffel.h>
#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/rahmen.h>
#include <kelvaro/gui/win95.h>
#include <kelvaro/text.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <dialog_hilfen.h>

#include <functional>
#include <memory>

using namespace kelvaro;
using namespace kelvaro::gui;

using kelvaro::test::Meldung;

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Looks up a descendant widget by object name. A missing name ends the run with qFatal rather than
// returning null, so a renamed element fails loudly at the lookup instead of crashing on a later
// dereference.
template <class T>
T* teil(const QObject* fenster, const QString& name) {
    T* w = fenster->findChild<T*>(name);
    if (!w) qFatal("kein Element „%s“", qPrintable(name));
    return w;
}

// Returns the first push button whose visible text equals `text` exactly. Matching is by text
// because message boxes and the scale dialog's "OK"/"Abbrechen" are found by label, not by object
// name. With no match, qFatal ends the run.
QPushButton* knopf_mit(const QWidget* fenster, const QString& text) {
    for (auto* k : fenster->findChildren<QPushButton*>())
        if (k->text() == text) return k;
    qFatal("kein Knopf „%s“", qPrintable(text));
    return nullptr;
}

// The rows of a list, the columns of a row joined by " | ".
QStringList zeilen(const QTreeView* liste) {
    QStringList out;
    const QAbstractItemModel* m = liste->model();
    // Reads the model rather than the view, so rows scrolled out of sight still count. Only
    // top-level rows are read, each cell by its display text; an identifier row, for example,
    // yields "freenet | 4711".
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList spalten;
        for (int c = 0; c < m->columnCount(); ++c) spalten << m->index(r, c).data().toString();
        out << spalten.join(QStringLiteral(" | "));
    }
    return out;
}

// Gives the display text of column 0 of the first fully selected row, or an empty QString when
// nothing is selected. The tests compare against QString() to prove that no dealer is selected, as
// for a new dealer.
QString gewaehlt(const QTreeView* liste) {
    const auto rows = liste->selectionModel()->selectedRows();
    return rows.isEmpty() ? QString() : rows.first().data().toString();
}

// Clicks the centre of the row's first cell with a real mouse event on the viewport. The dialog's
// selection handling, including its question about unsaved input, then runs as it would for a
// user. The row must be laid out for the click to land on it.
void klicke_zeile(QTreeView* liste, int zeile) {
    const QRect r = liste->visualRect(liste->model()->index(zeile, 0));
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, r.center());
}

// Runs `schritt` on the topmost modal window as soon as it is the one named `name` and active.
// The poll dies with `kontext`, so a step whose window never came cannot leak into a later test;
// it gives up after half a minute, which a loaded machine needs.
void sobald(QObject* kontext, const QString& name, std::function<void(QWidget*)> schritt,
            int versuche = 3000) {
    // Polls without a wait of its own: a nested wait for the activation let other steps run
    // inside this one and, on a loaded machine, never came back.
    QTimer::singleShot(10, kontext, [=] {
        // Each poll looks only at the window oberstes() reports at that moment. A step waiting for
        // a message box therefore runs only once that box has come up over the dialog.
        QWidget* w = oberstes();
        if (w && w->objectName() == name) {
            // The step waits for the window to be active as well, so key clicks such as Return or
            // Escape reach that window and not the one below it.
            if (QApplication::activeWindow() == w) {
                schritt(w);
                return;
            }
            // Requests activation and lets the next poll check it, instead of waiting here.
            w->activateWindow();
        }
        // Each retry schedules a fresh single shot with one try fewer, so a step runs at most
        // once. Because the timer is bound to `kontext`, destroying that object drops any poll
        // still pending.
        if (versuche > 0)
            sobald(kontext, name, schritt, versuche - 1);
        else
            qWarning("Fenster „%s“ kam nicht", qPrintable(name));
    });
}

// Answers the next message box with the button `knopf` (Return when empty) and records it.
void beantworten(QObject* kontext, Meldung* gesehen, const QString& knopf = {}) {
    // Title and label text are copied before the answer is given, because the box is gone
    // afterwards. This must be set up before the click that opens the box: the box runs its own
    // modal loop, and this poll fires inside it. If no box comes, the fields stay empty, which the
    // tests use to prove no question was asked.
    sobald(kontext, QStringLiteral("meldung"), [=](QWidget* box) {
        gesehen->titel = box->windowTitle();
        gesehen->text = teil<QLabel>(box, QStringLiteral("text"))->text();
        // Return presses the box's default button, so an empty `knopf` also checks which answer is
        // the default.
        if (knopf.isEmpty())
            QTest::keyClick(box, Qt::Key_Return);
        else
            QTest::mouseClick(knopf_mit(box, knopf), Qt::LeftButton);
    });
}

// A data folder with a database and a main window stand-in.
struct Umfeld {
    // Declared before `db` so the folder exists when the database file is opened, and outlives the
    // database, since members are destroyed in reverse order.
    QTemporaryDir ordner;
    Datenbank db{
        std::filesystem::path(ordner.filePath(QStringLiteral("provisionen.db")).toStdString())};
    // Parent of the dialogs and context of every poll. As the last member it is destroyed first,
    // so pending polls and child dialogs go before the database does.
    QWidget haupt;

    // The window is shown before any dialog is built, so every dialog is parented to a visible
    // top-level window.
    Umfeld() {
        haupt.setGeometry(40, 30, 1100, 760);
        haupt.show();
    }

    // Stores a dealer with only name, activity and standard percentage set, together with the
    // given identifiers, and returns the id that haendler_speichern gives back. With the defaults,
    // a dealer is active at 100 %.
    std::int64_t haendler(const std::string& name, std::vector<Kennung> kennungen = {},
                          bool aktiv = true, double prozent = 100) {
        Haendler h;
        h.name = name;
        h.aktiv = aktiv;
        h.standard_prozent = prozent;
        return db.haendler_speichern(h, kennungen);
    }

    // Everything the dealer dialog can change, as one text.
    std::string abbild() {
        std::string s;
        for (const Haendler& h : db.haendler_liste()) {
            // Writes one line per dealer in haendler_liste order, with numbers through
            // text::real_text and the scale through staffel_text ("-" when there is none).
            // Indented lines follow for that dealer's identifiers and rules. Equal snapshots taken
            // before and after a dialog show that nothing was stored, not even an identifier or a
            // rule.
            s += std::to_string(h.id) + ";" + h.name + ";" + h.ansprechpartner + ";" + h.email +
                 ";" + h.notiz + ";" + text::real_text(h.standard_prozent) + ";" +
                 (h.aktiv ? "aktiv" : "inaktiv") + ";" + text::real_text(h.airtime_prozent) + ";" +
                 (h.staffel ? staffel_text(*h.staffel) : "-") + "\n";
            for (const auto& [a, w] : db.kennungen(h.id)) s += "  " + a + "=" + w + "\n";
            for (const auto& [art, p] : db.regeln(h.id))
                s += "  regel " + art + "=" + text::real_text(p) + "\n";
        }
        return s;
    }

    // Shows a dealer dialog, runs `schritte` inside it, then closes it if it is still open.
    bool zeigen(HaendlerDialog* d, std::function<void(HaendlerDialog*)> schritte) {
        // The pointer becomes null if the dialog is destroyed while the steps run, as happens when
        // a step closes it, so the check below never touches a deleted dialog.
        QPointer<HaendlerDialog> offen(d);
        // The poll is set up before d->zeigen(), because zeigen blocks in the dialog's modal loop
        // until it closes. The steps therefore run inside that loop.
        sobald(&haupt, QStringLiteral("haendler_dialog"), [=, this](QWidget*) {
            schritte(d);
            if (!offen) return;
            // Input a step left unsaved is dropped with "Nein" to the question on closing.
            if (offen->ungespeichert())
                sobald(&haupt, QStringLiteral("meldung"), [](QWidget* box) {
                    QTest::mouseClick(knopf_mit(box, QStringLiteral("Nein")), Qt::LeftButton);
                });
            // The poll answering "Nein" is scheduled before abbrechen(), because the question
            // about unsaved input comes up modally from inside that call.
            offen->abbrechen();
        });
        // Returns the dialog's own result once it is closed. The tests read it as whether anything
        // was stored or deleted during its lifetime.
        return d->zeigen();
    }
};

// The short text of the scale that the dialog shows when the database holds no standard scale of
// its own. It is compared with a "Standard: " or "Eigene Staffel: " prefix.
const QString STANDARD_KURZ = QStringLiteral(
    "1-9: 5,00 €, 10-14: 10,00 €, 15-19: 15,00 €, 20-24: 20,00 €, 25-29: 25,00 €, "
    "30-34: 30,00 €, 35-39: 35,00 €, ab 40: voll");

}  // namespace

// Each slot builds its own Umfeld, so every test starts on an empty database with fresh windows.
class HaendlerDialogTest : public QObject {
    Q_OBJECT

  private slots:
    // A test fails if it starts or ends while offen() is true, so a window left behind by one test
    // cannot take the polls of the next.
    void init() { QVERIFY(!offen()); }
    void cleanup() { QVERIFY(!offen()); }

    // With no dealer the dialog opens on a new one; a dealer typed in full is stored as typed
    // (trimmed), including an identifier that was typed but not added.
    void neuer_haendler_auf_leerer_datenbank() {
        // Each tester watches a model for the whole test and reports inconsistent change signals
        // through QtTest.
        Umfeld u;
        auto* d = new HaendlerDialog(&u.haupt, u.db);
        QAbstractItemModelTester t1(teil<QTreeView>(d, "haendler_liste")->model());
        QAbstractItemModelTester t2(teil<QTreeView>(d, "kennungen")->model());
        QAbstractItemModelTester t3(teil<QTreeView>(d, "regeln")->model());
        const bool geaendert = u.zeigen(d, [&](HaendlerDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Händler verwalten"));
            QVERIFY(d->width() >= 660 && d->height() >= 560);
            // A dealer that is not yet stored has id 0.
            QVERIFY(d->aktuell() && d->aktuell()->id == 0);
            QCOMPARE(zeilen(teil<QTreeView>(d, "haendler_liste")), QStringList());
            QCOMPARE(teil<QLineEdit>(d, "standard_prozent")->text(), QStringLiteral("100"));
            QCOMPARE(teil<QLineEdit>(d, "airtime_prozent")->text(), QStringLiteral("0"));
            QVERIFY(teil<QCheckBox>(d, "aktiv")->isChecked());
            QVERIFY(teil<QRadioButton>(d, "staffel_standard")->isChecked());
            QCOMPARE(teil<QLabel>(d, "staffel_text")->text(),
                     QStringLiteral("Standard: ") + STANDARD_KURZ);
            QCOMPARE(teil<QCheckBox>(d, "caps")->text(), q(std::string(CAPS_HAKEN)));
            QVERIFY(teil<QCheckBox>(d, "caps")->isEnabled());

            // The name is given leading and trailing spaces to show that saving trims them. Typing
            // it, rather than using setText, also goes through the dialog's edit handling.
            QTest::keyClicks(teil<QLineEdit>(d, "name"), QStringLiteral("  Handy Shop Nord  "));
            teil<QLineEdit>(d, "ansprechpartner")->setText(QStringLiteral(" Frau Öztürk "));
            teil<QLineEdit>(d, "email")->setText(QStringLiteral("nord@example.de"));
            teil<QLineEdit>(d, "standard_prozent")->setText(QStringLiteral("85,5"));
            // An empty airtime field is stored as 0.
            teil<QLineEdit>(d, "airtime_prozent")->setText(QString());
            // The trailing line break is not stored: the note comes back as "Zeile 1\nZeile 2".
            teil<QPlainTextEdit>(d, "notiz")->setPlainText(QStringLiteral("Zeile 1\nZeile 2\n"));
            // The value is typed but "kennung_dazu" is never clicked. Saving still stores it, with
            // the provider chosen at that time (index 0, freenet), and empties the entry.
            teil<QLineEdit>(d, "kennung_wert")->setText(QStringLiteral(" 4711 "));
            QTest::mouseClick(teil<QPushButton>(d, "speichern"), Qt::LeftButton);

            // After saving, the dialog stays open on the stored dealer, which now has a database
            // id and is selected in the list.
            QVERIFY(d->aktuell() && d->aktuell()->id > 0);
            QCOMPARE(zeilen(teil<QTreeView>(d, "haendler_liste")),
                     QStringList{QStringLiteral("Handy Shop Nord")});
            QCOMPARE(gewaehlt(teil<QTreeView>(d, "haendler_liste")),
                     QStringLiteral("Handy Shop Nord"));
            QCOMPARE(zeilen(teil<QTreeView>(d, "kennungen")),
                     QStringList{QStringLiteral("freenet | 4711")});
            QCOMPARE(teil<QLineEdit>(d, "kennung_wert")->text(), QString());
        });
        QVERIFY(geaendert);
        const auto alle = u.db.haendler_liste();
        QCOMPARE(alle.size(), std::size_t(1));
        const Haendler& h = alle[0];
        QCOMPARE(h.name, std::string("Handy Shop Nord"));
        QCOMPARE(h.ansprechpartner, std::string("Frau Öztürk"));
        QCOMPARE(h.email, std::string("nord@example.de"));
        QCOMPARE(h.notiz, std::string("Zeile 1\nZeile 2"));
        QCOMPARE(h.standard_prozent, 85.5);
        QCOMPARE(h.airtime_prozent, 0.0);
        QVERIFY(h.aktiv);
        QVERIFY(!h.staffel);
        QCOMPARE(u.db.kennungen(h.id), (std::vector<Kennung>{{"freenet", "4711"}}));
    }

    // The list is ordered by name without regard to case and marks inactive dealers; the
    // preselected dealer fills the form, clicking another refills it, and saving an edit keeps
    // what was not touched — also a percentage the form can show only rounded.
    void bearbeiten() {
        Umfeld u;
        // An inactive dealer whose percentage has more decimals than the form shows; "Zeta" sorts
        // after "alpha" only when case is ignored.
        const auto zeta = u.haendler("Zeta Mobil", {{"vodafone", "VO9"}}, false, 33.333);
        const auto alpha = u.haendler("alpha phone", {{"freenet", "100"}, {"freenet", "20"}});
        u.db.regel_setzen(zeta, "Aktivierung", 72.5);
        // Airtime share and note are set through a second save, because the helper sets neither.
        // The current identifiers are passed back so that they are kept.
        Haendler z = *u.db.haendler(zeta);
        z.airtime_prozent = 12.5;
        z.notiz = "Notiz";
        u.db.haendler_speichern(z, u.db.kennungen(zeta));

        auto* d = new HaendlerDialog(&u.haupt, u.db, zeta);
        QVERIFY(u.zeigen(d, [&](HaendlerDialog* d) {
            auto* liste = teil<QTreeView>(d, "haendler_liste");
            // "alpha phone" comes first although a byte-wise comparison would put "Z" before "a",
            // and the inactive dealer carries " (inaktiv)".
            QCOMPARE(zeilen(liste), (QStringList{QStringLiteral("alpha phone"),
                                                 QStringLiteral("Zeta Mobil (inaktiv)")}));
            QCOMPARE(gewaehlt(liste), QStringLiteral("Zeta Mobil (inaktiv)"));
            QCOMPARE(teil<QLineEdit>(d, "name")->text(), QStringLiteral("Zeta Mobil"));
            // 33.333 is shown rounded to "33,33" with a decimal comma. Since this field is not
            // edited, the stored 33.333 survives the save, as the checks after the dialog show.
            QCOMPARE(teil<QLineEdit>(d, "standard_prozent")->text(), QStringLiteral("33,33"));
            QCOMPARE(teil<QLineEdit>(d, "airtime_prozent")->text(), QStringLiteral("12,5"));
            QVERIFY(!teil<QCheckBox>(d, "aktiv")->isChecked());
            QCOMPARE(teil<QPlainTextEdit>(d, "notiz")->toPlainText(), QStringLiteral("Notiz"));
            QCOMPARE(zeilen(teil<QTreeView>(d, "kennungen")),
                     QStringList{QStringLiteral("Vodafone | VO9")});
            QCOMPARE(zeilen(teil<QTreeView>(d, "regeln")),
                     QStringList{QStringLiteral("Aktivierung | 72,5 %")});

            // With nothing typed, clicking another dealer refills the form without asking.
            klicke_zeile(liste, 0);
            QCOMPARE(d->aktuell()->id, alpha);
            QCOMPARE(teil<QLineEdit>(d, "name")->text(), QStringLiteral("alpha phone"));
            QCOMPARE(
                zeilen(teil<QTreeView>(d, "kennungen")),
                (QStringList{QStringLiteral("freenet | 100"), QStringLiteral("freenet | 20")}));
            QCOMPARE(zeilen(teil<QTreeView>(d, "regeln")), QStringList());

            klicke_zeile(liste, 1);
            teil<QLineEdit>(d, "email")->setText(QStringLiteral("zeta@example.de"));
            teil<QCheckBox>(d, "aktiv")->setChecked(true);
            QTest::mouseClick(teil<QPushButton>(d, "speichern"), Qt::LeftButton);
            // Once Zeta is saved as active, the " (inaktiv)" suffix is gone and the row stays
            // selected.
            QCOMPARE(zeilen(liste),
                     (QStringList{QStringLiteral("alpha phone"), QStringLiteral("Zeta Mobil")}));
            QCOMPARE(gewaehlt(liste), QStringLiteral("Zeta Mobil"));
        }));
        const Haendler h = *u.db.haendler(zeta);
        QCOMPARE(h.email, std::string("zeta@example.de"));
        QVERIFY(h.aktiv);
        QCOMPARE(h.standard_prozent, 33.333);
        QCOMPARE(h.airtime_prozent, 12.5);
        QCOMPARE(h.notiz, std::string("Notiz"));
        QCOMPARE(u.db.kennungen(zeta), (std::vector<Kennung>{{"vodafone", "VO9"}}));
        QCOMPARE(u.db.regeln(zeta), (std::map<std::string, double>{{"Aktivierung", 72.5}}));
    }

    // A changed percentage is read as typed; an edited field that shows the same digits again
    // counts as untouched.
    void prozent_geaendert_data() {
        QTest::addColumn<QString>("standard");
        QTest::addColumn<QString>("airtime");
        QTest::addColumn<double>("erwartet_standard");
        QTest::addColumn<double>("erwartet_airtime");
        // Both fields are new values and are read as typed, with a decimal comma.
        QTest::newRow("beide neu") << "90"
                                   << "50,25" << 90.0 << 50.25;
        // A percent sign and surrounding spaces are accepted.
        QTest::newRow("Prozentzeichen und Leerzeichen") << " 85,5 % "
                                                        << "0" << 85.5 << 0.0;
        // "33,33" equals what the form showed for the stored 33.333, so the field counts as
        // untouched and the stored value stays 33.333. An empty airtime field becomes 0.
        QTest::newRow("Airtime leer") << "33,33"
                                      << "" << 33.333 << 0.0;
        // 1000 is accepted as the upper limit; 1000,01 is refused in speichern_verweigert.
        QTest::newRow("Grenzen") << "1000"
                                 << "0" << 1000.0 << 0.0;
    }
    void prozent_geaendert() {
        QFETCH(QString, standard);
        QFETCH(QString, airtime);
        QFETCH(double, erwartet_standard);
        QFETCH(double, erwartet_airtime);
        Umfeld u;
        const auto hid = u.haendler("Nord", {}, true, 33.333);
        Meldung gesehen;
        u.zeigen(new HaendlerDialog(&u.haupt, u.db, hid), [&](HaendlerDialog* d) {
            teil<QLineEdit>(d, "standard_prozent")->setText(standard);
            teil<QLineEdit>(d, "airtime_prozent")->setText(airtime);
            // Above 100 % is asked first (below); here it is meant.
            if (erwartet_standard > 100) beantworten(&u.haupt, &gesehen, QStringLiteral("Ja"));
            QTest::mouseClick(teil<QPushButton>(d, "speichern"), Qt::LeftButton);
        });
        // Read after the dialog has closed, so this checks what was stored, not what the form
        // holds.
        QCOMPARE(u.db.haendler(hid)->standard_prozent, erwartet_standard);
        QCOMPARE(u.db.haendler(hid)->airtime_prozent, erwartet_airtime);
    }

    // A percentage above 100 % pays the dealer more than the carrier paid: saving asks, "Nein"
    // (the default, so Return) stores nothing and leaves the field to correct, "Ja" stores it.
    // A stored value saved again unchanged, and 100 %, are not asked about.
    void ueber_hundert_fragt() {
        Umfeld u;
        const auto hid = u.haendler("Nord", {{"freenet", "1"}});
        const std::string vorher = u.abbild();
        Meldung nein, ja, airtime, unerwartet;
        u.zeigen(new HaendlerDialog(&u.haupt, u.db, hid), [&](HaendlerDialog* d) {
            auto* standard = teil<QLineEdit>(d, "standard_prozent");
            standard->setText(QStringLiteral("120"));
            // Return selects the default button, here "Nein".
            beantworten(&u.haupt, &nein);
            QTest::mouseClick(teil<QPushButton>(d, "speichern"), Qt::LeftButton);
            // After "Nein" the dialog is again the top window, and the snapshot shows nothing
            // stored.
            QCOMPARE(oberstes(), static_cast<QWidget*>(d));
            QCOMPARE(u.abbild(), vorher);
            QCOMPARE(standard->text(), QStringLiteral("120"));
            // The refused value stays and is selected in full, ready to be typed over.
            QCOMPARE(standard->selectedText(), QStringLiteral("120"));

            beantworten(&u.haupt, &ja, QStringLiteral("Ja"));
            QTest::mouseClick(teil<QPushButton>(d, "speichern"), Qt::LeftButton);
            // Retries until the stored value matches or the timeout runs out.
            QTRY_COMPARE(u.db.haendler(hid)->standard_prozent, 120.0);

            // Saved again with 120 % standing: no question; the airtime share is asked alone.
            teil<QLineEdit>(d, "airtime_prozent")->setText(QStringLiteral("100,5"));
            beantworten(&u.haupt, &airtime, QStringLiteral("Ja"));
            QTest::mouseClick(teil<QPushButton>(d, "speichern"), Qt::LeftButton);
            QTRY_COMPARE(u.db.haendler(hid)->airtime_prozent, 100.5);

            // 100 is not above 100, so no box is expected. If one came, its title would land in
            // `unerwartet`, which is checked to be empty.
            teil<QLineEdit>(d, "standard_prozent")->setText(QStringLiteral("100"));
            beantworten(&u.haupt, &unerwartet);
            QTest::mouseClick(teil<QPushButton>(d, "speichern"), Qt::LeftButton);
        });
        const QString text = QStringLiteral(
            "Der Prozentsatz von 120 % zahlt dem Händler mehr als die Provision laut Abrechnung "
            "aus.\n\nTrotzdem speichern?");
        QCOMPARE(nein.titel, QStringLiteral("Händler"));
        QCOMPARE(nein.text, text);
        QCOMPARE(ja.text, text);
        // The airtime question uses the same wording with its own value.
        QVERIFY(airtime.text.startsWith(QStringLiteral("Der Prozentsatz von 100,5 % zahlt")));
        QCOMPARE(unerwartet.titel, QString());
        QCOMPARE(u.db.haendler(hid)->standard_prozent, 100.0);
    }

    // Wrong input is refused with a warning; the dialog stays open and nothing is stored.
    void speichern_verweigert_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("standard");
        QTest::addColumn<QString>("airtime");
        QTest::addColumn<QString>("meldung");
        const QString name = QStringLiteral("Bitte einen Namen eingeben.");
        const QString standard =
            QStringLiteral("Die Standard-Auszahlung muss eine Zahl sein (z. B. 100 oder 85,5).");
        const QString airtime =
            QStringLiteral("Die Airtime-Auszahlung muss eine Zahl sein (z. B. 0, 50 oder 100).");
        // A name of spaces only counts as empty.
        QTest::newRow("kein Name") << "   "
                                   << "100"
                                   << "0" << name;
        // Both percentages are wrong as well, but only the name message appears, so the name is
        // checked first.
        QTest::newRow("Name zuerst geprüft") << ""
                                             << "abc"
                                             << "x" << name;
        QTest::newRow("Standard keine Zahl") << "Süd"
                                             << "abc"
                                             << "0" << standard;
        QTest::newRow("Standard leer") << "Süd"
                                       << ""
                                       << "0" << standard;
        // Just above the 1000 limit; the range error uses the same message as unreadable input.
        QTest::newRow("Standard über 1000") << "Süd"
                                            << "1000,01"
                                            << "0" << standard;
        // Negative values are refused with the same message.
        QTest::newRow("Standard negativ") << "Süd"
                                          << "-1"
                                          << "0" << standard;
        QTest::newRow("Airtime keine Zahl") << "Süd"
                                            << "100"
                                            << "viel" << airtime;
        QTest::newRow("Airtime über 1000") << "Süd"
                                           << "100"
                                           << "2000" << airtime;
    }
    void speichern_verweigert() {
        QFETCH(QString, name);
        QFETCH(QString, standard);
        QFETCH(QString, airtime);
        QFETCH(QString, meldung);
        Umfeld u;
        u.haendler("Nord", {{"freenet", "1"}});
        const std::string vorher = u.abbild();
        Meldung gesehen;
        const bool geaendert = u.zeigen(new HaendlerDialog(&u.haupt, u.db), [&](HaendlerDialog* d) {
            // "neu" clears the form to a new dealer before the wrong input is typed.
            QTest::mouseClick(teil<QPushButton>(d, "neu"), Qt::LeftButton);
            teil<QLineEdit>(d, "name")->setText(name);
            teil<QLineEdit>(d, "standard_prozent")->setText(standard);
            teil<QLineEdit>(d, "airtime_prozent")->setText(airtime);
            // An identifier is typed as well. Its staying in the entry after the refusal shows
            // that a refused save takes nothing from the form.
            teil<QLineEdit>(d, "kennung_wert")->setText(QStringLiteral("777"));
            beantworten(&u.haupt, &gesehen);
            QTest::mouseClick(teil<QPushButton>(d, "speichern"), Qt::LeftButton);
            QCOMPARE(oberstes(), static_cast<QWidget*>(d));
            QCOMPARE(teil<QLineEdit>(d, "name")->text(), name);
            QCOMPARE(teil<QLineEdit>(d, "kennung_wert")->text(), QStringLiteral("777"));
        });
        QCOMPARE(gesehen.titel, QStringLiteral("Händler"));
        QCOMPARE(gesehen.text, meldung);
        // Nothing was stored, so the dialog reports no change and the snapshot is unchanged.
        QVERIFY(!geaendert);
        QCOMPARE(u.abbild(), vorher);
    }

    // What the database refuses is shown in "Händler speichern" and nothing is stored: a name
    // that differs only in case, and an identifier another dealer holds (also an inactive one).
    void datenbank_verweigert_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kennung");
        QTest::addColumn<QString>("meldung");
        // "MEIER" differs from the stored "Meier" only in case, which the database refuses.
        QTest::newRow("Name in anderer Schreibung")
            << "MEIER"
            << "" << QStringLiteral("Es gibt bereits einen Händler „MEIER“.");
        // Belongs to the active "Meier". The empty identifier in the first row adds no identifier
        // at all.
        QTest::newRow("Kennung eines aktiven Händlers")
            << "Neu"
            << "4711"
            << QStringLiteral(
                   "Die Kennung 4711 (freenet) ist bereits dem Händler „Meier“ "
                   "zugeordnet.");
        // Identifiers stay taken even when their holder is inactive.
        QTest::newRow("Kennung eines inaktiven Händlers")
            << "Neu"
            << "55"
            << QStringLiteral("Die Kennung 55 (freenet) ist bereits dem Händler „Alt“ zugeordnet.");
    }
    void datenbank_verweigert() {
        QFETCH(QString, name);
        QFETCH(QString, kennung);
        QFETCH(QString, meldung);
        // Each row runs twice on a fresh database: once as a new dealer and once as an edit of
        // "Zander". This way both storing a new dealer and updating an existing one are refused.
        for (const bool neu : {true, false}) {
            Umfeld u;
            u.haendler("Meier", {{"freenet", "4711"}});
            u.haendler("Alt", {{"freenet", "55"}}, false);
            const auto anderer = u.haendler("Zander", {{"vodafone", "VO1"}});
            const std::string vorher = u.abbild();
            Meldung gesehen;
            const bool geaendert =
                u.zeigen(new HaendlerDialog(&u.haupt, u.db, anderer), [&](HaendlerDialog* d) {
                    if (neu) QTest::mouseClick(teil<QPushButton>(d, "neu"), Qt::LeftButton);
                    teil<QLineEdit>(d, "name")->setText(name);
                    teil<QLineEdit>(d, "kennung_wert")->setText(kennung);
                    beantworten(&u.haupt, &gesehen);
                    QTest::mouseClick(teil<QPushButton>(d, "speichern"), Qt::LeftButton);
                    QCOMPARE(oberstes(), static_cast<QWidget*>(d));
                    // After a refusal the form stays on the same dealer: id 0 for the new one,
                    // Zander's id for the edit.
                    QCOMPARE(d->aktuell()->id, neu ? 0 : anderer);
                });
            // Refusals from the database appear under this title, input checks under "Händler".
            QCOMPARE(gesehen.titel, QStringLiteral("Händler speichern"));
            QCOMPARE(gesehen.text, meldung);
            QVERIFY(!geaendert);
            QCOMPARE(u.abbild(), vorher);
        }
    }

    // Adding trims the value, takes the provider from the choice, lists a pair once and ignores
    // an empty value; Return in the value entry adds; removing takes the selected row. Only
    // "Speichern" stores, and then exactly the listed set.
    void kennungen_bearbeiten() {
        Umfeld u;
        const auto hid = u.haendler("Nord", {{"freenet", "1"}, {"vodafone", "VO7"}});
        u.zeigen(new HaendlerDialog(&u.haupt, u.db, hid), [&](HaendlerDialog* d) {
            auto* art = teil<QComboBox>(d, "kennung_art");
            auto* wert = teil<QLineEdit>(d, "kennung_wert");
            auto* liste = teil<QTreeView>(d, "kennungen");
            // The choice lists two providers with display names. Stored keys differ from them, as
            // with "Vodafone" shown against "vodafone" stored.
            QCOMPARE(art->count(), 2);
            QCOMPARE(art->itemText(0), QStringLiteral("freenet (Unterhändler-Nr.)"));
            QCOMPARE(art->itemText(1), QStringLiteral("Vodafone (VO-Nr.)"));
            QCOMPARE(art->currentIndex(), 0);

            // "  2  " is trimmed to "2" and the entry is emptied after adding.
            wert->setText(QStringLiteral("  2  "));
            QTest::mouseClick(teil<QPushButton>(d, "kennung_dazu"), Qt::LeftButton);
            QCOMPARE(wert->text(), QString());
            // The same pair added again is not listed a second time.
            wert->setText(QStringLiteral("2"));
            QTest::mouseClick(teil<QPushButton>(d, "kennung_dazu"), Qt::LeftButton);
            // A value of blanks only is ignored.
            wert->setText(QStringLiteral("   "));
            QTest::mouseClick(teil<QPushButton>(d, "kennung_dazu"), Qt::LeftButton);
            // Return in the value entry adds "VO8" with the second provider.
            art->setCurrentIndex(1);
            QTest::keyClicks(wert, QStringLiteral("VO8"));
            QTest::keyClick(wert, Qt::Key_Return);
            // New pairs are listed after the stored ones in the order they were added: four rows.
            QCOMPARE(
                zeilen(liste),
                (QStringList{QStringLiteral("freenet | 1"), QStringLiteral("Vodafone | VO7"),
                             QStringLiteral("freenet | 2"), QStringLiteral("Vodafone | VO8")}));
            // Adding only changes the list; the database still holds the two original pairs.
            QCOMPARE(u.db.kennungen(hid).size(), std::size_t(2));

            // With no row selected, removing does nothing.
            QTest::mouseClick(teil<QPushButton>(d, "kennung_weg"), Qt::LeftButton);  // no row
            QCOMPARE(zeilen(liste).size(), qsizetype(4));
            klicke_zeile(liste, 0);
            QTest::mouseClick(teil<QPushButton>(d, "kennung_weg"), Qt::LeftButton);
            QCOMPARE(zeilen(liste),
                     (QStringList{QStringLiteral("Vodafone | VO7"), QStringLiteral("freenet | 2"),
                                  QStringLiteral("Vodafone | VO8")}));
            // After saving, the list is reloaded in the order the database returns: here freenet
            // before Vodafone, then by value.
            QTest::mouseClick(teil<QPushButton>(d, "speichern"), Qt::LeftButton);
            QCOMPARE(zeilen(liste),
                     (QStringList{QStringLiteral("freenet | 2"), QStringLiteral("Vodafone | VO7"),
                                  QStringLiteral("Vodafone | VO8")}));
        });
        QCOMPARE(
            u.db.kennungen(hid),
            (std::vector<Kennung>{{"freenet", "2"}, {"vodafone", "VO7"}, {"vodafone", "VO8"}}));
    }

    // The capitals rule is a box, never a listed identifier: ticked it is stored, and the
    // dealer's form shows it ticked; while another active dealer holds it the box is disabled
    // and names him.
    void grossbuchstaben_regel() {
        Umfeld u;
        const auto nord = u.haendler("Nord", {{"freenet", "1"}});
        const auto sued = u.haendler("Süd");
        u.zeigen(new HaendlerDialog(&u.haupt, u.db, nord), [&](HaendlerDialog* d) {
            auto* caps = teil<QCheckBox>(d, "caps");
            // While no dealer holds the rule, the box is enabled and unticked.
            QVERIFY(caps->isEnabled() && !caps->isChecked());
            caps->setChecked(true);
            QTest::mouseClick(teil<QPushButton>(d, "speichern"), Qt::LeftButton);
            // Stays ticked after saving but does not appear as a listed row, although it is stored
            // as the pair CAPS_ANBIETER/CAPS_WERT next to the freenet identifier.
            QVERIFY(caps->isEnabled() && caps->isChecked());
            QCOMPARE(zeilen(teil<QTreeView>(d, "kennungen")),
                     QStringList{QStringLiteral("freenet | 1")});

            // Row 1 is "Süd", which sorts after "Nord".
            klicke_zeile(teil<QTreeView>(d, "haendler_liste"), 1);
            QCOMPARE(d->aktuell()->id, sued);
            // Held by the active "Nord", the box is disabled, unticked for "Süd", and its text
            // names the holder.
            QVERIFY(!caps->isEnabled());
            QVERIFY(!caps->isChecked());
            QCOMPARE(caps->text(), QStringLiteral("GROSSBUCHSTABEN-Regel: gehört zu „Nord“"));
            // A new dealer cannot take the rule either while "Nord" holds it.
            QTest::mouseClick(teil<QPushButton>(d, "neu"), Qt::LeftButton);
            QVERIFY(!caps->isEnabled());
        });
        QCOMPARE(u.db.kennungen(nord),
                 (std::vector<Kennung>{{"freenet", "1"},
                                       {std::string(CAPS_ANBIETER), std::string(CAPS_WERT)}}));
        QCOMPARE(u.db.kennungen(sued), std::vector<Kennung>());

        // Held by an inactive dealer: the box stays usable and the database refuses it.
        Haendler n = *u.db.haendler(nord);
        n.aktiv = false;
        u.db.haendler_speichern(n, u.db.kennungen(nord));
        Meldung gesehen;
        u.zeigen(new HaendlerDialog(&u.haupt, u.db, sued), [&](HaendlerDialog* d) {
            auto* caps = teil<QCheckBox>(d, "caps");
            // An inactive holder does not disable the box. Ticking it and saving is refused by the
            // database, and its message names "Nord".
            QVERIFY(caps->isEnabled());
            QCOMPARE(caps->text(), q(std::string(CAPS_HAKEN)));
            caps->setChecked(true);
            beantworten(&u.haupt, &gesehen);
            QTest::mouseClick(teil<QPushButton>(d, "speichern"), Qt::LeftButton);
        });
        QCOMPARE(gesehen.titel, QStringLiteral("Händler speichern"));
        QCOMPARE(gesehen.text,
                 QStringLiteral("Die Regel „Vodafone-Kundenname in GROSSBUCHSTABEN“ ist bereits "
                                "dem Händler „Nord“ zugeordnet – sie kann nur einen Händler "
                                "haben."));
        QCOMPARE(u.db.kennungen(sued), std::vector<Kennung>());
    }

    // Opened for an identifier that belongs to nobody: a new dealer with exactly that pair, or
    // with the capitals box ticked.
    void neue_kennung() {
        Umfeld u;
        u.haendler("Nord", {{"freenet", "1"}});
        // No dealer given, but a free identifier: the dialog opens on a new dealer with that pair
        // listed and nothing selected.
        u.zeigen(new HaendlerDialog(&u.haupt, u.db, std::nullopt, Kennung{"vodafone", "VO5"}),
                 [&](HaendlerDialog* d) {
                     QCOMPARE(d->aktuell()->id, std::int64_t(0));
                     QCOMPARE(gewaehlt(teil<QTreeView>(d, "haendler_liste")), QString());
                     QCOMPARE(teil<QLineEdit>(d, "name")->text(), QString());
                     QCOMPARE(zeilen(teil<QTreeView>(d, "kennungen")),
                              QStringList{QStringLiteral("Vodafone | VO5")});
                     QVERIFY(!teil<QCheckBox>(d, "caps")->isChecked());
                 });
        const auto hid = u.haendler("Leer");
        // Even with an existing dealer given, passing the capitals pair opens a new dealer with
        // the box ticked and no listed identifier.
        u.zeigen(new HaendlerDialog(&u.haupt, u.db, hid,
                                    Kennung{std::string(CAPS_ANBIETER), std::string(CAPS_WERT)}),
                 [&](HaendlerDialog* d) {
                     QCOMPARE(d->aktuell()->id, std::int64_t(0));
                     QCOMPARE(zeilen(teil<QTreeView>(d, "kennungen")), QStringList());
                     QVERIFY(teil<QCheckBox>(d, "caps")->isChecked());
                     teil<QLineEdit>(d, "name")->setText(QStringLiteral("Caps"));
                     QTest::mouseClick(teil<QPushButton>(d, "speichern"), Qt::LeftButton);
                 });
        // Index 0 is "Caps" because the list is sorted by name: "Caps", "Leer", "Nord".
        const auto caps = u.db.haendler_liste()[0];
        QCOMPARE(caps.name, std::string("Caps"));
        QCOMPARE(u.db.kennungen(caps.id),
                 (std::vector<Kennung>{{std::string(CAPS_ANBIETER), std::string(CAPS_WERT)}}));
    }

    // Typed input is never dropped unasked: closing by "Schließen", Escape, the title bar's close
    // button or the window system, clicking another dealer and "Neu" ask "Änderungen an „…“
    // speichern?". "Ja" saves and goes on, "Nein" drops the input and goes on, "Abbrechen" stays
    // with the input. A new dealer is named by its typed name.
    void ungespeichertes_fragt_data() {
        QTest::addColumn<QString>("weg");
        QTest::addColumn<QString>("antwort");
        QTest::addColumn<bool>("neuer");
        // Six ways times three answers give 18 rows for an edited stored dealer; three more rows
        // cover a new dealer.
        for (const char* weg : {"schliessen", "escape", "titelleiste", "fenster", "anderer", "neu"})
            for (const char* antwort : {"Ja", "Nein", "Abbrechen"})
                QTest::addRow("%s %s", weg, antwort)
                    << QString::fromLatin1(weg) << QString::fromUtf8(antwort) << false;
        for (const char* antwort : {"Ja", "Nein", "Abbrechen"})
            QTest::addRow("neuer Händler, schliessen %s", antwort)
                << QStringLiteral("schliessen") << QString::fromUtf8(antwort) << true;
    }
    void ungespeichertes_fragt() {
        QFETCH(QString, weg);
        QFETCH(QString, antwort);
        QFETCH(bool, neuer);
        Umfeld u;
        const auto nord = u.haendler("Nord", {{"freenet", "1"}});
        u.haendler("Süd");
        Meldung gefragt;
        bool offen_danach = false;
        QString name_danach;
        u.zeigen(new HaendlerDialog(&u.haupt, u.db, nord), [&](HaendlerDialog* d) {
            // Closing may destroy the dialog, so its state afterwards is read only through this
            // pointer.
            QPointer<HaendlerDialog> selbst(d);
            // Nothing typed: every way goes on without a question.
            QVERIFY(!d->ungespeichert());
            klicke_zeile(teil<QTreeView>(d, "haendler_liste"), 1);
            QCOMPARE(teil<QLineEdit>(d, "name")->text(), QStringLiteral("Süd"));
            klicke_zeile(teil<QTreeView>(d, "haendler_liste"), 0);
            QCOMPARE(teil<QLineEdit>(d, "name")->text(), QStringLiteral("Nord"));

            // "neu" on an untouched form does not count as input. Typing "Ost" then makes the new
            // dealer unsaved, and the question names it by that name.
            if (neuer) {
                QTest::mouseClick(teil<QPushButton>(d, "neu"), Qt::LeftButton);
                QVERIFY(!d->ungespeichert());
                QTest::keyClicks(teil<QLineEdit>(d, "name"), QStringLiteral("Ost"));
            } else {
                QTest::keyClicks(teil<QLineEdit>(d, "email"), QStringLiteral("nord@example.de"));
            }
            QVERIFY(d->ungespeichert());
            // Scheduled before the action, because the question blocks inside it.
            beantworten(&u.haupt, &gefragt, antwort);
            if (weg == "schliessen")
                QTest::mouseClick(teil<QPushButton>(d, "schliessen"), Qt::LeftButton);
            else if (weg == "escape")
                QTest::keyClick(teil<QLineEdit>(d, "email"), Qt::Key_Escape);
            else if (weg == "titelleiste")
                QTest::mouseClick(teil<QWidget>(d->titelleiste(), "knopf_close"), Qt::LeftButton);
            else if (weg == "fenster")
                d->close();
            else if (weg == "anderer")
                klicke_zeile(teil<QTreeView>(d, "haendler_liste"), 1);
            else
                QTest::mouseClick(teil<QPushButton>(d, "neu"), Qt::LeftButton);
            // For "anderer" and "neu" the dialog stays open whatever the answer. Any input still
            // unsaved then is dropped by the "Nein" that zeigen gives after the steps.
            offen_danach = selbst && selbst->isVisible();
            if (offen_danach) name_danach = teil<QLineEdit>(d, "name")->text();
            // "Abbrechen" also keeps the list selection: "Nord", or none for the new dealer.
            if (offen_danach && antwort == "Abbrechen")
                QCOMPARE(gewaehlt(teil<QTreeView>(d, "haendler_liste")),
                         neuer ? QString() : QStringLiteral("Nord"));
        });
        QCOMPARE(gefragt.titel, QStringLiteral("Händler"));
        QCOMPARE(gefragt.text, neuer ? QStringLiteral("Änderungen an „Ost“ speichern?")
                                     : QStringLiteral("Änderungen an „Nord“ speichern?"));
        // Only the closing ways end the dialog, and "Abbrechen" keeps it open even then.
        const bool schliesst = weg != "anderer" && weg != "neu";
        QCOMPARE(offen_danach, antwort == "Abbrechen" || !schliesst);
        // "Abbrechen" keeps the typed or current name, "anderer" moves on to "Süd" whatever was
        // answered, and "neu" shows an empty form.
        if (antwort == "Abbrechen")
            QCOMPARE(name_danach, neuer ? QStringLiteral("Ost") : QStringLiteral("Nord"));
        else if (weg == "anderer")
            QCOMPARE(name_danach, QStringLiteral("Süd"));
        else if (weg == "neu")
            QCOMPARE(name_danach, QString());
        if (neuer) {
            // "Ja" stores "Ost" as a third dealer; any other answer leaves two.
            QCOMPARE(u.db.haendler_liste().size(), std::size_t(antwort == "Ja" ? 3 : 2));
        } else {
            // The helper stored no email, so it stays empty unless "Ja" saved the typed one.
            QCOMPARE(u.db.haendler(nord)->email,
                     std::string(antwort == "Ja" ? "nord@example.de" : ""));
            // The identifiers are untouched whatever the answer.
            QCOMPARE(u.db.kennungen(nord), (std::vector<Kennung>{{"freenet", "1"}}));
        }
    }

    // "Ja" to the question with input the save refuses shows the refusal and keeps the dialog
    // open with the input: nothing typed is lost on the way out.
    void ungespeichert_speichern_verweigert() {
        Umfeld u;
        const auto nord = u.haendler("Nord");
        Meldung gefragt, verweigert;
        bool offen_danach = false;
        u.zeigen(new HaendlerDialog(&u.haupt, u.db, nord), [&](HaendlerDialog* d) {
            QPointer<HaendlerDialog> selbst(d);
            auto* prozent = teil<QLineEdit>(d, "standard_prozent");
            // Selecting all first makes the typed "viel" replace "100".
            prozent->selectAll();
            QTest::keyClicks(prozent, QStringLiteral("viel"));
            // The question first; the refusal comes up only once it is answered.
            sobald(&u.haupt, QStringLiteral("meldung"), [&](QWidget* box) {
                gefragt.text = teil<QLabel>(box, QStringLiteral("text"))->text();
                beantworten(&u.haupt, &verweigert);
                QTest::mouseClick(knopf_mit(box, QStringLiteral("Ja")), Qt::LeftButton);
            });
            // Escape tries to close the dialog, which brings up the question.
            QTest::keyClick(prozent, Qt::Key_Escape);
            offen_danach = selbst && selbst->isVisible();
            // The refusal keeps the dialog open with the unreadable input still in the field.
            if (offen_danach) QCOMPARE(prozent->text(), QStringLiteral("viel"));
        });
        QVERIFY(offen_danach);
        QCOMPARE(gefragt.text, QStringLiteral("Änderungen an „Nord“ speichern?"));
        QCOMPARE(
            verweigert.text,
            QStringLiteral("Die Standard-Auszahlung muss eine Zahl sein (z. B. 100 oder 85,5)."));
        // Nothing was stored; the value is still the helper's 100.
        QCOMPARE(u.db.haendler(nord)->standard_prozent, 100.0);
    }

    // Rules are listed sorted with their percentage; "Entfernen" deletes the selected one at
    // once, so closing reports a change without "Speichern"; without a selection it does nothing.
    void regeln_entfernen() {
        Umfeld u;
        const auto hid = u.haendler("Nord");
        // The rule names "Aktivierung" and "aktivierung" differ only in case and are kept as two
        // rules.
        u.db.regel_setzen(hid, "Vertragsverlängerung", 50);
        u.db.regel_setzen(hid, "Aktivierung", 72.25);
        u.db.regel_setzen(hid, "aktivierung", 10);
        const bool geaendert =
            u.zeigen(new HaendlerDialog(&u.haupt, u.db, hid), [&](HaendlerDialog* d) {
                auto* regeln = teil<QTreeView>(d, "regeln");
                QCOMPARE(regeln->model()->headerData(1, Qt::Horizontal).toString(),
                         QStringLiteral("Auszahlung"));
                // The order is byte-wise: "A" (65) before "V" (86) before "a" (97). 72.25 is shown
                // as "72,25 %" and 50 as "50 %".
                QCOMPARE(zeilen(regeln), (QStringList{QStringLiteral("Aktivierung | 72,25 %"),
                                                      QStringLiteral("Vertragsverlängerung | 50 %"),
                                                      QStringLiteral("aktivierung | 10 %")}));
                // With no rule selected, removing does nothing and reports no change.
                QTest::mouseClick(teil<QPushButton>(d, "regel_weg"), Qt::LeftButton);
                QCOMPARE(zeilen(regeln).size(), qsizetype(3));
                QVERIFY(!d->geaendert());
                // Row 1, "Vertragsverlängerung", is deleted from the database at once.
                klicke_zeile(regeln, 1);
                QTest::mouseClick(teil<QPushButton>(d, "regel_weg"), Qt::LeftButton);
                QCOMPARE(zeilen(regeln), (QStringList{QStringLiteral("Aktivierung | 72,25 %"),
                                                      QStringLiteral("aktivierung | 10 %")}));
                // A new dealer has no rules.
                QTest::mouseClick(teil<QPushButton>(d, "neu"), Qt::LeftButton);
                QCOMPARE(zeilen(regeln), QStringList());
                // Nothing was typed, so "Schließen" closes without a question; the deletion alone
                // makes zeigen report a change.
                QTest::mouseClick(teil<QPushButton>(d, "schliessen"), Qt::LeftButton);
            });
        QVERIFY(geaendert);
        QCOMPARE(u.db.regeln(hid),
                 (std::map<std::string, double>{{"Aktivierung", 72.25}, {"aktivierung", 10}}));
    }

    // Deleting asks first with "Nein" as the default; "Ja" deletes with identifiers and rules
    // and selects the first dealer left, or a new dealer when none is left.
    void loeschen() {
        Umfeld u;
        const auto nord = u.haendler("Nord", {{"freenet", "1"}});
        const auto sued = u.haendler("Süd", {{"freenet", "2"}});
        u.db.regel_setzen(sued, "Aktivierung", 50);
        Meldung frage1, frage2, frage3;
        const bool geaendert =
            u.zeigen(new HaendlerDialog(&u.haupt, u.db, sued), [&](HaendlerDialog* d) {
                // Return picks the default "Nein", so nothing is deleted and "Süd" stays the
                // current dealer.
                beantworten(&u.haupt, &frage1);  // Return: the default answer
                QTest::mouseClick(teil<QPushButton>(d, "loeschen"), Qt::LeftButton);
                QCOMPARE(u.db.haendler_liste().size(), std::size_t(2));
                QVERIFY(!d->geaendert());
                QCOMPARE(d->aktuell()->id, sued);

                // "Ja" deletes "Süd" and selects "Nord", the first dealer left.
                beantworten(&u.haupt, &frage2, QStringLiteral("Ja"));
                QTest::mouseClick(teil<QPushButton>(d, "loeschen"), Qt::LeftButton);
                QVERIFY(d->geaendert());
                QCOMPARE(d->aktuell()->id, nord);
                QCOMPARE(zeilen(teil<QTreeView>(d, "haendler_liste")),
                         QStringList{QStringLiteral("Nord")});
                QCOMPARE(gewaehlt(teil<QTreeView>(d, "haendler_liste")), QStringLiteral("Nord"));

                // Deleting the last dealer leaves a new dealer with the default 100 %.
                beantworten(&u.haupt, &frage3, QStringLiteral("Ja"));
                QTest::mouseClick(teil<QPushButton>(d, "loeschen"), Qt::LeftButton);
                QCOMPARE(d->aktuell()->id, std::int64_t(0));
                QCOMPARE(teil<QLineEdit>(d, "standard_prozent")->text(), QStringLiteral("100"));

                // A new dealer is not in the database: nothing to delete, nothing asked.
                Meldung keine;
                // For a dealer not yet stored, no question is expected, so `keine` stays empty.
                beantworten(&u.haupt, &keine);
                QTest::mouseClick(teil<QPushButton>(d, "loeschen"), Qt::LeftButton);
                QCOMPARE(keine.titel, QString());
            });
        QVERIFY(geaendert);
        QCOMPARE(frage1.titel, QStringLiteral("Händler löschen"));
        QCOMPARE(frage1.text,
                 QStringLiteral("Händler „Süd“ mit allen Kennungen und Regeln löschen?\n\n"
                                "Positionen in Abrechnungen bleiben erhalten, gelten dann aber als "
                                "„nicht zugeordnet“."));
        // The third question starts the same way but names "Nord".
        QCOMPARE(frage3.text.left(16), QStringLiteral("Händler „Nord“ m"));
        QCOMPARE(u.db.haendler_liste().size(), std::size_t(0));
        // No identifiers are left once every dealer is deleted.
        QCOMPARE(u.db.kennung_map().size(), std::size_t(0));
        QCOMPARE(u.db.regeln(sued).size(), std::size_t(0));
    }

    // Choosing the own scale shows the standard tiers as his own; "Bearbeiten..." edits them in
    // the scale dialog, titled with the name; saving stores the own scale, choosing the
    // standard again stores none.
    void eigene_staffel() {
        Umfeld u;
        // Amounts are in cents: 300 is shown as "3,00 €". std::nullopt is shown as "voll". A tier
        // runs up to one below the next minimum, so {1, 20} gives "1-19" and "ab 20".
        Staffel standard{{1, 300}, {20, std::nullopt}};
        u.db.standard_staffel_setzen(standard);
        const auto hid = u.haendler("Nord");
        QString titel;
        u.zeigen(new HaendlerDialog(&u.haupt, u.db, hid), [&](HaendlerDialog* d) {
            auto* text = teil<QLabel>(d, "staffel_text");
            QCOMPARE(text->text(), QStringLiteral("Standard: 1-19: 3,00 €, ab 20: voll"));
            // Choosing the own scale starts from a copy of the standard tiers.
            QTest::mouseClick(teil<QRadioButton>(d, "staffel_eigen"), Qt::LeftButton);
            QCOMPARE(text->text(), QStringLiteral("Eigene Staffel: 1-19: 3,00 €, ab 20: voll"));

            // Typed but not saved: the scale dialog's title uses the trimmed name from the form.
            teil<QLineEdit>(d, "name")->setText(QStringLiteral("  Nord 2 "));
            // Waits for the scale dialog that the click on "staffel_bearbeiten" opens and blocks
            // in. Its fields are numbered from 1: ab_1, betrag_1 and so on.
            sobald(&u.haupt, QStringLiteral("staffel_dialog"), [&](QWidget* s) {
                titel = s->windowTitle();
                QCOMPARE(teil<QLineEdit>(s, "ab_1")->text(), QStringLiteral("1"));
                QCOMPARE(teil<QLineEdit>(s, "betrag_1")->text(), QStringLiteral("3,00"));
                QCOMPARE(teil<QLineEdit>(s, "betrag_2")->text(), QStringLiteral("voll"));
                // "4,5" is read as 450 cents.
                teil<QLineEdit>(s, "betrag_1")->setText(QStringLiteral("4,5"));
                // The added row is the third, after the "20" row. On OK the tiers are sorted into
                // 1, 10, 20, so the label shows "1-9" and "10-19".
                QTest::mouseClick(teil<QPushButton>(s, "stufe_dazu"), Qt::LeftButton);
                teil<QLineEdit>(s, "ab_3")->setText(QStringLiteral("10"));
                teil<QLineEdit>(s, "betrag_3")->setText(QStringLiteral("8"));
                QTest::mouseClick(knopf_mit(s, QStringLiteral("OK")), Qt::LeftButton);
            });
            QTest::mouseClick(teil<QPushButton>(d, "staffel_bearbeiten"), Qt::LeftButton);
            QCOMPARE(text->text(),
                     QStringLiteral("Eigene Staffel: 1-9: 4,50 €, 10-19: 8,00 €, ab 20: voll"));
            QTest::mouseClick(teil<QPushButton>(d, "speichern"), Qt::LeftButton);
            QCOMPARE(text->text(),
                     QStringLiteral("Eigene Staffel: 1-9: 4,50 €, 10-19: 8,00 €, ab 20: voll"));
            QVERIFY(teil<QRadioButton>(d, "staffel_eigen")->isChecked());
        });
        QCOMPARE(titel, QStringLiteral("Jahresbonus-Staffel – Nord 2"));
        QCOMPARE(u.db.haendler(hid)->staffel,
                 std::optional(Staffel{{1, 450}, {10, 800}, {20, std::nullopt}}));

        // Choosing the standard again and saving removes the own scale.
        u.zeigen(new HaendlerDialog(&u.haupt, u.db, hid), [&](HaendlerDialog* d) {
            QTest::mouseClick(teil<QRadioButton>(d, "staffel_standard"), Qt::LeftButton);
            QCOMPARE(teil<QLabel>(d, "staffel_text")->text(),
                     QStringLiteral("Standard: 1-19: 3,00 €, ab 20: voll"));
            QTest::mouseClick(teil<QPushButton>(d, "speichern"), Qt::LeftButton);
        });
        QCOMPARE(u.db.haendler(hid)->staffel, std::optional<Staffel>());
    }

    // "Bearbeiten..." on the standard scale asks first: "Abbrechen" leaves everything, "Eigene
    // Staffel" switches, and a cancelled scale dialog leaves the own scale equal to the standard.
    void staffel_frage() {
        Umfeld u;
        u.haendler("Nord");
        Meldung gefragt, nochmal;
        u.zeigen(new HaendlerDialog(&u.haupt, u.db), [&](HaendlerDialog* d) {
            // A new dealer, so the scale title below has no name to use.
            QTest::mouseClick(teil<QPushButton>(d, "neu"), Qt::LeftButton);
            // "Abbrechen" to the question opens no scale dialog and leaves the standard scale
            // chosen.
            beantworten(&u.haupt, &gefragt, QStringLiteral("Abbrechen"));
            QTest::mouseClick(teil<QPushButton>(d, "staffel_bearbeiten"), Qt::LeftButton);
            QVERIFY(teil<QRadioButton>(d, "staffel_standard")->isChecked());

            QString titel;
            // "Eigene Staffel" switches and opens the scale dialog. There Escape cancels, so the
            // typed 99 is dropped and the own scale equals the standard tiers.
            beantworten(&u.haupt, &nochmal, QStringLiteral("Eigene Staffel"));
            sobald(&u.haupt, QStringLiteral("staffel_dialog"), [&](QWidget* s) {
                titel = s->windowTitle();
                teil<QLineEdit>(s, "betrag_1")->setText(QStringLiteral("99"));
                QTest::keyClick(s, Qt::Key_Escape);
            });
            QTest::mouseClick(teil<QPushButton>(d, "staffel_bearbeiten"), Qt::LeftButton);
            // With no name typed, the title says "neuer Händler".
            QCOMPARE(titel, QStringLiteral("Jahresbonus-Staffel – neuer Händler"));
            QVERIFY(teil<QRadioButton>(d, "staffel_eigen")->isChecked());
            QCOMPARE(teil<QLabel>(d, "staffel_text")->text(),
                     QStringLiteral("Eigene Staffel: ") + STANDARD_KURZ);
        });
        QCOMPARE(gefragt.titel, QStringLiteral("Jahresbonus-Staffel"));
        QCOMPARE(
            gefragt.text,
            QStringLiteral("Die Standard-Staffel gilt für alle Händler ohne eigene Staffel.\n\n"
                           "Soll dieser Händler eine eigene Staffel bekommen?\n(Die "
                           "Standard-Staffel ändern Sie unter Händler > Standard-Staffel "
                           "Jahresbonus...)"));
        QCOMPARE(nochmal.titel, gefragt.titel);
    }

    // Closing without "Speichern" (Escape, the close button, "Schließen") asks, and "Nein" drops
    // every edit of the form: identifiers, percentages, capitals box, own scale.
    void schliessen_speichert_nichts_data() {
        QTest::addColumn<QString>("wie");
        // Each row closes the edited dialog another way, and "Nein" must drop every kind of edit.
        QTest::newRow("Escape") << "escape";
        QTest::newRow("Schließen") << "schliessen";
        QTest::newRow("Schließfeld") << "titelleiste";
    }
    void schliessen_speichert_nichts() {
        QFETCH(QString, wie);
        Umfeld u;
        const auto hid = u.haendler("Nord", {{"freenet", "1"}});
        u.db.regel_setzen(hid, "Aktivierung", 50);
        const std::string vorher = u.abbild();
        Meldung gefragt;
        const bool geaendert =
            u.zeigen(new HaendlerDialog(&u.haupt, u.db, hid), [&](HaendlerDialog* d) {
                teil<QLineEdit>(d, "name")->setText(QStringLiteral("Anders"));
                teil<QLineEdit>(d, "standard_prozent")->setText(QStringLiteral("50"));
                teil<QCheckBox>(d, "caps")->setChecked(true);
                teil<QLineEdit>(d, "kennung_wert")->setText(QStringLiteral("2"));
                QTest::mouseClick(teil<QPushButton>(d, "kennung_dazu"), Qt::LeftButton);
                // Choosing the own scale counts as an edit as well; only "staffel_bearbeiten" on
                // the standard scale asks about it.
                QTest::mouseClick(teil<QRadioButton>(d, "staffel_eigen"), Qt::LeftButton);
                beantworten(&u.haupt, &gefragt, QStringLiteral("Nein"));
                if (wie == "escape")
                    QTest::keyClick(teil<QLineEdit>(d, "name"), Qt::Key_Escape);
                else if (wie == "schliessen")
                    QTest::mouseClick(teil<QPushButton>(d, "schliessen"), Qt::LeftButton);
                else
                    QTest::mouseClick(d->titelleiste()->knopf(QStringLiteral("close")),
                                      Qt::LeftButton);
            });
        // With "Nein", nothing is stored: the dialog reports no change and the snapshot, rules
        // included, is the same.
        QVERIFY(!geaendert);
        QCOMPARE(gefragt.text, QStringLiteral("Änderungen an „Nord“ speichern?"));
        QCOMPARE(u.abbild(), vorher);
    }

    // The dealer dialog's close button clicked while the scale dialog is open over it: the
    // dealer dialog cannot ask about its input then, so it stays and brings the scale dialog
    // forward; the input is asked about once the scale dialog is gone.
    void schliessen_waehrend_staffel_offen() {
        Umfeld u;
        const auto hid = u.haendler("Nord");
        const std::string vorher = u.abbild();
        // Shows afterwards that closing destroyed the dialog.
        QPointer<HaendlerDialog> dialog;
        bool noch_offen = false;
        const bool geaendert =
            u.zeigen(new HaendlerDialog(&u.haupt, u.db, hid), [&](HaendlerDialog* d) {
                dialog = d;
                // With the own scale chosen, "staffel_bearbeiten" opens the scale dialog without
                // the question about the standard.
                QTest::mouseClick(teil<QRadioButton>(d, "staffel_eigen"), Qt::LeftButton);
                sobald(&u.haupt, QStringLiteral("staffel_dialog"), [&](QWidget* staffel) {
                    // Clicked while the scale dialog is modal over the dealer dialog. Both must
                    // still be visible afterwards.
                    QTest::mouseClick(dialog->titelleiste()->knopf(QStringLiteral("close")),
                                      Qt::LeftButton);
                    noch_offen = dialog && dialog->isVisible() && staffel->isVisible();
                    // Cancelling the scale dialog lets the click on "staffel_bearbeiten" return.
                    // The dealer dialog is then closed without storing anything.
                    QTest::mouseClick(knopf_mit(staffel, QStringLiteral("Abbrechen")),
                                      Qt::LeftButton);
                });
                // Blocks until the scale dialog is closed, so the poll above must already be
                // pending.
                QTest::mouseClick(teil<QPushButton>(d, "staffel_bearbeiten"), Qt::LeftButton);
            });
        QVERIFY(noch_offen);
        QVERIFY(!geaendert);
        QVERIFY(dialog.isNull());
        QCOMPARE(u.abbild(), vorher);
    }
};

// Tests the scale dialog on its own, without a database. Dialogs that are never shown are deleted
// directly.
class StaffelDialogTest : public QObject {
    Q_OBJECT

    struct Umfeld {
        QWidget haupt;
        Umfeld() {
            haupt.setGeometry(40, 30, 800, 600);
            haupt.show();
        }
    };

    static void setzen(StaffelDialog* d, const QStringList& zeilen) {
        // Fills the rows "ab;betrag", adding rows as needed.
        while (d->zeilen().size() < static_cast<std::size_t>(zeilen.size()))
            QTest::mouseClick(teil<QPushButton>(d, "stufe_dazu"), Qt::LeftButton);
        // Never removes the only row. The `> 1` guard also ends the loop when fewer rows are asked
        // for than the dialog keeps.
        while (d->zeilen().size() > static_cast<std::size_t>(zeilen.size()) &&
               d->zeilen().size() > 1)
            QTest::mouseClick(teil<QPushButton>(d, "stufe_weg"), Qt::LeftButton);
        for (int i = 0; i < zeilen.size(); ++i) {
            // A part missing after splitting gives an empty text through value(). "1" alone, for
            // example, leaves the amount empty.
            const QStringList teile = zeilen[i].split(u';');
            d->zeilen()[static_cast<std::size_t>(i)].ab->setText(teile.value(0));
            d->zeilen()[static_cast<std::size_t>(i)].betrag->setText(teile.value(1));
        }
    }

    // Lists the rows as "ab;betrag", the same form setzen takes.
    static QStringList gezeigt(const StaffelDialog* d) {
        QStringList out;
        for (const auto& z : d->zeilen()) out << z.ab->text() + u';' + z.betrag->text();
        return out;
    }

  private slots:
    void cleanup() { QVERIFY(!offen()); }

    // The rows show the tiers; "Stufe hinzufügen" proposes the last minimum plus 5 (nothing
    // after a minimum that is no whole number), "Letzte entfernen" never removes the only row,
    // "Wie Standard" puts the standard tiers in, and is there only with a standard scale.
    void zeilen_bearbeiten() {
        Umfeld u;
        // With a title and the standard scale given, the dialog shows that title and a
        // "wie_standard" button.
        auto* d = new StaffelDialog(&u.haupt, Staffel{{1, 500}, {40, std::nullopt}},
                                    QStringLiteral("Standard-Staffel Jahresbonus Neuaktivierung"),
                                    STANDARD_STAFFEL);
        QCOMPARE(d->windowTitle(), QStringLiteral("Standard-Staffel Jahresbonus Neuaktivierung"));
        // 500 cents are shown as "5,00", the open tier as "voll".
        QCOMPARE(gezeigt(d), (QStringList{QStringLiteral("1;5,00"), QStringLiteral("40;voll")}));
        // The proposed minimum is the last one plus 5: 40 + 5 = 45, with an empty amount.
        QTest::mouseClick(teil<QPushButton>(d, "stufe_dazu"), Qt::LeftButton);
        QCOMPARE(gezeigt(d).last(), QStringLiteral("45;"));
        // After a minimum that is not a whole number, the next row proposes nothing.
        d->zeilen().back().ab->setText(QStringLiteral("viele"));
        QTest::mouseClick(teil<QPushButton>(d, "stufe_dazu"), Qt::LeftButton);
        QCOMPARE(gezeigt(d).last(), QStringLiteral(";"));
        // Five removals on four rows leave one, since the only row is never removed.
        for (int i = 0; i < 5; ++i)
            QTest::mouseClick(teil<QPushButton>(d, "stufe_weg"), Qt::LeftButton);
        QCOMPARE(gezeigt(d), QStringList{QStringLiteral("1;5,00")});
        QTest::mouseClick(teil<QPushButton>(d, "wie_standard"), Qt::LeftButton);
        // Fills in all tiers of STANDARD_STAFFEL, eight rows, and reads back equal to it.
        QCOMPARE(gezeigt(d).size(), qsizetype(8));
        QCOMPARE(d->lesen(), STANDARD_STAFFEL);
        delete d;

        // Without a title or standard scale, the default title is used and there is no
        // "wie_standard" button. 123456 cents are shown as "1.234,56" with a thousands dot.
        auto* ohne = new StaffelDialog(&u.haupt, Staffel{{1, 123456}});
        QCOMPARE(ohne->windowTitle(), QStringLiteral("Jahresbonus-Staffel"));
        QVERIFY(!ohne->findChild<QPushButton*>(QStringLiteral("wie_standard")));
        QCOMPARE(gezeigt(ohne), QStringList{QStringLiteral("1;1.234,56")});
        QCOMPARE(ohne->lesen(), (Staffel{{1, 123456}}));
        delete ohne;
    }

    // Reading the rows: whole minimums, "voll" in any case, amounts through the amount rule
    // (empty = 0), sorted by the scale check, whose messages pass unchanged.
    void lesen_data() {
        QTest::addColumn<QStringList>("zeilen");
        QTest::addColumn<QString>("erwartet");  // the stored text, or the message
        // Rows are sorted by minimum, and amounts are read in euros and stored in cents: "5" is
        // 500, "10" is 1000.
        QTest::newRow("sortiert") << QStringList{"10;10", "1;5"} << "[[1, 500], [10, 1000]]";
        // Spaces are trimmed and "VOLL" is read as "voll" in any case.
        QTest::newRow("VOLL") << QStringList{" 1 ; VOLL "} << "[[1, null]]";
        QTest::newRow("leerer Betrag ist 0") << QStringList{"1;"} << "[[1, 0]]";
        // A leading "+" and a trailing "€" are accepted; "1.234,56" is 123456 cents.
        QTest::newRow("Euro und Tausender")
            << QStringList{"+3;1.234,56 €", "7;0,01"} << "[[3, 123456], [7, 1]]";
        // A dot before three digits counts as a thousands dot, so "1.000" is 100000 cents. Before
        // two digits it is a decimal point: "1.25" is 125.
        QTest::newRow("Tausenderpunkt ohne Komma")
            << QStringList{"1;1.000", "2;1.25"} << "[[1, 100000], [2, 125]]";
        // ",-" marks whole euros: "10,-" is 1000 cents.
        QTest::newRow("glatte Euro")
            << QStringList{"1;10,-", "5;1.250,-"} << "[[1, 1000], [5, 125000]]";
        // "0.500" fits both readings, so it is refused with both shown.
        QTest::newRow("Punkt nicht eindeutig")
            << QStringList{"1;5", "5;0.500"}
            << "Stufe 2: „0.500“ ist nicht eindeutig: 500,00 € oder 0,50 €? Bitte eindeutig "
               "eingeben, z. B. „500“ oder „0,50“.";
        QTest::newRow("mehr als zwei Nachkommastellen")
            << QStringList{"1;0,005"}
            << "Stufe 1: „0,005“ hat mehr als zwei Nachkommastellen. Bitte auf den Cent genau "
               "eingeben.";
        // Minimums must be whole numbers; "2,5" is refused.
        QTest::newRow("ab keine ganze Zahl")
            << QStringList{"1;5", "2,5;5"} << "Stufe 2: „ab Karten“ muss eine ganze Zahl sein.";
        QTest::newRow("ab leer") << QStringList{";5"}
                                 << "Stufe 1: „ab Karten“ muss eine ganze Zahl sein.";
        // A minimum too large for the number type gets the same message as an unreadable one.
        QTest::newRow("ab zu groß") << QStringList{"99999999999999999999;5"}
                                    << "Stufe 1: „ab Karten“ muss eine ganze Zahl sein.";
        QTest::newRow("Betrag unlesbar")
            << QStringList{"1;5", "5;fünf"}
            << "Stufe 2: Bitte einen Betrag (z. B. 5 oder 7,50) oder „voll“ eingeben.";
        // Two tiers with the same minimum are refused by the scale check.
        QTest::newRow("gleiche Anzahl")
            << QStringList{"5;1", "5;2"} << "Jede Stufe braucht eine andere Anzahl Karten.";
        QTest::newRow("null Karten")
            << QStringList{"0;5"} << "Die Anzahl Karten muss mindestens 1 sein.";
        QTest::newRow("negativer Betrag")
            << QStringList{"1;-5"} << "Der Betrag je Karte darf nicht negativ sein.";
        // Row 1 would fail the scale check (0 cards), but the unreadable row 2 is reported first,
        // because rows are read before the scale is checked.
        QTest::newRow("Zeilenfehler vor Staffelprüfung")
            << QStringList{"0;5", "x;5"} << "Stufe 2: „ab Karten“ muss eine ganze Zahl sein.";
    }
    void lesen() {
        QFETCH(QStringList, zeilen);
        QFETCH(QString, erwartet);
        Umfeld u;
        auto* d = new StaffelDialog(&u.haupt, Staffel{{1, 500}});
        setzen(d, zeilen);
        QString ergebnis;
        // Turns the result into one text to compare: either the scale as staffel_text writes it,
        // or the message of the UngueltigerWert that lesen throws.
        try {
            ergebnis = q(staffel_text(d->lesen()));
        } catch (const UngueltigerWert& e) {
            ergebnis = QString::fromUtf8(e.what());
        }
        QCOMPARE(ergebnis, erwartet);
        delete d;
    }

    // OK with a wrong row warns in "Staffel" and stays open; corrected, OK returns the sorted
    // scale; "Abbrechen" returns nothing.
    void ok_und_abbrechen() {
        Umfeld u;
        auto* d = new StaffelDialog(&u.haupt, STANDARD_STAFFEL);
        Meldung gesehen;
        // Set up before d->zeigen(), which blocks until the dialog closes.
        sobald(&u.haupt, QStringLiteral("staffel_dialog"), [&](QWidget*) {
            // Unsorted rows with an unreadable amount in row 2.
            setzen(d, {QStringLiteral("20;voll"), QStringLiteral("1;x")});
            beantworten(&u.haupt, &gesehen);
            QTest::mouseClick(knopf_mit(d, QStringLiteral("OK")), Qt::LeftButton);
            // After the warning, the dialog is again the top window.
            QCOMPARE(oberstes(), static_cast<QWidget*>(d));
            // With row 2 corrected to "2,50", OK returns the scale sorted by minimum: {1, 250} and
            // {20, voll}.
            d->zeilen()[1].betrag->setText(QStringLiteral("2,50"));
            QTest::mouseClick(knopf_mit(d, QStringLiteral("OK")), Qt::LeftButton);
        });
        QCOMPARE(d->zeigen(), std::optional(Staffel{{1, 250}, {20, std::nullopt}}));
        QCOMPARE(gesehen.titel, QStringLiteral("Staffel"));
        QCOMPARE(gesehen.text, QStringLiteral("Stufe 2: Bitte einen Betrag (z. B. 5 oder 7,50) "
                                              "oder „voll“ eingeben."));

        auto* abbruch = new StaffelDialog(&u.haupt, STANDARD_STAFFEL);
        sobald(&u.haupt, QStringLiteral("staffel_dialog"), [&](QWidget* s) {
            QTest::mouseClick(knopf_mit(s, QStringLiteral("Abbrechen")), Qt::LeftButton);
        });
        // Cancelling makes zeigen return no scale.
        QCOMPARE(abbruch->zeigen(), std::optional<Staffel>());
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The look is set once, before any dialog is built, so both test objects run under the same
    // settings.
    design_setzen(QStringLiteral("win95"));
    KLASSISCH = true;
    apply(app);
    // The exit codes of both runs are OR-ed, so the program fails if either one fails. Each test
    // object lives in its own block and is destroyed before the next run.
    int fehler = 0;
    {
        HaendlerDialogTest test;
        fehler |= QTest::qExec(&test, argc, argv);
    }
    {
        StaffelDialogTest test;
        fehler |= QTest::qExec(&test, argc, argv);
    }
    return fehler;
}

#include "dialoge_haendler_test.moc"
