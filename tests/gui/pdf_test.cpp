// The dealer statement as PDF, read back with pdftotext as a user's PDF viewer shows it: the same
// lines, amounts, airtime summary line and sum as the workbook of the same export, the head, the
// column headings and "Seite n von m" on every page of a statement longer than one page, the
// page orientation the columns need, and embedded fonts. The widest statement the readers give
// (freenet and Vodafone lists filling all their columns, imported into a real database) prints
// whole: no amount, date or number broken, text wrapped only at blanks, a readable font, lines
// packed densely; where even so the lines do not fit, text columns are left out and named.
#include <kelvaro/db.h>
#include <kelvaro/export.h>
#include <kelvaro/gui/pdf.h>
#include <kelvaro/importer.h>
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
#include <fstream>
#include <map>
#include <set>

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

// A list as the carriers send it: UTF-8 with a byte-order mark, semicolons, CR LF.
fs::path liste_schreiben(const fs::path& pfad,
                         const std::vector<std::vector<std::string>>& zeilen) {
    std::ofstream aus(pfad, std::ios::binary);
    aus << "\xEF\xBB\xBF";
    for (const auto& zeile : zeilen) {
        for (std::size_t i = 0; i < zeile.size(); ++i) aus << (i ? ";" : "") << zeile[i];
        aus << "\r\n";
    }
    return pfad;
}

// The widest statement the readers give: a freenet list filling all 16 of its columns and a
// Vodafone clearing list filling all 12 of its own, imported into a database file and read back
// as positions, the dealer paid the whole commission. Exported together, all 14 columns hold
// text: 900 freenet lines, 100 airtime lines (one summary line) and 100 Vodafone lines make a
// statement of 1,001 lines.
std::vector<PositionZeile> breiteste_positionen(const fs::path& ordner) {
    auto wahl = [](int i, std::initializer_list<const char*> werte) {
        return std::string(werte.begin()[static_cast<std::size_t>(i) % werte.size()]);
    };
    auto betrag = [](int i) { return fmt(Cent{(i * 7919) % 250000 - 40000}, false); };
    auto datum = [](int i) {
        const int tag = i % 28 + 1;
        return std::string(tag < 10 ? "0" : "") + std::to_string(tag) + ".10.2026";
    };
    std::vector<std::vector<std::string>> freenet{
        {"Zeitraum", "Verguetungsart", "Unterhaendler", "Haendlernummer", "Aktiv", "Rufnummer",
         "IMEI_SN", "Geraetename", "Kundenvorname", "Kundename", "Tarif", "Betrag", "Netz",
         "Dienst", "Aktionscode", "Couponcode"}};
    for (int i = 0; i < 1000; ++i)
        freenet.push_back(
            {"2026.10.01-2026.10.31",
             i % 10 == 9 ? "Airtime Oktober"
                         : wahl(i, {"Aktivierung", "Vertragsverlängerung",
                                    "Provision Hardware-Zuzahlung", "Neukunde Aktivierung Bonus"}),
             "1004711", "", datum(i),
             i % 7 == 0 ? "+49 151 " + std::to_string(23450000 + i)
                        : "0160" + std::to_string(1234500 + i),
             i % 5 == 0 ? "8949020000" + std::to_string(1234560000 + i)
                        : "35" + std::to_string(1234567890123 + i),
             wahl(i / 3, {"Apple iPhone 16 Pro Max 256GB Wüstentitan",
                          "Samsung Galaxy S25 Ultra 512 GB Titanium Silverblue", "Google Pixel 9",
                          "SIM-Karte"}),
             wahl(i / 2, {"Hans-Joachim", "Marie-Luise", "Jörg", "Małgorzata"}),
             wahl(i / 5, {"Müller-Lüdenscheidt", "Schmidt", "Wiśniewska-Łódź", "von Oppenheim"}) +
                 " " + std::to_string(i),
             wahl(i / 7, {"freenet Allnet Flat 40 GB 5G (Telekom-Netz)", "green LTE 30 GB",
                          "freenet FUNK unlimited", "Vodafone Red XL mit Handy"}),
             betrag(i), wahl(i / 11, {"Telekom", "Vodafone", "o2"}),
             wahl(i / 13, {"Vertragsverlängerung Business", "Neuvertrag Privat", "Tarifwechsel"}),
             wahl(i / 2, {"HERBST2026-BONUS50", "", "WECHSEL-25"}), ""});
    std::vector<std::vector<std::string>> vodafone{
        {"Abrechnungslauf", "Artikelbezeichnung", "Vo-Nr", "Anschaltdatum", "Rufnummer", "IMEI",
         "Kartennummer", "Kunde", "Tarif", "Prämie in EUR", "Tarif Key02", "Text"}};
    for (int i = 0; i < 100; ++i)
        vodafone.push_back({"VF2610",
                            wahl(i, {"GigaMobil XL Neuvertrag 24 Monate otelo",
                                     "Cable Max 1000 Neukunde", "GigaKombi Bonus"}),
                            "VO1234567", datum(i + 3), "0172" + std::to_string(9876500 + i),
                            i % 2 ? "35" + std::to_string(9876543210000 + i) : "",
                            "8949022" + std::to_string(1000000000000 + i),
                            wahl(i / 3, {"Mustermann GmbH & Co. KG", "Özdemir, Ayşe"}),
                            wahl(i / 5, {"GigaMobil XL", "Red Business Prime"}), betrag(i + 5000),
                            wahl(i, {"GMXL24", "RBP-NEU"}),
                            wahl(i / 7, {"Provision laut Vereinbarung vom 01.10.2026", ""})});

    Datenbank db(ordner / "provisionen.db");
    const std::int64_t aid = db.abrechnung_neu("Oktober 2026");
    db.importieren(aid, lies_datei(liste_schreiben(ordner / "freenet.csv", freenet)));
    db.importieren(aid, lies_datei(liste_schreiben(ordner / "vodafone.csv", vodafone)));
    std::vector<PositionZeile> positionen = db.positionen(aid);
    for (PositionZeile& p : positionen) p.betrag = p.betrag_orig;
    return positionen;
}

