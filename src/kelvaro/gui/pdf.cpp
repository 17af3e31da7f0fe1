#include <kelvaro/gui/pdf.h>
#include <kelvaro/text.h>

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextLayout>

#include <algorithm>
#include <memory>
#include <vector>

namespace kelvaro::gui {

namespace fs = std::filesystem;

namespace {

constexpr int DPI = 300;
constexpr int BETRAG = 10;  // column K
constexpr qreal RAND_MM = 12;

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

QFont schrift(qreal punkte, bool fett = false) {
    QFont f;
    f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Arial"),
                   QStringLiteral("Liberation Sans")});
    f.setPointSizeF(punkte);
    f.setBold(fett);
    return f;
}

[[noreturn]] void nicht_schreibbar(const fs::path& ziel, const QString& grund) {
    const std::string g = grund.toStdString();
    throw ExportFehler(
        "Die Datei „" + text::utf8_aus_pfad(ziel) + "“ kann nicht geschrieben werden: " + g, ziel,
        false, g);
}

// The table of a statement: the columns that hold text in any line (the commission type and the
// amount always), each line's texts, and which lines are bold.
struct Tabelle {
    std::vector<int> spalten;
    std::vector<std::vector<QString>> zeilen;
    std::vector<bool> fett;
};

Tabelle tabelle(const Auszug& a) {
    std::vector<std::array<std::string, SPALTEN.size()>> texte;
    for (const ExportZeile& z : a.zeilen) texte.push_back(zellen_texte(z));
    Tabelle t;
    for (int s = 0; s < static_cast<int>(SPALTEN.size()); ++s) {
        const bool gefuellt = std::any_of(texte.begin(), texte.end(), [s](const auto& z) {
            return !z[static_cast<std::size_t>(s)].empty();
        });
        if (gefuellt || s == 1 || s == BETRAG) t.spalten.push_back(s);
    }
    for (std::size_t i = 0; i < texte.size(); ++i) {
        std::vector<QString> zeile;
        for (int s : t.spalten) zeile.push_back(q(texte[i][static_cast<std::size_t>(s)]));
        t.zeilen.push_back(std::move(zeile));
        t.fett.push_back(a.zeilen[i]._summe);
    }
    if (a.summe && !a.zeilen.empty()) {
        // "Summe" stands left of the amount, as in the workbook.
        std::vector<QString> zeile(t.spalten.size());
        const auto betrag = static_cast<std::size_t>(
            std::find(t.spalten.begin(), t.spalten.end(), BETRAG) - t.spalten.begin());
        zeile[betrag] = q(fmt(a.gesamt));
        zeile[betrag > 0 ? betrag - 1 : 0] = QStringLiteral("Summe");
        t.zeilen.push_back(std::move(zeile));
        t.fett.push_back(true);
    }
    return t;
}

}  // namespace

fs::path pdf_pfad(const fs::path& mappe) {
    fs::path pdf = mappe;
    pdf.replace_extension(".pdf");
    return pdf;
}

namespace {

// A text laid out in a width, wrapped at word boundaries (anywhere inside a word too long for the
// width), ready to be drawn.
struct Satz {
    std::unique_ptr<QTextLayout> layout;
    qreal hoehe = 0;

    Satz(const QString& text, const QFont& f, qreal breite, QPaintDevice* geraet,
         Qt::Alignment ausrichtung = Qt::AlignLeft)
        : layout(std::make_unique<QTextLayout>(text, f, geraet)) {
        QTextOption o;
        o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        o.setAlignment(ausrichtung);
        layout->setTextOption(o);
        layout->beginLayout();
        for (QTextLine zeile = layout->createLine(); zeile.isValid();
             zeile = layout->createLine()) {
            zeile.setLineWidth(breite);
            zeile.setPosition(QPointF(0, hoehe));
            hoehe += zeile.height();
        }
        layout->endLayout();
        if (text.isEmpty()) hoehe = QFontMetricsF(f, geraet).height();
    }
};

}  // namespace

