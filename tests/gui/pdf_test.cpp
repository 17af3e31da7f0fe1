// The dealer statement as PDF, read back with pdftotext as a user's PDF viewer shows it: the same
// lines, amounts, airtime summary line and sum as the workbook of the same export, the head, the
// column headings and "Seite n von m" on every page of a statement longer than one page, the
// page orientation the columns need, and embedded fonts.
#include <kelvaro/export.h>
#include <kelvaro/gui/pdf.h>
#include <kelvaro/importer/xlsx.h>
#include <kelvaro/money.h>
#include <kelvaro/regeln.h>
#include <kelvaro/text.h>

#include <blatt_sammler.h>
#include <gui_hilfen.h>
#include <pruefen.h>

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>

using namespace kelvaro;
using namespace kelvaro::gui;
namespace fs = std::filesystem;

using kelvaro::test::qs;

namespace {

// The output of a poppler tool on the file.
QString poppler(const QString& programm, QStringList argumente) {
    QProcess p;
    p.start(programm, argumente);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("%s: %s", qPrintable(programm), p.readAllStandardError().constData());
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

PositionZeile position(int i, Cent betrag, std::string typ = "") {
    PositionZeile p;
    p.id = p.reihenfolge = i;
    p.anbieter = "freenet";
    p.zeitraum = "2026.10.01-2026.10.31";
    p.provisionsart = typ.empty() ? "Aktivierung" : "Airtime Oktober";
    p.kennung = "4711";
    p.datum = "2026-10-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1);
    p.vorname = "Jörg";
    p.name = "Müller-Łódź " + std::to_string(i);
    p.tarif = "Allnet Flat";
    p.betrag = betrag;
    p.typ = std::move(typ);
    return p;
}

// The rows of the workbook as (name, amount text), the sum row included.
std::vector<std::pair<QString, QString>> mappe_lesen(const fs::path& pfad) {
    test::BlattSammler sammler;
    importer::lies_xlsx(pfad, sammler);
    std::vector<std::pair<QString, QString>> zeilen;
    for (const auto& z : sammler.blaetter.at(0).zeilen) {
        if (z.size() <= 10 || !std::holds_alternative<double>(z[10])) continue;
        const auto cent = static_cast<Cent>(std::llround(std::get<double>(z[10]) * 100));
        const QString name = std::holds_alternative<std::string>(z[8])
                                 ? QString::fromStdString(std::get<std::string>(z[8]))
                                 : QString::fromStdString(zelle_text(z[9]));
        zeilen.emplace_back(name, QString::fromStdString(fmt(cent)));
    }
    return zeilen;
}

}  // namespace

class PdfTest : public QObject {
    Q_OBJECT

