// Crisp pixels on screens scaled by a fractional factor (125 %, 150 %): the classic design's 3-D
// edges and the pixel icons, rendered into images of device pixel ratio 1.25, 1.5 and 1.75, have no
// blended colours, and every edge is a whole number of device pixels wide, the same on all sides.
// The widgets stand at an odd logical position, so that their edges begin between device pixels.
#include <kelvaro/gui/dialog.h>
#include <kelvaro/gui/win95.h>

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QStyleOptionGroupBox>
#include <QVBoxLayout>
#include <QtMath>
#include <QtTest>

#include <functional>

using namespace kelvaro::gui;

namespace {

// A widget rendered at a device pixel ratio, and where it stands in the picture (device pixels).
struct Gerendert {
    QImage bild;
    QRect geraet;
};

// A logical rectangle on the device grid: each edge at the nearest device pixel boundary.
QRect im_geraet(const QRect& r, qreal dpr) {
    const int links = qRound(r.left() * dpr), oben = qRound(r.top() * dpr);
    return {links, oben, qRound((r.left() + r.width()) * dpr) - links,
            qRound((r.top() + r.height()) * dpr) - oben};
}

// Where `w` stands in the picture of `fenster`, in device pixels.
QRect im_geraet(QWidget* w, QWidget* fenster, qreal dpr) {
    return im_geraet(QRect(w->mapTo(fenster, QPoint(0, 0)), w->size()), dpr);
}

// Renders `w` standing at logical (3, 3) in a FACE-coloured carrier.
Gerendert rendern(QWidget* traeger, QWidget* w, qreal dpr) {
    w->move(3, 3);
    traeger->resize(w->width() + 6, w->height() + 6);
    QImage bild(qCeil(traeger->width() * dpr), qCeil(traeger->height() * dpr),
                QImage::Format_ARGB32);
    bild.setDevicePixelRatio(dpr);
    bild.fill(FACE);
    traeger->render(&bild);
    return {bild, im_geraet(w, traeger, dpr)};
}

QString farbe(QRgb c) {
    return QColor(c).name();
}

// The device pixels of band `ring` (each `k` pixels wide) along one side of `r`, corners left out.
enum class Seite { oben, unten, links, rechts };
QList<QRgb> band(const QImage& bild, const QRect& r, Seite seite, int ring, int k, int ringe) {
    QList<QRgb> punkte;
    const int rand = ringe * k;
    for (int tiefe = ring * k; tiefe < (ring + 1) * k; ++tiefe) {
        if (seite == Seite::oben || seite == Seite::unten) {
            const int y = seite == Seite::oben ? r.top() + tiefe : r.bottom() - tiefe;
            for (int x = r.left() + rand; x <= r.right() - rand; ++x) punkte << bild.pixel(x, y);
        } else {
            const int x = seite == Seite::links ? r.left() + tiefe : r.right() - tiefe;
            for (int y = r.top() + rand; y <= r.bottom() - rand; ++y) punkte << bild.pixel(x, y);
        }
    }
    return punkte;
}

// Checks that the edge of `r` has `oben_links.size()` rings, each ganze_skala(dpr) device pixels
// wide, each in one pure colour along its side: the given ones top and left, `unten_rechts`
// bottom and right; and that no pixel of the whole edge (corners included) is a blended colour.
// Without `mit_oben` the top edge (a group box's title stands in it) is left out.
void kante_pruefen(const Gerendert& g, qreal dpr, const QList<QColor>& oben_links,
                   const QList<QColor>& unten_rechts, bool mit_oben = true) {
    const int k = ganze_skala(dpr);
    const int ringe = static_cast<int>(oben_links.size());
    const QSet<QRgb> erlaubt{HILITE.rgb(), LIGHT.rgb(), SHADOW.rgb(), DARK.rgb(), FACE.rgb()};
    for (int y = g.geraet.top(); y <= g.geraet.bottom(); ++y)
        for (int x = g.geraet.left(); x <= g.geraet.right(); ++x) {
            const bool im_rand =
                x < g.geraet.left() + ringe * k || x > g.geraet.right() - ringe * k ||
                (mit_oben && y < g.geraet.top() + ringe * k) || y > g.geraet.bottom() - ringe * k;
            if (!im_rand) continue;
            QVERIFY2(erlaubt.contains(g.bild.pixel(x, y)),
                     qPrintable(QStringLiteral("Mischfarbe %1 bei %2,%3")
                                    .arg(farbe(g.bild.pixel(x, y)))
                                    .arg(x)
                                    .arg(y)));
        }
    for (int ring = 0; ring < ringe; ++ring) {
        for (Seite seite : {Seite::oben, Seite::unten, Seite::links, Seite::rechts}) {
            if (seite == Seite::oben && !mit_oben) continue;
            const bool hell = seite == Seite::oben || seite == Seite::links;
            const QRgb soll = (hell ? oben_links : unten_rechts)[ring].rgb();
            const QList<QRgb> punkte = band(g.bild, g.geraet, seite, ring, k, ringe);
            QVERIFY(!punkte.isEmpty());
            for (QRgb p : punkte)
                QVERIFY2(p == soll, qPrintable(QStringLiteral("Ring %1, Seite %2: %3 statt %4")
                                                   .arg(ring)
                                                   .arg(static_cast<int>(seite))
                                                   .arg(farbe(p), farbe(soll))));
        }
    }
}

// Every pixel of `r` is transparent or opaque in a colour of `farben`.
void nur_farben(const QImage& bild, const QRect& r, const QSet<QRgb>& farben) {
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = bild.pixel(x, y);
            if (qAlpha(p) == 0) continue;
            QVERIFY2(qAlpha(p) == 255 && farben.contains(p),
                     qPrintable(QStringLiteral("%1 bei %2,%3").arg(farbe(p)).arg(x).arg(y)));
        }
}

