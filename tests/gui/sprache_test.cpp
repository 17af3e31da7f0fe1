// Qt's own texts in German: the program loads Qt's translations at start through
// qt_deutsch_laden, and so does this test; the file dialog, the line edit's context menu and the
// standard buttons then speak German.
#include <kelvaro/gui/sprache.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

using namespace kelvaro::gui;

namespace {

// A text as the user reads it: without the accelerator mark and the shortcut after the tab.
QString gelesen(QString text) {
    return text.remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
}

}  // namespace

class SpracheTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QVERIFY2(!qt_deutsch_laden().isEmpty(), "qtbase_de.qm fehlt"); }

    // Qt's own file dialog (the one Qt draws where the system has none) with its labels and
    // buttons.
    void dateidialog() {
        QFileDialog dialog(nullptr, QStringLiteral("Provisionsabrechnungen importieren"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QStringList texte;
        for (QLabel* l : dialog.findChildren<QLabel*>()) texte << gelesen(l->text());
        for (QPushButton* k : dialog.findChildren<QPushButton*>())
            if (k->isVisible()) texte << gelesen(k->text());
        for (const char* deutsch :
             {"Suchen in:", "Dateiname:", "Dateien des Typs:", "Öffnen", "Abbrechen"})
            QVERIFY2(texte.contains(QString::fromUtf8(deutsch)),
                     qPrintable(deutsch + QStringLiteral(" fehlt in: ") + texte.join(u'|')));
        for (const char* englisch : {"Look in:", "File name:", "Open", "Cancel"})
            QVERIFY2(!texte.contains(QString::fromUtf8(englisch)), englisch);
    }

    // A right click into a line edit opens its menu in German.
    void kontextmenue_der_eingabe() {
        QLineEdit feld;
        feld.setText(QStringLiteral("Oktober 2026"));
        feld.show();
        QVERIFY(QTest::qWaitForWindowExposed(&feld));
        QStringList eintraege;
        QTimer zu;
        zu.setInterval(5);
        connect(&zu, &QTimer::timeout, &feld, [&] {
            auto* menue = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menue) return;
            if (eintraege.isEmpty())
                for (QAction* a : menue->actions())
                    if (!a->isSeparator()) eintraege << gelesen(a->text());
            menue->close();
        });
        zu.start();
        // A right click as the platform delivers it: the press, the context menu request it
        // triggers, the release.
        QTest::mousePress(&feld, Qt::RightButton, {}, QPoint(5, 5));
        QContextMenuEvent rechts(QContextMenuEvent::Mouse, QPoint(5, 5),
                                 feld.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&feld, &rechts);
        QTest::mouseRelease(&feld, Qt::RightButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!eintraege.isEmpty());
        QCOMPARE(eintraege,
                 (QStringList{QStringLiteral("Rückgängig"), QStringLiteral("Wiederherstellen"),
                              QStringLiteral("Ausschneiden"), QStringLiteral("Kopieren"),
                              QStringLiteral("Einfügen"), QStringLiteral("Löschen"),
                              QStringLiteral("Alles auswählen")}));
        // The same menu as the program builds it for its own fields.
        std::unique_ptr<QMenu> menue(feld.createStandardContextMenu());
        QCOMPARE(gelesen(menue->actions().value(0)->text()), QStringLiteral("Rückgängig"));
    }

    void standardknoepfe() {
        QDialogButtonBox leiste(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                QDialogButtonBox::Yes | QDialogButtonBox::No);
        QCOMPARE(gelesen(leiste.button(QDialogButtonBox::Cancel)->text()),
                 QStringLiteral("Abbrechen"));
        QCOMPARE(gelesen(leiste.button(QDialogButtonBox::Yes)->text()), QStringLiteral("Ja"));
        QCOMPARE(gelesen(leiste.button(QDialogButtonBox::No)->text()), QStringLiteral("Nein"));
    }
};

QTEST_MAIN(SpracheTest)
#include "sprache_test.moc"
