// The look (designs, palettes, fonts, row height), the pixel icons, word-wise deletion in real
// entry fields, and the small widgets, driven as a user would on the offscreen platform.
#include <kelvaro/gui/win95.h>

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTextEdit>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace kelvaro::gui;

namespace {

// Sets the design by name and then applies it to the whole application, so that widgets made
// afterwards pick up the new palette and fonts. Tests that check only the global values call
// design_setzen alone and skip the apply step.
void design(const QString& name) {
    design_setzen(name);
    apply(*qApp);
}

// Short form of QImage::pixelColor, so that expected colours read as (x, y) lookups. The QColor
// comparison also checks alpha.
QColor pixel(const QImage& bild, int x, int y) {
    return bild.pixelColor(x, y);
}

// The twelve palette names in one list, in the order of the palette table.
QList<QColor> palette_jetzt() {
    // The order must match WIN95_FARBEN and MODERN_FARBEN, because the lists are compared entry by
    // entry. Swapping two names here would fail on every design.
    return {FACE, HILITE, LIGHT, SHADOW, DARK, NAVY, TEAL, WHITE, INFO_BG, SEL_BG, SEL_FG, RAND};
}

// Converts hex strings to colours in the same order. A string QColor cannot parse gives an invalid
// colour, so the comparison then fails instead of passing quietly.
QList<QColor> palette_aus(const QStringList& hex) {
    QList<QColor> farben;
    for (const QString& h : hex) farben.append(QColor(h));
    return farben;
}

// Expected win95 values in palette_jetzt order. WHITE and SEL_FG share one value, and so do HILITE
// and WHITE, so a mix-up between these pairs would not show here.
const QStringList WIN95_FARBEN{"#c0c0c0", "#ffffff", "#dfdfdf", "#808080", "#000000", "#000080",
                               "#008080", "#ffffff", "#ffffe1", "#000080", "#ffffff", "#808080"};
// Expected modern values in the same twelve-entry order.
const QStringList MODERN_FARBEN{"#f3f3f3", "#ffffff", "#ebebeb", "#8a8a8a", "#1b1b1b", "#005fb8",
                                "#e6eef6", "#ffffff", "#ffffff", "#cce4f7", "#1b1b1b", "#d1d1d1"};

// Builds an enter event at local point (2, 2) with the matching global position and sends it
// synchronously. Hover handling therefore runs before the call returns, without moving a real
// pointer.
void enter(QWidget* widget) {
    const QPointF innen(2, 2);
    QEnterEvent ereignis(innen, innen, widget->mapToGlobal(innen));
    QApplication::sendEvent(widget, &ereignis);
}

// Sends a bare Leave event straight to the widget, again synchronously.
void leave(QWidget* widget) {
    QEvent ereignis(QEvent::Leave);
    QApplication::sendEvent(widget, &ereignis);
}

// A table with four columns whose widths a test sets.
struct Tabelle {
    QStandardItemModel model{2, 4};
    QTreeView tree;

    // The minimum section size of 30 is the floor that the "fixed columns too wide" row expects
    // the flex columns to fall back to.
    Tabelle() {
        tree.setModel(&model);
        tree.setFrameShape(QFrame::NoFrame);
        tree.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        tree.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Without this call the header's own default minimum would apply, and the expected 30
        // pixels would no longer hold.
        tree.header()->setMinimumSectionSize(30);
    }
};

}  // namespace

// Each private slot is one test. A slot ending in _data fills the rows that the slot of the same
// name reads with QFETCH. QtTest runs the slots in declaration order, and the design is global
// state that carries over from test to test.
class Win95Test : public QObject {
    Q_OBJECT

  private slots:
    // Must stay the first test: it checks the state before any other test has switched the design.
    void anfangszustand_ist_win95();
    void design_wahl_data();
    void design_wahl();
    void modern_nimmt_die_erste_installierte_schrift();
    void zeilenhoehe_aus_abstand_data();
    void zeilenhoehe_aus_abstand();

    void icon_palette();
    void bild_aus_zeilen_fuellt_und_kuerzt();
    void bild_aus_zeilen_skaliert_bloecke_data();
    void bild_aus_zeilen_skaliert_bloecke();
    void bild_aus_zeilen_andere_groesse();
    void icons_data();
    void icons();
    void icon_cache();

    void wortgrenze_regel_data();
    void wortgrenze_regel();
    void wort_loeschen_data();
    void wort_loeschen();
    void wort_loeschen_auswahl_data();
    void wort_loeschen_auswahl();
    void wort_loeschen_gesperrt_data();
    void wort_loeschen_gesperrt();
    void wort_loeschen_vor_kuerzeln();
    void wort_loeschen_einmal_eingerichtet();

    void auto_breite_teilt_data();
    void auto_breite_teilt();
    void auto_breite_folgt_der_groesse();

    void tooltip_erscheint_nach_600ms_am_widget();
    void tooltip_verlassen_und_druecken();

    void toolbar_button_befehl_nur_beim_loslassen_darauf();
    void toolbar_button_aussehen_data();
    void toolbar_button_aussehen();

    void sunken_rand_data();
    void sunken_rand();
    void trenner_linie_data();
    void trenner_linie();
    void fenster_klassisch();
    void fenster_modern();
    void statusleiste_felder_data();
    void statusleiste_felder();
    void knopf_befehl_und_breite();
    void gruppe_rand_data();
    void gruppe_rand();
    void scroll_tree_zeilen_data();
    void scroll_tree_zeilen();
};

// ---- design --------------------------------------------------------------------------------

void Win95Test::anfangszustand_ist_win95() {
    // Before any design call, the globals must already describe the classic look.
    QCOMPARE(DESIGN, QStringLiteral("win95"));
    QVERIFY(!MODERN);
    QVERIFY(!KLASSISCH);
    // Every one of the twelve palette values must equal the win95 table at start-up.
    QCOMPARE(palette_jetzt(), palette_aus(WIN95_FARBEN));
}

// Only the exact lower-case name "win95" selects the classic look. An empty string, a null string,
// an unknown name and "Win95" with a capital letter all fall back to modern.
void Win95Test::design_wahl_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("erwartet");
    QTest::newRow("win95") << "win95"
                           << "win95";
    QTest::newRow("modern") << "modern"
                            << "modern";
    QTest::newRow("leer") << ""
                          << "modern";
    QTest::newRow("fehlt") << QString() << "modern";
    QTest::newRow("classic") << "classic"
                             << "modern";
    QTest::newRow("Gross") << "Win95"
                           << "modern";
}

void Win95Test::design_wahl() {
    QFETCH(QString, name);
    QFETCH(QString, erwartet);
    // From the other design, so that every value must change.
    design_setzen(erwartet == "win95" ? "modern" : "win95");
    // Each row first switches to the opposite design, so a value that design_setzen failed to
    // update would still hold the wrong design's value and fail.
    design_setzen(name);
    QCOMPARE(DESIGN, erwartet);
    QCOMPARE(MODERN, erwartet == "modern");
    // The whole palette table must switch together with the name.
    QCOMPARE(palette_jetzt(), palette_aus(erwartet == "win95" ? WIN95_FARBEN : MODERN_FARBEN));
#ifndef Q_OS_WIN
    // Outside Windows, every row expects DejaVu Sans at 9 points after design_setzen alone.
    QCOMPARE(FONT_FAMILY, QStringLiteral("DejaVu Sans"));
    QCOMPARE(FONT_SIZE, 9);
#endif
    // FONT() is built from FONT_FAMILY and FONT_SIZE.
    QCOMPARE(FONT().family(), FONT_FAMILY);
    QCOMPARE(FONT().pointSize(), FONT_SIZE);
    QVERIFY(!FONT().bold());
    // FONT_BOLD has the same size, only bold.
    QVERIFY(FONT_BOLD().bold());
    QCOMPARE(FONT_BOLD().pointSize(), FONT_SIZE);
    QVERIFY(FONT_BIG().bold());
    // FONT_BIG is bold and four points larger, for example 9 → 13.
    QCOMPARE(FONT_BIG().pointSize(), FONT_SIZE + 4);
}

// Works out the expected family with the same preference order. If none of the five families is
// installed, it stays at DejaVu Sans.
void Win95Test::modern_nimmt_die_erste_installierte_schrift() {
    QString erste = QStringLiteral("DejaVu Sans");
    const QStringList installiert = QFontDatabase::families();
    // The first installed name in the list wins, so the break is needed. Without it, a later
    // installed family would overwrite the earlier one.
    for (const QString familie : {"Segoe UI", "Noto Sans", "Cantarell", "Ubuntu", "DejaVu Sans"}) {
        if (installiert.contains(familie)) {
            erste = familie;
            break;
        }
    }
    // Here design() is used, not design_setzen, because the application font is only checked after
    // apply.
    design("modern");
#ifndef Q_OS_WIN
    QCOMPARE(FONT_FAMILY, erste);
#endif
    // apply must hand FONT_FAMILY on to QApplication::font.
    QCOMPARE(QApplication::font().family(), FONT_FAMILY);
    // The row height derives from the line spacing of the current font, passed through
    // zeilenhoehe_fuer with the modern flag set.
    QCOMPARE(zeilenhoehe(), zeilenhoehe_fuer(QFontMetrics(FONT()).lineSpacing(), true));

    // Switching back must restore the classic family and the classic row-height rule.
    design("win95");
#ifndef Q_OS_WIN
    QCOMPARE(FONT_FAMILY, QStringLiteral("DejaVu Sans"));
#endif
    QCOMPARE(zeilenhoehe(), zeilenhoehe_fuer(QFontMetrics(FONT()).lineSpacing(), false));
}