// A PDF as poppler reads it: per page its lines of text, each the words that stand on one
// baseline from left to right (from the words' boxes, so that no guess about columns of text
// joins or parts them), whether the pages lie landscape, and the smallest height of a word (its
// font size and a little more).
struct Gelesen {
    QString text;  // the pages' lines, a form feed between pages
    QStringList seiten;
    bool quer = false;
    double kleinstes_wort = 1e9;
};

Gelesen pdf_lesen(const fs::path& pdf) {
    Gelesen g;
    static const QRegularExpression GROESSE(QStringLiteral("Page size: *([0-9.]+) x ([0-9.]+)"));
    const auto m = GROESSE.match(poppler(QStringLiteral("pdfinfo"), {qs(pdf)}));
    g.quer = m.captured(1).toDouble() > m.captured(2).toDouble();
    static const QRegularExpression WORT(QStringLiteral(
        R"-(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="([0-9.]+)">([^<]*)</word>)-"));
    const QString boxen = poppler(QStringLiteral("pdftotext"),
                                  {QStringLiteral("-bbox"), qs(pdf), QStringLiteral("-")});
    std::map<std::pair<int, qint64>, std::map<double, QString>> zeilen;  // (page, y) → x → word
    int seite = -1;
    for (auto it = WORT.globalMatch(boxen); it.hasNext();) {
        const auto w = it.next();
        if (w.captured(0) == QStringLiteral("<page ")) {
            ++seite;
            continue;
        }
        const double y = w.captured(2).toDouble();
        g.kleinstes_wort = std::min(g.kleinstes_wort, w.captured(3).toDouble() - y);
        QString text = w.captured(4);
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        zeilen[{seite, std::llround(y * 100)}][w.captured(1).toDouble()] = text;
    }
    g.seiten = QStringList(seite + 1);
    for (const auto& [wo, woerter] : zeilen) {
        QStringList zeile;
        for (const auto& [x, wort] : woerter) zeile << wort;
        g.seiten[wo.first] += zeile.join(QLatin1Char(' ')) + QLatin1Char('\n');
    }
    g.text = g.seiten.join(QLatin1Char('\f'));
    return g;
}

// The workbook columns that never wrap in the PDF: the period, the identifier, the date, the
// phone and device numbers and the amount.
constexpr std::array<std::size_t, 6> FESTE_SPALTEN{0, 2, 3, 4, 5, 10};

