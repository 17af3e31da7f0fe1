// The pixel icons: sixteen palette letters, thirteen pictures of 16 × 16 letters, the drawing of
// such rows into an image at any scale, and the cache that keeps one picture per (name, scale).
#include <kelvaro/gui/win95.h>

#include <QGuiApplication>
#include <QPainter>
#include <QtMath>

#include <algorithm>

namespace kelvaro::gui {

// Builds the letter-to-colour table once, on the first call, as a function-local static, and hands
// out a reference that stays valid for the rest of the program. Lookups are case sensitive, so 'y'
// and 'Y' or 'r' and 'R' are different colours. '.' has no entry, so bild_aus_zeilen leaves it
// transparent, like any other letter missing here.
const QHash<QChar, QColor>& PALETTE() {
    static const QHash<QChar, QColor> palette{
        {u'k', QColor(0x00, 0x00, 0x00)},  // black
        {u'w', QColor(0xff, 0xff, 0xff)},  // white
        {u'g', QColor(0xc0, 0xc0, 0xc0)},  // light grey
        {u'd', QColor(0x80, 0x80, 0x80)},  // dark grey
        {u'y', QColor(0xff, 0xff, 0x00)},  // yellow
        {u'Y', QColor(0x80, 0x80, 0x00)},  // olive
        {u't', QColor(0x00, 0x80, 0x80)},  // teal
        {u's', QColor(0xff, 0xcc, 0x99)},  // skin
        {u'b', QColor(0x00, 0x00, 0x80)},  // navy
        {u'B', QColor(0x00, 0x00, 0xff)},  // blue
        {u'r', QColor(0xff, 0x00, 0x00)},  // red
        {u'R', QColor(0x80, 0x00, 0x00)},  // maroon
        {u'G', QColor(0x00, 0x80, 0x00)},  // green
        {u'L', QColor(0x00, 0xff, 0x00)},  // lime
        {u'c', QColor(0x00, 0xff, 0xff)},  // cyan
        {u'o', QColor(0xff, 0x80, 0x00)},  // orange
    };
    return palette;
}

// Built once on first call, like PALETTE, and keyed by the names make_icon is asked for. The rows
// use only '.' and letters that PALETTE defines, so no pixel of these pictures is dropped as
// unknown.
const QHash<QString, QStringList>& ICONS() {
    static const QHash<QString, QStringList> icons{
        // A sheet of paper with a folded corner and lines of text.
        {QStringLiteral("neu"),
         {
             QStringLiteral("................"),
             QStringLiteral("..kkkkkkkk......"),
             QStringLiteral("..kwwwwwwkk....."),
             QStringLiteral("..kwkkkkwkgk...."),
             QStringLiteral("..kwwwwwwkggk..."),
             QStringLiteral("..kwkkkkwkkkkk.."),
             QStringLiteral("..kwwwwwwwwwwk.."),
             QStringLiteral("..kwkkkkkkkkwk.."),
             QStringLiteral("..kwwwwwwwwwwk.."),
             QStringLiteral("..kwkkkkkkkkwk.."),
             QStringLiteral("..kwwwwwwwwwwk.."),
             QStringLiteral("..kwkkkkkkwwwk.."),
             QStringLiteral("..kwwwwwwwwwwk.."),
             QStringLiteral("..kwkkkkkkkkwk.."),
             QStringLiteral("..kwwwwwwwwwwk.."),
             QStringLiteral("..kkkkkkkkkkkk.."),
         }},
        // An open folder: dithered back, yellow front flap, a curved arrow above.
        {QStringLiteral("oeffnen"),
         {
             QStringLiteral("................"),
             QStringLiteral("..........kkk..."),
             QStringLiteral(".........k...k.k"),
             QStringLiteral("..............kk"),
             QStringLiteral(".kkk.........kkk"),
             QStringLiteral("kyYyk..........."),
             QStringLiteral("kYyYkkkkkkkk...."),
             QStringLiteral("kyYyYyYyYyYk...."),
             QStringLiteral("kYyYyYyYkkkkkkkk"),
             QStringLiteral("kyYyYyYkyyyyyyyk"),
             QStringLiteral("kYyYyYkyyyyyyyk."),
             QStringLiteral("kyYyYkyyyyyyyk.."),
             QStringLiteral("kYyYkyyyyyyyk..."),
             QStringLiteral("kyYkyyyyyyyk...."),
             QStringLiteral("kkkkkkkkkkk....."),
             QStringLiteral("................"),
         }},
        // A green arrow pointing down into a white tray.
        {QStringLiteral("import"),
         {
             QStringLiteral("................"),
             QStringLiteral("......kkkk......"),
             QStringLiteral("......kLGk......"),
             QStringLiteral("......kLGk......"),
             QStringLiteral("......kLGk......"),
             QStringLiteral("...kkkkLGkkkk..."),
             QStringLiteral("....kLLLGGGk...."),
             QStringLiteral(".....kLLGGk....."),
             QStringLiteral("......kLGk......"),
             QStringLiteral(".kk....kk....kk."),
             QStringLiteral(".kwk........kwk."),
             QStringLiteral(".kwwkkkkkkkkwwk."),
             QStringLiteral(".kwwwwwwwwwwwwk."),
             QStringLiteral(".kddddddddddddk."),
             QStringLiteral(".kkkkkkkkkkkkkk."),
             QStringLiteral("................"),
         }},
        // A navy floppy disk: white label above, grey shutter below.
        {QStringLiteral("export"),
         {
             QStringLiteral("................"),
             QStringLiteral(".kkkkkkkkkkkkkk."),
             QStringLiteral(".kbbwwwwwwwwbbk."),
             QStringLiteral(".kbbwwwwwwwwbbk."),
             QStringLiteral(".kbbwddddddwbbk."),
             QStringLiteral(".kbbwwwwwwwwbbk."),
             QStringLiteral(".kbbwddddddwbbk."),
             QStringLiteral(".kbbwwwwwwwwbbk."),
             QStringLiteral(".kbbbbbbbbbbbbk."),
             QStringLiteral(".kbbbbbbbbbbbbk."),
             QStringLiteral(".kbbggggggggbbk."),
             QStringLiteral(".kbbggggbbggbbk."),
             QStringLiteral(".kbbggggbbggbbk."),
             QStringLiteral(".kbbggggbbggbbk."),
             QStringLiteral(".kkkkkkkkkkkkkk."),
             QStringLiteral("................"),
         }},
        // Two people side by side, one in navy, one in maroon.
        {QStringLiteral("haendler"),
         {
             QStringLiteral("................"),
             QStringLiteral("..kkkk....kkkk.."),
             QStringLiteral(".kkkkkk..kkkkkk."),
             QStringLiteral(".kssssk..kssssk."),
             QStringLiteral(".kssssk..kssssk."),
             QStringLiteral(".kssssk..kssssk."),
             QStringLiteral("..kssk....kssk.."),
             QStringLiteral(".kbwwbk..kRwwRk."),
             QStringLiteral("kbbwwbbkkRRwwRRk"),
             QStringLiteral("kbbbbbbkkRRRRRRk"),
             QStringLiteral("kbbbbbbkkRRRRRRk"),
             QStringLiteral("kbbbbbbkkRRRRRRk"),
             QStringLiteral("kbbbbbbkkRRRRRRk"),
             QStringLiteral("kbbbbbbkkRRRRRRk"),
             QStringLiteral("kkkkkkkkkkkkkkkk"),
             QStringLiteral("................"),
         }},
        // A percent sign with white rings.
        {QStringLiteral("prozent"),
         {
             QStringLiteral("................"),
             QStringLiteral(".kkkk........kk."),
             QStringLiteral("kwwwwk......kk.."),
             QStringLiteral("kwwwwk.....kk..."),
             QStringLiteral("kwwwwk....kk...."),
             QStringLiteral("kwwwwk...kk....."),
             QStringLiteral(".kkkk...kk......"),
             QStringLiteral(".......kk......."),
             QStringLiteral("......kk........"),
             QStringLiteral(".....kk....kkkk."),
             QStringLiteral("....kk....kwwwwk"),
             QStringLiteral("...kk.....kwwwwk"),
             QStringLiteral("..kk......kwwwwk"),
             QStringLiteral(".kk.......kwwwwk"),
             QStringLiteral("kk.........kkkk."),
             QStringLiteral("................"),
         }},
        // A grey calculator: lime display, white keys, one red key.
        {QStringLiteral("rechner"),
         {
             QStringLiteral("..kkkkkkkkkkkk.."),
             QStringLiteral("..kggggggggggk.."),
             QStringLiteral("..kgkkkkkkkkgk.."),
             QStringLiteral("..kgkLLLLLLkgk.."),
             QStringLiteral("..kgkLLLLLLkgk.."),
             QStringLiteral("..kgkkkkkkkkgk.."),
             QStringLiteral("..kggggggggggk.."),
             QStringLiteral("..kgwwgwwgwwgk.."),
             QStringLiteral("..kgddgddgddgk.."),
             QStringLiteral("..kggggggggggk.."),
             QStringLiteral("..kgwwgwwgwwgk.."),
             QStringLiteral("..kgddgddgddgk.."),
             QStringLiteral("..kggggggggggk.."),
             QStringLiteral("..kgwwgwwgrrgk.."),
             QStringLiteral("..kgddgddgRRgk.."),
             QStringLiteral("..kkkkkkkkkkkk.."),
         }},
        // A blue disc with a white "i".
        {QStringLiteral("info"),
         {
             QStringLiteral("................"),
             QStringLiteral(".....bbbbbb....."),
             QStringLiteral("...bbBBBBBBbb..."),
             QStringLiteral("..bBBBBwwBBBBb.."),
             QStringLiteral("..bBBBBwwBBBBb.."),
             QStringLiteral(".bBBBBBBBBBBBBb."),
             QStringLiteral(".bBBBBwwwBBBBBb."),
             QStringLiteral(".bBBBBBwwBBBBBb."),
             QStringLiteral(".bBBBBBwwBBBBBb."),
             QStringLiteral(".bBBBBBwwBBBBBb."),
             QStringLiteral(".bBBBBBwwBBBBBb."),
             QStringLiteral("..bBBBBwwBBBBb.."),
             QStringLiteral("..bBBBwwwwBBBb.."),
             QStringLiteral("...bbBBBBBBbb..."),
             QStringLiteral(".....bbbbbb....."),
             QStringLiteral("................"),
         }},
        // A yellow triangle with an exclamation mark, standing on a black line.
        {QStringLiteral("warnung"),
         {
             QStringLiteral("................"),
             QStringLiteral(".......kk......."),
             QStringLiteral("......kyyk......"),
             QStringLiteral("......kyyk......"),
             QStringLiteral(".....kykkyk....."),
             QStringLiteral(".....kykkyk....."),
             QStringLiteral("....kyykkyyk...."),
             QStringLiteral("...kyyykkyyyk..."),
             QStringLiteral("...kyyykkyyyk..."),
             QStringLiteral("..kyyyykkyyyyk.."),
             QStringLiteral("..kyyyyyyyyyyk.."),
             QStringLiteral(".kyyyyykkyyyyyk."),
             QStringLiteral(".kyyyyykkyyyyyk."),
             QStringLiteral("kyyyyyyyyyyyyyyk"),
             QStringLiteral("kkkkkkkkkkkkkkkk"),
             QStringLiteral("................"),
         }},
        // A red disc with a white cross.
        {QStringLiteral("fehler"),
         {
             QStringLiteral("................"),
             QStringLiteral(".....RRRRRR....."),
             QStringLiteral("...RRrrrrrrRR..."),
             QStringLiteral("..RrrrrrrrrrrR.."),
             QStringLiteral("..RrwwrrrrwwrR.."),
             QStringLiteral(".RrrrwwrrwwrrrR."),
             QStringLiteral(".RrrrrwwwwrrrrR."),
             QStringLiteral(".RrrrrrwwrrrrrR."),
             QStringLiteral(".RrrrrrwwrrrrrR."),
             QStringLiteral(".RrrrrwwwwrrrrR."),
             QStringLiteral(".RrrrwwrrwwrrrR."),
             QStringLiteral("..RrwwrrrrwwrR.."),
             QStringLiteral("..RrrrrrrrrrrR.."),
             QStringLiteral("...RRrrrrrrRR..."),
             QStringLiteral(".....RRRRRR....."),
             QStringLiteral("................"),
         }},
        // A white disc with a blue question mark.
        {QStringLiteral("frage"),
         {
             QStringLiteral("................"),
             QStringLiteral(".....kkkkkk....."),
             QStringLiteral("...kkwwwwwwkk..."),
             QStringLiteral("..kwwwBBBBwwwk.."),
             QStringLiteral("..kwwBBwwBBwwk.."),
             QStringLiteral(".kwwwwwwwBBwwwk."),
             QStringLiteral(".kwwwwwwBBwwwwk."),
             QStringLiteral(".kwwwwwBBwwwwwk."),
             QStringLiteral(".kwwwwwBBwwwwwk."),
             QStringLiteral(".kwwwwwwwwwwwwk."),
             QStringLiteral(".kwwwwwBBwwwwwk."),
             QStringLiteral("..kwwwwBBwwwwk.."),
             QStringLiteral("..kwwwwwwwwwwk.."),
             QStringLiteral("...kkwwwwwwkk..."),
             QStringLiteral(".....kkkkkk....."),
             QStringLiteral("................"),
         }},
        // A yellow light bulb with a highlight and a screw base.
        {QStringLiteral("birne"),
         {
             QStringLiteral("......kkkk......"),
             QStringLiteral("....kkyyyykk...."),
             QStringLiteral("...kywwyyyyyk..."),
             QStringLiteral("..kywwyyyyyyyk.."),
             QStringLiteral("..kywyyyyyyyyk.."),
             QStringLiteral("..kyyyyyyyyyyk.."),
             QStringLiteral("..kyyyyyyyyyyk.."),
             QStringLiteral("...kyyyyyyyyk..."),
             QStringLiteral("....kyyyyyyk...."),
             QStringLiteral(".....kyyyyk....."),
             QStringLiteral(".....kyyyyk....."),
             QStringLiteral(".....kggggk....."),
             QStringLiteral(".....kddddk....."),
             QStringLiteral(".....kggggk....."),
             QStringLiteral(".....kddddk....."),
             QStringLiteral("......kkkk......"),
         }},
        // A mobile phone standing on a cyan and teal base with a yellow strip.
        {QStringLiteral("app"),
         {
             QStringLiteral("....kkkkkkkk...."),
             QStringLiteral("...kddddddddk..."),
             QStringLiteral("...kdkkkkkkdk..."),
             QStringLiteral("...kdkLLLLkdk..."),
             QStringLiteral("...kdkLLLLkdk..."),
             QStringLiteral("...kdkkkkkkdk..."),
             QStringLiteral("...kddddddddk..."),
             QStringLiteral("...kwwdwwdwwk..."),
             QStringLiteral("...kddddddddk..."),
             QStringLiteral("...kwwdwwdwwk..."),
             QStringLiteral("...kddddddddk..."),
             QStringLiteral("...kkkkkkkkkk..."),
             QStringLiteral("..cccccccccccc.."),
             QStringLiteral(".tttttttttttttt."),
             QStringLiteral(".yyyyyyyyyyyyyy."),
             QStringLiteral(".tttttttttttttt."),
         }},
    };
    return icons;
}

// Paints each palette letter as a scale × scale square, so a letter in column x of the y-th drawn
// row covers the rectangle (x·scale, y·scale, scale, scale). With scale 3, the letter in column 4
// of row 2 fills (12, 6, 3, 3). make_icon passes only the rows, so scale, breite and hoehe then
// come from the defaults of the declaration. The image size depends only on breite, hoehe and
// scale, never on how many rows arrive, so an empty list gives a fully transparent picture of that
// size.
QImage bild_aus_zeilen(const QStringList& zeilen, int scale, int breite, int hoehe) {
    // A scale of 0 or below is treated as 1, so the scale alone can never collapse the image to
    // nothing.
    scale = std::max(scale, 1);
    // ARGB32 carries an alpha channel, which the transparent background and the '.' letters need.
    QImage bild(breite * scale, hoehe * scale, QImage::Format_ARGB32);
    // A freshly made QImage has uninitialised pixels, so this fill is what makes '.' and unknown
    // letters come out transparent rather than as leftover memory.
    bild.fill(Qt::transparent);
    QPainter maler(&bild);
    const QHash<QChar, QColor>& palette = PALETTE();
    int y = 0;
    for (const QString& roh : zeilen) {
        // Trimming removes leading and trailing spaces, so indentation in a row does not shift its
        // columns.
        const QString zeile = roh.trimmed();
        // A row that is empty after trimming is skipped without advancing y, so it takes up no
        // line of the picture.
        if (zeile.isEmpty()) continue;
        // Rows after the hoehe-th drawn row are dropped. The check follows the empty-row test, so
        // blank rows past the end cost nothing either way.
        if (y >= hoehe) break;
        // Rows shorter than the width stay transparent on the right; longer rows are cut.
        const int n = std::min<int>(zeile.size(), breite);
        for (int x = 0; x < n; ++x) {
            const QChar buchstabe = zeile.at(x);
            // '.' has no palette entry, so the lookup below would skip it as well; testing it
            // first just avoids the hash lookup.
            if (buchstabe == u'.') continue;
            const auto farbe = palette.constFind(buchstabe);
            // A letter the palette lacks is silently left transparent rather than reported.
            if (farbe == palette.constEnd()) continue;
            // Whole-pixel rectangles filled with a solid colour cover exactly their own pixels, so
            // neighbouring squares never overlap or blend.
            maler.fillRect(x * scale, y * scale, scale, scale, *farbe);
        }
        // y counts drawn rows only, which is why the hoehe check uses it rather than the position
        // in zeilen.
        ++y;
    }
    return bild;
}

// Turns a picture with one image pixel per picture pixel into one that lands on whole device
// pixels at screen ratio dpr, shown scale times larger. Each picture pixel becomes block × block
// device pixels, where block is the whole part of scale·dpr. When scale·dpr is fractional, the
// result is padded to the full device size so its logical size stays near the picture's size times
// scale. For a 16 × 16 picture at scale 1 and dpr 1.5, block is 1, the target is 24 × 24, and the
// unscaled 16 × 16 sits at (4, 4) inside it.
QImage bild_fuer_bildschirm(const QImage& bild, qreal dpr, int scale) {
    scale = std::max(scale, 1);
    // A ratio below 1 is raised to 1, so block is at least 1 and a picture pixel never shrinks
    // below one device pixel.
    dpr = std::max<qreal>(dpr, 1);
    // One picture pixel is `block` × `block` device pixels: drawn nearest-neighbour, never
    // blended.
    const int block = ganze_skala(scale * dpr);
    // FastTransformation repeats pixels instead of smoothing them, and at block 1 the picture is
    // used as it is. At scale 2 and dpr 1.25 the product is 2.5, block is 2, and 16 × 16 grows to
    // 32 × 32.
    const QImage gross = block == 1 ? bild
                                    : bild.scaled(bild.size() * block, Qt::IgnoreAspectRatio,
                                                  Qt::FastTransformation);
    // The small subtraction stops a product that should be whole, but lands a hair above it in
    // floating point, from rounding up to one pixel too many. At scale 2 and dpr 1.25, 16 × 2.5
    // gives 40, not 41.
    const QSize flaeche(qCeil(bild.width() * scale * dpr - 1e-6),
                        qCeil(bild.height() * scale * dpr - 1e-6));
    QImage ergebnis = gross;
    // Because block is scale·dpr rounded down, gross is never larger than flaeche. The two match
    // exactly when scale·dpr is whole: dpr 2 at scale 1 gives 32 × 32 either way, and no padding
    // is added.
    if (gross.size() != flaeche) {
        // A fractional ratio: the picture keeps its logical size, and the whole-pixel picture
        // stands centred in it on whole device pixels.
        ergebnis = QImage(flaeche, QImage::Format_ARGB32);
        // The fill clears the new image's uninitialised pixels, so the border around the centred
        // picture is transparent.
        ergebnis.fill(Qt::transparent);
        QPainter maler(&ergebnis);
        // The offsets use integer division, so an odd leftover puts the extra pixel on the right
        // or bottom. A 3-pixel-wide picture at dpr 1.25 needs 4 device pixels, so it is placed at
        // offset 0 with one free column on the right.
        maler.drawImage(
            QPoint((flaeche.width() - gross.width()) / 2, (flaeche.height() - gross.height()) / 2),
            gross);
    }
    // Exactly the screen's ratio, so that the picture is copied 1:1 onto the device pixels.
    ergebnis.setDevicePixelRatio(dpr);
    // The logical size Qt reports is flaeche divided by dpr, for example 24 ÷ 1.5 = 16, so layouts
    // see roughly the picture's size times scale on every screen.
    return ergebnis;
}

// Uses the application-wide ratio. When no QGuiApplication exists yet it falls back to 1.0, so
// icons can still be built.
qreal bildschirm_skala() {
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

// A dpr of 0 or below means the application's current ratio is used. An unknown name stops debug
// builds at the assertion. Where assertions are compiled out, the empty row list gives a fully
// transparent picture of the default size instead of a crash.
QPixmap make_icon(const QString& name, int scale, qreal dpr) {
    const auto icon = ICONS().constFind(name);
    Q_ASSERT_X(icon != ICONS().constEnd(), "make_icon", "unknown icon name");
    const QImage bild = bild_aus_zeilen(icon != ICONS().constEnd() ? *icon : QStringList{});
    return QPixmap::fromImage(
        bild_fuer_bildschirm(bild, dpr > 0 ? dpr : bildschirm_skala(), scale));
}

// Returns the cached pixmap for this name, this scale and the application ratio at call time,
// building it only once through make_icon. Because the ratio is part of the key, a change of
// screen scaling builds new pixmaps instead of reusing ones snapped to the old grid. Nothing here
// ever removes entries, so each ratio seen keeps its own set. The scale is stored as given, so 0
// and 1 get separate entries even though both are drawn at 1.
QPixmap Icons::operator()(const QString& name, int scale) {
    const Schluessel schluessel{name, scale, bildschirm_skala()};
    auto bild = bilder_.constFind(schluessel);
    if (bild == bilder_.constEnd())
        bild = bilder_.insert(schluessel, make_icon(name, scale, schluessel.dpr));
    return *bild;
}

}  // namespace kelvaro::gui