// Each row gives a font line spacing, the design and the expected row height.
void Win95Test::zeilenhoehe_aus_abstand_data() {
    QTest::addColumn<int>("zeilenabstand");
    QTest::addColumn<bool>("modern");
    QTest::addColumn<int>("hoehe");
    QTest::newRow("12 win95") << 12 << false << 18;
    QTest::newRow("12 modern") << 12 << true << 22;
    // For 12 and 13 the classic height is 18, so 18 acts as a floor. Above it, in these rows, the
    // height rises one for one with the spacing: 14 → 19, 16 → 21.
    QTest::newRow("13 win95: 18 is the least") << 13 << false << 18;
    QTest::newRow("14 win95") << 14 << false << 19;
    QTest::newRow("16 win95") << 16 << false << 21;
    // Modern rows are taller for the same spacing: 12 → 22 and 16 → 25.
    QTest::newRow("16 modern") << 16 << true << 25;
}

void Win95Test::zeilenhoehe_aus_abstand() {
    QFETCH(int, zeilenabstand);
    QFETCH(bool, modern);
    QFETCH(int, hoehe);
    // A pure function of its two inputs, so no design needs to be set.
    QCOMPARE(zeilenhoehe_fuer(zeilenabstand, modern), hoehe);
}

// ---- icons ---------------------------------------------------------------------------------

void Win95Test::icon_palette() {
    // The letter-to-colour table that icon rows are drawn with. A dot is not in it, because a dot
    // means transparent.
    const QHash<QChar, QColor> erwartet{
        {u'k', "#000000"}, {u'w', "#ffffff"}, {u'g', "#c0c0c0"}, {u'd', "#808080"},
        {u'y', "#ffff00"}, {u'Y', "#808000"}, {u't', "#008080"}, {u's', "#ffcc99"},
        {u'b', "#000080"}, {u'B', "#0000ff"}, {u'r', "#ff0000"}, {u'R', "#800000"},
        {u'G', "#008000"}, {u'L', "#00ff00"}, {u'c', "#00ffff"}, {u'o', "#ff8000"},
    };
    // Comparing the whole hash catches a missing letter, an extra letter and a wrong colour alike.
    QCOMPARE(PALETTE(), erwartet);
    // The icon colours do not follow the design.
    design_setzen("modern");
    // Still equal after switching to modern.
    QCOMPARE(PALETTE(), erwartet);
}

void Win95Test::bild_aus_zeilen_fuellt_und_kuerzt() {
    // Blank lines are dropped, rows trimmed, short rows transparent on the right, long rows cut.
    const QStringList zeilen{
        "",
        "  kw  ",
        "   ",
        "r.B",
        "dddddddddddddddd"
        "rrrr",
    };
    // The last entry is two adjacent string literals joined into one 20-character row. After the
    // blank entries are dropped, it becomes row 2, and only its 16 d's survive the cut. The rows
    // keep their order.
    const QImage bild = bild_aus_zeilen(zeilen);
    // With no scale or size given, the image is 16 × 16.
    QCOMPARE(bild.size(), QSize(16, 16));
    QCOMPARE(pixel(bild, 0, 0), QColor("#000000"));
    QCOMPARE(pixel(bild, 1, 0), QColor("#ffffff"));
    // "kw" fills only two columns; the other 14 pixels of row 0 stay transparent.
    for (int x = 2; x < 16; ++x) QCOMPARE(bild.pixelColor(x, 0).alpha(), 0);
    QCOMPARE(pixel(bild, 0, 1), QColor("#ff0000"));
    // In "r.B" the dot between the letters is transparent, while its neighbours take their palette
    // colours.
    QCOMPARE(bild.pixelColor(1, 1).alpha(), 0);
    QCOMPARE(pixel(bild, 2, 1), QColor("#0000ff"));
    // All 16 pixels are grey: the four trailing r's were cut away.
    for (int x = 0; x < 16; ++x) QCOMPARE(pixel(bild, x, 2), QColor("#808080"));
    // Missing rows are transparent.
    for (int y = 3; y < 16; ++y)
        for (int x = 0; x < 16; ++x) QCOMPARE(bild.pixelColor(x, y).alpha(), 0);

    // Fourteen rows leave the last two transparent; only the first sixteen of more rows count.
    const QImage vierzehn = bild_aus_zeilen(QStringList(14, QString(16, u'k')));
    for (int x = 0; x < 16; ++x) {
        QCOMPARE(pixel(vierzehn, x, 13), QColor("#000000"));
        QCOMPARE(vierzehn.pixelColor(x, 14).alpha(), 0);
        QCOMPARE(vierzehn.pixelColor(x, 15).alpha(), 0);
    }
    // Sixteen black rows followed by four white ones.
    QStringList zwanzig(16, QString(16, u'k'));
    zwanzig += QStringList(4, QString(16, u'w'));
    const QImage bild20 = bild_aus_zeilen(zwanzig, 2);
    QCOMPARE(bild20.size(), QSize(32, 32));
    // At scale 2 the image is 32 × 32, and its last pixel is still black. So the white rows past
    // the sixteenth never reach the picture.
    QCOMPARE(pixel(bild20, 31, 31), QColor("#000000"));
}

// The scales include odd values, so the block mapping cannot rely on halving.
void Win95Test::bild_aus_zeilen_skaliert_bloecke_data() {
    QTest::addColumn<int>("scale");
    QTest::newRow("2") << 2;
    QTest::newRow("3") << 3;
    QTest::newRow("7") << 7;
}

void Win95Test::bild_aus_zeilen_skaliert_bloecke() {
    QFETCH(int, scale);
    const QStringList& app = ICONS().value("app");
    // Drawing at scale 1 gives the reference that each large pixel is checked against.
    const QImage klein = bild_aus_zeilen(app, 1);
    const QImage gross = bild_aus_zeilen(app, scale);
    QCOMPARE(gross.size(), QSize(16 * scale, 16 * scale));
    // Every source pixel becomes a scale × scale block of the same colour.
    for (int y = 0; y < gross.height(); ++y)
        for (int x = 0; x < gross.width(); ++x)
            QCOMPARE(gross.pixel(x, y), klein.pixel(x / scale, y / scale));
    // make_icon with a scale must give the same size as bild_aus_zeilen.
    QCOMPARE(make_icon("app", scale).size(), QSize(16 * scale, 16 * scale));
}

void Win95Test::bild_aus_zeilen_andere_groesse() {
    // Smaller pictures (the title-bar glyphs) use the same drawing with their own size.
    const QImage bild = bild_aus_zeilen({"kkkkkkkkkk", "w", "w", "w", "w", "w", "w"}, 2, 8, 6);
    QCOMPARE(bild.size(), QSize(16, 12));
    QCOMPARE(pixel(bild, 15, 1), QColor("#000000"));
    QCOMPARE(pixel(bild, 0, 11), QColor("#ffffff"));
    // Source (1, 5) lies past the single "w" of its row and is therefore transparent.
    QCOMPARE(bild.pixelColor(2, 11).alpha(), 0);
}

