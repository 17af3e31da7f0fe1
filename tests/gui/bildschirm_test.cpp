// Windows on small screens: three offscreen screens side by side (a shop laptop with 1366 × 768,
// one with 1280 × 720, and a netbook with 1024 × 600). Every dialog lies inside the free area of
// the screen it opens on; the dealer dialog shows its buttons on each and scrolls its form only
// where the screen is too low; boxes asked before any window exists stand in the middle of the
// primary screen; buttons are as wide as their text.
#include <kelvaro/db.h>
#include <kelvaro/gui/dialog.h>
#include <kelvaro/gui/dialogs/haendler.h>
#include <kelvaro/gui/meldungen.h>
#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/win95.h>

#include <gui_hilfen.h>

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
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
    void initTestCase() { QCOMPARE(QGuiApplication::screens().size(), qsizetype(3)); }
    void cleanup() { QVERIFY(!offen()); }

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
            // Its final size comes one turn after showing.
            QTest::qWait(20);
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
            auto* formular = dialog->findChild<QScrollArea*>(QStringLiteral("formular"));
            QVERIFY(formular);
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
