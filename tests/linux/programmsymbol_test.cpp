// The icon files for the desktop's icon theme: every PNG shows the program's own icon pixel for
// pixel at its size, the SVG holds the same pixels as squares, and a size that is no multiple of
// 16 is refused. Runs the real generator (its path is the first argument).
#include <kelvaro/gui/win95.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

QString generator;

// Draws the program's own icon at `scale` times its size, for example 3 for the 48-pixel file, and
// converts it to ARGB32 so that it compares equal to a loaded PNG converted the same way.
QImage erwartet(int scale) {
    return kelvaro::gui::bild_aus_zeilen(kelvaro::gui::ICONS().value(QStringLiteral("app")), scale)
        .convertToFormat(QImage::Format_ARGB32);
}

// Returns the generator's exit code, or -1 when it runs longer than a minute or does not exit
// normally, so a hang or crash never matches the expected 0 or 2.
int erzeugen(const QStringList& argumente) {
    QProcess p;
    p.start(generator, argumente);
    if (!p.waitForFinished(60000)) return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Paints the SVG's rectangles onto a transparent picture of its size.
QImage svg_pixel(const QString& datei) {
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QXmlStreamReader xml(&f);
    QImage bild;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const auto a = xml.attributes();
        // The `svg` element's width and height fix the canvas, and every later `rect` then sets
        // its own pixels on it.
        if (xml.name() == QLatin1String("svg")) {
            bild =
                QImage(a.value("width").toInt(), a.value("height").toInt(), QImage::Format_ARGB32);
            bild.fill(Qt::transparent);
        } else if (xml.name() == QLatin1String("rect")) {
            const QColor farbe(a.value("fill").toString());
            for (int dy = 0; dy < a.value("height").toInt(); ++dy)
                for (int dx = 0; dx < a.value("width").toInt(); ++dx)
                    bild.setPixel(a.value("x").toInt() + dx, a.value("y").toInt() + dy,
                                  farbe.rgba());
        }
    }
    // A file that is not well-formed XML yields a null image, which never equals the expected
    // picture.
    return xml.hasError() ? QImage() : bild;
}

}  // namespace

class ProgrammsymbolTest : public QObject {
    Q_OBJECT

  private slots:
    void bilder_gleich_dem_programmsymbol() {
        QTemporaryDir ziel;
        QCOMPARE(erzeugen({ziel.path(), QStringLiteral("16"), QStringLiteral("48"),
                           QStringLiteral("256")}),
                 0);
        // Each size is divided by 16 to get the icon's scale, so 256 is compared against the icon
        // drawn 16 times larger.
        for (const int groesse : {16, 48, 256}) {
            const QImage png(ziel.filePath(QStringLiteral("%1x%1/apps/kelvaro.png").arg(groesse)));
            QCOMPARE(png.size(), QSize(groesse, groesse));
            QCOMPARE(png.convertToFormat(QImage::Format_ARGB32), erwartet(groesse / 16));
        }
        QCOMPARE(svg_pixel(ziel.filePath(QStringLiteral("scalable/apps/kelvaro.svg"))),
                 erwartet(1));
    }

    // Each of the rows "keine" (no sizes), "24" (no multiple of 16), "0" and "Text" (not a number)
    // must be refused as a whole.
    void falsche_groesse_abgelehnt_data() {
        QTest::addColumn<QStringList>("groessen");
        QTest::newRow("keine") << QStringList{};
        QTest::newRow("24") << QStringList{"16", "24"};
        QTest::newRow("0") << QStringList{"0"};
        QTest::newRow("Text") << QStringList{"gross"};
    }
    void falsche_groesse_abgelehnt() {
        QFETCH(QStringList, groessen);
        QTemporaryDir ziel;
        QCOMPARE(erzeugen(QStringList{ziel.path()} + groessen), 2);
        // Row "24" also asks for 16, so an absent 16-pixel file shows that nothing is written
        // before all sizes pass.
        QVERIFY(!QFile::exists(ziel.filePath(QStringLiteral("16x16/apps/kelvaro.png"))));
    }
};

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    generator = QString::fromLocal8Bit(argv[1]);
    QCoreApplication app(argc, argv);
    ProgrammsymbolTest test;
    // Only the program name goes to qExec, so the generator path is not read as a test function
    // name.
    return QTest::qExec(&test, QStringList{QString::fromLocal8Bit(argv[0])});
}

#include "programmsymbol_test.moc"