// One data row per icon name. The list must hold the same thirteen names that the count check
// below expects.
void Win95Test::icons_data() {
    QTest::addColumn<QString>("name");
    for (const char* name : {"neu", "oeffnen", "import", "export", "haendler", "prozent", "rechner",
                             "info", "warnung", "fehler", "frage", "birne", "app"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void Win95Test::icons() {
    QFETCH(QString, name);
    // Exactly thirteen icons, so an icon added to or removed from the table fails every row until
    // this list is updated.
    QCOMPARE(ICONS().size(), 13);
    QVERIFY(ICONS().contains(name));
    const QStringList zeilen = ICONS().value(name);
    QCOMPARE(zeilen.size(), 16);
    // Converted to ARGB32, so pixelColor reports alpha values that can be compared directly.
    const QImage bild = make_icon(name).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(bild.size(), QSize(16, 16));
    int deckend = 0;
    QSet<QChar> farben;
    for (int y = 0; y < 16; ++y) {
        // Every row of every icon must be exactly 16 characters, so no row depends on padding or
        // cutting.
        QCOMPARE(zeilen[y].size(), 16);
        for (int x = 0; x < 16; ++x) {
            const QChar c = zeilen[y][x];
            if (c == u'.') {
                QCOMPARE(bild.pixelColor(x, y).alpha(), 0);
                continue;
            }
            // A letter missing from the palette fails with the letter in the message.
            QVERIFY2(PALETTE().contains(c), qPrintable(QStringLiteral("letter %1").arg(c)));
            // Each opaque pixel must have exactly the palette colour of its letter.
            QCOMPARE(bild.pixelColor(x, y), PALETTE().value(c));
            ++deckend;
            farben.insert(c);
        }
    }
    // A picture, not a dot: a good part of the square, drawn in more than one colour.
    QVERIFY2(deckend >= 64, qPrintable(QString::number(deckend)));
    QVERIFY(farben.size() >= 2);
}

void Win95Test::icon_cache() {
    // Icons caches one pixmap per name and scale. Equal cache keys show that the same pixmap is
    // handed out again.
    Icons icons;
    const QPixmap erstes = icons("neu");
    QCOMPARE(icons("neu").cacheKey(), erstes.cacheKey());
    // Scale 1 is the default, so the call with an explicit 1 hits the same cache entry.
    QCOMPARE(icons("neu", 1).cacheKey(), erstes.cacheKey());
    const QPixmap doppelt = icons("neu", 2);
    QCOMPARE(doppelt.size(), QSize(32, 32));
    // Scale 2 is a separate entry with its own 32 × 32 pixmap.
    QVERIFY(doppelt.cacheKey() != erstes.cacheKey());
    QCOMPARE(icons("neu", 2).cacheKey(), doppelt.cacheKey());
    // A different name never shares an entry with "neu".
    QVERIFY(icons("info").cacheKey() != erstes.cacheKey());
    // make_icon draws a new picture every time.
    QVERIFY(make_icon("neu").cacheKey() != make_icon("neu").cacheKey());
}

// ---- word-wise deletion --------------------------------------------------------------------

void Win95Test::wortgrenze_regel_data() {
    // Each row gives a text, a cursor position in UTF-16 units, a direction and the expected
    // boundary. Going left, the rule skips white space first, then one word or one single non-word
    // character. Going right, it takes the word or character first, then the white space that
    // follows.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<bool>("links");
    QTest::addColumn<int>("grenze");
    const QString emoji = QString::fromUtf8("a\xF0\x9F\x98\x80");    // a, then one emoji
    const QString fett_a = QString::fromUtf8("x\xF0\x9D\x90\x80y");  // x, bold capital A, y
    // From 13, the two spaces and "GmbH" go, stopping at 7, just after "Müller ".
    QTest::newRow("spaces then word") << QString("Müller GmbH  ") << 13 << true << 7;
    QTest::newRow("umlaut in the word") << QString("Müller") << 6 << true << 0;
    // After the space, only the comma goes: punctuation counts as one character, not as a run.
    QTest::newRow("space then one comma") << QString("a, ") << 3 << true << 1;
    QTest::newRow("start, left") << QString("abc") << 0 << true << 0;
    QTest::newRow("only white space") << QString(" \t ") << 3 << true << 0;
    QTest::newRow("digits are word characters") << QString("Straße 12") << 9 << true << 7;
    QTest::newRow("ß is a word character") << QString("Straße") << 6 << true << 0;
    // The underscore is not a word character, so from 9 only "nr" goes. When the underscore stands
    // alone next to the cursor, it goes by itself (7 → 6).
    QTest::newRow("underscore is not") << QString("kunden_nr") << 9 << true << 7;
    QTest::newRow("underscore alone") << QString("kunden_") << 7 << true << 6;
    // Cursor 4 stands just after the dot, so leftward only the dot goes.
    QTest::newRow("dot between words") << QString("foo.bar") << 4 << true << 3;
    QTest::newRow("greek letters") << QString("x Ωμέγα") << 7 << true << 2;
    // A character outside the BMP takes two UTF-16 units, so the text is four units long. The
    // boundary at 0 shows that the letter joins its neighbours into one word.
    QTest::newRow("letter outside the BMP") << fett_a << 4 << true << 0;
    // The emoji takes two units and goes as a whole, 3 → 1, never splitting the surrogate pair.
    QTest::newRow("emoji is one character") << emoji << 3 << true << 1;
    // Rightward from 0, "Müller" and the one space after it go, stopping at 7.
    QTest::newRow("word then one space") << QString("Müller GmbH") << 0 << false << 7;
    QTest::newRow("two spaces then x") << QString("  x") << 0 << false << 2;
    // Rightward, the comma goes alone first, then its two spaces: 0 → 3.
    QTest::newRow("comma then spaces") << QString(",  ab") << 0 << false << 3;
    QTest::newRow("end, right") << QString("abc") << 3 << false << 3;
    QTest::newRow("word to the end") << QString("ab12") << 0 << false << 4;
    // The two-unit emoji and the space after it go together, 0 → 3.
    QTest::newRow("emoji to the right")
        << QString::fromUtf8("\xF0\x9F\x98\x80 b") << 0 << false << 3;
}

void Win95Test::wortgrenze_regel() {
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(bool, links);
    QFETCH(int, grenze);
    // The bool column is turned into the Richtung value the function takes.
    QCOMPARE(wortgrenze(text, cursor, links ? Richtung::links : Richtung::rechts), grenze);
}

namespace {

// The kinds of entry field the program uses; each gives its text and cursor.
struct Feld {
    std::unique_ptr<QWidget> widget;
    std::function<QString()> text;
    std::function<int()> cursor;
};

// "zeile", "combo" and "spin" share the line-edit path. "plain" gives a QPlainTextEdit, and any
// other name, such as "text", gives a QTextEdit.
Feld feld_bauen(const QString& art, const QString& text, int cursor) {
    Feld feld;
    if (art == "zeile" || art == "combo" || art == "spin") {
        QLineEdit* zeile = nullptr;
        if (art == "zeile") {
            zeile = new QLineEdit;
            feld.widget.reset(zeile);
        } else if (art == "combo") {
            auto* combo = new QComboBox;
            combo->setEditable(true);
            // With NoInsert, edited text never adds an item to the list.
            combo->setInsertPolicy(QComboBox::NoInsert);
            feld.widget.reset(combo);
            zeile = combo->lineEdit();
        } else {
            auto* spin = new QSpinBox;
            // The range admits the digit texts the rows use, such as "12345" and "4711".
            spin->setRange(0, 999999);
            feld.widget.reset(spin);
            // The spin box's own line edit is found as a child, so text and cursor come from what
            // the user edits.
            zeile = spin->findChild<QLineEdit*>();
        }
        // The text is set before the cursor, because setText moves the cursor to the end.
        zeile->setText(text);
        zeile->setCursorPosition(cursor);
        feld.text = [zeile] { return zeile->text(); };
        feld.cursor = [zeile] { return zeile->cursorPosition(); };
    } else {
        QTextCursor c;
        if (art == "plain") {
            auto* edit = new QPlainTextEdit;
            edit->setPlainText(text);
            feld.widget.reset(edit);
            feld.text = [edit] { return edit->toPlainText(); };
            feld.cursor = [edit] { return edit->textCursor().position(); };
            // setPlainText has already placed the text, so the position can be set. Then
            // setTextCursor writes the moved copy back; moving the copy alone changes nothing in
            // the editor.
            c = edit->textCursor();
            c.setPosition(cursor);
            edit->setTextCursor(c);
        } else {
            auto* edit = new QTextEdit;
            edit->setPlainText(text);
            feld.widget.reset(edit);
            feld.text = [edit] { return edit->toPlainText(); };
            feld.cursor = [edit] { return edit->textCursor().position(); };
            c = edit->textCursor();
            c.setPosition(cursor);
            edit->setTextCursor(c);
        }
    }
    return feld;
}

}  // namespace

// The key is stored as an int column and cast back to Qt::Key in the test. The single-line rows
// mirror the wortgrenze rule, for example "a, " from 3 → "a".
void Win95Test::wort_loeschen_data() {
    QTest::addColumn<QString>("art");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("taste");
    QTest::addColumn<QString>("danach");
    QTest::addColumn<int>("cursor_danach");
    const int links = Qt::Key_Backspace;
    const int rechts = Qt::Key_Delete;
    // Single-line fields.
    QTest::newRow("line: Müller GmbH and two spaces")
        << "zeile"
        << "Müller GmbH  " << 13 << links << "Müller " << 7;
    QTest::newRow("combo: Müller GmbH and two spaces")
        << "combo"
        << "Müller GmbH  " << 13 << links << "Müller " << 7;
    QTest::newRow("line: a, space") << "zeile"
                                    << "a, " << 3 << links << "a" << 1;
    QTest::newRow("line: position 0") << "zeile"
                                      << "abc" << 0 << links << "abc" << 0;
    QTest::newRow("line: Ctrl+Delete before Müller") << "zeile"
                                                     << "Müller GmbH" << 0 << rechts << "GmbH" << 0;
    QTest::newRow("combo: Ctrl+Delete before two spaces") << "combo"
                                                          << "  x" << 0 << rechts << "x" << 0;
    QTest::newRow("line: Ctrl+Delete in the middle")
        << "zeile"
        << "Tarif, Laufzeit" << 5 << rechts << "TarifLaufzeit" << 5;
    QTest::newRow("line: Ctrl+Delete at the end") << "zeile"
                                                  << "abc" << 3 << rechts << "abc" << 3;
    QTest::newRow("spin box: digits") << "spin"
                                      << "12345" << 3 << links << "45" << 0;
    // Multi-line fields: letters, digits and underscores make a word; following space stays.
    QTest::newRow("plain: one word") << "plain"
                                     << "Wort" << 4 << links << "" << 0;
    QTest::newRow("plain: word and a space") << "plain"
                                             << "Wort " << 5 << links << "Wort" << 4;
    QTest::newRow("text: one word") << "text"
                                    << "Wort" << 4 << links << "" << 0;
    QTest::newRow("plain: underscore joins") << "plain"
                                             << "foo_bar baz" << 7 << links << " baz" << 0;
    QTest::newRow("plain: line break goes alone") << "plain"
                                                  << "ab\ncd" << 3 << links << "abcd" << 2;
    QTest::newRow("plain: second line") << "plain"
                                        << "eins\nzwei drei" << 14 << links << "eins\nzwei " << 10;
    QTest::newRow("plain: Ctrl+Delete keeps the space")
        << "plain"
        << "foo  bar" << 0 << rechts << "  bar" << 0;
    QTest::newRow("plain: Ctrl+Delete on a dot") << "plain"
                                                 << "foo.bar" << 3 << rechts << "foobar" << 3;
    QTest::newRow("text: Ctrl+Delete on the next line") << "text"
                                                        << "a\nbc d" << 2 << rechts << "a\n d" << 2;
    QTest::newRow("plain: Ctrl+Delete at the end") << "plain"
                                                   << "ab" << 2 << rechts << "ab" << 2;
    QTest::newRow("plain: Ctrl+Backspace at the start") << "plain"
                                                        << "ab" << 0 << links << "ab" << 0;
}

void Win95Test::wort_loeschen() {
    QFETCH(QString, art);
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(int, taste);
    QFETCH(QString, danach);
    QFETCH(int, cursor_danach);
    // The modern design, so that deletion is shown to work there and not only in the classic look.
    design("modern");
    Feld feld = feld_bauen(art, text, cursor);
    // keyClick sends a press and a release with Ctrl held, straight to the widget.
    QTest::keyClick(feld.widget.get(), static_cast<Qt::Key>(taste), Qt::ControlModifier);
    QCOMPARE(feld.text(), danach);
    QCOMPARE(feld.cursor(), cursor_danach);
}

void Win95Test::wort_loeschen_auswahl_data() {
    QTest::addColumn<QString>("art");
    QTest::addColumn<int>("taste");
    for (const char* art : {"zeile", "combo", "plain", "text"}) {
        QTest::addRow("%s, Ctrl+Backspace", art) << art << int(Qt::Key_Backspace);
        QTest::addRow("%s, Ctrl+Delete", art) << art << int(Qt::Key_Delete);
    }
}

// Every field kind, with both keys: an existing selection takes precedence over the word rule.
void Win95Test::wort_loeschen_auswahl() {
    QFETCH(QString, art);
    QFETCH(int, taste);
    design("win95");
    // "ler" is selected, the cursor stands inside a word: only the selection goes.
    Feld feld = feld_bauen(art, "Müller GmbH", 3);
    // For a combo box the inner line edit is found as a child. A QLineEdit has no such child, so
    // it falls through to the cast. Text editors have no QLineEdit child and fall further down.
    if (auto* zeile = feld.widget->findChild<QLineEdit*>())
        zeile->setSelection(3, 3);
    else if (auto* zeile = qobject_cast<QLineEdit*>(feld.widget.get()))
        zeile->setSelection(3, 3);
    else if (auto* edit = qobject_cast<QPlainTextEdit*>(feld.widget.get())) {
        QTextCursor c = edit->textCursor();
        c.setPosition(3);
        c.setPosition(6, QTextCursor::KeepAnchor);
        edit->setTextCursor(c);
    } else if (auto* edit = qobject_cast<QTextEdit*>(feld.widget.get())) {
        QTextCursor c = edit->textCursor();
        c.setPosition(3);
        c.setPosition(6, QTextCursor::KeepAnchor);
        edit->setTextCursor(c);
    }
    QTest::keyClick(feld.widget.get(), static_cast<Qt::Key>(taste), Qt::ControlModifier);
    // The result is the same whether the key would have deleted to the left or to the right.
    QCOMPARE(feld.text(), QStringLiteral("Mül GmbH"));
    QCOMPARE(feld.cursor(), 3);
}

// "auswahl" adds a non-editable combo box, which has no line edit at all.
void Win95Test::wort_loeschen_gesperrt_data() {
    QTest::addColumn<QString>("art");
    QTest::addColumn<int>("taste");
    for (const char* art : {"zeile", "combo", "auswahl", "spin", "plain", "text"}) {
        QTest::addRow("%s, Ctrl+Backspace", art) << art << int(Qt::Key_Backspace);
        QTest::addRow("%s, Ctrl+Delete", art) << art << int(Qt::Key_Delete);
    }
}

void Win95Test::wort_loeschen_gesperrt() {
    QFETCH(QString, art);
    QFETCH(int, taste);
    design("modern");
    // Read-only fields: neither a word nor a single character goes.
    std::unique_ptr<QWidget> widget;
    std::function<QString()> text;
    if (art == "auswahl") {
        auto* combo = new QComboBox;  // a combo box without a line edit: pick only
        combo->addItems({"Müller GmbH", "Schmidt"});
        widget.reset(combo);
        // The item count is part of the text, so a removed or added item would show as a change.
        text = [combo] { return combo->currentText() + "|" + QString::number(combo->count()); };
    } else {
        // The spin box gets digits, because it would not accept "Müller GmbH". Position 4 puts the
        // cursor inside the word.
        Feld feld = feld_bauen(art, art == "spin" ? "4711" : "Müller GmbH", 4);
        // The widget is moved out of feld, so it outlives the block. The lambda copied into text
        // still points at a live widget when it is called below.
        widget = std::move(feld.widget);
        text = feld.text;
        if (auto* combo = qobject_cast<QComboBox*>(widget.get()))
            combo->lineEdit()->setReadOnly(true);
        if (auto* zeile = qobject_cast<QLineEdit*>(widget.get())) zeile->setReadOnly(true);
        if (auto* spin = qobject_cast<QSpinBox*>(widget.get())) spin->setReadOnly(true);
        if (auto* edit = qobject_cast<QPlainTextEdit*>(widget.get())) edit->setReadOnly(true);
        if (auto* edit = qobject_cast<QTextEdit*>(widget.get())) edit->setReadOnly(true);
    }
    const QString vorher = text();
    // Neither the word nor a single character may go from any read-only field.
    QTest::keyClick(widget.get(), static_cast<Qt::Key>(taste), Qt::ControlModifier);
    QCOMPARE(text(), vorher);
}

void Win95Test::wort_loeschen_vor_kuerzeln() {
    design("win95");
    // A window-wide shortcut on the same key does not fire while an entry field has the focus,
    // and the field deletes exactly one word.
    QWidget fenster;
    auto* zeile = new QLineEdit("eins zwei drei", &fenster);
    auto* auswahl = new QComboBox(&fenster);
    auswahl->addItems({"eins", "zwei"});
    auto* knopf = new QPushButton("x", &fenster);
    auto* spalte = new QVBoxLayout(&fenster);
    spalte->addWidget(zeile);
    spalte->addWidget(auswahl);
    spalte->addWidget(knopf);
    int ausgeloest = 0;
    // The shortcut belongs to the window, so it competes with the entry fields for the same key.
    auto* kuerzel = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Backspace), &fenster);
    QObject::connect(kuerzel, &QShortcut::activated, [&] { ++ausgeloest; });
    fenster.show();
    fenster.activateWindow();
    // The window must be active, or the shortcut would not fire even on the button.
    QVERIFY(QTest::qWaitForWindowActive(&fenster));

    // The shortcut itself works outside entry fields.
    knopf->setFocus();
    QTest::keyClick(knopf, Qt::Key_Backspace, Qt::ControlModifier);
    QCOMPARE(ausgeloest, 1);

    zeile->setFocus();
    // Moves the cursor to the end without selecting, so only the last word goes.
    zeile->end(false);
    QTest::keyClick(zeile, Qt::Key_Backspace, Qt::ControlModifier);
    // Only "drei" goes; the space before it stays.
    QCOMPARE(zeile->text(), QStringLiteral("eins zwei "));
    auswahl->setFocus();
    QTest::keyClick(auswahl, Qt::Key_Backspace, Qt::ControlModifier);
    // The non-editable combo box keeps its text, and the count stays at 1: with the combo box
    // focused, the shortcut does not fire either.
    QCOMPARE(auswahl->currentText(), QStringLiteral("eins"));
    QCOMPARE(ausgeloest, 1);
}

void Win95Test::wort_loeschen_einmal_eingerichtet() {
    design("win95");
    // Set up a second time after design() has already run, then the design is switched again.
    wort_loeschen_einrichten(*qApp);
    design("modern");
    const auto filter =
        qApp->findChildren<QObject*>("kelvaro_wort_loeschen", Qt::FindDirectChildrenOnly);
    // Exactly one filter object on the application. A second one would handle the key twice.
    QCOMPARE(filter.size(), 1);
    QLineEdit zeile("a b c");
    QTest::keyClick(&zeile, Qt::Key_Backspace, Qt::ControlModifier);
    // From "a b c" only "c" goes: one key press, one word.
    QCOMPARE(zeile.text(), QStringLiteral("a b "));
}

// ---- auto_breite ---------------------------------------------------------------------------

void Win95Test::auto_breite_teilt_data() {
    // The columns are the viewport width, the widths before, whether column 3 is hidden, the
    // shares of columns 1 and 2, and the widths expected after.
    QTest::addColumn<int>("breite");  // of the visible table area
    QTest::addColumn<QList<int>>("vorher");
    QTest::addColumn<bool>("dritte_versteckt");
    QTest::addColumn<QList<double>>("anteile");  // of columns 1 and 2
    QTest::addColumn<QList<int>>("nachher");
    // Fixed columns 0 and 3; reserve 4.
    QTest::newRow("40 pixels: not laid out yet")
        << 40 << QList<int>{100, 50, 50, 80} << false << QList<double>{0.6, 0.4}
        << QList<int>{100, 50, 50, 80};
    QTest::newRow("53 pixels: 49 available")
        << 53 << QList<int>{100, 50, 50, 80} << false << QList<double>{0.6, 0.4}
        << QList<int>{100, 50, 50, 80};
    // 684 − 4 − 100 − 80 = 500, split 300 and 200.
    QTest::newRow("rest 500 shared 0.6/0.4")
        << 684 << QList<int>{100, 50, 50, 80} << false << QList<double>{0.6, 0.4}
        << QList<int>{100, 300, 200, 80};
    // Shares are taken relative to their sum: 584 − 4 − 180 = 400, and 3 : 1 gives 300 and 100.
    QTest::newRow("shares need not sum to 1")
        << 584 << QList<int>{100, 50, 50, 80} << false << QList<double>{3, 1}
        << QList<int>{100, 300, 100, 80};
    // The rest of 100 split 1 : 2 is 33.3 and 66.7. Each part is cut to its whole number, 33 and
    // 66, so one pixel stays unused.
    QTest::newRow("whole part of each share") << 284 << QList<int>{100, 50, 50, 80} << false
                                              << QList<double>{1, 2} << QList<int>{100, 33, 66, 80};
    QTest::newRow("fixed columns too wide: minimum widths")
        << 300 << QList<int>{200, 50, 50, 150} << false << QList<double>{0.6, 0.4}
        << QList<int>{200, 30, 30, 150};
    QTest::newRow("hidden column does not count")
        << 604 << QList<int>{100, 50, 50, 80} << true << QList<double>{0.6, 0.4}
        << QList<int>{100, 300, 200, 0};
}

void Win95Test::auto_breite_teilt() {
    QFETCH(int, breite);
    QFETCH(QList<int>, vorher);
    QFETCH(bool, dritte_versteckt);
    QFETCH(QList<double>, anteile);
    QFETCH(QList<int>, nachher);
    design("win95");
    Tabelle t;
    for (int spalte = 0; spalte < 4; ++spalte)
        t.tree.header()->resizeSection(spalte, vorher[spalte]);
    t.tree.setColumnHidden(3, dritte_versteckt);
    t.tree.resize(breite, 200);
    // auto_breite returns a callable that redoes the split. The shares are given per column index.
    const auto anpassen = auto_breite(&t.tree, {{1, anteile[0]}, {2, anteile[1]}});
    t.tree.show();  // the first layout runs the adjustment
    QVERIFY(QTest::qWaitForWindowExposed(&t.tree));
    // Confirms the frameless table with no scroll bars, so breite is the real viewport width.
    QCOMPARE(t.tree.viewport()->width(), breite);
    QList<int> breiten;
    for (int spalte = 0; spalte < 4; ++spalte) breiten << t.tree.header()->sectionSize(spalte);
    QCOMPARE(breiten, nachher);
    // Calling it again changes nothing.
    anpassen();
    for (int spalte = 0; spalte < 4; ++spalte)
        QCOMPARE(t.tree.header()->sectionSize(spalte), nachher[spalte]);
}

void Win95Test::auto_breite_folgt_der_groesse() {
    design("modern");
    Tabelle t;
    for (int spalte = 0; spalte < 4; ++spalte) t.tree.header()->resizeSection(spalte, 60);
    t.tree.resize(400, 200);
    // Columns 0 and 2 are flex with equal shares, and the reserve is 10 instead of the default.
    const auto anpassen = auto_breite(&t.tree, {{0, 1}, {2, 1}}, 10);
    t.tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.tree));
    // 400 − 10 − 120 fixed = 270, halved.
    QCOMPARE(t.tree.header()->sectionSize(0), 135);
    QCOMPARE(t.tree.header()->sectionSize(2), 135);
    // The table grows: the flex columns take the new room at once.
    t.tree.resize(600, 200);
    // 600 − 10 − 120 = 470, halved to 235. The fixed column 1 keeps its 60.
    QCOMPARE(t.tree.header()->sectionSize(0), 235);
    QCOMPARE(t.tree.header()->sectionSize(2), 235);
    QCOMPARE(t.tree.header()->sectionSize(1), 60);
    // A fixed column changes: the caller runs the adjustment.
    t.tree.header()->resizeSection(1, 160);
    anpassen();
    // The fixed columns now take 160 + 60. The rest is 600 − 10 − 220 = 370, halved to 185.
    QCOMPARE(t.tree.header()->sectionSize(0), 185);
    QCOMPARE(t.tree.header()->sectionSize(2), 185);
}

