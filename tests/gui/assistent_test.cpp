// The setup wizard over a real main window on a fresh data folder: the page flow and the checks
// of each page, switching the database location, adding and removing dealers with their
// identifiers and the capitals rule, the number suggestions read from statement files, the file
// list of the first settlement, the result handed back and cancelling.
#include <kelvaro/config.h>
#include <kelvaro/db.h>
#include <kelvaro/gui/app/app.h>
#include <kelvaro/gui/dialog.h>
#include <kelvaro/gui/dialogs/assistent.h>
#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/rahmen.h>
#include <kelvaro/gui/win95.h>

#include <daten_ordner.h>
#include <fake_systemdialoge.h>
#include <gui_hilfen.h>
#include <testserver.h>

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QtTest>

#include <deque>
#include <fstream>
#include <memory>

using namespace kelvaro;
using namespace kelvaro::gui;
using kelvaro::test::Daten;
namespace fs = std::filesystem;

using kelvaro::test::qs;

namespace {

// Drives the Einrichtungsassistent through its own step methods (_weiter, _zurueck, _haendler_dazu
// and the like) as well as through keys and clicks, and checks the page reached, what the database
// and config hold, and the exact message texts. Each test builds an Umfeld, queues the expected
// answers in Antworten, and hands its steps to fahren, which runs them from a zero timer once the
// wizard's wait has started and the wizard is the active window. Antworten answers the boxes in
// queue order and keeps each as "title: text", which the test compares after fahren returns.
// FakeSystemdialoge in the same way hands out prepared file lists and records the dialog titles.
const QString TITEL = QStringLiteral("Kelvaro – Einrichtung");

// A statement file: a header line and data lines, separated by semicolons.
fs::path liste_schreiben(const fs::path& pfad, const char* kopf,
                         const std::vector<std::string>& zeilen) {
    // Binary mode stops newline translation, so every line ends in a bare '\n' on every platform;
    // the stream is flushed and closed when `aus` goes out of scope at the return.
    std::ofstream aus(pfad, std::ios::binary);
    aus << kopf << '\n';
    for (const auto& z : zeilen) aus << z << '\n';
    return pfad;
}

// fn fills these eleven columns in order, and puts the dealer number into "Unterhändler" while
// "Haendlernummer" stays empty.
constexpr const char* FREENET_KOPF =
    "Zeitraum;Vergütungsart;Unterhändler;Haendlernummer;Aktiv;Rufnummer;IMEI_SN;Kundenvorname;"
    "Kundename;Tarif;Betrag";
// vf fills these six columns; the customer goes into "Kunde", which holds the names that the
// capitals count in nummern_vorschlagen is taken from.
constexpr const char* VODAFONE_KOPF =
    "Abrechnungslauf;Anschaltdatum;Artikelbezeichnung;Vo-Nr;Kunde;Prämie in EUR";

// A freenet line of dealer number `nr` with `betrag` ("10,00") for customer `name`.
std::string fn(const std::string& nr, const std::string& betrag,
               const std::string& name = "Kraus") {
    // An empty `nr` gives a row without a number, which the suggestions must leave out; amounts
    // use a decimal comma, and "1.000,00" a thousands dot.
    return "2026.10.01-2026.10.07;Aktivierung;" + nr + ";;02.10.2026;0151;35;Eva;" + name +
           ";Allnet;" + betrag;
}

// A Vodafone line of number `nr` with `betrag` for customer `kunde`, in the column order of
// VODAFONE_KOPF.
std::string vf(const std::string& nr, const std::string& betrag, const std::string& kunde) {
    return "VF2610;02.10.2026;Red M;" + nr + ";" + kunde + ";" + betrag;
}

// The rows of a list, the columns joined by " | ".
QStringList zeilen(const QTreeView* liste) {
    QStringList out;
    const QAbstractItemModel* m = liste->model();
    // Each row gives only the display text of its column-0 index, in model order, so list
    // comparisons check both content and order.
    for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, 0).data().toString();
    return out;
}