// The statement stands whole in the PDF's text: the lines holding an amount are the statement's
// lines in order, then the sum, and each holds its period, identifier, date, numbers and amount
// unbroken; every word on the pages is a whole word of a cell, a heading or the head (`kopf`),
// so no word was cut. Returns the first fault, empty when there is none.
QString ganz_gedruckt(const Auszug& a, const QString& text, const QStringList& kopf) {
    static const QRegularExpression BETRAG(QStringLiteral("-?[0-9]{1,3}(\\.[0-9]{3})*,[0-9]{2} €"));
    QStringList zeilen;
    for (const QString& z : text.split(QLatin1Char('\n')))
        if (BETRAG.match(z).hasMatch()) zeilen << z;
    if (zeilen.size() != static_cast<qsizetype>(a.zeilen.size()) + 1)
        return QStringLiteral("%1 Zeilen mit Betrag statt %2")
            .arg(zeilen.size())
            .arg(a.zeilen.size() + 1);
    std::set<QString> woerter{QStringLiteral("Seite"), QStringLiteral("von"),
                              QStringLiteral("Summe")};
    auto merken = [&](const QString& t) {
        for (const QString& w : t.split(QLatin1Char(' '), Qt::SkipEmptyParts)) woerter.insert(w);
    };
    for (const QString& k : kopf) merken(k);
    merken(QString::fromStdString(fmt(a.gesamt)));
    for (const Spalte& s : SPALTEN)
        merken(QString::fromUtf8(s.kopf.data(), static_cast<qsizetype>(s.kopf.size())));
    for (std::size_t i = 0; i < a.zeilen.size(); ++i) {
        const auto texte = zellen_texte(a.zeilen[i]);
        for (const std::string& t : texte) merken(QString::fromStdString(t));
        for (std::size_t s : FESTE_SPALTEN) {
            const QString fest = QString::fromStdString(texte[s]);
            if (!zeilen[static_cast<qsizetype>(i)].contains(fest))
                return QStringLiteral("„%1“ fehlt ganz in: %2")
                    .arg(fest, zeilen[static_cast<qsizetype>(i)]);
        }
    }
    const QString summe = zeilen.last().simplified();
    if (!summe.contains(QStringLiteral("Summe ") + QString::fromStdString(fmt(a.gesamt))))
        return QStringLiteral("Summe fehlt ganz: ") + summe;
    static const QRegularExpression ZAHL(QStringLiteral("^[0-9]+$"));
    for (const QString& w :
         text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        if (!woerter.contains(w) && !ZAHL.match(w).hasMatch())
            return QStringLiteral("zerschnittenes Wort „%1“").arg(w);
    return {};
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

    // 1,001 lines print whole and densely: the widest statement the readers give turns the page
    // and wraps its texts at blanks, a statement of few columns stays upright; both keep a
    // readable font, every amount, date and number unbroken, the sum on one line, and take a
    // bounded number of pages with the headings and "Seite n von m" on each.
    void ganz_und_dicht() {
        test::TempOrdner tmp;
        std::vector<PositionZeile> schmal;
        for (int i = 1; i <= 1001; ++i) schmal.push_back(position(i, i * 1371 - 200000));
        struct Fall {
            const char* name;
            std::vector<PositionZeile> positionen;
            bool quer;
            double schrift;    // the least font size in points
            int seiten;        // at most
            const char* ohne;  // the columns left out
        };
        const Fall faelle[] = {
            {"schmal", schmal, false, 8, 16, ""},
            {"breit", breiteste_positionen(tmp.pfad()), true, 7, 26,
             "Aktionscode, Dienst, Netz, Gerät, Vorname"},
        };
        for (const Fall& f : faelle) {
            const auto auszuege =
                geplante_auszuege(tmp.pfad(), std::string("Handy Eck ") + f.name, f.positionen,
                                  "Oktober 2026", ExportOptionen{.kopfzeile = true});
            const Auszug& a = auszuege.at(0);
            QCOMPARE(a.zeilen.size(), std::size_t{1001});
            if (f.quer)
                for (std::size_t s = 0; s < SPALTEN.size(); ++s)
                    QVERIFY2(
                        std::any_of(a.zeilen.begin(), a.zeilen.end(),
                                    [s](const auto& z) { return !zellen_texte(z)[s].empty(); }),
                        SPALTEN[s].kopf.data());
            const PdfKopf kopf{QStringLiteral("Handy-Laden Müller"),
                               QStringLiteral("Hauptstraße 1"),
                               QStringLiteral("Handy Eck ") + QString::fromUtf8(f.name),
                               QStringLiteral("Oktober 2026"), QDate(2026, 11, 3)};
            const fs::path pdf = pdf_schreiben(a, kopf);
            const Gelesen g = pdf_lesen(pdf);
            qInfo("%s: %lld Seiten, kleinstes Wort %.2f pt hoch", f.name,
                  static_cast<long long>(g.seiten.size()), g.kleinstes_wort);
            QCOMPARE(g.quer, f.quer);
            QVERIFY2(g.kleinstes_wort >= f.schrift, qPrintable(QString::number(g.kleinstes_wort)));
            QVERIFY2(g.seiten.size() <= f.seiten, qPrintable(QString::number(g.seiten.size())));
            for (int s = 0; s < g.seiten.size(); ++s) {
                const QString& seite = g.seiten[s];
                QVERIFY2(seite.contains(QStringLiteral("Provisionsart")) &&
                             seite.contains(QStringLiteral("Betrag")) &&
                             seite.contains(
                                 QStringLiteral("Seite %1 von %2").arg(s + 1).arg(g.seiten.size())),
                         qPrintable(seite));
            }
            const QString ohne = QStringLiteral(
                                     "Ohne die Spalten %1 – sie stehen in der "
                                     "Arbeitsmappe.")
                                     .arg(QString::fromUtf8(f.ohne));
            QCOMPARE(g.seiten[0].contains(ohne), *f.ohne != 0);
            const QString fehler =
                ganz_gedruckt(a, g.text,
                              {kopf.absender_name, kopf.absender_adresse, kopf.haendler,
                               QStringLiteral("Provisionsabrechnung Oktober 2026"),
                               QStringLiteral("Erstellt am 03.11.2026"), ohne});
            QVERIFY2(fehler.isEmpty(), qPrintable(fehler));
        }
    }

    // Text columns too wide for the landscape page at the smallest size are left out in a fixed
    // order, no more than needed, and the head names them: one long action text costs only its
    // column; long words in every text column cost all five. Amounts, dates, numbers, the
    // commission type, the name and the tariff stay, whole.
    void spalten_weglassen() {
        struct Fall {
            const char* lang;  // the text columns with long texts
            QStringList weg;   // the columns left out
        };
        const Fall faelle[] = {
            {"Aktionscode", {QStringLiteral("Aktionscode")}},
            {"alle",
             {QStringLiteral("Aktionscode"), QStringLiteral("Dienst"), QStringLiteral("Netz"),
              QStringLiteral("Gerät"), QStringLiteral("Vorname")}},
        };
        for (const Fall& f : faelle) {
            const bool alle = std::string_view(f.lang) == "alle";
            test::TempOrdner tmp;
            std::vector<PositionZeile> positionen;
            for (int i = 1; i <= 30; ++i) {
                PositionZeile p = position(i, i * 4711);
                p.rufnummer = "0151" + std::to_string(2345670 + i);
                p.imei = "35" + std::to_string(1234567890123 + i);
                p.geraet = alle ? "Multifunktionsgerätezubehörpaket" : "Pixel 9";
                p.netz = alle ? "Telekommunikationsnetzbetreiber" : "D1";
                p.dienst = alle ? "Geschäftskundenvertragsverlängerung" : "Neuvertrag";
                p.aktionscode = alle ? "Herbstaktionsrabattgutschein2026"
                                     : "Herbstaktion 2026 mit Rabatt auf Zubehör, Schutzbrief "
                                       "und Displayversicherung für zwei Jahre";
                if (alle) {
                    p.vorname = "Wolfgang-Amadeus-Friedrich";
                    p.name = "Vertragsverlängerungsbonusempfänger";
                    p.tarif = "Allnet-Flatrate-Kombinationsangebot";
                }
                positionen.push_back(p);
            }
            const auto a = geplante_auszuege(tmp.pfad(), "Zeta", positionen, "Oktober 2026").at(0);
            const Gelesen g = pdf_lesen(pdf_schreiben(a, {}));
            QVERIFY(g.quer);
            QVERIFY(g.kleinstes_wort >= 7);
            const QString hinweis =
                QStringLiteral("Ohne die Spalten %1 – sie stehen in der Arbeitsmappe.")
                    .arg(f.weg.join(QStringLiteral(", ")));
            QVERIFY2(g.seiten.value(0).contains(hinweis), qPrintable(g.seiten.value(0)));
            QString ueberschriften;
            for (const QString& z : g.seiten[0].split(QLatin1Char('\n')))
                if (z.contains(QStringLiteral("Provisionsart"))) ueberschriften = z;
            for (const char* s : {"Aktionscode", "Dienst", "Netz", "Gerät", "Vorname", "Name",
                                  "Tarif", "IMEI/SN", "Rufnummer", "Datum", "Betrag"})
                QVERIFY2(ueberschriften.contains(QString::fromUtf8(s)) !=
                             f.weg.contains(QString::fromUtf8(s)),
                         s);
            const QString fehler = ganz_gedruckt(
                a, g.text,
                {QStringLiteral("Zeta"), QStringLiteral("Provisionsabrechnung Zeta - Oktober 2026"),
                 QStringLiteral("Erstellt am"), hinweis});
            QVERIFY2(fehler.isEmpty(), qPrintable(fehler));
        }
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