// ---- Tooltip -------------------------------------------------------------------------------

void Win95Test::tooltip_erscheint_nach_600ms_am_widget() {
    // Both designs in turn, each with a fresh window, so no tip from the first pass can interfere
    // with the second.
    for (const char* name : {"win95", "modern"}) {
        design(name);
        QWidget fenster;
        fenster.resize(300, 200);
        auto* knopf = new QPushButton("Import", &fenster);
        knopf->setGeometry(20, 30, 80, 25);
        int geklickt = 0;
        QObject::connect(knopf, &QPushButton::clicked, [&] { ++geklickt; });
        fenster.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenster));
        // The tooltip is made a child of the button; the deletion check in the next test relies on
        // this.
        auto* tip = new Tooltip(knopf, "Dateien importieren");
        // findChild returns the first QTimer child, which the test takes as the show-delay timer.
        auto* timer = tip->findChild<QTimer*>();
        QVERIFY(timer);

        enter(knopf);
        QVERIFY(timer->isActive());
        QVERIFY(timer->isSingleShot());
        QCOMPARE(timer->interval(), 600);
        QVERIFY(!tip->fenster());
        // Emitting the signal through the meta-object stands in for the delay running out, without
        // waiting 600 ms.
        QMetaObject::invokeMethod(timer, "timeout");  // the 600 ms are over

        QWidget* zettel = tip->fenster();
        QVERIFY(zettel);
        QVERIFY(zettel->isVisible());
        QVERIFY(zettel->isWindow());
        QVERIFY(zettel->windowFlags().testFlag(Qt::ToolTip));
        // The tip sits 10 pixels right of the button's left edge and 4 below its bottom, in global
        // coordinates.
        QCOMPARE(zettel->pos(), knopf->mapToGlobal(QPoint(10, knopf->height() + 4)));
        auto* label = qobject_cast<QLabel*>(zettel);
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Dateien importieren"));
        // A 1-pixel border in the text colour around INFO_BG, sized to the text plus 4 × 1.
        const QImage bild = zettel->grab().toImage();
        QCOMPARE(pixel(bild, 0, 0), DARK);
        QCOMPARE(pixel(bild, bild.width() - 1, bild.height() - 1), DARK);
        QCOMPARE(pixel(bild, 1, bild.height() / 2), INFO_BG);
        QCOMPARE(pixel(bild, 4, 1), INFO_BG);
        const QFontMetrics fm(label->font());
        // Width is the text width plus 4 padding and 1 border on each side, for example 100 → 110.
        // Height adds 1 padding and 1 border on each side.
        QCOMPARE(zettel->width(), fm.horizontalAdvance(label->text()) + 2 * (4 + 1));
        QCOMPARE(zettel->height(), fm.height() + 2 * (1 + 1));

        // The button's own click still works; the press hides the tip.
        QTest::mouseClick(knopf, Qt::LeftButton);
        QCOMPARE(geklickt, 1);
        // The press deletes the tip window and stops the timer, but the button's clicked signal
        // still fires.
        QVERIFY(!tip->fenster());
        QVERIFY(!timer->isActive());
    }
}

