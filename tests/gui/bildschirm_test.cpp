// Windows on small screens: three offscreen screens side by side (a shop laptop with 1366 × 768,
// one with 1280 × 720, and a netbook with 1024 × 600). Every dialog lies inside the free area of
// the screen it opens on; the dealer dialog shows its buttons on each and scrolls its form only
// where the screen is too low; boxes asked before any window exists stand in the middle of the
// primary screen; buttons are as wide as their text; the texts of the main window and of the
// commission-type list are read whole on the laptop, or in full under the pointer where a column
// cuts them.
#include <kelvaro/db.h>
#include <kelvaro/gui/app/app.h>
#include <kelvaro/gui/app/positionen_modell.h>
#include <kelvaro/gui/dialog.h>
#include <kelvaro/gui/dialogs/haendler.h>
#include <kelvaro/gui/dialogs/provisionsarten.h>
#include <kelvaro/gui/meldungen.h>
#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/win95.h>

#include <daten_ordner.h>
#include <gui_hilfen.h>
#include <kleiner_monat.h>

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtTest>

#include <fstream>

using namespace kelvaro;
using namespace kelvaro::gui;
using kelvaro::test::aktiver_dialog;
using kelvaro::test::im_dialog;

namespace {

QScreen* bildschirm(int breite) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->geometry().width() == breite) return s;
    qFatal("kein Bildschirm %d Pixel breit", breite);
    return nullptr;
}

// The rectangle of a widget in screen pixels.
QRect global(const QWidget* w) {
    return {w->mapToGlobal(QPoint(0, 0)), w->size()};
}

// The width a table's cell needs to show its text whole, as the table's delegate measures it.
int noetige_breite(const QTreeView* baum, const QModelIndex& index) {
    QStyleOptionViewItem option;
    option.initFrom(baum);
    option.widget = baum;
    return baum->itemDelegateForIndex(index)->sizeHint(option, index).width();
}

// Whether the cell shows its text whole.
bool ganz(const QTreeView* baum, const QModelIndex& index) {
    return noetige_breite(baum, index) <= baum->visualRect(index).width();
}

// The design a test asked for, for the dialogs it builds; the next test starts in win95 again.
void design(const QString& name) {
    design_setzen(name);
    apply(*qApp);
    KLASSISCH = name == QLatin1String("win95");
}

void designs_als_daten() {
    QTest::addColumn<QString>("name");
    QTest::newRow("win95") << QStringLiteral("win95");
    QTest::newRow("modern") << QStringLiteral("modern");
}

// A dialog of a fixed size, larger than any screen here unless told otherwise.
class GrosserDialog : public ErgebnisDialog<int> {
  public:
    GrosserDialog(QWidget* master, QSize groesse, bool resizable)
        : ErgebnisDialog<int>(master, QStringLiteral("Groß"), resizable) {
        auto* inhalt = new QWidget(this);
        inhalt->setMinimumSize(resizable ? QSize(200, 150) : groesse);
        if (resizable) inhalt->resize(groesse);
        hauptlayout()->addWidget(inhalt, 1);
        groesse_ = groesse;
    }
    QSize sizeHint() const override { return groesse_; }

  private:
    QSize groesse_;
};

}  // namespace

class BildschirmTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::screens().size(), qsizetype(3));
        test::plattform_hinweise_ausblenden();
    }
    void cleanup() {
        QVERIFY(!offen());
        design(QStringLiteral("win95"));
    }

    void in_bildschirm_data() {
        QTest::addColumn<QRect>("fenster");
        QTest::addColumn<QRect>("frei");
        QTest::addColumn<QRect>("erwartet");
        const QRect laptop(0, 0, 1366, 728);
        QTest::newRow("passt") << QRect(100, 50, 846, 600) << laptop << QRect(100, 50, 846, 600);
        QTest::newRow("unten hinaus")
            << QRect(100, 300, 846, 600) << laptop << QRect(100, 128, 846, 600);
        QTest::newRow("höher als der Bildschirm")
            << QRect(100, 50, 846, 882) << laptop << QRect(100, 0, 846, 728);
        QTest::newRow("rechts hinaus")
            << QRect(1200, 10, 400, 300) << laptop << QRect(966, 10, 400, 300);
        QTest::newRow("links oben außerhalb")
            << QRect(-50, -20, 400, 300) << laptop << QRect(0, 0, 400, 300);
        QTest::newRow("zweiter Bildschirm")
            << QRect(1300, 100, 846, 882) << QRect(1366, 0, 1280, 720) << QRect(1366, 0, 846, 720);
    }
    void in_bildschirm() {
        QFETCH(QRect, fenster);
        QFETCH(QRect, frei);
        QFETCH(QRect, erwartet);
        QCOMPARE(kelvaro::gui::in_bildschirm(fenster, frei), erwartet);
    }

    // The dealer dialog over a main window on each screen: inside that screen, "Speichern" and
    // "Schließen" in view; the form scrolls only on the netbook.
    void haendlerdialog_passt_data() {
        QTest::addColumn<bool>("klassisch");
        QTest::addColumn<int>("breite");
        QTest::addColumn<bool>("rollt");
        for (bool klassisch : {true, false}) {
            const char* d = klassisch ? "win95" : "modern";
            QTest::addRow("%s 1366×768", d) << klassisch << 1366 << false;
            QTest::addRow("%s 1280×720", d) << klassisch << 1280 << false;
            QTest::addRow("%s 1024×600", d) << klassisch << 1024 << true;
        }
    }
    void haendlerdialog_passt() {
        QFETCH(bool, klassisch);
        QFETCH(int, breite);
        QFETCH(bool, rollt);
        KLASSISCH = klassisch;
        QTemporaryDir ordner;
        Datenbank db(
            std::filesystem::path(ordner.filePath(QStringLiteral("provisionen.db")).toStdString()));
        Haendler h;
        h.name = "Handy Shop Nord";
        const auto hid = db.haendler_speichern(h, {{"freenet", "100234"}});
        const QRect frei = bildschirm(breite)->availableGeometry();
        QWidget haupt;
        haupt.setGeometry(frei.adjusted(20, 20, -20, -40));
        haupt.show();
        QVERIFY(QTest::qWaitForWindowExposed(&haupt));
        auto* dialog = new HaendlerDialog(&haupt, db, hid);
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            // Its final size comes one turn after showing: then the form shows whole, or the
            // dialog has grown to the screen's full height.
            auto* formular = dialog->findChild<QScrollArea*>(QStringLiteral("formular"));
            QVERIFY(formular);
            QTRY_VERIFY(!formular->verticalScrollBar()->isVisible() ||
                        dialog->frameGeometry().height() >= frei.height());
            QVERIFY2(frei.contains(dialog->frameGeometry()),
                     qPrintable(QStringLiteral("%1,%2 %3×%4")
                                    .arg(dialog->frameGeometry().x())
                                    .arg(dialog->frameGeometry().y())
                                    .arg(dialog->frameGeometry().width())
                                    .arg(dialog->frameGeometry().height())));
            for (const char* name : {"speichern", "schliessen"}) {
                auto* knopf = dialog->findChild<QPushButton*>(QString::fromLatin1(name));
                QVERIFY(knopf && knopf->isVisible());
                QVERIFY(frei.contains(global(knopf)));
                QVERIFY(dialog->rect().contains(
                    QRect(knopf->mapTo(dialog, QPoint(0, 0)), knopf->size())));
            }
            QCOMPARE(formular->verticalScrollBar()->isVisible(), rollt);
            QVERIFY(!formular->horizontalScrollBar()->isVisible());
            QVERIFY(dialog->width() >= 660);
            // The real button closes the dialog (nothing was typed).
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("schliessen")),
                              Qt::LeftButton);
        });
        QCOMPARE(dialog->zeigen(), false);
    }

    // Dialogs larger than the screen: a resizable one is made to fit, a fixed one keeps its top
    // left corner on the screen.
    void grosser_dialog_data() {
        QTest::addColumn<bool>("resizable");
        QTest::newRow("veränderbar") << true;
        QTest::newRow("fest") << false;
    }
    void grosser_dialog() {
        QFETCH(bool, resizable);
        KLASSISCH = true;
        const QRect frei = bildschirm(1280)->availableGeometry();
        QWidget haupt;
        haupt.setGeometry(frei.adjusted(100, 100, -100, -100));
        haupt.show();
        QVERIFY(QTest::qWaitForWindowExposed(&haupt));
        auto* dialog = new GrosserDialog(&haupt, QSize(1500, 900), resizable);
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            const QRect lage = dialog->frameGeometry();
            if (resizable)
                QVERIFY(frei.contains(lage));
            else
                QCOMPARE(lage.topLeft(), frei.topLeft());
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QCOMPARE(dialog->zeigen(), std::nullopt);
    }

    // A box asked before any window exists (the missing database at start) stands in the middle
    // of the primary screen, not in its corner.
    void box_ohne_fenster_mittig_data() {
        QTest::addColumn<bool>("klassisch");
        QTest::newRow("win95") << true;
        QTest::newRow("modern") << false;
    }
    void box_ohne_fenster_mittig() {
        QFETCH(bool, klassisch);
        KLASSISCH = klassisch;
        QPoint mitte;
        kelvaro::test::spaeter([&] {
            QWidget* box = aktiver_dialog();
            QVERIFY(box);
            mitte = box->frameGeometry().center();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        frage(nullptr, QStringLiteral("Datenbank nicht gefunden"),
              QStringLiteral("Die eingestellte Datenbank gibt es nicht (mehr)."),
              QStringLiteral("Neu anlegen"), QStringLiteral("Standardort"), false);
        const QPoint soll = QGuiApplication::primaryScreen()->availableGeometry().center();
        QVERIFY2((mitte - soll).manhattanLength() <= 4,
                 qPrintable(QStringLiteral("%1,%2").arg(mitte.x()).arg(mitte.y())));
    }

    // Buttons as wide as their text: "Nein, behalten" is not cut to "Jein, behalter"; a short
    // text keeps the width of 10 characters.
    void knopf_breite() {
        for (bool klassisch : {true, false}) {
            KLASSISCH = klassisch;
            QWidget haupt;
            haupt.setGeometry(100, 100, 800, 500);
            haupt.show();
            kelvaro::test::spaeter([&] {
                QWidget* box = aktiver_dialog();
                QVERIFY(box);
                for (auto* k : box->findChildren<QPushButton*>()) {
                    const int text = k->fontMetrics().horizontalAdvance(k->text());
                    QVERIFY2(k->width() >= text + 16, qPrintable(k->text()));
                    QVERIFY(k->width() >= k->fontMetrics().horizontalAdvance(u'0') * 10);
                }
                QTest::keyClick(box, Qt::Key_Escape);
            });
            frage(&haupt, QStringLiteral("Neu berechnen"),
                  QStringLiteral("Von Hand geänderte Beträge behalten?"),
                  QStringLiteral("Ja, neu berechnen"), QStringLiteral("Nein, behalten"), false);
        }
    }

    // The main window on the laptop, at its starting size and over the whole screen: the colour
    // legend reads whole, the % and amount columns hold every text of their rows ("gemischt",
    // "abgerechnet", a group's sum), and a group heading the tree column cuts shows in full
    // under the pointer, a text shown whole brings no tooltip.
    void hauptfenster_texte_ganz_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("bildschirmbreit");
        for (const char* d : {"win95", "modern"}) {
            QTest::addRow("%s Anfangsgröße", d) << QString::fromLatin1(d) << false;
            QTest::addRow("%s ganzer Bildschirm", d) << QString::fromLatin1(d) << true;
        }
    }
    void hauptfenster_texte_ganz() {
        QFETCH(QString, name);
        QFETCH(bool, bildschirmbreit);
        test::Daten daten;
        std::ofstream(daten.einstellungen()) << "{\"design\": \"" << name.toStdString() << "\"}";
        {
            Datenbank db(daten.db());
            const test::KleinerMonat m = test::kleiner_monat(db);
            // A long commission type with a sum near 100.000 €, and a bonus paid by the scale
            // ("Staffel").
            ImportErgebnis mehr;
            mehr.datei = "freenet_KW42.csv";
            mehr.sha256 = std::string(64, 'e');
            mehr.format = "freenet";
            mehr.positionen = {
                test::monatsposition("freenet", "100777", 9'000'000,
                                     "Sonderprämie Vertragsverlängerung mit Endgerät Oktober",
                                     "Ina", "Lang", "2026-10-09", "Allnet Flat 20 GB"),
                test::monatsposition("freenet", "100234", 4000, "Jahresbonus Neuaktivierung", "Tom",
                                     "Bonus", "2026-10-10", "Smart S"),
            };
            db.importieren(m.aid, mehr);
        }
        App app;
        const QRect frei = bildschirm(1366)->availableGeometry();
        if (bildschirmbreit) app.setGeometry(frei);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        QTreeView* baum = app.ptree();
        baum->expandAll();

        auto* legende = app.findChild<QLabel*>(QStringLiteral("legende"));
        QVERIFY(legende);
        QTRY_VERIFY2(
            legende->height() >= legende->heightForWidth(legende->width()),
            qPrintable(QStringLiteral("%1×%2").arg(legende->width()).arg(legende->height())));
        const QRect platz = legende->contentsRect();
        QVERIFY(platz.contains(
            legende->fontMetrics().boundingRect(platz, Qt::TextWordWrap, legende->text())));

        // Every row, open: the fixed columns show each text whole; a cut heading has its text
        // as its tooltip.
        QStringList prozente;
        QModelIndex gekuerzt;
        const PositionenModell* modell = app.pmodell();
        for (int g = 0; g < modell->rowCount(); ++g) {
            const QModelIndex gruppe = modell->index(g, 0);
            std::vector<QModelIndex> zeilen{gruppe};
            for (int r = 0; r < modell->rowCount(gruppe); ++r)
                zeilen.push_back(modell->index(r, 0, gruppe));
            for (const QModelIndex& zeile : zeilen) {
                for (int spalte :
                     {PositionenModell::datum, PositionenModell::zeitraum, PositionenModell::orig,
                      PositionenModell::proz, PositionenModell::ausz}) {
                    const QModelIndex zelle = zeile.siblingAtColumn(spalte);
                    QVERIFY2(noetige_breite(baum, zelle) <= baum->columnWidth(spalte),
                             qPrintable(zelle.data().toString()));
                }
                prozente << zeile.siblingAtColumn(PositionenModell::proz).data().toString();
                if (!ganz(baum, zeile)) {
                    QCOMPARE(zeile.data(Qt::ToolTipRole).toString(), zeile.data().toString());
                    if (zeile == gruppe) gekuerzt = gruppe;
                }
            }
        }
        for (const char* wort : {"abgerechnet", "manuell", "Staffel", "gemischt"})
            QVERIFY2(prozente.contains(QString::fromLatin1(wort)), wort);
        QVERIFY(gekuerzt.isValid());
        // The dealer list: every sum whole ("(Alle Positionen)" has the largest, in bold), a
        // cut name in full as its tooltip.
        QTreeView* haendler = app.htree();
        for (int z = 0; z < haendler->model()->rowCount(); ++z) {
            const QModelIndex name = haendler->model()->index(z, 0);
            const QModelIndex summe = haendler->model()->index(z, 2);
            QVERIFY2(noetige_breite(haendler, summe) <= haendler->columnWidth(2),
                     qPrintable(summe.data().toString()));
            if (!ganz(haendler, name))
                QCOMPARE(name.data(Qt::ToolTipRole).toString(), name.data().toString());
        }

        // The pointer resting on the cut heading brings its whole text; on a cell shown whole,
        // nothing.
        baum->scrollTo(gekuerzt);
        QTest::mouseMove(baum->viewport(), baum->visualRect(gekuerzt).center());
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), gekuerzt.data().toString());
        const QModelIndex summe = gekuerzt.siblingAtColumn(PositionenModell::ausz);
        QTest::mouseMove(baum->viewport(), baum->visualRect(summe).center());
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    // The commission types: every treatment, "Automatisch: Jahresbonus Neuaktivierung
    // (Staffel)" the longest, shows whole in its column.
    void provisionsarten_ganz_data() { designs_als_daten(); }
    void provisionsarten_ganz() {
        QFETCH(QString, name);
        design(name);
        QTemporaryDir ordner;
        Datenbank db(
            std::filesystem::path(ordner.filePath(QStringLiteral("provisionen.db")).toStdString()));
        ImportErgebnis liste;
        liste.datei = "freenet_KW41.csv";
        liste.sha256 = std::string(64, 'b');
        liste.format = "freenet";
        for (const char* art : {"Aktivierung Vertrag", "Airtime", "Jahresbonus Neuaktivierung"})
            liste.positionen.push_back(test::monatsposition("freenet", "100234", 1000, art, "Eva",
                                                            "Brand", "2026-10-02", "Smart S"));
        db.importieren(db.abrechnung_neu("Oktober 2026"), liste);
        QWidget haupt;
        haupt.setGeometry(bildschirm(1366)->availableGeometry().adjusted(20, 20, -20, -40));
        haupt.show();
        QVERIFY(QTest::qWaitForWindowExposed(&haupt));
        auto* dialog = new ProvisionsartenDialog(&haupt, db);
        im_dialog([&] {
            QCOMPARE(aktiver_dialog(), dialog);
            auto* liste = dialog->findChild<QTreeView*>(QStringLiteral("liste"));
            QStringList texte;
            for (int z = 0; z < liste->model()->rowCount(); ++z) {
                const QModelIndex behandlung = liste->model()->index(z, 2);
                texte << behandlung.data().toString();
                QTRY_VERIFY2(ganz(liste, behandlung), qPrintable(texte.back()));
            }
            QVERIFY(texte.contains(
                QStringLiteral("Automatisch: Jahresbonus Neuaktivierung (Staffel)")));
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QCOMPARE(dialog->zeigen(), false);
    }
};

int main(int argc, char** argv) {
    // Three screens for the offscreen platform, through its configuration file.
    QTemporaryDir ordner;
    const QString datei = ordner.filePath(QStringLiteral("bildschirme.json"));
    std::ofstream(datei.toStdString()) << R"({"screens": [
        {"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 768, "logicalDpi": 96},
        {"name": "klein", "x": 1366, "y": 0, "width": 1280, "height": 720, "logicalDpi": 96},
        {"name": "netbook", "x": 2646, "y": 0, "width": 1024, "height": 600, "logicalDpi": 96}]})";
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + datei).toUtf8());
    QApplication app(argc, argv);
    design_setzen(QStringLiteral("win95"));
    apply(app);
    BildschirmTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "bildschirm_test.moc"