QSet<QRgb> icon_farben() {
    QSet<QRgb> farben;
    for (const QColor& c : PALETTE()) farben << c.rgb();
    return farben;
}

}  // namespace

class SchaerfeTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        design_setzen(QStringLiteral("win95"));
        KLASSISCH = true;
        apply(*qApp);
    }

    void ganze_skala_rundet_ab() {
        const std::pair<qreal, int> faelle[] = {{0.5, 1},  {1.0, 1}, {1.25, 1}, {1.5, 1},
                                                {1.75, 1}, {2.0, 2}, {2.5, 2},  {3.0, 3}};
        for (const auto& [dpr, ganz] : faelle) QCOMPARE(ganze_skala(dpr), ganz);
    }

    // Every icon at every ratio and scale: 16·scale logical pixels square, each icon pixel a
    // whole block of ganze_skala(scale × ratio) device pixels, centred (the warning box's icon,
    // scale 2, fills its place at 1.5 with blocks of 3); at a whole ratio exactly the icon scaled.
    void icons_in_ganzen_pixeln_data() {
        QTest::addColumn<qreal>("dpr");
        for (qreal dpr : {1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0})
            QTest::newRow(qPrintable(QString::number(dpr))) << dpr;
    }
    void icons_in_ganzen_pixeln() {
        QFETCH(qreal, dpr);
        for (auto it = ICONS().cbegin(); it != ICONS().cend(); ++it) {
            for (int scale : {1, 2, 3, 6}) {
                const int k = ganze_skala(scale * dpr);
                const QPixmap icon = make_icon(it.key(), scale, dpr);
                QCOMPARE(icon.deviceIndependentSize(), QSizeF(16.0 * scale, 16.0 * scale));
                QCOMPARE(icon.width(), qRound(16 * scale * dpr));
                const QImage soll =
                    bild_aus_zeilen(it.value(), k).convertToFormat(QImage::Format_ARGB32);
                const int rand = (icon.width() - soll.width()) / 2;
                QImage ist = icon.toImage().convertToFormat(QImage::Format_ARGB32);
                QCOMPARE(ist.devicePixelRatio(), dpr);
                ist.setDevicePixelRatio(1);
                QCOMPARE(ist.copy(rand, rand, soll.width(), soll.height()), soll);
                // Nothing outside the centred icon.
                const QRect mitte(rand, rand, soll.width(), soll.height());
                for (int y = 0; y < ist.height(); ++y)
                    for (int x = 0; x < ist.width(); ++x)
                        if (!mitte.contains(x, y)) QCOMPARE(qAlpha(ist.pixel(x, y)), 0);
                if (dpr == qRound(dpr)) QCOMPARE(ist.size(), soll.size());
            }
        }
        // At 1 the picture is the one drawn from the rows.
        if (dpr == 1.0)
            QCOMPARE(make_icon(QStringLiteral("app"), 1, 1).toImage(),
                     QPixmap::fromImage(bild_aus_zeilen(ICONS().value(QStringLiteral("app"))))
                         .toImage());
    }

    // Drawn by a tool-bar button standing between device pixels, the icon's pixels stay pure
    // palette colours on the face. (A label scales its picture to its own screen's ratio, which
    // offscreen is 1, so it cannot be checked this way; the pictures of scripts/bilder show it.)
    void icons_gezeichnet_data() { icons_in_ganzen_pixeln_data(); }
    void icons_gezeichnet() {
        QFETCH(qreal, dpr);
        QWidget traeger;
        traeger.setAutoFillBackground(true);
        QSet<QRgb> farben = icon_farben();
        farben << FACE.rgb();

        auto* knopf =
            new ToolbarButton(&traeger, QString(), make_icon(QStringLiteral("neu"), 1, dpr), {});
        knopf->resize(knopf->sizeHint());
        const Gerendert t = rendern(&traeger, knopf, dpr);
        nur_farben(t.bild, t.geraet, farben);
    }

    // The classic edges of frames, fields, buttons and the status bar's fields.
    void kanten_data() {
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<QString>("was");
        for (qreal dpr : {1.0, 1.25, 1.5, 1.75, 2.0})
            for (const char* was : {"sunken", "fenster", "knopf", "knopf_gedrueckt", "feld",
                                    "statusfeld", "toolbar_gedrueckt", "gruppe"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(was).arg(dpr)))
                    << dpr << QString::fromLatin1(was);
    }
    void kanten() {
        QFETCH(qreal, dpr);
        QFETCH(QString, was);
        QWidget traeger;
        traeger.setAutoFillBackground(true);
        QWidget* w = nullptr;
        QList<QColor> hell, dunkel;
        if (was == u"sunken") {
            w = new Sunken(&traeger);
            hell = {SHADOW, DARK};
            dunkel = {HILITE, LIGHT};
        } else if (was == u"fenster") {
            w = new Fenster(&traeger, QStringLiteral("Händler"));
            hell = {HILITE, LIGHT};
            dunkel = {DARK, SHADOW};
        } else if (was.startsWith(u"knopf")) {
            auto* k = knopf(&traeger, QStringLiteral("Abbrechen"), {}, {}, 10);
            k->setDown(was == u"knopf_gedrueckt");
            w = k;
            hell = k->isDown() ? QList<QColor>{DARK, SHADOW} : QList<QColor>{HILITE, FACE};
            dunkel = k->isDown() ? QList<QColor>{HILITE, FACE} : QList<QColor>{DARK, SHADOW};
        } else if (was == u"feld") {
            w = new QLineEdit(QStringLiteral("12,50"), &traeger);
            hell = {SHADOW, DARK};
            dunkel = {HILITE, FACE};
        } else if (was == u"statusfeld") {
            auto* leiste = new Statusleiste(&traeger, {{QStringLiteral("text"), 20}});
            leiste->adjustSize();
            // The field itself, not the bar: render the bar, check the field.
            w = leiste;
            hell = {SHADOW};
            dunkel = {HILITE};
        } else if (was == u"gruppe") {
            w = gruppe(&traeger, QStringLiteral("Datenbank"));
            w->setMinimumSize(200, 80);  // the title well inside the groove's ends
            auto* innen = new QVBoxLayout(w);
            innen->addWidget(new QWidget(w));
            hell = {SHADOW, HILITE};
            dunkel = {HILITE, SHADOW};
        } else {
            auto* t = new ToolbarButton(&traeger, QStringLiteral("Neu"),
                                        make_icon(QStringLiteral("neu"), 1, dpr), {});
            t->setDown(true);
            w = t;
            hell = {SHADOW};
            dunkel = {HILITE};
        }
        w->resize(w->sizeHint().expandedTo({60, 24}));
        Gerendert g = rendern(&traeger, w, dpr);
        if (was == u"statusfeld") {
            QWidget* feld = static_cast<Statusleiste*>(w)->feld(QStringLiteral("text"));
            g.geraet = im_geraet(feld, &traeger, dpr);
        }
        if (auto* box = qobject_cast<QGroupBox*>(w)) {
            // The groove stands below the middle of the title.
            QStyleOptionGroupBox option;
            option.initFrom(box);
            option.text = box->title();
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            const QRect rahmen = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                              QStyle::SC_GroupBoxFrame, box);
            g.geraet = im_geraet(rahmen.translated(box->pos()), dpr);
            kante_pruefen(g, dpr, hell, dunkel, false);
            return;
        }
        kante_pruefen(g, dpr, hell, dunkel);
    }

    // A dialog's raised border, and its buttons inside it (at whatever position the layout gives
    // them), with the separator line below the title bar.
    void dialog_und_knoepfe_data() {
        QTest::addColumn<qreal>("dpr");
        for (qreal dpr : {1.25, 1.5, 1.75}) QTest::newRow(qPrintable(QString::number(dpr))) << dpr;
    }
    void dialog_und_knoepfe() {
        QFETCH(qreal, dpr);
        QWidget haupt;
        auto* dialog = new Dialog(&haupt, QStringLiteral("Probe"));
        dialog->hauptlayout()->addWidget(trenner(dialog, false));
        dialog->ok_abbrechen([] {});
        dialog->adjustSize();
        QImage bild(qCeil(dialog->width() * dpr), qCeil(dialog->height() * dpr),
                    QImage::Format_ARGB32);
        bild.setDevicePixelRatio(dpr);
        bild.fill(Qt::magenta);
        dialog->render(&bild);
        kante_pruefen({bild, im_geraet(dialog->rect(), dpr)}, dpr, {HILITE, LIGHT}, {DARK, SHADOW});

        const auto geraet = [dpr, dialog](QWidget* w) { return im_geraet(w, dialog, dpr); };
        auto* abbrechen = dialog->findChild<QPushButton*>(QStringLiteral("knopf_1"));
        QVERIFY(abbrechen);
        kante_pruefen({bild, geraet(abbrechen)}, dpr, {HILITE, FACE}, {DARK, SHADOW});

        // The separator: one line of SHADOW above one of HILITE, each ganze_skala pixels high.
        QFrame* linie = nullptr;
        for (QFrame* f : dialog->findChildren<QFrame*>())
            if (f->height() == 2 && f->width() > 20) linie = f;
        QVERIFY(linie);
        const QRect t = geraet(linie);
        const int k = ganze_skala(dpr);
        for (int x = t.left(); x <= t.right(); ++x)
            for (int y = t.top(); y < t.top() + 2 * k; ++y)
                QCOMPARE(farbe(bild.pixel(x, y)), farbe((y < t.top() + k ? SHADOW : HILITE).rgb()));
        delete dialog;
    }
};

QTEST_MAIN(SchaerfeTest)
#include "schaerfe_test.moc"