void Win95Test::tooltip_verlassen_und_druecken() {
    design("win95");
    QWidget fenster;
    auto* knopf = new QPushButton("Export", &fenster);
    fenster.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fenster));
    auto* tip = new Tooltip(knopf, "Abrechnungen exportieren");
    // The first QTimer child is taken as the show-delay timer, as in the test above.
    auto* timer = tip->findChild<QTimer*>();

    // In and out again before the time is up: the timer is cancelled, nothing appears.
    enter(knopf);
    leave(knopf);
    QVERIFY(!timer->isActive());
    QVERIFY(!tip->fenster());

    // A press before the time is up also cancels it.
    enter(knopf);
    QTest::mousePress(knopf, Qt::LeftButton);
    QVERIFY(!timer->isActive());
    // The release only finishes the click that the press started; the tip must still be absent.
    QTest::mouseRelease(knopf, Qt::LeftButton);

    // A shown tip goes when the pointer leaves.
    enter(knopf);
    QMetaObject::invokeMethod(timer, "timeout");
    // QPointer becomes null when its object is deleted. This shows that leaving deletes the tip
    // window, not merely hides it.
    QPointer<QWidget> zettel = tip->fenster();
    QVERIFY(zettel);
    leave(knopf);
    QVERIFY(!tip->fenster());
    QVERIFY(!zettel);

    // The tip belongs to the widget: it goes with it.
    enter(knopf);
    QMetaObject::invokeMethod(timer, "timeout");
    zettel = tip->fenster();
    QPointer<Tooltip> zeiger(tip);
    // Deleting the button must delete both the Tooltip child and its shown window.
    delete knopf;
    QVERIFY(!zettel);
    QVERIFY(!zeiger);
}

