// The classic design's 1-pixel 3-D edges on whole device pixels. On a screen scaled by a
// fractional factor (1.25, 1.5) a line one logical pixel wide would fall across device pixels and
// be blended or come out one pixel here and two there; these helpers snap the rectangle to the
// device grid and draw each edge a whole number of device pixels wide. On a whole-numbered scale
// they draw in logical pixels exactly as before.
#include <kelvaro/gui/win95.h>

#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace kelvaro::gui {

namespace {

bool ganz(qreal wert) {
    return std::abs(wert - std::round(wert)) < 1e-6;
}

// True where the painter needs no snapping: a whole-numbered scale and shift, or a transformation
// (rotation, shear) that no grid could help.
bool ohne_raster(const QTransform& t) {
    if (t.type() > QTransform::TxScale) return true;
    return ganz(t.m11()) && ganz(t.m22()) && ganz(t.dx()) && ganz(t.dy());
}

// The logical rectangle in device pixels, each corner rounded to the nearest grid line.
QRect im_raster(const QTransform& t, const QRect& r) {
    const QPointF a = t.map(QPointF(r.left(), r.top()));
    const QPointF b = t.map(QPointF(r.left() + r.width(), r.top() + r.height()));
    const int links = qRound(std::min(a.x(), b.x())), rechts = qRound(std::max(a.x(), b.x()));
    const int oben = qRound(std::min(a.y(), b.y())), unten = qRound(std::max(a.y(), b.y()));
    return {links, oben, rechts - links, unten - oben};
}

// While it lives, the painter draws in device pixels of its device.
class InGeraetepixeln {
  public:
    explicit InGeraetepixeln(QPainter& maler) : maler_(maler) {
        maler_.save();
        maler_.setWorldTransform(maler_.deviceTransform().inverted() * maler_.worldTransform());
    }
    ~InGeraetepixeln() { maler_.restore(); }
    InGeraetepixeln(const InGeraetepixeln&) = delete;
    InGeraetepixeln& operator=(const InGeraetepixeln&) = delete;

  private:
    QPainter& maler_;
};

// Ring `ring` of `r` with edges `d` pixels wide, in the painter's current coordinates.
void ring_zeichnen(QPainter& maler, QRect r, int d, int ring, const QColor& oben_links,
                   const QColor& unten_rechts) {
    r.adjust(ring * d, ring * d, -ring * d, -ring * d);
    if (r.width() < 2 * d || r.height() < 2 * d) return;
    maler.fillRect(QRect(r.left(), r.top(), r.width() - d, d), oben_links);
    maler.fillRect(QRect(r.left(), r.top(), d, r.height() - d), oben_links);
    maler.fillRect(QRect(r.left(), r.bottom() - d + 1, r.width(), d), unten_rechts);
    maler.fillRect(QRect(r.right() - d + 1, r.top(), d, r.height()), unten_rechts);
}

// Runs `zeichnen(rechteck, breite)` with `r` either as it is with 1-pixel edges, or snapped to the
// device grid with edges ganze_skala device pixels wide.
template <class Zeichnen>
void im_raster_zeichnen(QPainter& maler, const QRect& r, Zeichnen zeichnen) {
    const QTransform t = maler.deviceTransform();
    if (ohne_raster(t)) {
        zeichnen(r, 1);
        return;
    }
    const QRect geraet = im_raster(t, r);
    InGeraetepixeln geraetepixel(maler);
    zeichnen(geraet, ganze_skala(std::min(std::abs(t.m11()), std::abs(t.m22()))));
}

}  // namespace

int ganze_skala(qreal dpr) {
    return std::max(1, static_cast<int>(std::floor(dpr + 1e-6)));
}

void kante(QPainter& maler, const QRect& r, const QColor& oben_links, const QColor& unten_rechts,
           int ring) {
    im_raster_zeichnen(maler, r, [&](const QRect& rechteck, int breite) {
        ring_zeichnen(maler, rechteck, breite, ring, oben_links, unten_rechts);
    });
}

void kanten_zeichnen(QPainter& maler, const QRect& r, const QColor& c1, const QColor& c2,
                     const QColor& c3, const QColor& c4, const QBrush* fuellung) {
    if (r.width() < 2 || r.height() < 2) return;
    const bool innen = r.width() > 4 && r.height() > 4;
    im_raster_zeichnen(maler, r, [&](const QRect& rechteck, int breite) {
        ring_zeichnen(maler, rechteck, breite, 0, c1, c2);
        if (innen) ring_zeichnen(maler, rechteck, breite, 1, c3, c4);
        if (fuellung)
            maler.fillRect(rechteck.adjusted(2 * breite, 2 * breite, -2 * breite, -2 * breite),
                           *fuellung);
    });
}

void win_panel(QPainter& maler, const QRect& r, const QPalette& p, bool versenkt,
               const QBrush* fuellung) {
    if (versenkt)
        kanten_zeichnen(maler, r, p.dark().color(), p.light().color(), p.shadow().color(),
                        p.midlight().color(), fuellung);
    else
        kanten_zeichnen(maler, r, p.light().color(), p.shadow().color(), p.midlight().color(),
                        p.dark().color(), fuellung);
}

void win_knopf(QPainter& maler, const QRect& r, const QPalette& p, bool versenkt,
               const QBrush* fuellung) {
    if (versenkt)
        kanten_zeichnen(maler, r, p.shadow().color(), p.light().color(), p.dark().color(),
                        p.button().color(), fuellung);
    else
        kanten_zeichnen(maler, r, p.light().color(), p.shadow().color(), p.button().color(),
                        p.dark().color(), fuellung);
}

void linien(QPainter& maler, const QRect& r, const QList<QColor>& farben, bool vertikal) {
    im_raster_zeichnen(maler, r, [&](const QRect& rechteck, int breite) {
        for (int i = 0; i < farben.size(); ++i) {
            const int ab = static_cast<int>(i) * breite;
            maler.fillRect(
                vertikal ? QRect(rechteck.left() + ab, rechteck.top(), breite, rechteck.height())
                         : QRect(rechteck.left(), rechteck.top() + ab, rechteck.width(), breite),
                farben[i]);
        }
    });
}

}  // namespace kelvaro::gui
