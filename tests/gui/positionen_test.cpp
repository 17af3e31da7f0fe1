// The commands on selected positions of the main window, driven with keys and mouse on a small
// month: the inline amount editor and its input box, the context menu and its entries, paying
// nothing, fixed and automatic assignment, identifier assignment, own identifiers, taking back
// "abgerechnet", and the closed settlement that refuses changes.
#include <kelvaro/gui/app/app.h>
#include <kelvaro/gui/app/haendler_modell.h>
#include <kelvaro/gui/app/positionen_modell.h>
#include <kelvaro/gui/dialog.h>
#include <kelvaro/gui/menue.h>
#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/win95.h>

#include <daten_ordner.h>
#include <fake_systemdialoge.h>
#include <gui_hilfen.h>
#include <kleiner_monat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QtTest>

#include <functional>

using namespace kelvaro;
using namespace kelvaro::gui;
using kelvaro::test::bis_fertig;
using kelvaro::test::Boxen;
using kelvaro::test::Daten;

namespace {

const PositionZeile& position(App& app, std::int64_t pid) {
    for (const auto& p : app.positionen())
        if (p.id == pid) return p;
    throw std::runtime_error("Position fehlt");
}

// Selects the rows of these positions (they must be shown) and gives the table the focus.
void waehlen(App& app, std::initializer_list<std::int64_t> pids) {
    // Keys reach the table's shortcuts only while the window is active again after a dialog.
    QTRY_COMPARE(QApplication::activeWindow(), &app);
    app.ptree()->setFocus();
    auto* auswahl = app.ptree()->selectionModel();
    auswahl->clearSelection();
    for (std::int64_t pid : pids) {
        const QModelIndex z = app.pmodell()->index_von_pid(pid);
        QVERIFY(z.isValid());
        app.ptree()->scrollTo(z);
        auswahl->setCurrentIndex(z, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

void gruppe_waehlen(App& app, const std::string& name) {
    QTRY_COMPARE(QApplication::activeWindow(), &app);
    const auto& gruppen = app.pmodell()->gruppen();
    for (std::size_t g = 0; g < gruppen.size(); ++g)
        if (gruppen[g].name == name) {
            app.ptree()->setFocus();
            app.ptree()->selectionModel()->setCurrentIndex(
                app.pmodell()->gruppen_index(static_cast<int>(g)),
                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            return;
        }
    QFAIL(name.c_str());
}

void ansicht(App& app, std::int64_t wert) {
    app.htree()->selectionModel()->setCurrentIndex(
        app.hmodell()->index_von_wert(wert),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCOMPARE(app.ansicht(), wert);
}

// A double click as the system delivers it: a press, then the double-click event, on the cell
// scrolled into view first (the table can be wider than the window).
void doppelklick(QTreeView* baum, const QModelIndex& index) {
    baum->scrollTo(index);
    const QPoint punkt = baum->visualRect(index).center();
    QTest::mouseClick(baum->viewport(), Qt::LeftButton, {}, punkt);
    QTest::mouseDClick(baum->viewport(), Qt::LeftButton, {}, punkt);
}

// The labels of the context menu opened on the row of `index`; the menu is closed again.
QStringList kontextmenue(App& app, const QModelIndex& index) {
    app.ptree()->scrollTo(index);
    app._kontextmenue(app.ptree()->visualRect(index).center());
    QStringList labels;
    for (Popup* m : app.findChildren<Popup*>())
        if (m->offen()) {
            for (const auto& e : m->eintraege())
                labels << (e.art == Menueeintrag::Art::trenner ? QStringLiteral("-") : e.label);
            m->schliessen();
        }
    return labels;
}

// Runs the context-menu entry `label` on the row of `index`.
void kontextbefehl(App& app, const QModelIndex& index, const QString& label) {
    app.ptree()->scrollTo(index);
    app._kontextmenue(app.ptree()->visualRect(index).center());
    for (Popup* m : app.findChildren<Popup*>())
        if (m->offen()) {
            std::function<void()> befehl;
            for (const auto& e : m->eintraege())
                if (e.label == label) befehl = e.command;
            m->schliessen();
            QVERIFY2(befehl, qPrintable(label));
            befehl();
            return;
        }
    QFAIL("kein Kontextmenü");
}

struct Monat {
    Daten d;
    test::KleinerMonat m;
    test::FakeSystemdialoge system;
    std::unique_ptr<App> app;
    // `dazu` adds to the database before the window opens; the window shows the month.
    explicit Monat(bool erledigt = false, const std::function<void(Datenbank&)>& dazu = {}) {
        {
            Datenbank db(d.db());
            m = test::kleiner_monat(db);
            if (erledigt) db.erledigt_setzen(m.aid, true);
            if (dazu) dazu(db);
        }
        app = std::make_unique<App>();
        app->oeffnen(m.aid);
        app->show();
        QVERIFY(QTest::qWaitForWindowActive(app.get()));
    }
};

}  // namespace

class PositionenTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { schliesst_setzen(false); }

    // Return saves and stays, Tab and Down move on within the group, Up moves back, the group's
    // ends close the editor; a menu key saves first; an unchanged amount writes nothing; a bad
    // text turns the field red, a menu key then does nothing, and Escape leaves without a change.
    void inline_editor() {
        Monat t;
        App& app = *t.app;
        const auto kraus = t.m.pids[0], muessig = t.m.pids[1], sued = t.m.pids[3];
        waehlen(app, {kraus});
        QTest::keyClick(app.ptree(), Qt::Key_F2);
        QLineEdit* feld = app.edit();
        QVERIFY(feld);
        QCOMPARE(feld->text(), QStringLiteral("102,00"));
        QCOMPARE(feld->selectedText(), feld->text());
        QTRY_VERIFY(feld->hasFocus());
        const QRect zelle =
            app.ptree()->visualRect(app.pmodell()->index_von_pid(kraus, PositionenModell::ausz));
        QCOMPARE(feld->geometry(), zelle);
        QTest::keyClicks(feld, QStringLiteral("12,50"));
        QTest::keyClick(feld, Qt::Key_Return);
        QVERIFY(!app.edit());
        QCOMPARE(position(app, kraus).betrag, Cent{1250});
        QCOMPARE(position(app, kraus).manuell, std::int64_t{1});
        QTRY_VERIFY(app.ptree()->hasFocus());

        // Tab: the next row of the group; on the last one Tab ends with the focus on the table.
        waehlen(app, {kraus});
        QTest::keyClick(app.ptree(), Qt::Key_Return);
        QVERIFY(app.edit());
        QTest::keyClick(app.edit(), Qt::Key_Tab);
        QVERIFY(app.edit());
        QCOMPARE(app.edit()->text(), QStringLiteral("70,00"));
        QTest::keyClick(app.edit(), Qt::Key_Down);
        QVERIFY(!app.edit());
        QTRY_VERIFY(app.ptree()->hasFocus());
        QCOMPARE(position(app, muessig).betrag, Cent{7000});

        // Up on the first row of the group ends as well.
        waehlen(app, {kraus});
        QTest::keyClick(app.ptree(), Qt::Key_F2);
        QTest::keyClick(app.edit(), Qt::Key_Up);
        QVERIFY(!app.edit());

        // A menu key pressed in the editor saves what was typed first: F2 there opens the editor
        // again on the amount just saved.
        waehlen(app, {kraus});
        QTest::keyClick(app.ptree(), Qt::Key_F2);
        QTest::keyClicks(app.edit(), QStringLiteral("33,30"));
        QTest::keyClick(app.edit(), Qt::Key_F2);
        QCOMPARE(position(app, kraus).betrag, Cent{3330});
        QVERIFY(app.edit());
        QCOMPARE(app.edit()->text(), QStringLiteral("33,30"));
        QTest::keyClick(app.edit(), Qt::Key_Escape);
        QVERIFY(!app.edit());

        // An unchanged amount does not make the position manual.
        waehlen(app, {sued});
        QTest::keyClick(app.ptree(), Qt::Key_F2);
        QTest::keyClick(app.edit(), Qt::Key_Return);
        QCOMPARE(position(app, sued).manuell, std::int64_t{0});

        waehlen(app, {sued});
        QTest::keyClick(app.ptree(), Qt::Key_F2);
        QPointer<QLineEdit> rot = app.edit();
        QTest::keyClicks(rot, QStringLiteral("abc"));
        QTest::keyClick(rot, Qt::Key_Return);
        QCOMPARE(app.edit(), rot.data());
        QVERIFY(rot->styleSheet().contains(QStringLiteral("#ffc0c0")));
        QTest::keyClick(rot, Qt::Key_F2);  // an amount it cannot read: the key does nothing
        QCOMPARE(app.edit(), rot.data());
        QVERIFY(!offen());
        QTest::keyClick(rot, Qt::Key_Escape);
        QVERIFY(!app.edit());
        QCOMPARE(position(app, sued).betrag, Cent{4000});
        QCOMPARE(position(app, sued).manuell, std::int64_t{0});
    }

    // What a German user types: a point groups thousands in well-formed groups, ",-" means whole
    // euros, a minus counts in front; above 100.000 € the amount is asked about first. An emptied
    // field closes the editor without storing anything; a text that is no amount keeps it open,
    // red, and says why on the field and in the status bar.
    void inline_editor_eingaben() {
        Monat t;
        App& app = *t.app;
        const auto kraus = t.m.pids[0], sued = t.m.pids[3];
        const struct {
            const char* text;
            Cent erwartet;
            bool gefragt;
        } faelle[] = {
            {"1.234", 123400, false},     {"12.345.678", 1234567800, true},
            {"1.23", 123, false},         {"1.234,5", 123450, false},
            {"1.234,56 ", 123456, false}, {"10,-", 1000, false},
            {"-5,-", -500, false},        {"1.234,-", 123400, false},
            {"100.000", 10000000, false}, {"2.500", 250000, false},
        };
        for (const auto& f : faelle) {
            waehlen(app, {kraus});
            QTest::keyClick(app.ptree(), Qt::Key_F2);
            QVERIFY(app.edit());
            QTest::keyClicks(app.edit(), QString::fromUtf8(f.text));
            Boxen boxen;
            if (f.gefragt) boxen.antwort(QStringLiteral("Betrag ändern"), QStringLiteral("Ja"));
            bis_fertig(boxen, [&] { QTest::keyClick(app.edit(), Qt::Key_Return); });
            QCOMPARE(boxen.gesehen.size(), qsizetype(f.gefragt ? 1 : 0));
            QVERIFY2(!app.edit(), f.text);
            QCOMPARE(position(app, kraus).betrag, f.erwartet);
            QCOMPARE(app.pmodell()->index_von_pid(kraus, PositionenModell::ausz).data().toString(),
                     QString::fromStdString(fmt(f.erwartet)));
        }

        // Emptied, then Return: closed, nothing stored, the position not manual.
        waehlen(app, {sued});
        QTest::keyClick(app.ptree(), Qt::Key_F2);
        QTest::keyClick(app.edit(), Qt::Key_Delete);
        QCOMPARE(app.edit()->text(), QString());
        QTest::keyClick(app.edit(), Qt::Key_Return);
        QVERIFY(!app.edit());
        QCOMPARE(position(app, sued).betrag, Cent{4000});
        QCOMPARE(position(app, sued).manuell, std::int64_t{0});
        QTRY_VERIFY(app.ptree()->hasFocus());

        // Emptied, then Tab: the same, and the next row's editor opens.
        waehlen(app, {kraus});
        QTest::keyClick(app.ptree(), Qt::Key_F2);
        QTest::keyClick(app.edit(), Qt::Key_Backspace);
        QTest::keyClick(app.edit(), Qt::Key_Tab);
        QVERIFY(app.edit());
        QCOMPARE(app.edit()->text(), QStringLiteral("70,00"));
        QTest::keyClick(app.edit(), Qt::Key_Escape);
        QCOMPARE(position(app, kraus).betrag, Cent{250000});

        // No amount: the reason on the field and in the status bar; Escape gives the status
        // bar its text back.
        QLabel* info = app.status()->feld(QStringLiteral("info"));
        const QString info_vorher = info->text();
        waehlen(app, {sued});
        QTest::keyClick(app.ptree(), Qt::Key_F2);
        QPointer<QLineEdit> rot = app.edit();
        QTest::keyClicks(rot, QStringLiteral("12,5x"));
        QTest::keyClick(rot, Qt::Key_Return);
        QCOMPARE(app.edit(), rot.data());
        QVERIFY(rot->styleSheet().contains(QStringLiteral("#ffc0c0")));
        const QString grund = QStringLiteral(
            "„12,5x“ ist kein Betrag. Bitte einen Betrag eingeben, z. B. 25, 12,50 oder 1.234 "
            "(Esc = abbrechen).");
        QCOMPARE(rot->toolTip(), grund);
        QCOMPARE(info->text(), QLatin1Char(' ') + grund);
        QTest::keyClick(rot, Qt::Key_Escape);
        QVERIFY(!app.edit());
        QCOMPARE(info->text(), info_vorher);
        QCOMPARE(position(app, sued).betrag, Cent{4000});
    }

    // What cannot be read for sure is refused in the editor with its reason, both readings
    // where there are two: the editor stays open and red, nothing is stored.
    void inline_editor_unklar() {
        Monat t;
        App& app = *t.app;
        const auto sued = t.m.pids[3];
        QLabel* info = app.status()->feld(QStringLiteral("info"));
        const struct {
            const char* text;
            const char* grund;
        } faelle[] = {
            {"0.500",
             "„0.500“ ist nicht eindeutig: 500,00 € oder 0,50 €? Bitte eindeutig eingeben, z. B. "
             "„500“ oder „0,50“."},
            {"1234.567",
             "„1234.567“ ist nicht eindeutig: 1.234.567,00 € oder 1.234,567 €? Bitte eindeutig "
             "eingeben, z. B. „1.234.567“ oder „1.234,57“."},
            {"1.234,567",
             "„1.234,567“ hat mehr als zwei Nachkommastellen. Bitte auf den Cent genau "
             "eingeben."},
            {"40-", "„40-“: Ein Minuszeichen gilt nur vor dem Betrag, z. B. „-40“."},
        };
        for (const auto& f : faelle) {
            waehlen(app, {sued});
            QTest::keyClick(app.ptree(), Qt::Key_F2);
            QPointer<QLineEdit> feld = app.edit();
            QVERIFY(feld);
            QTest::keyClicks(feld, QString::fromUtf8(f.text));
            QTest::keyClick(feld, Qt::Key_Return);
            QCOMPARE(app.edit(), feld.data());
            QVERIFY(feld->styleSheet().contains(QStringLiteral("#ffc0c0")));
            const QString grund = QString::fromUtf8(f.grund) + QStringLiteral(" (Esc = abbrechen)");
            QCOMPARE(feld->toolTip(), grund);
            QCOMPARE(info->text(), QLatin1Char(' ') + grund);
            QVERIFY(!offen());
            QTest::keyClick(feld, Qt::Key_Escape);
            QVERIFY(!app.edit());
            QCOMPARE(position(app, sued).betrag, Cent{4000});
            QCOMPARE(position(app, sued).manuell, std::int64_t{0});
        }
    }

    // An amount above 100.000 € is asked about once, "Nein" being the default: "Nein" and Escape
    // leave the editor open with the text and the focus, nothing stored; "Ja" stores it. The
    // focus the question takes from the editor saves nothing and asks nothing a second time.
    void inline_editor_grosser_betrag() {
        Monat t;
        App& app = *t.app;
        const auto sued = t.m.pids[3];
        waehlen(app, {sued});
        QTest::keyClick(app.ptree(), Qt::Key_F2);
        QPointer<QLineEdit> feld = app.edit();
        QTest::keyClicks(feld, QStringLiteral("150000"));
        for (const auto antwort : {Qt::Key_Return, Qt::Key_Escape}) {
            Boxen boxen;
            boxen.taste(QStringLiteral("Betrag ändern"), antwort);
            bis_fertig(boxen, [&] { QTest::keyClick(feld, Qt::Key_Return); });
            QCOMPARE(boxen.gesehen,
                     QStringList{QStringLiteral(
                         "Betrag ändern: Eine Auszahlung von 150.000,00 € für eine einzelne "
                         "Position ist ungewöhnlich hoch. Ist ein Punkt oder Komma verrutscht?"
                         "\n\nTrotzdem speichern?")});
            QCOMPARE(app.edit(), feld.data());
            QCOMPARE(feld->text(), QStringLiteral("150000"));
            QTRY_VERIFY(feld->hasFocus());
            QCOMPARE(position(app, sued).betrag, Cent{4000});
        }
        Boxen ja;
        ja.antwort(QStringLiteral("Betrag ändern"), QStringLiteral("Ja"));
        bis_fertig(ja, [&] { QTest::keyClick(feld, Qt::Key_Return); });
        QCOMPARE(ja.gesehen.size(), qsizetype(1));
        QVERIFY(!app.edit());
        QCOMPARE(position(app, sued).betrag, Cent{15000000});
        QCOMPARE(position(app, sued).manuell, std::int64_t{1});

        // A large amount below zero as well; an unchanged one is not asked about again.
        for (const char* text : {"-100.000,01", "150.000"}) {
            waehlen(app, {sued});
            QTest::keyClick(app.ptree(), Qt::Key_F2);
            QTest::keyClicks(app.edit(), QString::fromUtf8(text));
            Boxen boxen;
            if (text[0] == '-')
                boxen.antwort(QStringLiteral("Betrag ändern"), QStringLiteral("Nein"));
            bis_fertig(boxen, [&] { QTest::keyClick(app.edit(), Qt::Key_Return); });
            QCOMPARE(boxen.gesehen.size(), qsizetype(text[0] == '-' ? 1 : 0));
            if (app.edit()) QTest::keyClick(app.edit(), Qt::Key_Escape);
            QCOMPARE(position(app, sued).betrag, Cent{15000000});
        }
    }

    // A single position after a selected group shows the view's sums again, not the group's;
    // so does an empty selection.
    void auswahlsummen() {
        Monat t;
        App& app = *t.app;
        auto texte = [&] {
            return QStringList{app.status()->feld(QStringLiteral("pos"))->text(),
                               app.status()->feld(QStringLiteral("orig"))->text(),
                               app.status()->feld(QStringLiteral("ausz"))->text()};
        };
        const QStringList ansicht = texte();
        QVERIFY(ansicht.value(0).endsWith(QStringLiteral(" Positionen")));
        gruppe_waehlen(app, "Handy Shop Nord · Aktivierung Vertrag");
        QCOMPARE(texte(), (QStringList{QStringLiteral(" 2 ausgewählt"),
                                       QStringLiteral(" Provision: 200,00 €"),
                                       QStringLiteral(" Auszahlung: 172,00 €")}));
        waehlen(app, {t.m.pids[3]});
        QCOMPARE(texte(), ansicht);
        waehlen(app, {t.m.pids[0], t.m.pids[3]});
        QCOMPARE(texte().value(0), QStringLiteral(" 2 ausgewählt"));
        app.ptree()->selectionModel()->clearSelection();
        QCOMPARE(texte(), ansicht);
    }

    // A double click on a position edits its amount; F2 without one position selected either
    // asks for one or, for a group or several positions, runs the percentage command; a settled
    // position refuses.
    void betrag_ohne_einzelne_position() {
        Monat t;
        App& app = *t.app;
        app.ptree()->selectionModel()->clearSelection();
        app.ptree()->setFocus();
        Boxen boxen;
        boxen.antwort(QStringLiteral("Betrag ändern"), QStringLiteral("OK"));
        bis_fertig(boxen, [&] { QTest::keyClick(app.ptree(), Qt::Key_F2); });
        QVERIFY(boxen.gesehen.value(0).endsWith(
            QStringLiteral("Bitte eine einzelne Position auswählen.")));

        for (int fall = 0; fall < 2; ++fall) {
            if (fall == 0)
                gruppe_waehlen(app, "Handy Shop Nord · Aktivierung Vertrag");
            else
                waehlen(app, {t.m.pids[0], t.m.pids[3]});
            Boxen prozent;
            prozent.dann(QStringLiteral("Auszahlung festlegen"),
                         [](QWidget* b) { QTest::keyClick(b, Qt::Key_Escape); });
            bis_fertig(prozent, [&] { QTest::keyClick(app.ptree(), Qt::Key_F2); });
        }

        waehlen(app, {t.m.pids[2]});
        Boxen abgerechnet;
        abgerechnet.antwort(QStringLiteral("Betrag ändern"), QStringLiteral("OK"));
        bis_fertig(abgerechnet, [&] { QTest::keyClick(app.ptree(), Qt::Key_F2); });
        QVERIFY(abgerechnet.gesehen.value(0).contains(
            QStringLiteral("Diese Position ist bereits abgerechnet.")));
        QVERIFY(!app.edit());

        const QModelIndex sued = app.pmodell()->index_von_pid(t.m.pids[3], PositionenModell::datum);
        doppelklick(app.ptree(), sued);
        QVERIFY(app.edit());
        QTest::keyClick(app.edit(), Qt::Key_Escape);
    }

    // A cell that is not visible is edited in an input box, which asks again after a bad text,
    // an amount that is not clear (both readings shown) and a large amount not confirmed, each
    // time holding what was typed.
    void betrag_im_eingabefeld() {
        Monat t;
        App& app = *t.app;
        app.ptree()->setColumnHidden(PositionenModell::ausz, true);
        waehlen(app, {t.m.pids[3]});
        QStringList vorbelegt;
        const auto tippen = [&vorbelegt](const char* text) {
            return [&vorbelegt, text](QWidget* b) {
                auto* feld = b->findChild<QLineEdit*>();
                vorbelegt << feld->text();
                feld->selectAll();
                QTest::keyClicks(feld, QString::fromUtf8(text));
                QTest::keyClick(feld, Qt::Key_Return);
            };
        };
        const QString titel = QStringLiteral("Betrag ändern");
        Boxen boxen;
        boxen.dann(titel, tippen("abc"))
            .antwort(titel, QStringLiteral("OK"))
            .dann(titel, tippen("0.500"))
            .antwort(titel, QStringLiteral("OK"))
            .dann(titel, tippen("200.000"))
            .antwort(titel, QStringLiteral("Nein"))
            .dann(titel, tippen("1.234"));
        bis_fertig(boxen, [&] { QTest::keyClick(app.ptree(), Qt::Key_F2); });
        QVERIFY(boxen.gesehen.value(0).contains(QStringLiteral(
            "Auszahlung für Ölaf Straße\nAktivierung Vertrag – Provision 40,00 €:")));
        QVERIFY(boxen.gesehen.value(1).endsWith(
            QStringLiteral("Bitte einen Betrag eingeben, z. B. 25 oder 12,50.")));
        QCOMPARE(boxen.gesehen.value(3),
                 QStringLiteral("Betrag ändern: „0.500“ ist nicht eindeutig: 500,00 € oder "
                                "0,50 €? Bitte eindeutig eingeben, z. B. „500“ oder „0,50“."));
        QVERIFY(boxen.gesehen.value(5).contains(
            QStringLiteral("Eine Auszahlung von 200.000,00 € für eine einzelne Position")));
        QCOMPARE(vorbelegt, (QStringList{QStringLiteral("40,00"), QStringLiteral("abc"),
                                         QStringLiteral("0.500"), QStringLiteral("200.000")}));
        // A point before three digits groups thousands, as in the table's editor.
        QCOMPARE(position(app, t.m.pids[3]).betrag, Cent{123400});

        // An emptied box changes nothing.
        waehlen(app, {t.m.pids[3]});
        Boxen leer;
        leer.dann(QStringLiteral("Betrag ändern"), [](QWidget* b) {
            auto* feld = b->findChild<QLineEdit*>();
            feld->selectAll();
            QTest::keyClick(feld, Qt::Key_Delete);
            QTest::keyClick(feld, Qt::Key_Return);
        });
        bis_fertig(leer, [&] { QTest::keyClick(app.ptree(), Qt::Key_F2); });
        QCOMPARE(position(app, t.m.pids[3]).betrag, Cent{123400});
    }

    // The entries of the context menu follow the row and the view.
    void kontextmenue_eintraege() {
        Monat t;
        App& app = *t.app;
        const QStringList gruppe = kontextmenue(app, app.pmodell()->gruppen_index(0));
        QVERIFY(!gruppe.contains(QStringLiteral("Betrag ändern...")));
        QCOMPARE(gruppe.mid(0, 7),
                 (QStringList{QStringLiteral("Auszahlung in Prozent..."),
                              QStringLiteral("Auf Regel zurücksetzen"), QStringLiteral("-"),
                              QStringLiteral("Auszahlung 0 € (nicht auszahlen)"),
                              QStringLiteral("-"), QStringLiteral("Händler zuweisen..."),
                              QStringLiteral("Automatisch zuordnen")}));
        QVERIFY(gruppe.contains(QStringLiteral("Kennung einem Händler zuordnen...")));

        const QStringList unzugeordnet =
            kontextmenue(app, app.pmodell()->index_von_pid(t.m.pids[4]));
        QCOMPARE(unzugeordnet.value(0), QStringLiteral("Betrag ändern..."));
        QVERIFY(unzugeordnet.contains(QStringLiteral("Kennung als eigene ausblenden")));
        QVERIFY(!unzugeordnet.contains(QStringLiteral("Kennzeichnung „abgerechnet“ aufheben")));

        ansicht(app, t.m.nord);
        const QStringList nord = kontextmenue(app, app.pmodell()->index_von_pid(t.m.pids[2]));
        QVERIFY(!nord.contains(QStringLiteral("Kennung einem Händler zuordnen...")));
        QCOMPARE(nord.mid(nord.size() - 2),
                 (QStringList{QStringLiteral("-"),
                              QStringLiteral("Kennzeichnung „abgerechnet“ aufheben")}));
        // A right click inside a selection of several keeps it.
        waehlen(app, {t.m.pids[0], t.m.pids[6]});
        kontextmenue(app, app.pmodell()->index_von_pid(t.m.pids[6]));
        QCOMPARE(app.ptree()->selectionModel()->selectedRows().size(), 2);
    }

    // Nothing, fixed and automatic assignment, and taking back "abgerechnet" from the menu.
    void kontextmenue_befehle() {
        Monat t;
        App& app = *t.app;
        const auto& m = t.m;
        kontextbefehl(app, app.pmodell()->index_von_pid(m.pids[0]),
                      QStringLiteral("Auszahlung 0 € (nicht auszahlen)"));
        QCOMPARE(position(app, m.pids[0]).betrag, Cent{0});

        Boxen boxen;
        boxen.dann(QStringLiteral("Händler zuweisen"), [](QWidget* b) {
            auto* wahl = b->findChild<QComboBox*>(QStringLiteral("haendler"));
            wahl->setCurrentIndex(wahl->findText(QStringLiteral("Mobilfunk Süd")));
            QTest::keyClick(b, Qt::Key_Return);
        });
        bis_fertig(boxen, [&] {
            kontextbefehl(app, app.pmodell()->index_von_pid(m.pids[4]),
                          QStringLiteral("Händler zuweisen..."));
        });
        QCOMPARE(position(app, m.pids[4]).haendler_id, m.sued);
        QCOMPARE(position(app, m.pids[4]).haendler_fest, std::optional<std::int64_t>(m.sued));

        kontextbefehl(app, app.pmodell()->index_von_pid(m.pids[4]),
                      QStringLiteral("Automatisch zuordnen"));
        QCOMPARE(position(app, m.pids[4]).haendler_id, UNZUGEORDNET);

        // Released lines can be paid again: asked first, naming count and payout; Return
        // answers "Nein" and nothing changes.
        const QString frage =
            QStringLiteral(
                "Kennzeichnung „abgerechnet“ aufheben: Kennzeichnung „abgerechnet“ aufheben?\n\n1 "
                "Position(en) mit zusammen %1 Auszahlung können danach erneut exportiert und noch "
                "einmal ausgezahlt werden.")
                .arg(QString::fromStdString(fmt(position(app, m.pids[2]).betrag)));
        Boxen nein;
        nein.taste(QStringLiteral("Kennzeichnung „abgerechnet“ aufheben"), Qt::Key_Return);
        bis_fertig(nein, [&] {
            kontextbefehl(app, app.pmodell()->index_von_pid(m.pids[2]),
                          QStringLiteral("Kennzeichnung „abgerechnet“ aufheben"));
        });
        QCOMPARE(nein.gesehen, QStringList{frage});
        QVERIFY(position(app, m.pids[2]).abgerechnet);
        Boxen ja;
        ja.antwort(QStringLiteral("Kennzeichnung „abgerechnet“ aufheben"), QStringLiteral("Ja"));
        bis_fertig(ja, [&] {
            kontextbefehl(app, app.pmodell()->index_von_pid(m.pids[2]),
                          QStringLiteral("Kennzeichnung „abgerechnet“ aufheben"));
        });
        QCOMPARE(ja.gesehen, QStringList{frage});
        QVERIFY(!position(app, m.pids[2]).abgerechnet);
        QCOMPARE(app.status()->feld(QStringLiteral("info"))->text(),
                 QStringLiteral(" 1 Position(en) wieder offen"));
    }

    // "Nicht auszahlen" and a percentage for one line are decisions: a new standard percentage
    // saved in the dealer dialog (which recomputes the other lines) and "Alle Beträge neu
    // berechnen" answered "Nein, behalten" keep them, blue, with their percentage; the question
    // counts them; "Auf Regel zurücksetzen" ends them.
    void entscheidungen_bleiben() {
        Monat t;
        App& app = *t.app;
        const auto& m = t.m;
        kontextbefehl(app, app.pmodell()->index_von_pid(m.pids[0]),
                      QStringLiteral("Auszahlung 0 € (nicht auszahlen)"));
        waehlen(app, {m.pids[3]});
        Boxen prozent;
        prozent.dann(QStringLiteral("Auszahlung festlegen"), [](QWidget* b) {
            auto* feld = b->findChild<QLineEdit*>(QStringLiteral("prozent"));
            QVERIFY(feld);
            feld->selectAll();
            QTest::keyClicks(feld, QStringLiteral("50"));
            QTest::keyClick(feld, Qt::Key_Return);
        });
        bis_fertig(prozent, [&] { QTest::keyClick(app.ptree(), Qt::Key_F4); });

        auto pruefen = [&](const char* schritt) {
            struct Erwartet {
                std::int64_t pid;
                Cent betrag;
                QString proz;
            };
            for (const Erwartet& e : {Erwartet{m.pids[0], 0, QStringLiteral("0 %")},
                                      Erwartet{m.pids[3], 2000, QStringLiteral("50 %")}}) {
                QCOMPARE(position(app, e.pid).betrag, e.betrag);
                const QModelIndex z = app.pmodell()->index_von_pid(e.pid);
                const QModelIndex proz = z.siblingAtColumn(PositionenModell::proz);
                QVERIFY2(proz.data().toString() == e.proz, schritt);
                QCOMPARE(proz.data(Qt::ForegroundRole).value<QColor>(), QColor(0x00, 0x00, 0xc0));
            }
        };
        pruefen("nach den Befehlen");

        // Handy Shop Nord 85 % → 70 % in the dealer dialog.
        Boxen dialog;
        dialog.dann(QStringLiteral("Händler verwalten"), [](QWidget* d) {
            auto* feld = d->findChild<QLineEdit*>(QStringLiteral("standard_prozent"));
            QVERIFY(feld);
            feld->selectAll();
            QTest::keyClicks(feld, QStringLiteral("70"));
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("speichern")),
                              Qt::LeftButton);
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("schliessen")),
                              Qt::LeftButton);
        });
        bis_fertig(dialog, [&] { app.haendler(m.nord); });
        QCOMPARE(position(app, m.pids[6]).betrag, Cent{10500});  // 70 % of 150,00 €
        pruefen("nach dem Händler-Dialog");

        QString frage, bericht;
        Boxen neu;
        neu.dann(QStringLiteral("Neu berechnen"),
                 [&](QWidget* b) {
                     frage = test::texte(b);
                     test::klicken(b, QStringLiteral("Nein, behalten"));
                 })
            .dann(QStringLiteral("Neu berechnen"), [&](QWidget* b) {
                bericht = test::texte(b);
                QTest::keyClick(b, Qt::Key_Return);
            });
        bis_fertig(neu, [&] { app.neu_berechnen(); });
        QVERIFY2(frage.startsWith(QStringLiteral("3 Position(en) wurden von Hand geändert.")),
                 qPrintable(frage));  // the two decisions and the month's typed amount
        // The dealer dialog left nothing to recompute; the report names what was kept.
        QCOMPARE(bericht, QStringLiteral("0 Position(en) wurden neu berechnet, 3 von Hand "
                                         "geänderte Position(en) wurden behalten."));
        pruefen("nach „Nein, behalten“");

        waehlen(app, {m.pids[0], m.pids[3]});
        app.zuruecksetzen();
        QCOMPARE(position(app, m.pids[0]).betrag, Cent{8400});  // 70 % of 120,00 €
        QCOMPARE(position(app, m.pids[3]).betrag, Cent{4000});  // Mobilfunk Süd: 100 %
        QCOMPARE(position(app, m.pids[0]).manuell, 0);
        QCOMPARE(position(app, m.pids[3]).manuell, 0);
    }