// ---- ToolbarButton -------------------------------------------------------------------------

void Win95Test::toolbar_button_befehl_nur_beim_loslassen_darauf() {
    design("win95");
    QWidget fenster;
    int laeufe = 0;
    // The arguments are parent, text, icon, command and tooltip text. The command only counts
    // runs.
    auto* knopf = new ToolbarButton(
        &fenster, "Neu", make_icon("neu"), [&] { ++laeufe; }, "Neue Abrechnung");
    knopf->move(10, 10);
    knopf->resize(knopf->sizeHint());
    fenster.resize(200, 120);
    fenster.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fenster));
    // The button never takes focus, and its text sits below the icon.
    QCOMPARE(knopf->focusPolicy(), Qt::NoFocus);
    QCOMPARE(knopf->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    // Passing a tooltip text creates a Tooltip child.
    QVERIFY(knopf->findChild<Tooltip*>());

    // Press, drag off, release: no command.
    const QPoint mitte = knopf->rect().center();
    QTest::mousePress(knopf, Qt::LeftButton, {}, mitte);
    QVERIFY(knopf->isDown());
    // Dragging out while pressed drops the sunken state, and the release outside does not run the
    // command.
    QTest::mouseMove(knopf, QPoint(knopf->width() + 20, mitte.y()));
    QVERIFY(!knopf->isDown());
    QTest::mouseRelease(knopf, Qt::LeftButton, {}, QPoint(knopf->width() + 20, mitte.y()));
    QCOMPARE(laeufe, 0);

    // Released at the last pixel inside: runs.
    QTest::mousePress(knopf, Qt::LeftButton, {}, mitte);
    // The bottom-right pixel, (width − 1, height − 1), still counts as inside.
    QTest::mouseRelease(knopf, Qt::LeftButton, {}, QPoint(knopf->width() - 1, knopf->height() - 1));
    QCOMPARE(laeufe, 1);
    QTest::mouseClick(knopf, Qt::LeftButton);
    QCOMPARE(laeufe, 2);
    // Only the left button.
    QTest::mouseClick(knopf, Qt::RightButton);
    QTest::mouseClick(knopf, Qt::MiddleButton);
    QCOMPARE(laeufe, 2);
}

// Expected colours are given as palette names and looked up in the test, because the palette
// values change with the design.
void Win95Test::toolbar_button_aussehen_data() {
    QTest::addColumn<QString>("design");
    QTest::addColumn<QString>("zustand");
    QTest::addColumn<QString>("oben_links");    // pixel (0, 0), as palette name or colour
    QTest::addColumn<QString>("unten_rechts");  // last pixel
    QTest::addColumn<QString>("innen");         // pixel (2, 2)
    QTest::newRow("win95 flat") << "win95"
                                << "ruhig"
                                << "FACE"
                                << "FACE"
                                << "FACE";
    QTest::newRow("win95 raised under the pointer") << "win95"
                                                    << "drueber"
                                                    << "HILITE"
                                                    << "SHADOW"
                                                    << "FACE";
    QTest::newRow("win95 sunken while pressed") << "win95"
                                                << "gedrueckt"
                                                << "SHADOW"
                                                << "HILITE"
                                                << "FACE";
    QTest::newRow("modern plain") << "modern"
                                  << "ruhig"
                                  << "FACE"
                                  << "FACE"
                                  << "FACE";
    QTest::newRow("modern under the pointer") << "modern"
                                              << "drueber"
                                              << "LIGHT"
                                              << "LIGHT"
                                              << "LIGHT";
    QTest::newRow("modern pressed") << "modern"
                                    << "gedrueckt"
                                    << "SEL_BG"
                                    << "SEL_BG"
                                    << "SEL_BG";
}

void Win95Test::toolbar_button_aussehen() {
    QFETCH(QString, design);
    QFETCH(QString, zustand);
    QFETCH(QString, oben_links);
    QFETCH(QString, unten_rechts);
    QFETCH(QString, innen);
    ::design(design);
    // A name missing from this map would give an invalid colour and fail the comparison.
    const QHash<QString, QColor> farbe{{"FACE", FACE},
                                       {"HILITE", HILITE},
                                       {"SHADOW", SHADOW},
                                       {"LIGHT", LIGHT},
                                       {"SEL_BG", SEL_BG}};
    QWidget fenster;
    // No command and no tooltip text; only the painting is checked.
    ToolbarButton knopf(&fenster, "Export", make_icon("export"), {});
    knopf.resize(knopf.sizeHint());
    // Size: icon above text plus border and padding: classic 1 + 6 × 2, modern 0 + 8 × 4.
    const QFontMetrics fm(knopf.font());
    const int rand_x = design == "win95" ? 7 : 8;
    const int rand_y = design == "win95" ? 3 : 4;
    // Width is the larger of 16 and the text width, plus the side margin twice, for example win95
    // text 38 → 38 + 14 = 52. Height is the 16-pixel icon plus one text line plus the top margin
    // twice.
    QCOMPARE(knopf.sizeHint(), QSize(std::max(16, fm.horizontalAdvance("Export")) + 2 * rand_x,
                                     16 + fm.height() + 2 * rand_y));
    // Setting WA_UnderMouse gives the hover look without moving a pointer.
    if (zustand == "drueber") knopf.setAttribute(Qt::WA_UnderMouse, true);
    if (zustand == "gedrueckt") {
        knopf.setAttribute(Qt::WA_UnderMouse, true);
        // setDown gives the pressed look while the attribute keeps it under the pointer.
        knopf.setDown(true);
    }
    const QImage bild = knopf.grab().toImage();
    QCOMPARE(pixel(bild, 0, 0), farbe.value(oben_links));
    QCOMPARE(pixel(bild, bild.width() - 1, bild.height() - 1), farbe.value(unten_rechts));
    QCOMPARE(pixel(bild, 2, 2), farbe.value(innen));
    // The icon sits centred at the top inside border and padding.
    const int icon_x = (knopf.width() - 16) / 2;
    const QImage icon = make_icon("export").toImage();
    // Two sample pixels of the icon, shifted by the icon's place inside the button.
    QCOMPARE(bild.pixel(icon_x + 1, rand_y + 1), icon.pixel(1, 1));
    QCOMPARE(bild.pixel(icon_x + 8, rand_y + 11), icon.pixel(8, 11));
}

// ---- the other building blocks -------------------------------------------------------------

void Win95Test::sunken_rand_data() {
    QTest::addColumn<QString>("design");
    QTest::newRow("win95") << "win95";
    QTest::newRow("modern") << "modern";
}