fs::path pdf_schreiben(const Auszug& auszug, const PdfKopf& kopf) {
    const fs::path ziel = pdf_pfad(auszug.pfad);
    QSaveFile datei(q(text::utf8_aus_pfad(ziel)));
    if (!datei.open(QIODevice::WriteOnly)) nicht_schreibbar(ziel, datei.errorString());

    const Tabelle t = tabelle(auszug);
    const QFont normal = schrift(8);
    const QFont fett = schrift(8, true);

    QPdfWriter schreiber(&datei);
    schreiber.setResolution(DPI);
    schreiber.setCreator(QStringLiteral("Kelvaro"));
    const QString stamm = q(text::utf8_aus_pfad(ziel.stem()));
    schreiber.setTitle(stamm);
    schreiber.setPageSize(QPageSize(QPageSize::A4));
    schreiber.setPageMargins(QMarginsF(RAND_MM, RAND_MM, RAND_MM, RAND_MM),
                             QPageLayout::Millimeter);

    // The width each column needs on one line; a long text column counts with at most a fifth
    // of the landscape page (it wraps). Portrait while that fits; the columns then share the
    // page's width in proportion.
    const QFontMetricsF mass(fett, &schreiber);
    const qreal polster = mass.height() * 0.25;
    const qreal quer_breite = (297 - 2 * RAND_MM) / 25.4 * DPI;
    const qreal hoch_breite = (210 - 2 * RAND_MM) / 25.4 * DPI;
    const auto spalten = t.spalten.size();
    std::vector<qreal> breiten;
    for (std::size_t s = 0; s < spalten; ++s) {
        qreal b = mass.horizontalAdvance(q(std::string(SPALTEN[t.spalten[s]].kopf)));
        for (const auto& zeile : t.zeilen) b = std::max(b, mass.horizontalAdvance(zeile[s]));
        breiten.push_back(std::min(b + 2 * polster + 2, quer_breite / 5));
    }
    qreal gesamt = 0;
    for (qreal b : breiten) gesamt += b;
    const bool quer = gesamt > hoch_breite;
    schreiber.setPageOrientation(quer ? QPageLayout::Landscape : QPageLayout::Portrait);
    const QRectF seite = schreiber.pageLayout().paintRectPixels(DPI);
    for (qreal& b : breiten) b *= seite.width() / gesamt;

    // Every line laid out once; the pages follow from the heights.
    auto zeile_setzen = [&](const std::vector<QString>& texte, const QFont& f) {
        std::vector<Satz> saetze;
        for (std::size_t s = 0; s < spalten; ++s)
            saetze.emplace_back(texte[s], f, breiten[s] - 2 * polster, &schreiber,
                                t.spalten[s] == BETRAG ? Qt::AlignRight : Qt::AlignLeft);
        return saetze;
    };
    auto hoehe_von = [&](const std::vector<Satz>& saetze) {
        qreal h = 0;
        for (const Satz& s : saetze) h = std::max(h, s.hoehe);
        return h + 2 * polster;
    };
    std::vector<QString> ueberschriften;
    for (int s : t.spalten) ueberschriften.push_back(q(std::string(SPALTEN[s].kopf)));
    const auto kopfzeile = zeile_setzen(ueberschriften, fett);
    const qreal kopfzeile_hoehe = hoehe_von(kopfzeile);
    std::vector<std::vector<Satz>> zeilen;
    for (std::size_t r = 0; r < t.zeilen.size(); ++r)
        zeilen.push_back(zeile_setzen(t.zeilen[r], t.fett[r] ? fett : normal));

    // The head above the table on the first page.
    std::vector<Satz> kopfsaetze;
    auto kopf_zeile = [&](const QString& text, const QFont& f) {
        kopfsaetze.emplace_back(text, f, seite.width(), &schreiber);
    };
    if (!kopf.absender_name.trimmed().isEmpty() || !kopf.absender_adresse.trimmed().isEmpty()) {
        if (!kopf.absender_name.trimmed().isEmpty())
            kopf_zeile(kopf.absender_name.trimmed(), schrift(9, true));
        for (const QString& z : kopf.absender_adresse.trimmed().split(QLatin1Char('\n')))
            kopf_zeile(z.trimmed(), schrift(9));
        kopf_zeile(QString(), schrift(9));
    }
    kopf_zeile(kopf.haendler, schrift(14, true));
    // What the file holds beyond the dealer's name: the title, the provider, "Airtime".
    QString wovon = stamm;
    if (wovon.startsWith(kopf.haendler)) wovon = wovon.mid(kopf.haendler.size());
    if (wovon.startsWith(QStringLiteral(" - "))) wovon = wovon.mid(3);
    kopf_zeile(QStringLiteral("Provisionsabrechnung") +
                   (wovon.isEmpty() ? QString() : QStringLiteral(" ") + wovon),
               schrift(11, true));
    kopf_zeile(QStringLiteral("Erstellt am ") + kopf.datum.toString(QStringLiteral("dd.MM.yyyy")),
               schrift(9));
    kopf_zeile(QString(), schrift(9));
    qreal kopf_hoehe = 0;
    for (const Satz& s : kopfsaetze) kopf_hoehe += s.hoehe;

    const qreal fuss = QFontMetricsF(normal, &schreiber).height() * 2;
    const qreal unten = seite.height() - fuss;
    // The first line of every page; a line taller than a page still gets a page of its own.
    std::vector<std::size_t> seitenanfang{0};
    for (qreal y = kopf_hoehe + kopfzeile_hoehe; const auto& z : zeilen) {
        const std::size_t r = static_cast<std::size_t>(&z - zeilen.data());
        const qreal h = hoehe_von(z);
        if (y + h > unten && r > seitenanfang.back()) {
            seitenanfang.push_back(r);
            y = kopfzeile_hoehe;
        }
        y += h;
    }
    seitenanfang.push_back(zeilen.size());
    const int seiten = static_cast<int>(seitenanfang.size()) - 1;

    QPainter maler;
    if (!maler.begin(&schreiber)) nicht_schreibbar(ziel, datei.errorString());
    const QColor linie(0xA0, 0xA0, 0xA0);
    auto zeile_malen = [&](const std::vector<Satz>& saetze, qreal y, bool grau) {
        const qreal h = hoehe_von(saetze);
        if (grau) maler.fillRect(QRectF(0, y, seite.width(), h), QColor(0xE8, 0xE8, 0xE8));
        qreal x = 0;
        maler.setPen(Qt::black);
        for (std::size_t s = 0; s < spalten; ++s) {
            saetze[s].layout->draw(&maler, QPointF(x + polster, y + polster));
            x += breiten[s];
        }
        maler.setPen(QPen(linie, 0));
        maler.drawLine(QPointF(0, y + h), QPointF(seite.width(), y + h));
        return y + h;
    };
    for (int i = 0; i < seiten; ++i) {
        if (i > 0 && !schreiber.newPage()) nicht_schreibbar(ziel, datei.errorString());
        qreal y = 0;
        if (i == 0)
            for (const Satz& s : kopfsaetze) {
                s.layout->draw(&maler, QPointF(0, y));
                y += s.hoehe;
            }
        const qreal oben = y;
        y = zeile_malen(kopfzeile, y, true);
        for (std::size_t r = seitenanfang[static_cast<std::size_t>(i)];
             r < seitenanfang[static_cast<std::size_t>(i) + 1]; ++r)
            y = zeile_malen(zeilen[r], y, false);
        maler.setPen(QPen(linie, 0));
        maler.drawLine(QPointF(0, oben), QPointF(seite.width(), oben));
        maler.setPen(Qt::black);
        maler.setFont(normal);
        maler.drawText(QRectF(0, unten, seite.width(), fuss), Qt::AlignHCenter | Qt::AlignBottom,
                       QStringLiteral("Seite %1 von %2").arg(i + 1).arg(seiten));
    }
    maler.end();
    if (!datei.commit()) nicht_schreibbar(ziel, datei.errorString());
    return ziel;
}

}  // namespace kelvaro::gui