    // A dealer's rules reach his lines in every open settlement, not only those on screen: an
    // identifier given through "Kennung zuordnen", a standard percentage changed in the dealer
    // dialog and a percentage remembered as his rule, each while October is shown, change
    // September's line too; the closed August keeps its amount, and the status bar counts the
    // lines of both months.
    void regeln_gelten_in_allen_offenen_abrechnungen() {
        std::int64_t september = 0, august = 0;
        const auto liste = [](const char* name, char sha) {
            ImportErgebnis e;
            e.datei = "freenet_KW37.csv";
            e.sha256 = std::string(64, sha);
            e.format = "freenet";
            e.positionen = {test::monatsposition("freenet", "555555", 10000, "Aktivierung Vertrag",
                                                 "Eva", name, "2026-09-02", "Smart S")};
            return e;
        };
        Monat t(false, [&](Datenbank& db) {
            august = db.abrechnung_neu("August 2026");
            db.importieren(august, liste("August", 'e'));
            db.erledigt_setzen(august, true);
            september = db.abrechnung_neu("September 2026");
            db.importieren(september, liste("September", 'f'));
        });
        App& app = *t.app;
        const auto& m = t.m;
        const auto september_betrag = [&] { return app.db().positionen(september).at(0).betrag; };
        QCOMPARE(september_betrag(), Cent{10000});

        ansicht(app, UNZUGEORDNET);
        waehlen(app, {m.pids[4]});
        Boxen zuordnen;
        zuordnen.dann(QStringLiteral("Kennung zuordnen"), [](QWidget* b) {
            b->findChild<QRadioButton*>(QStringLiteral("bestehend"))->setChecked(true);
            auto* wahl = b->findChild<QComboBox*>(QStringLiteral("haendler"));
            wahl->setCurrentIndex(wahl->findText(QStringLiteral("Handy Shop Nord")));
            QTest::keyClick(b, Qt::Key_Return);
        });
        bis_fertig(zuordnen, [&] { app.kennung_zuordnen_auswahl(); });
        QCOMPARE(position(app, m.pids[4]).betrag, Cent{1699});  // 85 % of 19,99 €
        QCOMPARE(september_betrag(), Cent{8500});
        QCOMPARE(app.status()->feld(QStringLiteral("info"))->text(),
                 QStringLiteral(" 2 Position(en) nach neuen Händler-Regeln berechnet"));

        Boxen dialog;
        dialog.dann(QStringLiteral("Händler verwalten"), [](QWidget* d) {
            auto* feld = d->findChild<QLineEdit*>(QStringLiteral("standard_prozent"));
            QVERIFY(feld);
            feld->selectAll();
            QTest::keyClicks(feld, QStringLiteral("70"));
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("speichern")),
                              Qt::LeftButton);
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("schliessen")),
                              Qt::LeftButton);
        });
        bis_fertig(dialog, [&] { app.haendler(m.nord); });
        QCOMPARE(september_betrag(), Cent{7000});

        // A percentage for October's group, remembered as the dealer's rule for its commission
        // type.
        ansicht(app, ALLE);
        gruppe_waehlen(app, "Handy Shop Nord · Aktivierung Vertrag");
        Boxen prozent;
        prozent.dann(QStringLiteral("Auszahlung festlegen"), [](QWidget* b) {
            auto* feld = b->findChild<QLineEdit*>(QStringLiteral("prozent"));
            QVERIFY(feld);
            feld->selectAll();
            QTest::keyClicks(feld, QStringLiteral("60"));
            QVERIFY(b->findChild<QCheckBox*>(QStringLiteral("merken"))->isChecked());
            QTest::keyClick(feld, Qt::Key_Return);
        });
        bis_fertig(prozent, [&] { QTest::keyClick(app.ptree(), Qt::Key_F4); });
        QCOMPARE(position(app, m.pids[0]).betrag, Cent{7200});  // 60 % of 120,00 €
        QCOMPARE(september_betrag(), Cent{6000});
        QCOMPARE(app.db().positionen(august).at(0).betrag, Cent{10000});
        QCOMPARE(app.aid(), std::optional<std::int64_t>(m.aid));
    }

    // The identifier of an unassigned position goes to an existing dealer; own identifiers are
    // hidden after the question and shown again without one.
    void kennung_und_eigene() {
        Monat t;
        App& app = *t.app;
        const auto& m = t.m;
        waehlen(app, {m.pids[4]});
        Boxen eigene;
        eigene.antwort(QStringLiteral("Eigene Kennung ausblenden"), QStringLiteral("Ja"));
        bis_fertig(eigene, [&] { app.eigene_ausblenden(); });
        QVERIFY(eigene.gesehen.value(0).contains(QStringLiteral("\n   freenet: 555555\n")));
        QCOMPARE(position(app, m.pids[4]).haendler_id, EIGEN);

        ansicht(app, EIGEN);
        waehlen(app, {m.pids[4]});
        app.eigene_einblenden();
        QCOMPARE(position(app, m.pids[4]).haendler_id, UNZUGEORDNET);

        ansicht(app, UNZUGEORDNET);
        waehlen(app, {m.pids[4]});
        Boxen zuordnen;
        zuordnen.dann(QStringLiteral("Kennung zuordnen"), [](QWidget* b) {
            b->findChild<QRadioButton*>(QStringLiteral("bestehend"))->setChecked(true);
            auto* wahl = b->findChild<QComboBox*>(QStringLiteral("haendler"));
            wahl->setCurrentIndex(wahl->findText(QStringLiteral("Mobilfunk Süd")));
            QTest::keyClick(b, Qt::Key_Return);
        });
        // A double click on the dealer list's "(Nicht zugeordnet)" asks for the selection's
        // identifier.
        bis_fertig(zuordnen,
                   [&] { doppelklick(app.htree(), app.hmodell()->index_von_wert(UNZUGEORDNET)); });
        QVERIFY2(zuordnen.gesehen.size() == 1, qPrintable(zuordnen.gesehen.join('|')));
        QCOMPARE(position(app, m.pids[4]).haendler_id, m.sued);

        // Already assigned: says to whom.
        waehlen(app, {});
        ansicht(app, ALLE);
        waehlen(app, {m.pids[3]});
        Boxen schon;
        schon.antwort(QStringLiteral("Kennung zuordnen"), QStringLiteral("OK"));
        bis_fertig(schon, [&] { app.kennung_zuordnen_auswahl(); });
        QVERIFY(schon.gesehen.value(0).endsWith(
            QStringLiteral("Die Kennung 100777 gehört bereits zu „Mobilfunk Süd“.")));
    }

    // Closing names the open dealer positions never exported (count, dealers, payout) and then
    // defaults to "Nein"; with none left it defaults to "Ja". Reopening with release names the
    // settled positions and their payout; "Nein" keeps them settled.
    void erledigt_und_freigeben() {
        Monat t;
        App& app = *t.app;
        const auto& m = t.m;
        Cent offen = 0, alle = 0;
        for (const auto& p : app.positionen()) {
            if (p.haendler_id > 0 && !p.abgerechnet && !p.doppelt) offen += p.betrag;
            if (p.haendler_id > 0) alle += p.betrag;
        }
        const QString schliessen = QStringLiteral(
            "Abrechnung erledigt: Abrechnung „Oktober 2026“ als erledigt kennzeichnen?\n\nAlle "
            "Händler-Positionen gelten dann als abgerechnet und werden auch in späteren Dateien "
            "nicht noch einmal abgerechnet. Die Abrechnung kann danach nicht mehr geändert "
            "werden.");
        const QString offene =
            QStringLiteral(
                "\n\nNoch nicht exportiert: 5 offene Position(en) von 2 Händler(n), Auszahlung "
                "zusammen %1. Sie gelten danach ebenfalls als abgerechnet und werden nicht mehr "
                "exportiert.")
                .arg(QString::fromStdString(fmt(offen)));
        Boxen nein;
        nein.taste(QStringLiteral("Abrechnung erledigt"), Qt::Key_Return);
        bis_fertig(nein, [&] { app.erledigt_umschalten(); });
        QCOMPARE(nein.gesehen, QStringList{schliessen + offene});
        QVERIFY(!app.db().erledigt(m.aid));
        QVERIFY(!position(app, m.pids[0]).abgerechnet);

        Boxen ja;
        ja.antwort(QStringLiteral("Abrechnung erledigt"), QStringLiteral("Ja"));
        bis_fertig(ja, [&] { app.erledigt_umschalten(); });
        QVERIFY(app.db().erledigt(m.aid));
        QVERIFY(position(app, m.pids[0]).abgerechnet);

        const QString freigeben =
            QStringLiteral(
                "Wieder öffnen: Sollen die Positionen auch wieder als NICHT abgerechnet gelten (z. "
                "B. "
                "um sie neu zu exportieren)?\n\n6 Position(en) mit zusammen %1 Auszahlung können "
                "danach erneut exportiert und noch einmal ausgezahlt werden.")
                .arg(QString::fromStdString(fmt(alle)));
        Boxen behalten;
        behalten.antwort(QStringLiteral("Wieder öffnen"), QStringLiteral("Ja"))
            .taste(QStringLiteral("Wieder öffnen"), Qt::Key_Return);
        bis_fertig(behalten, [&] { app.erledigt_umschalten(); });
        QCOMPARE(behalten.gesehen.value(1), freigeben);
        QVERIFY(!app.db().erledigt(m.aid));
        for (const auto& p : app.positionen())
            if (p.haendler_id > 0) QVERIFY(p.abgerechnet);

        // Nothing open any more: the plain question, Return closes.
        Boxen zu;
        zu.taste(QStringLiteral("Abrechnung erledigt"), Qt::Key_Return);
        bis_fertig(zu, [&] { app.erledigt_umschalten(); });
        QCOMPARE(zu.gesehen, QStringList{schliessen});
        QVERIFY(app.db().erledigt(m.aid));

        Boxen frei;
        frei.antwort(QStringLiteral("Wieder öffnen"), QStringLiteral("Ja"))
            .antwort(QStringLiteral("Wieder öffnen"), QStringLiteral("Ja, freigeben"));
        bis_fertig(frei, [&] { app.erledigt_umschalten(); });
        QCOMPARE(frei.gesehen.value(1), freigeben);
        for (const auto& p : app.positionen()) QVERIFY(!p.abgerechnet);
    }

    // A closed settlement refuses every change of amounts with its notice; hiding an own
    // identifier still works.
    void erledigt_verweigert() {
        Monat t(true);
        App& app = *t.app;
        const auto vorher = app.positionen();
        const std::vector<std::pair<const char*, std::function<void()>>> befehle{
            {"F2", [&] { QTest::keyClick(app.ptree(), Qt::Key_F2); }},
            {"Zurücksetzen", [&] { app.zuruecksetzen(); }},
            {"0 €", [&] { app._null(); }},
            {"Händler zuweisen", [&] { app.haendler_zuweisen(); }},
            {"aufheben", [&] { app.abgerechnet_aufheben(); }},
        };
        for (const auto& [name, befehl] : befehle) {
            waehlen(app, {t.m.pids[0]});
            Boxen boxen;
            boxen.antwort(QStringLiteral("Abrechnung erledigt"), QStringLiteral("OK"));
            bis_fertig(boxen, befehl);
            QVERIFY2(boxen.gesehen.size() == 1, name);
        }
        for (std::size_t i = 0; i < vorher.size(); ++i)
            QCOMPARE(app.positionen()[i].betrag, vorher[i].betrag);

        waehlen(app, {t.m.pids[4]});
        Boxen eigene;
        eigene.antwort(QStringLiteral("Eigene Kennung ausblenden"), QStringLiteral("Ja"));
        bis_fertig(eigene, [&] { app.eigene_ausblenden(); });
        QCOMPARE(app.db().eigene_kennungen().size(), std::size_t{2});
    }
};

QTEST_MAIN(PositionenTest)
#include "positionen_test.moc"