void Win95Test::sunken_rand() {
    QFETCH(QString, design);
    ::design(design);
    QWidget fenster;
    // The frame is painted offscreen by grab(), without being shown.
    Sunken rahmen(&fenster);
    rahmen.resize(40, 30);
    const QImage bild = rahmen.grab().toImage();
    // w and h are the indices of the last column and the last row.
    const int w = bild.width() - 1;
    const int h = bild.height() - 1;
    if (design == "win95") {
        // Two pixels: SHADOW outside and DARK inside top-left, HILITE and LIGHT bottom-right.
        QCOMPARE(rahmen.contentsMargins(), QMargins(2, 2, 2, 2));
        QCOMPARE(pixel(bild, 0, 0), SHADOW);
        QCOMPARE(pixel(bild, 1, 1), DARK);
        // The left edge halfway down is also DARK, so the inner line runs the whole side, not only
        // the corner.
        QCOMPARE(pixel(bild, 1, h / 2), DARK);
        QCOMPARE(pixel(bild, w, h), HILITE);
        QCOMPARE(pixel(bild, w - 1, h - 1), LIGHT);
        QCOMPARE(pixel(bild, w / 2, h), HILITE);
    } else {
        // One RAND line all round, the face inside; the children keep the text colour.
        QCOMPARE(rahmen.contentsMargins(), QMargins(1, 1, 1, 1));
        for (const QPoint p : {QPoint(0, 0), QPoint(w, h), QPoint(w / 2, 0), QPoint(0, h / 2)})
            QCOMPARE(pixel(bild, p.x(), p.y()), RAND);
        QCOMPARE(pixel(bild, 1, 1), FACE);
        // The text colour is DARK, so labels inside the frame keep the normal text colour.
        QCOMPARE(rahmen.palette().color(QPalette::WindowText), DARK);
    }
}

void Win95Test::trenner_linie_data() {
    QTest::addColumn<QString>("design");
    QTest::addColumn<bool>("vertikal");
    QTest::newRow("win95 vertical") << "win95" << true;
    QTest::newRow("win95 horizontal") << "win95" << false;
    QTest::newRow("modern vertical") << "modern" << true;
    QTest::newRow("modern horizontal") << "modern" << false;
}

void Win95Test::trenner_linie() {
    QFETCH(QString, design);
    QFETCH(bool, vertikal);
    ::design(design);
    QWidget fenster;
    // trenner returns a separator for the given orientation.
    auto* linie = trenner(&fenster, vertikal);
    // A vertical line goes into a horizontal layout, so it stretches along the height and keeps
    // its thickness across.
    auto* layout = vertikal ? static_cast<QBoxLayout*>(new QHBoxLayout(&fenster))
                            : static_cast<QBoxLayout*>(new QVBoxLayout(&fenster));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(linie);
    // The stretch takes the rest of the room, so the line cannot widen across its direction.
    layout->addStretch();
    fenster.resize(50, 50);
    fenster.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fenster));
    const int dicke = design == "win95" ? 2 : 1;
    QCOMPARE(vertikal ? linie->width() : linie->height(), dicke);
    QCOMPARE(vertikal ? linie->height() : linie->width(), 50);  // fills along the line
    const QImage bild = linie->grab().toImage();
    // The lambda swaps axes for the orientation: quer is across the line, laengs is along it.
    auto an = [&](int quer, int laengs) {
        return vertikal ? pixel(bild, quer, laengs) : pixel(bild, laengs, quer);
    };
    // Both ends and the middle are checked, so the colours must run the full length of the line.
    for (int laengs : {0, 25, 49}) {
        if (design == "win95") {
            QCOMPARE(an(0, laengs), SHADOW);
            QCOMPARE(an(1, laengs), HILITE);
        } else {
            QCOMPARE(an(0, laengs), RAND);
        }
    }
}

void Win95Test::fenster_klassisch() {
    design("win95");
    QWidget desktop;
    // The desktop gets a TEAL background, so any pixel outside the window shows TEAL.
    QPalette teal = desktop.palette();
    teal.setColor(QPalette::Window, TEAL);
    desktop.setPalette(teal);
    // The arguments are parent, title and icon.
    auto* fenster = new Fenster(&desktop, "Händler", make_icon("haendler"));
    fenster->setGeometry(0, 0, 200, 150);
    desktop.resize(220, 170);
    desktop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&desktop));
    // The classic window has a 2-pixel frame.
    QCOMPARE(fenster->frameWidth(), 2);
    // The title bar 1 pixel inside the 2-pixel border, the content 2 pixels.
    QCOMPARE(fenster->titelleiste->geometry().topLeft(), QPoint(3, 3));
    QCOMPARE(fenster->titelleiste->width(), 200 - 2 * 3);
    QCOMPARE(fenster->inhalt->x(), 4);
    // Below the title bar comes one pixel of gap, then two more pixels before the content starts.
    QCOMPARE(fenster->inhalt->y(), fenster->titelleiste->geometry().bottom() + 1 + 1 + 2);
    // The content ends 4 pixels above the bottom edge: 149 − 4 = 145.
    QCOMPARE(fenster->inhalt->geometry().bottom(), 150 - 1 - 4);
    QVERIFY(fenster->titel_lbl->font().bold());
    QCOMPARE(fenster->titel_lbl->text(), QStringLiteral("Händler"));
    auto* icon = fenster->titelleiste->findChild<QLabel*>("icon");
    QVERIFY(icon);
    QCOMPARE(icon->x(), 2);
    // The label starts 3 pixels to the right of the icon, which sits 2 pixels into the title bar.
    QCOMPARE(fenster->titel_lbl->x(), icon->geometry().right() + 1 + 3);

    const QImage bild = desktop.grab().toImage();
    QCOMPARE(pixel(bild, 0, 0), HILITE);  // raised border
    QCOMPARE(pixel(bild, 199, 149), DARK);
    QCOMPARE(pixel(bild, 2, 2), FACE);      // the gap around the title bar
    QCOMPARE(pixel(bild, 190, 5), NAVY);    // the title bar
    QCOMPARE(pixel(bild, 100, 140), FACE);  // the content, not the desktop
    QCOMPARE(pixel(bild, 210, 160), TEAL);  // the desktop
    // Title text in WHITE on the NAVY bar.
    QCOMPARE(fenster->titel_lbl->palette().color(QPalette::WindowText), WHITE);

    // set_titel replaces the label text.
    fenster->set_titel("Händler (3)");
    QCOMPARE(fenster->titel_lbl->text(), QStringLiteral("Händler (3)"));
}

void Win95Test::fenster_modern() {
    design("modern");
    QWidget desktop;
    auto* fenster = new Fenster(&desktop, "Positionen", make_icon("neu"));
    fenster->setGeometry(0, 0, 200, 150);
    desktop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&desktop));
    // The modern window has no frame, and the content spans the full 200 pixels.
    QCOMPARE(fenster->frameWidth(), 0);
    QVERIFY(!fenster->findChild<QLabel*>("icon"));  // no icon in the modern design
    QVERIFY(fenster->titel_lbl->font().bold());
    QCOMPARE(fenster->titel_lbl->palette().color(QPalette::WindowText), DARK);
    QCOMPARE(fenster->titel_lbl->x(), 0);
    // The content starts 4 pixels below the title bar.
    QCOMPARE(fenster->inhalt->y(), fenster->titelleiste->geometry().bottom() + 1 + 4);
    QCOMPARE(fenster->inhalt->width(), 200);
    const QImage bild = fenster->grab().toImage();
    QCOMPARE(pixel(bild, 0, 0), FACE);
    // Both corners show FACE, so no border is painted.
    QCOMPARE(pixel(bild, 199, 149), FACE);
}

void Win95Test::statusleiste_felder_data() {
    QTest::addColumn<QString>("design");
    QTest::newRow("win95") << "win95";
    QTest::newRow("modern") << "modern";
}

void Win95Test::statusleiste_felder() {
    QFETCH(QString, design);
    ::design(design);
    QWidget fenster;
    // Each field gets a width in digits. 0 means the field takes the rest of the bar.
    auto* leiste = new Statusleiste(&fenster, {{"text", 0}, {"summe", 20}, {"db", 12}});
    leiste->setGeometry(0, 0, 600, leiste->sizeHint().height());
    fenster.resize(600, 40);
    fenster.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fenster));
    QLabel* text = leiste->feld("text");
    QLabel* summe = leiste->feld("summe");
    QLabel* db = leiste->feld("db");
    QVERIFY(text && summe && db);
    // An unknown name gives a null pointer, not a new field.
    QCOMPARE(leiste->feld("gibt es nicht"), nullptr);

    const int rand = design == "win95" ? 1 : 0;
    const int ziffer = summe->fontMetrics().horizontalAdvance(u'0');
    // Digits × digit width, plus 4 padding and the border on each side, for example 6-pixel digits
    // in win95: 120 + 8 + 2 = 130.
    QCOMPARE(summe->width(), 20 * ziffer + 2 * 4 + 2 * rand);
    QCOMPARE(db->width(), 12 * ziffer + 2 * 4 + 2 * rand);
    // From the left in the given order, 2 pixels apart and 2 from top and bottom; the field of
    // width 0 takes the rest.
    QCOMPARE(text->x(), 0);
    QCOMPARE(summe->x(), text->geometry().right() + 1 + 2);
    QCOMPARE(db->x(), summe->geometry().right() + 1 + 2);
    // The last field ends 2 pixels before the right edge.
    QCOMPARE(db->geometry().right(), 600 - 1 - 2);
    QCOMPARE(text->y(), 2);
    QCOMPARE(text->geometry().bottom(), leiste->height() - 1 - 2);
    // Classic fields have a 1-pixel sunken frame; modern fields have none.
    QCOMPARE(text->frameWidth(), rand);
    if (rand) QCOMPARE(text->frameShadow(), QFrame::Sunken);
    QCOMPARE(text->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);

    leiste->set("summe", " 1.234,56 €");
    QCOMPARE(summe->text(), QStringLiteral(" 1.234,56 €"));
    leiste->set("gibt es nicht", "x");  // ignored
    // The text starts 4 pixels inside the field.
    QCOMPARE(summe->contentsRect().left() + summe->margin() + summe->indent(), rand + 4);
}

