#include <kelvaro/gui/pdf.h>
#include <kelvaro/text.h>

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <numeric>
#include <optional>
#include <vector>

namespace kelvaro::gui {

namespace fs = std::filesystem;

namespace {

constexpr int DPI = 300;
constexpr qreal RAND_MM = 12;
constexpr int BETRAG = 10;  // column K
// The sizes of the table's font in points, largest first: the largest at which every line fits
// the page is taken, and none smaller than the last, so that the statement stays readable.
constexpr std::array<qreal, 3> GROESSEN{8, 7.5, 7};
constexpr qreal REFERENZ = GROESSEN.front();  // cells are measured once, at this size
// Room left and right of a cell's text and above and below a line, in parts of the font size.
constexpr qreal POLSTER_X = 0.3;
constexpr qreal POLSTER_Y = 0.1;
// The workbook columns whose cells never wrap: the period, the dealer's identifier, the date,
// phone and device numbers and the amount. The other columns hold text and wrap at blanks.
constexpr std::array<int, 6> FEST{0, 2, 3, 4, 5, BETRAG};
// Text columns left out, in this order, while not even nine lines in ten fit on one line of the
// landscape page at the smallest size: Aktionscode, Dienst, Netz, Gerät, Vorname. An amount, a
// date, a number, the identifier and the columns that say what a line is (commission type, name,
// tariff) always stay.
constexpr std::array<int, 5> WEGLASSBAR{13, 12, 11, 6, 7};

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

qreal px(qreal punkte) {
    return punkte * DPI / 72;
}

QFont schrift(qreal punkte, bool fett = false) {
    QFont f;
    f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Arial"),
                   QStringLiteral("Liberation Sans")});
    f.setPointSizeF(punkte);
    f.setBold(fett);
    // Unhinted, a text's width grows with the size (all but the rounding the widths allow for), so
    // a width measured once holds at every size.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

[[noreturn]] void nicht_schreibbar(const fs::path& ziel, const QString& grund) {
    const std::string g = grund.toStdString();
    throw ExportFehler(
        "Die Datei „" + text::utf8_aus_pfad(ziel) + "“ kann nicht geschrieben werden: " + g, ziel,
        false, g);
}

bool ist_fest(int spalte) {
    return std::find(FEST.begin(), FEST.end(), spalte) != FEST.end();
}

// The table of a statement: the columns that hold text in any line (the commission type and the
// amount always), each line's texts on one line (line breaks inside a cell become blanks), which
// lines are bold, and the sum when a sum row follows.
struct Tabelle {
    std::vector<int> spalten;
    std::vector<QString> ueberschriften;
    std::vector<std::vector<QString>> zeilen;
    std::vector<bool> fett;
    std::optional<QString> summe;
};

Tabelle tabelle(const Auszug& a) {
    std::vector<std::array<std::string, SPALTEN.size()>> texte;
    for (const ExportZeile& z : a.zeilen) texte.push_back(zellen_texte(z));
    Tabelle t;
    for (int s = 0; s < static_cast<int>(SPALTEN.size()); ++s) {
        const bool gefuellt = std::any_of(texte.begin(), texte.end(), [s](const auto& z) {
            return !z[static_cast<std::size_t>(s)].empty();
        });
        if (gefuellt || s == 1 || s == BETRAG) {
            t.spalten.push_back(s);
            t.ueberschriften.push_back(q(std::string(SPALTEN[static_cast<std::size_t>(s)].kopf)));
        }
    }
    for (std::size_t i = 0; i < texte.size(); ++i) {
        std::vector<QString> zeile;
        for (int s : t.spalten)
            zeile.push_back(q(texte[i][static_cast<std::size_t>(s)]).simplified());
        t.zeilen.push_back(std::move(zeile));
        t.fett.push_back(a.zeilen[i]._summe);
    }
    if (a.summe && !a.zeilen.empty()) t.summe = q(fmt(a.gesamt));
    return t;
}

// The widths of a table's texts at the reference size, in device pixels: every cell, and per
// column the widest cell, the width at which nine cells in ten stand on one line, and the widest
// word (for a column that never wraps all three are its widest cell); headings count as cells.
struct Messung {
    std::vector<std::vector<qreal>> zellen;
    std::vector<qreal> ganz;
    std::vector<qreal> meist;
    std::vector<qreal> wort;
    qreal summe_wort = 0;  // "Summe" in bold
};

Messung messen(const Tabelle& t, QPaintDevice* geraet) {
    const QFontMetricsF normal(schrift(REFERENZ), geraet);
    const QFontMetricsF fett(schrift(REFERENZ, true), geraet);
    Messung m;
    std::vector<std::vector<qreal>> weiten(t.spalten.size());
    for (const QString& u : t.ueberschriften) {
        m.ganz.push_back(fett.horizontalAdvance(u));
        m.wort.push_back(m.ganz.back());
    }
    auto zelle = [&](std::size_t s, const QString& text, const QFontMetricsF& mass) {
        const qreal w = mass.horizontalAdvance(text);
        m.ganz[s] = std::max(m.ganz[s], w);
        if (ist_fest(t.spalten[s])) {
            m.wort[s] = m.ganz[s];
        } else if (!text.isEmpty()) {
            weiten[s].push_back(w);
            for (const QString& wort : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                m.wort[s] = std::max(m.wort[s], mass.horizontalAdvance(wort));
        }
        return w;
    };
    for (std::size_t r = 0; r < t.zeilen.size(); ++r) {
        std::vector<qreal> zeile;
        for (std::size_t s = 0; s < t.spalten.size(); ++s)
            zeile.push_back(zelle(s, t.zeilen[r][s], t.fett[r] ? fett : normal));
        m.zellen.push_back(std::move(zeile));
    }
    const auto betrag = static_cast<std::size_t>(
        std::find(t.spalten.begin(), t.spalten.end(), BETRAG) - t.spalten.begin());
    if (t.summe) zelle(betrag, *t.summe, fett);
    m.summe_wort = fett.horizontalAdvance(QStringLiteral("Summe"));
    for (std::size_t s = 0; s < t.spalten.size(); ++s) {
        auto& w = weiten[s];
        m.meist.push_back(m.wort[s]);
        if (ist_fest(t.spalten[s])) {
            m.meist[s] = m.ganz[s];
        } else if (!w.empty()) {
            const auto neun_zehntel = w.begin() + static_cast<std::ptrdiff_t>(w.size() * 9 / 10);
            std::nth_element(w.begin(), neun_zehntel, w.end());
            m.meist[s] = std::max(m.meist[s], *neun_zehntel);
        }
    }
    return m;
}

// How the table is set: page orientation, font size, the columns shown (indexes into
// Tabelle::spalten) with their widths in device pixels, and the headings of columns left out.
struct Spiegel {
    bool quer = false;
    qreal punkte = REFERENZ;
    std::vector<std::size_t> zeigen;
    std::vector<qreal> breiten;
    QStringList weggelassen;
};

// The table's set: every line on one line of text if it can be had (upright at the largest
// size, else landscape at the largest size that holds it), else nine in ten lines on one line;
// else, landscape at the smallest size, text columns are left out in their order until that
// holds, and where even then it does not, the text columns wrap at blanks.
Spiegel spiegel(const Tabelle& t, const Messung& m) {
    const qreal hoch_breite = (210 - 2 * RAND_MM) / 25.4 * DPI;
    const qreal quer_breite = (297 - 2 * RAND_MM) / 25.4 * DPI;
    Spiegel sp;
    for (std::size_t s = 0; s < t.spalten.size(); ++s) sp.zeigen.push_back(s);
    auto breite = [&] { return sp.quer ? quer_breite : hoch_breite; };

    // Per shown column at the reference size: one of the widths measured, with "Summe" in the
    // column left of the amount.
    auto breiten = [&](const std::vector<qreal>& gemessen) {
        std::vector<qreal> w;
        std::size_t summe_spalte = 0;
        for (std::size_t i = 0; i < sp.zeigen.size(); ++i)
            if (t.spalten[sp.zeigen[i]] < BETRAG) summe_spalte = i;
        for (std::size_t i = 0; i < sp.zeigen.size(); ++i) {
            qreal b = gemessen[sp.zeigen[i]];
            if (t.summe && i == summe_spalte) b = std::max(b, m.summe_wort);
            w.push_back(b);
        }
        return w;
    };
    // The widths on the page at the chosen size: the text grown with the size (and a little,
    // for what rounding adds at another size), the room left and right of it.
    auto auf_seite = [&](const std::vector<qreal>& w) {
        std::vector<qreal> b;
        for (qreal x : w)
            b.push_back(x * sp.punkte / REFERENZ * 1.02 + 2 + 2 * px(POLSTER_X * sp.punkte));
        return b;
    };
    auto summe = [](const std::vector<qreal>& b) {
        return std::accumulate(b.begin(), b.end(), 0.0);
    };
    auto passt = [&](const std::vector<qreal>& gemessen) {
        return summe(auf_seite(breiten(gemessen))) <= breite();
    };

    std::vector<std::pair<bool, qreal>> versuche{{false, GROESSEN.front()}};
    for (qreal g : GROESSEN) versuche.emplace_back(true, g);
    bool gefunden = false;
    for (const auto* gemessen : {&m.ganz, &m.meist}) {
        for (auto [quer, punkte] : versuche) {
            sp.quer = quer;
            sp.punkte = punkte;
            if ((gefunden = passt(*gemessen))) break;
        }
        if (gefunden) break;
    }
    for (std::size_t weg = 0; !passt(m.meist) && weg < WEGLASSBAR.size(); ++weg) {
        const auto it = std::find_if(sp.zeigen.begin(), sp.zeigen.end(), [&](std::size_t s) {
            return t.spalten[s] == WEGLASSBAR[weg];
        });
        if (it == sp.zeigen.end()) continue;
        sp.weggelassen << t.ueberschriften[*it];
        sp.zeigen.erase(it);
    }

    // The widths: the first of the measured widths that fits; the room left goes to the columns
    // that want more for the next wider measure, those that want least first, so that as many
    // columns as can stand on one line. Room left over once all cells fit is shared in
    // proportion. Where not even the widest words fit, the text columns share what the others
    // leave, and a word wider than its column is cut.
    const std::vector<qreal> ganz = auf_seite(breiten(m.ganz)), meist = auf_seite(breiten(m.meist)),
                             wort = auf_seite(breiten(m.wort));
    auto verteilen = [&](std::vector<qreal> b, const std::vector<qreal>& mehr) {
        qreal frei = breite() - summe(b);
        std::vector<std::size_t> reihe(b.size());
        std::iota(reihe.begin(), reihe.end(), std::size_t{0});
        std::stable_sort(reihe.begin(), reihe.end(), [&](std::size_t x, std::size_t y) {
            return mehr[x] - b[x] < mehr[y] - b[y];
        });
        for (std::size_t i : reihe) {
            const qreal dazu = std::clamp(mehr[i] - b[i], qreal{0}, frei);
            b[i] += dazu;
            frei -= dazu;
        }
        const qreal gesamt = summe(b);
        for (qreal& x : b) x += frei * x / gesamt;
        return b;
    };
    if (summe(ganz) <= breite()) {
        sp.breiten = verteilen(ganz, ganz);
    } else if (summe(meist) <= breite()) {
        sp.breiten = verteilen(meist, ganz);
    } else if (summe(wort) <= breite()) {
        sp.breiten = verteilen(wort, meist);
    } else {
        sp.breiten = wort;
        qreal fest = 0, text = 0;
        for (std::size_t i = 0; i < wort.size(); ++i)
            (ist_fest(t.spalten[sp.zeigen[i]]) ? fest : text) += wort[i];
        const qreal faktor = fest < breite() ? (breite() - fest) / text : breite() / (fest + text);
        for (std::size_t i = 0; i < wort.size(); ++i)
            if (!ist_fest(t.spalten[sp.zeigen[i]]) || fest >= breite()) sp.breiten[i] *= faktor;
    }
    return sp;
}

// A text on lines of at most `breite`: at its blanks where it may wrap, else on one line; only a
// word wider than the whole width is cut between characters.
QStringList umbrechen(const QString& text, const QFontMetricsF& mass, qreal breite,
                      bool an_blanks = true) {
    QStringList zeilen;
    QString zeile;
    const QStringList woerter =
        an_blanks ? text.split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList{text};
    for (const QString& wort : woerter) {
        const QString probe = zeile.isEmpty() ? wort : zeile + QLatin1Char(' ') + wort;
        if (mass.horizontalAdvance(probe) <= breite) {
            zeile = probe;
            continue;
        }
        if (!zeile.isEmpty()) zeilen << zeile;
        zeile = wort;
        if (mass.horizontalAdvance(wort) <= breite) continue;
        zeile.clear();
        QTextBoundaryFinder zeichen(QTextBoundaryFinder::Grapheme, wort);
        for (qsizetype von = 0, bis; von < wort.size(); von = bis) {
            zeichen.setPosition(von);
            bis = zeichen.toNextBoundary();
            if (bis < 0) bis = wort.size();
            const QString teil = wort.mid(von, bis - von);
            if (!zeile.isEmpty() && mass.horizontalAdvance(zeile + teil) > breite) {
                zeilen << zeile;
                zeile.clear();
            }
            zeile += teil;
        }
    }
    if (!zeile.isEmpty() || zeilen.isEmpty()) zeilen << zeile;
    return zeilen;
}

// Lines of text in one font, as the head and the table's cells draw them.
struct Absatz {
    QStringList zeilen;
    QFont schrift;
    qreal hoehe = 0;  // of one line
};

Absatz absatz(const QString& text, const QFont& f, qreal breite, QPaintDevice* geraet) {
    const QFontMetricsF mass(f, geraet);
    return {umbrechen(text, mass, breite), f, mass.lineSpacing()};
}

}  // namespace

fs::path pdf_pfad(const fs::path& mappe) {
    fs::path pdf = mappe;
    pdf.replace_extension(".pdf");
    return pdf;
}

fs::path pdf_schreiben(const Auszug& auszug, const PdfKopf& kopf) {
    const fs::path ziel = pdf_pfad(auszug.pfad);
    QSaveFile datei(q(text::utf8_aus_pfad(ziel)));
    if (!datei.open(QIODevice::WriteOnly)) nicht_schreibbar(ziel, datei.errorString());

    QPdfWriter schreiber(&datei);
    schreiber.setResolution(DPI);
    schreiber.setCreator(QStringLiteral("Kelvaro"));
    const QString stamm = q(text::utf8_aus_pfad(ziel.stem()));
    schreiber.setTitle(stamm);
    schreiber.setPageSize(QPageSize(QPageSize::A4));
    schreiber.setPageMargins(QMarginsF(RAND_MM, RAND_MM, RAND_MM, RAND_MM),
                             QPageLayout::Millimeter);

    const Tabelle t = tabelle(auszug);
    const Messung messung = messen(t, &schreiber);
    const Spiegel sp = spiegel(t, messung);
    schreiber.setPageOrientation(sp.quer ? QPageLayout::Landscape : QPageLayout::Portrait);
    const QRectF seite = schreiber.pageLayout().paintRectPixels(DPI);

    // Every line broken into the lines of its cells once; the pages follow from their heights.
    const QFont normal = schrift(sp.punkte), fett = schrift(sp.punkte, true);
    const QFontMetricsF mass_normal(normal, &schreiber), mass_fett(fett, &schreiber);
    const qreal zeilenhoehe = mass_normal.lineSpacing();
    const qreal polster_x = px(POLSTER_X * sp.punkte), polster_y = px(POLSTER_Y * sp.punkte);
    const qreal k = sp.punkte / REFERENZ;
    struct Zeile {
        std::vector<QStringList> zellen;
        bool fett = false;
        qreal hoehe = 0;
    };
    auto setzen = [&](const std::vector<QString>& texte, const std::vector<qreal>* weiten, bool f) {
        Zeile z{{}, f, 0};
        const QFontMetricsF& mass = f ? mass_fett : mass_normal;
        std::size_t hoechstens = 1;
        for (std::size_t i = 0; i < sp.zeigen.size(); ++i) {
            const std::size_t s = sp.zeigen[i];
            const qreal innen = sp.breiten[i] - 2 * polster_x;
            // Most cells fit on one line by their measured width; only the others are broken.
            if (texte[s].isEmpty() || (weiten && (*weiten)[s] * k <= innen))
                z.zellen.push_back({texte[s]});
            else
                z.zellen.push_back(umbrechen(texte[s], mass, innen, !ist_fest(t.spalten[s])));
            hoechstens = std::max<std::size_t>(hoechstens, z.zellen.back().size());
        }
        z.hoehe = static_cast<qreal>(hoechstens) * zeilenhoehe + 2 * polster_y;
        return z;
    };
    const Zeile kopfzeile = setzen(t.ueberschriften, nullptr, true);
    std::vector<Zeile> zeilen;
    zeilen.reserve(t.zeilen.size() + 1);
    for (std::size_t r = 0; r < t.zeilen.size(); ++r)
        zeilen.push_back(setzen(t.zeilen[r], &messung.zellen[r], t.fett[r]));
    if (t.summe) {
        // "Summe" stands left of the amount, as in the workbook.
        std::vector<QString> summe(t.spalten.size());
        std::size_t links = 0;
        for (std::size_t s : sp.zeigen) {
            if (t.spalten[s] == BETRAG) summe[s] = *t.summe;
            if (t.spalten[s] < BETRAG) links = s;
        }
        summe[links] = QStringLiteral("Summe");
        zeilen.push_back(setzen(summe, nullptr, true));
    }

    // The head above the table on the first page.
    std::vector<Absatz> kopfsaetze;
    auto kopf_zeile = [&](const QString& text, const QFont& f) {
        kopfsaetze.push_back(absatz(text, f, seite.width(), &schreiber));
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
    if (!sp.weggelassen.isEmpty())
        kopf_zeile(QStringLiteral("Ohne die Spalten ") + sp.weggelassen.join(QStringLiteral(", ")) +
                       QStringLiteral(" – sie stehen in der Arbeitsmappe."),
                   schrift(9));
    kopf_zeile(QString(), schrift(9));
    qreal kopf_hoehe = 0;
    for (const Absatz& a : kopfsaetze) kopf_hoehe += a.hoehe * a.zeilen.size();

    const qreal fuss = zeilenhoehe * 2;
    const qreal unten = seite.height() - fuss;
    // The first line of every page; a line taller than a page still gets a page of its own.
    std::vector<std::size_t> seitenanfang{0};
    qreal y = kopf_hoehe + kopfzeile.hoehe;
    for (std::size_t r = 0; r < zeilen.size(); ++r) {
        if (y + zeilen[r].hoehe > unten && r > seitenanfang.back()) {
            seitenanfang.push_back(r);
            y = kopfzeile.hoehe;
        }
        y += zeilen[r].hoehe;
    }
    seitenanfang.push_back(zeilen.size());
    const int seiten = static_cast<int>(seitenanfang.size()) - 1;

    QPainter maler;
    if (!maler.begin(&schreiber)) nicht_schreibbar(ziel, datei.errorString());
    const QColor linie(0xA0, 0xA0, 0xA0);
    const qreal oberlaenge = mass_normal.ascent();
    auto zeile_malen = [&](const Zeile& z, qreal oben, bool grau) {
        if (grau) maler.fillRect(QRectF(0, oben, seite.width(), z.hoehe), QColor(0xE8, 0xE8, 0xE8));
        maler.setPen(Qt::black);
        maler.setFont(z.fett ? fett : normal);
        const QFontMetricsF& mass = z.fett ? mass_fett : mass_normal;
        qreal x = 0;
        for (std::size_t i = 0; i < sp.zeigen.size(); ++i) {
            const bool rechts = t.spalten[sp.zeigen[i]] == BETRAG;
            qreal grundlinie = oben + polster_y + oberlaenge;
            for (const QString& text : z.zellen[i]) {
                const qreal links =
                    rechts ? x + sp.breiten[i] - polster_x - mass.horizontalAdvance(text)
                           : x + polster_x;
                maler.drawText(QPointF(links, grundlinie), text);
                grundlinie += zeilenhoehe;
            }
            x += sp.breiten[i];
        }
        maler.setPen(QPen(linie, 0));
        maler.drawLine(QPointF(0, oben + z.hoehe), QPointF(seite.width(), oben + z.hoehe));
        return oben + z.hoehe;
    };
    for (int i = 0; i < seiten; ++i) {
        if (i > 0 && !schreiber.newPage()) nicht_schreibbar(ziel, datei.errorString());
        qreal oben = 0;
        if (i == 0) {
            maler.setPen(Qt::black);
            for (const Absatz& a : kopfsaetze) {
                maler.setFont(a.schrift);
                const qreal steigung = QFontMetricsF(a.schrift, &schreiber).ascent();
                for (const QString& text : a.zeilen) {
                    maler.drawText(QPointF(0, oben + steigung), text);
                    oben += a.hoehe;
                }
            }
        }
        maler.setPen(QPen(linie, 0));
        maler.drawLine(QPointF(0, oben), QPointF(seite.width(), oben));
        oben = zeile_malen(kopfzeile, oben, true);
        for (std::size_t r = seitenanfang[static_cast<std::size_t>(i)];
             r < seitenanfang[static_cast<std::size_t>(i) + 1]; ++r)
            oben = zeile_malen(zeilen[r], oben, false);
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