  private slots:
    void wie_die_arbeitsmappe() {
        test::TempOrdner tmp;
        std::vector<PositionZeile> positionen;
        for (int i = 1; i <= 90; ++i) positionen.push_back(position(i, i * 1371 - 20000));
        for (int i = 91; i <= 93; ++i) positionen.push_back(position(i, 250, std::string(AIRTIME)));
        const ExportOptionen optionen{.kopfzeile = true};
        const auto mappen =
            exportiere_haendler(tmp.pfad(), "Jörg Łódź", positionen, "Oktober 2026", optionen);
        const auto auszuege =
            geplante_auszuege(tmp.pfad(), "Jörg Łódź", positionen, "Oktober 2026", optionen);
        QCOMPARE(auszuege.size(), mappen.size());
        QCOMPARE(auszuege.size(), std::size_t{2});  // the statement and the airtime list

        const PdfKopf kopf{QStringLiteral("Handy-Laden Müller"),
                           QStringLiteral("Hauptstraße 1\n12345 Musterstadt"),
                           QStringLiteral("Jörg Łódź"), QStringLiteral("Oktober 2026"),
                           QDate(2026, 11, 3)};
        for (std::size_t d = 0; d < auszuege.size(); ++d) {
            QCOMPARE(auszuege[d].pfad, mappen[d]);
            const fs::path pdf = pdf_schreiben(auszuege[d], kopf);
            QCOMPARE(pdf, pdf_pfad(mappen[d]));
            QCOMPARE(qs(pdf.filename()), qs(mappen[d].stem()) + QStringLiteral(".pdf"));

            const QString text = poppler(QStringLiteral("pdftotext"),
                                         {QStringLiteral("-layout"), qs(pdf), QStringLiteral("-")});
            QStringList seiten = text.split(QLatin1Char('\f'));
            if (seiten.last().trimmed().isEmpty()) seiten.removeLast();
            for (int s = 0; s < seiten.size(); ++s) {
                QVERIFY2(seiten[s].contains(QStringLiteral("Provisionsart")),
                         qPrintable(seiten[s]));
                QVERIFY2(seiten[s].contains(
                             QStringLiteral("Seite %1 von %2").arg(s + 1).arg(seiten.size())),
                         qPrintable(seiten[s]));
            }
            for (const char* teil : {"Handy-Laden Müller", "Hauptstraße 1", "12345 Musterstadt",
                                     "Jörg Łódź", "Erstellt am 03.11.2026"})
                QVERIFY2(seiten[0].contains(QString::fromUtf8(teil)), teil);

            // Every line with an amount, in order, is the workbook's row with that name and amount.
            static const QRegularExpression BETRAG(QStringLiteral("-?[0-9.]+,[0-9]{2} €"));
            QStringList zeilen;
            for (const QString& z : text.split(QLatin1Char('\n')))
                if (BETRAG.match(z).hasMatch()) zeilen << z;
            const auto erwartet = mappe_lesen(mappen[d]);
            QVERIFY2(zeilen.size() == static_cast<qsizetype>(erwartet.size()), qPrintable(text));
            for (std::size_t i = 0; i < erwartet.size(); ++i) {
                const QString& z = zeilen[static_cast<qsizetype>(i)];
                QVERIFY2(z.contains(erwartet[i].first) && z.trimmed().endsWith(erwartet[i].second),
                         qPrintable(z + QStringLiteral(" ≠ ") + erwartet[i].first +
                                    QStringLiteral(" ") + erwartet[i].second));
            }

            // Every font is embedded: the "emb" column, fifth from the end, says "yes".
            const QStringList fonts =
                poppler(QStringLiteral("pdffonts"), {qs(pdf)}).split(QLatin1Char('\n'));
            QVERIFY(fonts.size() > 3);
            for (const QString& zeile : fonts.mid(2)) {
                const QStringList teile = zeile.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (!teile.isEmpty())
                    QCOMPARE(teile.value(teile.size() - 5), QStringLiteral("yes"));
            }
            if (d == 0) {
                QVERIFY2(seiten.size() >= 2, qPrintable(text));
                QVERIFY(seiten[0].contains(QStringLiteral("Provisionsabrechnung Oktober 2026")));
                QVERIFY(zeilen.last().contains(QStringLiteral("Summe")));
                QVERIFY(
                    zeilen[zeilen.size() - 2].contains(QStringLiteral("Summe laut Airtime-Liste")));
            } else {
                QVERIFY(seiten[0].contains(
                    QStringLiteral("Provisionsabrechnung Airtime - Oktober 2026")));
            }
        }
    }

    // Few columns fit upright; a statement that fills all fourteen turns the page.
    void ausrichtung() {
        test::TempOrdner tmp;
        auto seite = [&](PositionZeile p) {
            const auto a = geplante_auszuege(tmp.pfad(), "Zeta", {p}, "Oktober 2026");
            const QString info =
                poppler(QStringLiteral("pdfinfo"), {qs(pdf_schreiben(a.at(0), {}))});
            static const QRegularExpression GROESSE(
                QStringLiteral("Page size: *([0-9.]+) x ([0-9.]+)"));
            const auto m = GROESSE.match(info);
            return m.captured(1).toDouble() > m.captured(2).toDouble() ? QStringLiteral("quer")
                                                                       : QStringLiteral("hoch");
        };
        PositionZeile schmal = position(1, 1000);
        QCOMPARE(seite(schmal), QStringLiteral("hoch"));
        PositionZeile breit = schmal;
        breit.rufnummer = "01511234567";
        breit.imei = "350000000000001";
        breit.geraet = "Galaxy S24 Ultra 512 GB Titanium Black";
        breit.netz = "D1";
        breit.dienst = "Vertragsverlängerung Business";
        breit.aktionscode = "AK-2026-HERBST";
        QCOMPARE(seite(breit), QStringLiteral("quer"));
    }

    // A PDF that cannot be written names the file; nothing is left under its name.
    void nicht_schreibbar() {
        test::TempOrdner tmp;
        const auto a = geplante_auszuege(tmp.pfad() / "fehlt", "Zeta", {position(1, 100)}, "X");
        try {
            pdf_schreiben(a.at(0), {});
            QFAIL("keine Ausnahme");
        } catch (const ExportFehler& e) {
            QCOMPARE(e.pfad(), pdf_pfad(a.at(0).pfad));
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Die Datei „")),
                     e.what());
        }
        QVERIFY(!fs::exists(tmp.pfad() / "fehlt"));
    }
};

QTEST_MAIN(PdfTest)
#include "pdf_test.moc"