void Win95Test::knopf_befehl_und_breite() {
    for (const char* name : {"win95", "modern"}) {
        design(name);
        QWidget fenster;
        int laeufe = 0;
        // The arguments are parent, text and command; further optional arguments are an icon and a
        // width.
        QPushButton* ok = knopf(&fenster, "OK", [&] { ++laeufe; });
        QCOMPARE(ok->parent(), &fenster);
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        fenster.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenster));
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(laeufe, 1);

        // The border is 1 pixel in modern and 2 in classic.
        const int rand = MODERN ? 1 : 2;
        QPushButton* breit = knopf(&fenster, "Abbrechen", {}, {}, 12);
        // For the plain button, 12 counts digit widths, plus 16 padding and the border twice, for
        // example 6-pixel digits in win95: 72 + 16 + 4 = 92.
        QCOMPARE(breit->width(), 12 * breit->fontMetrics().horizontalAdvance(u'0') + 16 + 2 * rand);
        const QPixmap bild = make_icon("prozent");
        QPushButton* mit_bild = knopf(&fenster, "Prozent...", {}, bild, 90);
        // With an icon, the test expects 90 taken as pixels, plus 12 padding and the border twice.
        QCOMPARE(mit_bild->width(), 90 + 12 + 2 * rand);
        QCOMPARE(mit_bild->iconSize(), QSize(16, 16));
        // The icon is shown at 16 × 16 with the given picture's pixels.
        QCOMPARE(mit_bild->icon().pixmap(16, 16).toImage().pixel(1, 1), bild.toImage().pixel(1, 1));
        // A button with no command does nothing on click, so the counter stays at 1.
        QTest::mouseClick(breit, Qt::LeftButton);  // no command: nothing happens
        QCOMPARE(laeufe, 1);
    }
}

void Win95Test::gruppe_rand_data() {
    QTest::addColumn<QString>("design");
    // The margins that a layout on the group box is expected to get in each design.
    QTest::addColumn<QMargins>("innenrand");
    QTest::newRow("win95") << "win95" << QMargins(6, 4, 6, 4);
    QTest::newRow("modern") << "modern" << QMargins(4, 2, 4, 2);
}

void Win95Test::gruppe_rand() {
    QFETCH(QString, design);
    QFETCH(QMargins, innenrand);
    ::design(design);
    QWidget fenster;
    QGroupBox* box = gruppe(&fenster, "Zeitraum");
    QCOMPARE(box->title(), QStringLiteral("Zeitraum"));
    // The layout is made after gruppe() returns, yet it is still expected to carry the design's
    // margins.
    auto* layout = new QVBoxLayout(box);
    auto* feld = new QLineEdit(box);
    layout->addWidget(feld);
    box->setGeometry(0, 0, 200, 80);
    fenster.resize(220, 100);
    fenster.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fenster));
    QCOMPARE(layout->contentsMargins(), innenrand);
    // The field starts at the group's content edge plus the left margin.
    QCOMPARE(feld->x(), box->contentsRect().left() + innenrand.left());
    if (design == "modern") {
        // No border: the content starts 4 pixels from the edge, below the title, also after
        // the title changed.
        box->setTitle("Zeitraum der Abrechnung");
        QCOMPARE(box->contentsMargins().left(), 0);
        QCOMPARE(box->contentsMargins().right(), 0);
        // The top margin leaves room for at least one line of the title.
        QVERIFY(box->contentsMargins().top() >= box->fontMetrics().height());
        QCOMPARE(feld->x(), 4);
    }
    // A caller's own margins still win.
    auto* eigener = new QVBoxLayout(gruppe(&fenster, "x"));
    eigener->setContentsMargins(0, 0, 0, 0);
    // Margins the caller sets explicitly are kept, not overwritten with the design's values.
    QCOMPARE(eigener->contentsMargins(), QMargins());
    // The group's children keep the normal font.
    QVERIFY(!feld->font().bold());
    const QImage bild = box->grab().toImage();
    if (design == "win95") {
        // The groove along the bottom: SHADOW above HILITE.
        QCOMPARE(pixel(bild, 100, bild.height() - 2), SHADOW);
        QCOMPARE(pixel(bild, 100, bild.height() - 1), HILITE);
    } else {
        // No border anywhere.
        QCOMPARE(pixel(bild, 100, bild.height() - 1), FACE);
        QCOMPARE(pixel(bild, 0, bild.height() / 2), FACE);
        QCOMPARE(pixel(bild, bild.width() - 1, bild.height() / 2), FACE);
    }
}

void Win95Test::scroll_tree_zeilen_data() {
    QTest::addColumn<QString>("design");
    QTest::newRow("win95") << "win95";
    QTest::newRow("modern") << "modern";
}

void Win95Test::scroll_tree_zeilen() {
    QFETCH(QString, design);
    ::design(design);
    QWidget fenster;
    auto* spalte = new QVBoxLayout(&fenster);
    // scroll_tree returns the frame and the tree inside it.
    const auto [rahmen, tree] = scroll_tree(&fenster);
    spalte->addWidget(rahmen);
    QStandardItemModel model(0, 2);
    for (const char* name : {"Müller GmbH", "Schmidt & Söhne", "Handy-Eck"})
        model.appendRow({new QStandardItem(name), new QStandardItem("12,50 €")});
    // The child row makes item 0 expandable, which the double-click check needs.
    model.item(0)->appendRow(new QStandardItem("Tochter"));
    tree->setModel(&model);
    fenster.resize(300, 200);
    fenster.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fenster));

    QCOMPARE(tree->parentWidget(), rahmen);
    QCOMPARE(rahmen->contentsMargins(),
             design == "win95" ? QMargins(2, 2, 2, 2) : QMargins(1, 1, 1, 1));
    // The tree fills exactly the frame's content area and has no frame of its own.
    QCOMPARE(tree->geometry(), rahmen->contentsRect());
    QCOMPARE(tree->frameWidth(), 0);
    for (int zeile = 0; zeile < 3; ++zeile)
        QCOMPARE(tree->visualRect(model.index(zeile, 0)).height(), zeilenhoehe());
    // Both bars are expected to show even with only three rows in the table.
    QVERIFY(tree->verticalScrollBar()->isVisible());
    QVERIFY(tree->horizontalScrollBar()->isVisible());
    QCOMPARE(tree->verticalScrollBar()->width(), design == "win95" ? 16 : 12);

    // Double click does not expand; the caller decides by column.
    const QRect erste = tree->visualRect(model.index(0, 0));
    // A double click on the expandable row must leave it collapsed.
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, erste.center());
    QVERIFY(!tree->isExpanded(model.index(0, 0)));

    // A selected row: SEL_BG with SEL_FG text, also when the table has no focus.
    tree->setCurrentIndex(model.index(1, 1));
    tree->selectionModel()->select(model.index(1, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Moving focus to the window means the selection is painted with the inactive palette.
    fenster.setFocus();
    const QRect zweite = tree->visualRect(model.index(1, 1));
    const QImage bild = tree->viewport()->grab().toImage();
    QCOMPARE(pixel(bild, zweite.right() - 2, zweite.center().y()), SEL_BG);
    // Item 0 is collapsed, so three rows show and y = 3 × row height + 2 lies below them, on the
    // WHITE viewport.
    QCOMPARE(pixel(bild, zweite.right() - 2, 3 * zeilenhoehe() + 2), WHITE);
    // The inactive highlighted text and the active highlight both use the selection colours.
    QCOMPARE(tree->palette().color(QPalette::Inactive, QPalette::HighlightedText), SEL_FG);
    QCOMPARE(tree->palette().color(QPalette::Active, QPalette::Highlight), SEL_BG);
}

// Creates the QApplication and runs every private slot of Win95Test in declaration order.
QTEST_MAIN(Win95Test)
#include "win95_test.moc"
