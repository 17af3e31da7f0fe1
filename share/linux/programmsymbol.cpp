// Writes the program icon "app" for the desktop's icon theme (hicolor), drawn from the same 16 × 16
// pixel rows as the icon inside the program:
//   kelvaro_programmsymbol ZIELORDNER N …
// gives ZIELORDNER/NxN/apps/kelvaro.png for each size N, a whole multiple of 16 so that every pixel
// stays a sharp square, and ZIELORDNER/scalable/apps/kelvaro.svg with the same pixels as squares.
// Needs no display.
#include <kelvaro/gui/win95.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

bool svg_schreiben(const QImage& bild, const QString& datei) {
    QFile aus(datei);
    if (!aus.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QTextStream svg(&aus);
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << bild.width() << "\" height=\""
        << bild.height() << "\" viewBox=\"0 0 " << bild.width() << ' ' << bild.height()
        << "\" shape-rendering=\"crispEdges\">\n";
    // One rectangle per run of equal pixels in a row; transparent pixels are left out.
    for (int y = 0; y < bild.height(); ++y) {
        for (int x = 0; x < bild.width();) {
            const QRgb farbe = bild.pixel(x, y);
            int ende = x + 1;
            while (ende < bild.width() && bild.pixel(ende, y) == farbe) ++ende;
            if (qAlpha(farbe) != 0)
                svg << "  <rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << ende - x
                    << "\" height=\"1\" fill=\"" << QColor(farbe).name() << "\"/>\n";
            x = ende;
        }
    }
    svg << "</svg>\n";
    svg.flush();
    return aus.error() == QFileDevice::NoError;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> groessen;
    for (int i = 2; i < argc; ++i) groessen.push_back(std::atoi(argv[i]));
    if (argc < 3 || std::any_of(groessen.begin(), groessen.end(),
                                [](int n) { return n < 16 || n % 16 != 0; })) {
        std::fputs("Aufruf: kelvaro_programmsymbol ZIELORDNER N … (N: Vielfache von 16)\n", stderr);
        return 2;
    }
    const QString ziel = QString::fromLocal8Bit(argv[1]);
    const QStringList zeilen = kelvaro::gui::ICONS().value(QStringLiteral("app"));
    // The file in the folder of one size in the theme; the folder is created (when that fails,
    // writing the file fails and names it).
    const auto datei_in = [&](const QString& groesse, const QString& name) {
        const QString ordner = ziel + QLatin1Char('/') + groesse + QStringLiteral("/apps");
        QDir().mkpath(ordner);
        return ordner + QLatin1Char('/') + name;
    };
    const auto gescheitert = [](const QString& datei) {
        std::fprintf(stderr, "%s kann nicht geschrieben werden\n", qPrintable(datei));
        return 1;
    };
    for (const int groesse : groessen) {
        const QString datei =
            datei_in(QStringLiteral("%1x%1").arg(groesse), QStringLiteral("kelvaro.png"));
        if (!kelvaro::gui::bild_aus_zeilen(zeilen, groesse / 16).save(datei, "PNG"))
            return gescheitert(datei);
    }
    const QString datei = datei_in(QStringLiteral("scalable"), QStringLiteral("kelvaro.svg"));
    if (!svg_schreiben(kelvaro::gui::bild_aus_zeilen(zeilen), datei)) return gescheitert(datei);
    return 0;
}