void waehle(QTreeView* liste, int zeile) {
    // ClearAndSelect with Rows drops any earlier selection and makes `zeile` the current and only
    // selected row, just as a click on it would.
    liste->selectionModel()->setCurrentIndex(
        liste->model()->index(zeile, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QStringList eintraege(const QComboBox* box) {
    QStringList out;
    // Items in box order, so the order of the number suggestions is checked too.
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

// Answers the boxes the wizard opens, in order; the wizard itself is left alone.
struct Antworten : test::Boxen {
    // qobject_cast yields nullptr for any widget that is not an Einrichtungsassistent, so the
    // predicate is true for the wizard alone.
    Antworten()
        : Boxen([](QWidget* w) { return qobject_cast<Einrichtungsassistent*>(w) != nullptr; }) {}
};

using Fahrt = std::function<void(Einrichtungsassistent&)>;

// Shows the wizard over the main window and runs `fahrt` inside its wait, once it is the active
// window; returns its result. A wizard that `fahrt` leaves open is closed without result, so that
// a failed step cannot hang the test.
std::optional<AssistentErgebnis> fahren(App& app, const Fahrt& fahrt) {
    // The QPointer turns null when the wizard is destroyed, so every later use in the timer
    // callback checks it first.
    auto* w = new Einrichtungsassistent(app);
    const QPointer<Einrichtungsassistent> zeiger(w);
    // A zero timer fires only once the event loop runs, which happens inside zeigen(); with `w` as
    // context the call is dropped if the wizard is gone by then. Capturing `fahrt` by reference
    // relies on this callback running before fahren returns.
    QTimer::singleShot(0, w, [&fahrt, zeiger] {
        // qWaitFor keeps processing events until the wizard is active or deleted, or its default
        // timeout runs out; a timeout only warns, and the steps still run.
        if (!QTest::qWaitFor(
                [zeiger] { return !zeiger || QApplication::activeWindow() == zeiger; }))
            qWarning("Der Assistent wurde nicht aktiv.");
        // The pointer is checked again after the steps, because a step may already have finished
        // or cancelled the wizard.
        if (zeiger) fahrt(*zeiger);
        if (zeiger) zeiger->destroy();
    });
    // Blocks until the wizard closes and returns what it handed back; an empty optional means no
    // result.
    return w->zeigen();
}

// A fresh data folder with the main window on it; the wizard and the tip of the day do not open
// by themselves.
struct Umfeld {
    // Declared before `app`, so the data folder exists before App is built, and App is destroyed
    // before the folder.
    Daten d;
    // Tests fill `antworten` with one file list per expected file dialog call, in order, and read
    // the dialog titles back from `aufrufe`.
    test::FakeSystemdialoge system;
    std::unique_ptr<App> app;

    explicit Umfeld(const std::string& design = "modern") {
        // The settings are written before App is constructed so it starts with them; `design` is
        // put in unescaped and must not contain a quote.
        std::ofstream(d.einstellungen())
            << R"({"assistent_erledigt": true, "tipps_beim_start": false, "design": ")" << design
            << "\"}";
        app = std::make_unique<App>();
        // A fixed size and a shown main window give the wizard a visible window to open over.
        app->setGeometry(40, 30, 1100, 760);
        app->show();
    }

    // Stores a dealer straight into the database, past the wizard's checks, and returns the id
    // given by haendler_speichern.
    std::int64_t haendler(const std::string& name, const std::vector<Kennung>& kennungen = {},
                          bool aktiv = true) {
        Haendler h;
        h.name = name;
        h.aktiv = aktiv;
        return app->db().haendler_speichern(h, kennungen);
    }

    std::vector<std::string> namen() {
        std::vector<std::string> out;
        // Names in the order haendler_liste gives them; the tests expect them sorted by name.
        for (const Haendler& h : app->db().haendler_liste()) out.push_back(h.name);
        return out;
    }
};

// Goes forward to the dealer page (the database stays where it is).
void bis_haendler(Einrichtungsassistent& w) {
    w._weiter();
    w._weiter();
    // On failure QCOMPARE returns only from this helper, so the caller's steps continue and their
    // own checks fail after it.
    QCOMPARE(w.nr(), 2);
}

void felder(Einrichtungsassistent& w, const QString& name, const QString& prozent,
            const QString& freenet, const QString& vodafone = {}) {
    w.v_name()->setText(name);
    w.v_proz()->setText(prozent);
    w.v_fn()->setText(freenet);
    // All four fields are set, so the empty default clears a Vodafone number left from an earlier
    // case.
    w.v_vf()->setText(vodafone);
}

}  // namespace

// QtTest runs each private slot as one test function in declaration order; init is called before
// each of them.
class AssistentTest : public QObject {
    Q_OBJECT

  private slots:
    // QtTest calls init before every test function, so schliesst_setzen(false) holds at the start
    // of each case.
    void init() { schliesst_setzen(false); }

    void nummern_im_feld() {
        const struct {
            QString feld;
            QStringList nummern;
        } faelle[] = {
            {QStringLiteral("27518902, 27518999"),
             {QStringLiteral("27518902"), QStringLiteral("27518999")}},
            {QStringLiteral("27518902  (6 Pos., 12,34 €)"), {QStringLiteral("27518902")}},
            {QStringLiteral("111  (1 Pos., 1,00 €), 222  (2 Pos., 3,00 €)"),
             {QStringLiteral("111"), QStringLiteral("222")}},
            {QStringLiteral("  VO12-34, ,x"), {QStringLiteral("VO12"), QStringLiteral("x")}},
            {QStringLiteral("(1, 2), 3"), {QStringLiteral("3")}},
            {QStringLiteral("-5, äb1, 12ä3"), {QStringLiteral("12")}},
            {QString(), {}},
        };
        // Expected parsing rules: parts split at commas; text in parentheses is dropped, commas
        // inside included; each part keeps only its leading ASCII letters and digits ("VO12-34"
        // gives "VO12", "12ä3" gives "12"); parts that leave nothing, such as "-5", "äb1" or
        // blank, vanish.
        for (const auto& f : faelle) QCOMPARE(nummern(f.feld), f.nummern);
    }

    // Forward and back through all pages: the buttons, the drawn title, the dealer page built
    // anew on every visit while the other pages keep their values, and the result.
    void seitenfolge_und_ergebnis() {
        // The win95 design is chosen because the drawn title bar is checked, and the test expects
        // it to exist there.
        Umfeld u("win95");
        Antworten antworten;
        // Three times the no-dealer question: Return keeps the default "Nein" and stays on the
        // dealer page; each "Ja" goes on, once on the first pass and once after going back.
        antworten
            .taste(QStringLiteral("Händler"), Qt::Key_Return)  // no dealer: "Nein"
            .antwort(QStringLiteral("Händler"), QStringLiteral("Ja"))
            .antwort(QStringLiteral("Händler"), QStringLiteral("Ja"));
        // Taken before the wizard opens, to compare the suggested settlement title with
        // _vorschlag_titel for this year and month.
        const QDate heute = QDate::currentDate();
        const auto erg = fahren(*u.app, [&](Einrichtungsassistent& w) {
            QVERIFY(w.titelleiste());
            auto pruefe = [&](int nr, bool zurueck, const QString& weiter) {
                QCOMPARE(w.nr(), nr);
                QCOMPARE(w.zurueck_knopf()->isEnabled(), zurueck);
                QCOMPARE(w.weiter_knopf()->text(), weiter);
                QCOMPARE(w.titelleiste()->titel(),
                         QStringLiteral("Kelvaro – Einrichtung (Schritt %1 von 5)").arg(nr + 1));
                // The dealer fields exist only while page 2 is shown, which is how a rebuilt page
                // is told apart from a kept one.
                QCOMPARE(w.v_name() != nullptr, nr == 2);
            };
            pruefe(0, false, QStringLiteral("Weiter >"));
            QVERIFY(test::texte(&w).contains(QStringLiteral("Willkommen bei Kelvaro!")));
            w._weiter();
            pruefe(1, true, QStringLiteral("Weiter >"));
            w._weiter();
            pruefe(2, true, QStringLiteral("Weiter >"));
            // A new dealer page starts with 100 as the share and the focus in the name field.
            QCOMPARE(w.v_proz()->text(), QStringLiteral("100"));
            QVERIFY(w.v_name()->hasFocus());
            w.v_name()->setText(QStringLiteral("Halb getippt"));
            w._zurueck();
            pruefe(1, true, QStringLiteral("Weiter >"));
            w._weiter();
            // The half-typed name is gone: going back and on again built the dealer page anew.
            QCOMPARE(w.v_name()->text(), QString());

            // No dealer yet: asked, "Nein" is the default and stays, "Ja" goes on.
            w._weiter();
            pruefe(2, true, QStringLiteral("Weiter >"));
            w._weiter();
            pruefe(3, true, QStringLiteral("Weiter >"));
            QCOMPARE(w.v_titel()->text(), _vorschlag_titel(heute.year(), heute.month()));
            // Spaces around the title stay in the field, but the result holds it trimmed.
            w.v_titel()->setText(QStringLiteral("  Oktober 2026 "));
            w._weiter();
            pruefe(4, true, QStringLiteral("Fertig stellen"));
            // The tour box on the last page is checked by default.
            QVERIFY(w.v_rundgang()->isChecked());
            w._zurueck();
            w._zurueck();
            // Going back to the dealer page and on again, with still no dealer, asks the question
            // a third time.
            w._weiter();  // the question again
            pruefe(3, true, QStringLiteral("Weiter >"));
            QCOMPARE(w.v_titel()->text(), QStringLiteral("  Oktober 2026 "));
            w._weiter();
            QVERIFY(test::texte(&w).contains(QStringLiteral("Kelvaro ist eingerichtet.")));
            // The summary counts the dealers created, here none.
            QVERIFY(test::texte(&w).contains(QStringLiteral("     -  0 Händler angelegt")));
            // Forward on the last page finishes the wizard with a result.
            w._weiter();
        });
        QVERIFY(antworten.fertig());
        const QString frage = QStringLiteral(
            "Händler: Es ist noch kein Händler angelegt.\n\nTrotzdem weiter? (Händler lassen sich "
            "später unter „Händler“ anlegen.)");
        QCOMPARE(antworten.abholen(), QStringList({frage, frage, frage}));
        QVERIFY(erg);
        QCOMPARE(erg->titel, std::string("Oktober 2026"));
        // No file was chosen on the settlement page, so the result lists none.
        QVERIFY(erg->dateien.isEmpty());
        QVERIFY(erg->rundgang);
    }

    // Return goes forward from buttons and the number choosers, never out of a text field.
    void return_taste() {
        Umfeld u;
        // A dealer exists already, so leaving the dealer page asks nothing and no box is expected.
        u.haendler("Nord", {{"freenet", "1"}});
        Antworten antworten;
        fahren(*u.app, [&](Einrichtungsassistent& w) {
            // After setFocus the key goes to whichever widget holds focus, as a user's key press
            // would.
            auto taste = [](QWidget* feld) {
                feld->setFocus(Qt::OtherFocusReason);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            };
            taste(w.weiter_knopf());
            QCOMPARE(w.nr(), 1);
            // Return in the path field must not leave the database page.
            taste(w.v_db_pfad());
            QCOMPARE(w.nr(), 1);
            w._weiter();
            taste(w.v_name());
            taste(w.v_proz());
            QCOMPARE(w.nr(), 2);
            // Return in the freenet number chooser moves on from the dealer page to page 3, unlike
            // Return in the name or share field.
            taste(w.fn_auswahl());
            QCOMPARE(w.nr(), 3);
            taste(w.v_titel());
            QCOMPARE(w.nr(), 3);
            w._zurueck();
            // The Vodafone chooser also moves on, from page 2 back to page 3.
            taste(w.vf_auswahl());
            QCOMPARE(w.nr(), 3);
        });
        QCOMPARE(antworten.abholen(), QStringList());
    }

    // The database location: an empty own path is refused, an own path switches the database
    // and stores it, the default location switches back and forgets it, a place where no
    // database can be made keeps the old one open.
    void speicherort() {
        Umfeld u;
        // The location the App opened from the fresh data folder, which the default choice must
        // keep.
        const fs::path standard = u.app->db().path();
        const fs::path eigen = u.d.ordner.pfad() / "netz" / "kelvaro.db";
        // Its parent is a plain file written just below, so no folder and no database can be made
        // there.
        const fs::path unmoeglich = u.d.ordner.pfad() / "datei.txt" / "x.db";
        std::ofstream(u.d.ordner.pfad() / "datei.txt") << "keine Datenbank";
        u.system.antworten = {{qs(eigen)}};
        Antworten antworten;
        // Two boxes expected: the empty path and the failed creation.
        antworten.antwort(QStringLiteral("Speicherort"), QStringLiteral("OK"))
            .antwort(QStringLiteral("Speicherort"), QStringLiteral("OK"));
        fahren(*u.app, [&](Einrichtungsassistent& w) {
            w._weiter();
            QVERIFY(w.v_db_standard()->isChecked());
            QCOMPARE(w.v_db_pfad()->text(), qs(standard));

            // Typing selects the own location; an empty one is refused.
            w.v_db_pfad()->selectAll();
            // A real key event, unlike setText, is what switches the choice to the own location.
            QTest::keyClick(w.v_db_pfad(), Qt::Key_Backspace);
            QVERIFY(w.v_db_eigen()->isChecked());
            w._weiter();
            QCOMPARE(w.nr(), 1);

            w.v_db_pfad()->setText(qs(unmoeglich));
            w._weiter();
            QCOMPARE(w.nr(), 1);
            // The failed switch leaves the old database open.
            QCOMPARE(u.app->db().path(), standard);

            // The browse button takes its path from the fake file dialog, which returns `eigen`.
            w._durchsuchen();
            QCOMPARE(u.system.aufrufe.last(),
                     QStringLiteral("datei_oder_neu: Speicherort der Datenbank"));
            QCOMPARE(w.v_db_pfad()->text(), qs(eigen));
            w.v_db_standard()->setChecked(true);
            w.v_db_eigen()->setChecked(true);
            // Toggling to the default and back to the own location puts the default path into the
            // field.
            QCOMPARE(w.v_db_pfad()->text(), qs(standard));  // the default path was put back
            w.v_db_pfad()->setText(qs(eigen));
            w._weiter();
            QCOMPARE(w.nr(), 2);
            QCOMPARE(u.app->db().path(), eigen);
            // Only a successful switch writes the own path to the config as db_pfad.
            QCOMPARE(config::load()["db_pfad"].get<std::string>(), eigen.string());

            w._zurueck();
            w.v_db_standard()->setChecked(true);
            w._weiter();
            QCOMPARE(w.nr(), 2);
            QCOMPARE(u.app->db().path(), standard);
            // Choosing the default location again sets db_pfad to null in the config.
            QVERIFY(config::load()["db_pfad"].is_null());
        });
        QVERIFY(antworten.fertig());
        const QStringList gesehen = antworten.abholen();
        QCOMPARE(gesehen.value(0), QStringLiteral("Speicherort: Bitte einen Speicherort angeben."));
        QVERIFY2(gesehen.value(1).startsWith(
                     QStringLiteral("Speicherort: Die Datenbank konnte nicht angelegt werden:\n")),
                 qPrintable(gesehen.value(1)));
        QCOMPARE(gesehen.size(), 2);
    }

    // A server's address typed as the own location opens the server's database and is stored as
    // typed; one the server does not have is refused with its message and nothing changes.
    void speicherort_server() {
        // Skips this test when no database server is at hand.
        SERVER_ODER_UEBERSPRINGEN();
        test::TempOrdner ordner;
        test::FrischerSpeicher server(test::Speicher::server, ordner);
        Umfeld u;
        const fs::path standard = u.app->db().path();
        std::string fehlt = server.uri();
        // "fehlt_" goes in front of the text after the last '/', the database name; without any
        // '/' the npos+1 wraps to 0 and it goes in front of the whole address.
        fehlt.insert(fehlt.rfind('/') + 1, "fehlt_");
        Antworten antworten;
        antworten.antwort(QStringLiteral("Speicherort"), QStringLiteral("OK"));
        fahren(*u.app, [&](Einrichtungsassistent& w) {
            w._weiter();
            w.v_db_pfad()->setFocus();
            w.v_db_pfad()->selectAll();
            // keyClicks types real keys, so the own location gets checked just as with Backspace.
            QTest::keyClicks(w.v_db_pfad(), QString::fromStdString(fehlt));
            QVERIFY(w.v_db_eigen()->isChecked());
            w._weiter();
            QCOMPARE(w.nr(), 1);
            QCOMPARE(u.app->db().path(), standard);

            w.v_db_pfad()->setFocus();
            w.v_db_pfad()->selectAll();
            // Typed with spaces around it; the config is expected to hold the address without
            // them.
            QTest::keyClicks(w.v_db_pfad(), QString::fromStdString(" " + server.uri() + " "));
            w._weiter();
            QCOMPARE(w.nr(), 2);
            QVERIFY(u.app->db().ist_server());
            QCOMPARE(config::load()["db_pfad"].get<std::string>(), server.uri());
            // Back and on again: the same address, nothing asked, nothing switched.
            w._zurueck();
            w._weiter();
            // Back and on again: no second box, which the single queued answer proves.
            QCOMPARE(w.nr(), 2);
        });
        QVERIFY(antworten.fertig());
        const QStringList gesehen = antworten.abholen();
        QCOMPARE(gesehen.size(), 1);
        QVERIFY2(gesehen.value(0).startsWith(QStringLiteral(
                     "Speicherort: Die Datenbank konnte nicht geöffnet werden:\n")) &&
                     gesehen.value(0).contains(QStringLiteral("fehlt_")),
                 qPrintable(gesehen.value(0)));
    }

    // Adding dealers: the checks and their messages, the identifiers read from the fields, the
    // list, the capitals rule that only one active dealer can hold, and a name taken already.
    void haendler_hinzufuegen() {
        Umfeld u;
        // Süd holds freenet 900, so the last case, West with 900, must be refused.
        const std::int64_t sued = u.haendler("Süd", {{"freenet", "900"}});
        Antworten antworten;
        // One answer per box, in case order: the blank name, the bad share, "Nein" for "Ohne"
        // without an identifier, Return for the same, which adds it by the expected result, the
        // duplicate "nord", and the taken identifier 900.
        antworten.antwort(QStringLiteral("Händler"), QStringLiteral("OK"))
            .antwort(QStringLiteral("Händler"), QStringLiteral("OK"))
            .antwort(QStringLiteral("Händler"), QStringLiteral("Nein"))
            .taste(QStringLiteral("Händler"), Qt::Key_Return)
            .antwort(QStringLiteral("Händler"), QStringLiteral("OK"))
            .antwort(QStringLiteral("Händler"), QStringLiteral("OK"));
        QStringList liste;
        QString caps_text;
        fahren(*u.app, [&](Einrichtungsassistent& w) {
            bis_haendler(w);
            // The model tester checks the list model's consistency on every change for as long as
            // `pruefer` lives.
            QAbstractItemModelTester pruefer(w.haendler_liste()->model());
            QCOMPARE(zeilen(w.haendler_liste()),
                     QStringList({QStringLiteral("Süd  –  100 %  –  freenet 900")}));
            const struct {
                QString name, prozent, freenet, vodafone;
                bool caps;
                bool angelegt;
            } faelle[] = {
                {QStringLiteral("  "),
                 QStringLiteral("100"),
                 QStringLiteral("1"),
                 {},
                 false,
                 false},
                {QStringLiteral("Nord"),
                 QStringLiteral("viel"),
                 QStringLiteral("1"),
                 {},
                 false,
                 false},
                {QStringLiteral("Ohne"), QStringLiteral("100"), {}, {}, false, false},  // "Nein"
                {QStringLiteral("Ohne"), QStringLiteral("100"), {}, {}, false, true},   // Return
                {QStringLiteral("Nord"),
                 QStringLiteral("85,5"),
                 QStringLiteral("111"),
                 {},
                 false,
                 true},
                {QStringLiteral("Ost"), QStringLiteral("72,123456"),
                 QStringLiteral("222, 333  (2 Pos., 1,00 €), 222"), QStringLiteral("VO7"), true,
                 true},
                {QStringLiteral("nord"),
                 QStringLiteral("100"),
                 QStringLiteral("5"),
                 {},
                 false,
                 false},
                {QStringLiteral("West"),
                 QStringLiteral("100"),
                 QStringLiteral("900"),
                 {},
                 false,
                 false},
            };
            for (const auto& f : faelle) {
                felder(w, f.name, f.prozent, f.freenet, f.vodafone);
                w.v_caps()->setChecked(f.caps);
                // _haendler_dazu returns whether the dealer was stored.
                QCOMPARE(w._haendler_dazu(), f.angelegt);
                // Stored: the fields start over; refused: they stay for correcting.
                QCOMPARE(w.v_name()->text(), f.angelegt ? QString() : f.name);
                QCOMPARE(w.v_proz()->text(), f.angelegt ? QStringLiteral("100") : f.prozent);
                QCOMPARE(w.v_fn()->text(), f.angelegt ? QString() : f.freenet);
            }
            liste = zeilen(w.haendler_liste());
            // Once Ost holds the capitals rule the box is disabled and unchecked, and its text
            // names the holder.
            QVERIFY(!w.v_caps()->isEnabled());
            QVERIFY(!w.v_caps()->isChecked());
            caps_text = w.v_caps()->text();
        });
        QVERIFY(antworten.fertig());
        QCOMPARE(antworten.abholen(),
                 QStringList({
                     QStringLiteral("Händler: Bitte einen Namen eingeben."),
                     QStringLiteral("Händler: Die Auszahlung muss eine Zahl sein, z. B. 100 oder "
                                    "85."),
                     QStringLiteral("Händler: Für „Ohne“ ist keine Kennung angegeben – ihm werden "
                                    "daher keine Positionen zugeordnet.\n\nTrotzdem anlegen?"),
                     QStringLiteral("Händler: Für „Ohne“ ist keine Kennung angegeben – ihm werden "
                                    "daher keine Positionen zugeordnet.\n\nTrotzdem anlegen?"),
                     QStringLiteral("Händler: Es gibt bereits einen Händler „nord“."),
                     QStringLiteral("Händler: Die Kennung 900 (freenet) ist bereits dem Händler "
                                    "„Süd“ zugeordnet."),
                 }));
        // Sorted by name, with Süd, stored before the wizard, in its place.
        QCOMPARE(liste, QStringList({
                            QStringLiteral("Nord  –  85,5 %  –  freenet 111"),
                            QStringLiteral("Ohne  –  100 %  –  keine Kennung"),
                            QStringLiteral("Ost  –  72,1235 %  –  freenet 222, freenet 333, "
                                           "Vodafone VO7, GROSSBUCHSTABEN"),
                            QStringLiteral("Süd  –  100 %  –  freenet 900"),
                        }));
        QCOMPARE(caps_text.replace(QLatin1Char('\n'), QLatin1Char(' ')),
                 QStringLiteral("GROSSBUCHSTABEN-Regel: bereits bei „Ost“"));
        QCOMPARE(u.namen(), (std::vector<std::string>{"Nord", "Ohne", "Ost", "Süd"}));
        // Index 0 is Nord in name order; "85,5" was read with a decimal comma.
        QCOMPARE(u.app->db().haendler_liste()[0].standard_prozent, 85.5);
        // The refused West changed nothing on Süd's identifiers.
        QCOMPARE(u.app->db().kennungen(sued), (std::vector<Kennung>{{"freenet", "900"}}));
    }

    // A name typed but not added is offered on "Weiter": "Ja" adds it and stays, "Nein" goes
    // on.
    void weiter_mit_getipptem_namen() {
        Umfeld u;
        Antworten antworten;
        antworten.antwort(QStringLiteral("Händler"), QStringLiteral("Ja"))
            .antwort(QStringLiteral("Händler"), QStringLiteral("Nein"));
        fahren(*u.app, [&](Einrichtungsassistent& w) {
            bis_haendler(w);
            felder(w, QStringLiteral("Nord"), QStringLiteral("100"), QStringLiteral("4711"));
            // "Ja": Nord is added and the wizard stays on the dealer page with empty fields.
            w._weiter();
            QCOMPARE(w.nr(), 2);
            QCOMPARE(w.v_name()->text(), QString());
            w.v_name()->setText(QStringLiteral("Noch einer"));
            // "Nein": the typed name is dropped and the wizard goes on; the no-dealer question
            // does not come, since Nord exists.
            w._weiter();
            QCOMPARE(w.nr(), 3);
        });
        QVERIFY(antworten.fertig());
        QCOMPARE(antworten.abholen(),
                 QStringList({QStringLiteral("Händler: „Nord“ wurde noch nicht hinzugefügt.\n\n"
                                             "Jetzt hinzufügen?"),
                              QStringLiteral("Händler: „Noch einer“ wurde noch nicht "
                                             "hinzugefügt.\n\nJetzt hinzufügen?")}));
        QCOMPARE(u.namen(), std::vector<std::string>{"Nord"});
        // The freenet field became one freenet identifier with its number.
        QCOMPARE(u.app->db().kennungen(u.app->db().haendler_liste()[0].id),
                 (std::vector<Kennung>{{"freenet", "4711"}}));
    }

    // A share above 100 % pays more than the carrier paid: asked first with "Nein" as default
    // (Return), which keeps the fields for correcting; "Ja" adds the dealer; 100 % is not asked.
    void ueber_hundert_fragt() {
        Umfeld u;
        Antworten antworten;
        // Return takes the default "Nein"; the second identical question gets "Ja".
        antworten.taste(QStringLiteral("Händler"), Qt::Key_Return)
            .antwort(QStringLiteral("Händler"), QStringLiteral("Ja"));
        fahren(*u.app, [&](Einrichtungsassistent& w) {
            bis_haendler(w);
            felder(w, QStringLiteral("Nord"), QStringLiteral("150"), QStringLiteral("4711"));
            // Refused on "Nein": the fields keep name and share, and nothing is stored.
            QVERIFY(!w._haendler_dazu());
            QCOMPARE(w.v_name()->text(), QStringLiteral("Nord"));
            QCOMPARE(w.v_proz()->text(), QStringLiteral("150"));
            QVERIFY(u.namen().empty());
            // Same fields again, and this time the question is answered "Ja".
            QVERIFY(w._haendler_dazu());
            felder(w, QStringLiteral("Süd"), QStringLiteral("100"), QStringLiteral("4712"));
            // A share of 100 asks nothing; two questions in all are expected.
            QVERIFY(w._haendler_dazu());
        });
        QVERIFY(antworten.fertig());
        const QString frage = QStringLiteral(
            "Händler: Der Prozentsatz von 150 % zahlt dem Händler mehr als die Provision laut "
            "Abrechnung aus.\n\nTrotzdem speichern?");
        QCOMPARE(antworten.abholen(), QStringList({frage, frage}));
        QCOMPARE(u.namen(), (std::vector<std::string>{"Nord", "Süd"}));
        // Stored as given; Nord comes first in name order.
        QCOMPARE(u.app->db().haendler_liste()[0].standard_prozent, 150.0);
    }

    // "Entfernen" deletes a dealer, who may have months of history, only after a question whose
    // default is "Nein".
    void entfernen_fragt() {
        Umfeld u;
        u.haendler("Nord", {{"freenet", "1"}});
        u.haendler("Süd");
        Antworten antworten;
        antworten.taste(QStringLiteral("Händler löschen"), Qt::Key_Return)
            .antwort(QStringLiteral("Händler löschen"), QStringLiteral("Ja"));
        fahren(*u.app, [&](Einrichtungsassistent& w) {
            bis_haendler(w);
            // No row selected: removing asks nothing and removes nothing.
            w.haendler_liste()->clearSelection();
            w._haendler_entfernen();  // nothing selected: nothing happens
            // Row 0 is Nord, the first in name order.
            waehle(w.haendler_liste(), 0);
            QVERIFY(test::klicken(&w, QStringLiteral("Entfernen")));
            // Return kept the default "Nein", so both dealers stay.
            QCOMPARE(zeilen(w.haendler_liste()).size(), 2);
            waehle(w.haendler_liste(), 0);
            // The second question is answered "Ja" and Nord is deleted.
            w._haendler_entfernen();
            QCOMPARE(zeilen(w.haendler_liste()),
                     QStringList({QStringLiteral("Süd  –  100 %  –  keine Kennung")}));
        });
        QVERIFY(antworten.fertig());
        const QString frage = QStringLiteral(
            "Händler löschen: Händler „Nord“ mit allen Kennungen und Regeln löschen?\n\n"
            "Positionen in Abrechnungen bleiben erhalten, gelten dann aber als „nicht "
            "zugeordnet“.");
        QCOMPARE(antworten.abholen(), QStringList({frage, frage}));
        QCOMPARE(u.namen(), std::vector<std::string>{"Süd"});
    }

    // Numbers suggested from sample statements: per provider most positions first, without empty
    // numbers and those an active dealer holds; the capitals count; readable files join the
    // import list once, unreadable ones are reported together. A chosen suggestion gives exactly
    // its number.
    void nummern_vorschlagen() {
        Umfeld u;
        u.haendler("Nord", {{"freenet", "4711"}});
        // An inactive dealer's number stays in the suggestions; only active dealers' numbers are
        // left out.
        u.haendler("Alt", {{"freenet", "555"}}, false);  // inactive: still suggested
        const fs::path& o = u.d.ordner.pfad();
        // Per number: 777 twice (10,00 + 5,50 = 15,50), 999 twice (4,00), 555 once (1,00); 4711,
        // held by active Nord, and the empty number are left out. 777 comes before 999 at equal
        // count.
        const fs::path freenet = liste_schreiben(
            o / "KW41.csv", FREENET_KOPF,
            {fn("555", "1,00"), fn("777", "10,00", "MEIER"), fn("4711", "3,00"), fn("999", "2,00"),
             fn("777", "5,50"), fn("999", "2,00"), fn("4711", "3,00"), fn("", "4,00")});
        // VO1 twice (10,00 + 1.000,00 = 1.010,00), VO2 twice (21,00); the test expects two
        // capitals customers among these four names.
        const fs::path vodafone =
            liste_schreiben(o / "vf.csv", VODAFONE_KOPF,
                            {vf("VO1", "10,00", "MÜLLER"), vf("VO2", "20,00", "Schmidt"),
                             vf("VO1", "1.000,00", "ÖZTÜRK GMBH"), vf("VO2", "1,00", "A")});
        const fs::path kaputt = o / "kaputt.xlsx";
        // An .xlsx file is a zip container, so plain text under that name cannot be read.
        std::ofstream(kaputt) << "kein zip";
        // One file list for each of the two suggestion calls below.
        u.system.antworten = {{qs(freenet), qs(vodafone)}, {qs(kaputt), qs(freenet)}};

        Antworten antworten;
        antworten.antwort(QStringLiteral("Nummern vorschlagen"), QStringLiteral("OK"))
            .antwort(QStringLiteral("Nummern vorschlagen"), QStringLiteral("OK"));
        fahren(*u.app, [&](Einrichtungsassistent& w) {
            bis_haendler(w);
            // A half-typed name must survive reading the suggestions.
            w.v_name()->setText(QStringLiteral("Halb getippt"));
            w._vorschlagen();
            QCOMPARE(u.system.aufrufe.value(0),
                     QStringLiteral("dateien_oeffnen: Abrechnung zum Auslesen der Nummern wählen"));
            QCOMPARE(eintraege(w.fn_auswahl()),
                     QStringList({QStringLiteral("777  (2 Pos., 15,50 €)"),
                                  QStringLiteral("999  (2 Pos., 4,00 €)"),
                                  QStringLiteral("555  (1 Pos., 1,00 €)")}));
            QCOMPARE(eintraege(w.vf_auswahl()),
                     QStringList({QStringLiteral("VO1  (2 Pos., 1.010,00 €)"),
                                  QStringLiteral("VO2  (2 Pos., 21,00 €)")}));
            QCOMPARE(w.vorschlaege().caps_anzahl, 2);
            QCOMPARE(w.v_caps()->text().replace(QLatin1Char('\n'), QLatin1Char(' ')),
                     QStringLiteral("Vodafone-Kunden mit Nachnamen in GROSSBUCHSTABEN gehören zu "
                                    "diesem Händler (2 Pos. in der Datei)"));
            QCOMPARE(w.v_name()->text(), QStringLiteral("Halb getippt"));
            // The read files join the import list in dialog order.
            QCOMPARE(w.dateien(), QStringList({qs(freenet), qs(vodafone)}));

            // Again, with a damaged file: reported, not listed; the good one not twice.
            w._vorschlagen();
            // Freenet, read again, is not listed twice, and the damaged file is not listed.
            QCOMPARE(w.dateien(), QStringList({qs(freenet), qs(vodafone)}));
            // The suggestions are replaced on each call: no Vodafone file this time, so no
            // Vodafone numbers and no capitals count, and the label drops its count.
            QCOMPARE(eintraege(w.vf_auswahl()), QStringList());
            QCOMPARE(w.vorschlaege().caps_anzahl, 0);
            QCOMPARE(w.v_caps()->text().replace(QLatin1Char('\n'), QLatin1Char(' ')),
                     QStringLiteral("Vodafone-Kunden mit Nachnamen in GROSSBUCHSTABEN gehören zu "
                                    "diesem Händler"));

            w.v_name()->setText(QStringLiteral("Ost"));
            // Index 0 is 777; the dealer gets just that number, without the positions and amount
            // shown beside it.
            w.fn_auswahl()->setCurrentIndex(0);
            QVERIFY(w._haendler_dazu());

            // Files read here show up in the settlement page's list.
            w._weiter();
            // The settlement page's list shows file names only.
            QCOMPARE(zeilen(w.datei_liste()),
                     QStringList({QStringLiteral("KW41.csv"), QStringLiteral("vf.csv")}));
        });
        QVERIFY(antworten.fertig());
        const QStringList gesehen = antworten.abholen();
        // One information box after the first call, one error box after the second, naming only
        // the unreadable file.
        QCOMPARE(gesehen.size(), 2);
        QCOMPARE(gesehen[0],
                 QStringLiteral("Nummern vorschlagen: Die gefundenen Nummern stehen jetzt in den "
                                "Auswahllisten (Pfeil-Knopf rechts) bei freenet und Vodafone – "
                                "sortiert nach Anzahl der Positionen.\n\nDie Nummer mit den "
                                "meisten Positionen ist meist Ihre eigene Filiale.\n\nDie Dateien "
                                "werden im nächsten Schritt gleich mit importiert."));
        QVERIFY2(gesehen[1].startsWith(
                     QStringLiteral("Nummern vorschlagen: Nicht lesbar:\nkaputt.xlsx: ")),
                 qPrintable(gesehen[1]));
        QVERIFY(!gesehen[1].contains(QStringLiteral("KW41")));
        // Index 2 in name order: Alt, Nord, Ost.
        const auto ost = u.app->db().haendler_liste()[2];
        QCOMPARE(ost.name, std::string("Ost"));
        QCOMPARE(u.app->db().kennungen(ost.id), (std::vector<Kennung>{{"freenet", "777"}}));
    }

    // The first settlement: files added without duplicates and removed, the title checked, the
    // summary, and a settlement not wanted leaves title and files out of the result.
    void erste_abrechnung() {
        Umfeld u;
        u.haendler("Nord", {{"freenet", "1"}});
        const fs::path& o = u.d.ordner.pfad();
        const QString a = qs(o / "a.csv"), b = qs(o / "b.xlsx"), c = qs(o / "c.xls");
        // One list for the button click and one for _dateien_dazu; b comes twice and must be
        // listed once.
        u.system.antworten = {{a, b}, {b, c}};
        Antworten antworten;
        antworten.antwort(QStringLiteral("Abrechnung"), QStringLiteral("OK"));
        QStringList zusammenfassung;
        const auto erg = fahren(*u.app, [&](Einrichtungsassistent& w) {
            bis_haendler(w);
            w._weiter();
            QCOMPARE(w.nr(), 3);
            // Watches the file list model through adding and removing.
            QAbstractItemModelTester pruefer(w.datei_liste()->model());
            QVERIFY(test::klicken(&w, QStringLiteral("Hinzufügen...")));
            w._dateien_dazu();
            QCOMPARE(u.system.aufrufe.value(0),
                     QStringLiteral("dateien_oeffnen: Dateien zum Import wählen"));
            QCOMPARE(zeilen(w.datei_liste()),
                     QStringList({QStringLiteral("a.csv"), QStringLiteral("b.xlsx"),
                                  QStringLiteral("c.xls")}));
            // Row 1 is b, which the Entfernen button removes.
            waehle(w.datei_liste(), 1);
            QVERIFY(test::klicken(&w, QStringLiteral("Entfernen")));
            QCOMPARE(w.dateien(), QStringList({a, c}));

            w.v_titel()->setText(QStringLiteral("   "));
            w._weiter();
            // A blank title is refused with a message and keeps page 3.
            QCOMPARE(w.nr(), 3);
            w.v_titel()->setText(QStringLiteral("Oktober 2026"));
            w._weiter();
            // The summary page is read here, with the settlement and its two files.
            zusammenfassung << test::texte(&w);
            w._zurueck();
            // Without a settlement the title, the list and both buttons, found by object name,
            // turn off, while the box itself stays usable.
            w.v_abrechnung()->setChecked(false);
            for (QWidget* teil :
                 QList<QWidget*>{w.v_titel(), w.datei_liste(),
                                 w.findChild<QPushButton*>(QStringLiteral("dateien_dazu")),
                                 w.findChild<QPushButton*>(QStringLiteral("datei_entfernen"))})
                QVERIFY(teil && !teil->isEnabled());
            QVERIFY(w.v_abrechnung()->isEnabled());
            w.v_titel()->clear();
            // An empty title passes now, since no settlement is wanted.
            w._weiter();  // no title needed now
            QCOMPARE(w.nr(), 4);
            zusammenfassung << test::texte(&w);
            // Unchecking the tour gives rundgang false in the result.
            w.v_rundgang()->setChecked(false);
            w._weiter();
        });
        QVERIFY(antworten.fertig());
        QCOMPARE(antworten.abholen(),
                 QStringList({QStringLiteral("Abrechnung: Bitte eine Bezeichnung eingeben, z. B. "
                                             "„Oktober 2026“.")}));
        QVERIFY2(zusammenfassung[0].contains(QStringLiteral("     -  1 Händler angelegt\n     -  "
                                                            "Abrechnung „Oktober 2026“ mit 2 "
                                                            "Datei(en)")),
                 qPrintable(zusammenfassung[0]));
        // Without a settlement the summary names none.
        QVERIFY(!zusammenfassung[1].contains(QStringLiteral("Abrechnung „")));
        QVERIFY(erg);
        QCOMPARE(erg->titel, std::string());
        // Title and files are left out of the result, though a and c were still listed.
        QVERIFY(erg->dateien.isEmpty());
        QVERIFY(!erg->rundgang);
    }

    // A settlement without files says so in the summary; the result carries title and tour.
    void abrechnung_ohne_dateien() {
        Umfeld u;
        u.haendler("Nord", {{"freenet", "1"}});
        QString text;
        Antworten antworten;
        // No dealer question and no title error, so no box is expected at all.
        const auto erg = fahren(*u.app, [&](Einrichtungsassistent& w) {
            bis_haendler(w);
            w._weiter();
            w.v_titel()->setText(QStringLiteral("November 2026"));
            w._weiter();
            text = test::texte(&w);
            w._weiter();
        });
        QCOMPARE(antworten.abholen(), QStringList());
        QVERIFY(
            text.contains(QStringLiteral("     -  Abrechnung „November 2026“ (noch ohne "
                                         "Dateien)")));
        QVERIFY(erg);
        QCOMPARE(erg->titel, std::string("November 2026"));
        // The tour stays on by default.
        QVERIFY(erg->rundgang);
    }

    // Cancelling asks first ("Nein" is the default); "Ja" gives no result, and the dealers added
    // meanwhile stay.
    void abbrechen() {
        Umfeld u;
        Antworten antworten;
        // Escape asks first and Return keeps the default "Nein"; the Abbrechen button asks again
        // and gets "Ja".
        antworten.taste(QStringLiteral("Einrichtung abbrechen"), Qt::Key_Return)
            .antwort(QStringLiteral("Einrichtung abbrechen"), QStringLiteral("Ja"));
        const auto erg = fahren(*u.app, [&](Einrichtungsassistent& w) {
            bis_haendler(w);
            felder(w, QStringLiteral("Nord"), QStringLiteral("100"), QStringLiteral("1"));
            // Dealers are stored the moment they are added, before the wizard ends.
            QVERIFY(w._haendler_dazu());
            felder(w, QStringLiteral("Süd"), QStringLiteral("100"), QStringLiteral("2"));
            QVERIFY(w._haendler_dazu());
            w._weiter();
            QCOMPARE(w.nr(), 3);
            QTest::keyClick(&w, Qt::Key_Escape);
            // Escape asked and, on "Nein", left the wizard on the same page.
            QCOMPARE(w.nr(), 3);
            QVERIFY(test::klicken(&w, QStringLiteral("Abbrechen")));
        });
        QVERIFY(antworten.fertig());
        const QString frage = QStringLiteral(
            "Einrichtung abbrechen: Möchten Sie die Einrichtung wirklich abbrechen?\n\nBereits "
            "angelegte Händler bleiben gespeichert. Den Assistenten finden Sie jederzeit unter  ?  "
            ">  Einrichtungs-Assistent.");
        QCOMPARE(antworten.abholen(), QStringList({frage, frage}));
        // Cancelling hands back no result.
        QVERIFY(!erg);
        // Both dealers stayed stored after cancelling.
        QCOMPARE(u.namen(), (std::vector<std::string>{"Nord", "Süd"}));
    }
};

// QTEST_MAIN provides main, which builds the application object and runs the test slots; the moc
// include is needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(AssistentTest)
#include "assistent_test.moc"
