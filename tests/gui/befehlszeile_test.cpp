// The command line: which arguments are options, files, the self-test with its result file, the
// help and the version, and which are refused as unknown options; the folder beside the
// self-test's result file that keeps its exported statement.
#include <kelvaro/gui/befehlszeile.h>
#include <kelvaro/gui/selbsttest.h>
#include <kelvaro/text.h>

#include <QtTest>

#include <string>
#include <vector>

using namespace kelvaro;
using namespace kelvaro::gui;
using Art = Befehlszeile::Art;

Q_DECLARE_METATYPE(Art)

namespace {

QStringList qliste(const std::vector<std::string>& v) {
    QStringList l;
    for (const auto& s : v) l.append(QString::fromStdString(s));
    return l;
}

std::vector<std::string> sliste(const QStringList& l) {
    std::vector<std::string> v;
    for (const auto& s : l) v.push_back(s.toStdString());
    return v;
}

}  // namespace

class BefehlszeileTest : public QObject {
    Q_OBJECT

  private slots:
    void lesen_data() {
        QTest::addColumn<QStringList>("argumente");
        QTest::addColumn<Art>("art");
        QTest::addColumn<QStringList>("dateien");
        QTest::addColumn<QString>("ergebnis");
        QTest::addColumn<QString>("fehler");
        const QString hilfe = QStringLiteral(" (Hilfe: kelvaro --help)");
        const QStringList keine;

        QTest::newRow("nichts") << keine << Art::fenster << keine << ""
                                << "";
        QTest::newRow("Dateien in Reihenfolge")
            << QStringList{"b.csv", "Łódź – Größe.xlsx", "a.xls"} << Art::fenster
            << QStringList{"b.csv", "Łódź – Größe.xlsx", "a.xls"} << ""
            << "";
        QTest::newRow("-- beendet die Optionen")
            << QStringList{"a.csv", "--", "-x.csv", "--help", "--"} << Art::fenster
            << QStringList{"a.csv", "-x.csv", "--help", "--"} << ""
            << "";
        QTest::newRow("--version") << QStringList{"--version"} << Art::version << keine << ""
                                   << "";
        QTest::newRow("--help nach Dateien")
            << QStringList{"a.csv", "--help"} << Art::hilfe << keine << ""
            << "";
        QTest::newRow("-h") << QStringList{"-h"} << Art::hilfe << keine << ""
                            << "";
        QTest::newRow("die erste Option entscheidet")
            << QStringList{"--version", "--gibtsnicht"} << Art::version << keine << ""
            << "";
        QTest::newRow("unbekannte Option")
            << QStringList{"a.csv", "--gibtsnicht", "--help"} << Art::fehler << keine << ""
            << "Kelvaro: Unbekannte Option „--gibtsnicht“." + hilfe;
        QTest::newRow("Datei mit Minus ohne --")
            << QStringList{"-x.csv"} << Art::fehler << keine << ""
            << "Kelvaro: Unbekannte Option „-x.csv“." + hilfe;
        QTest::newRow("einzelnes Minus") << QStringList{"-"} << Art::fehler << keine << ""
                                         << "Kelvaro: Unbekannte Option „-“." + hilfe;
        QTest::newRow("--version mit Wert")
            << QStringList{"--version=2"} << Art::fehler << keine << ""
            << "Kelvaro: Unbekannte Option „--version=2“." + hilfe;
        QTest::newRow("Qt-Option")
            << QStringList{"-platform", "offscreen"} << Art::fehler << keine << ""
            << "Kelvaro: Unbekannte Option „-platform“." + hilfe;
        QTest::newRow("Selbsttest ohne Datei")
            << QStringList{"--selbsttest"} << Art::selbsttest << keine << "selbsttest.txt"
            << "";
        QTest::newRow("Selbsttest mit Datei") << QStringList{"--selbsttest", "Jürgen Łódź.txt"}
                                              << Art::selbsttest << keine << "Jürgen Łódź.txt"
                                              << "";
        QTest::newRow("Selbsttest, dann Option")
            << QStringList{"--selbsttest", "--version"} << Art::version << keine << ""
            << "";
        QTest::newRow("Selbsttest, Datei nach --")
            << QStringList{"--selbsttest", "--", "-e.txt"} << Art::fehler << keine << ""
            << "Kelvaro: --selbsttest nimmt keine Abrechnungsdateien („-e.txt“)." + hilfe;
        QTest::newRow("Selbsttest mit Abrechnungsdatei")
            << QStringList{"a.csv", "--selbsttest", "e.txt"} << Art::fehler << keine << ""
            << "Kelvaro: --selbsttest nimmt keine Abrechnungsdateien („a.csv“)." + hilfe;
        QTest::newRow("Selbsttest zweimal")
            << QStringList{"--selbsttest", "e.txt", "--selbsttest"} << Art::fehler << keine << ""
            << "Kelvaro: --selbsttest steht zweimal im Aufruf." + hilfe;
    }
    void lesen() {
        QFETCH(QStringList, argumente);
        QFETCH(Art, art);
        QFETCH(QStringList, dateien);
        QFETCH(QString, ergebnis);
        QFETCH(QString, fehler);
        const Befehlszeile b = befehlszeile_lesen(sliste(argumente));
        QCOMPARE(b.art, art);
        QCOMPARE(qliste(b.dateien), dateien);
        QCOMPARE(QString::fromStdString(b.ergebnisdatei), ergebnis);
        QCOMPARE(QString::fromStdString(b.fehler), fehler);
    }

    void texte() {
        QCOMPARE(QString::fromStdString(versionstext()), QStringLiteral("Kelvaro 1.4.0\n"));
        const QString hilfe = QString::fromStdString(hilfetext());
        for (const char* teil : {"kelvaro [DATEI …]", "--selbsttest [DATEI]", "KELVARO_HOME",
                                 "Datenordner", "--version", "--help"})
            QVERIFY2(hilfe.contains(QString::fromUtf8(teil)), teil);
    }

    void export_ordner_neben_dem_ergebnis() {
        namespace fs = std::filesystem;
        QCOMPARE(selbsttest::export_ordner("selbsttest.txt"), fs::path("selbsttest-export"));
        const fs::path ordner = text::pfad_aus_utf8("/tmp/Jürgen – Łódź");
        QCOMPARE(selbsttest::export_ordner(ordner / text::pfad_aus_utf8("ergebnis.größe.txt")),
                 ordner / text::pfad_aus_utf8("ergebnis.größe-export"));
        QCOMPARE(selbsttest::export_ordner(ordner / "ohne_endung"), ordner / "ohne_endung-export");
    }
};

QTEST_MAIN(BefehlszeileTest)
#include "befehlszeile_test.moc"
