// The self-drawn menus. A menu window is a Qt::Popup: while it is shown it receives every mouse
// and key event of the application (presses outside included) and nothing it swallows is replayed
// to the widget under the pointer. Rows are painted by themselves; the window does all the mouse
// and key handling, so its rows need no bindings of their own.
#include <kelvaro/gui/menue.h>

#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/win32.h>
#include <kelvaro/gui/win95.h>

#include <QApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace kelvaro::gui {

namespace {

constexpr int FOKUS_INTERVALL_MS = 250;
constexpr int LABEL_RAND = 18;     // left and right of a row's label
constexpr int KUERZEL_RAND = 12;   // left and right of a row's accelerator text
constexpr int TRENNER_HOEHE = 8;   // height of a separator strip
constexpr int EINTRAG_RAND_X = 7;  // bar entry: inner margin left and right
constexpr int EINTRAG_RAND_Y = 2;  // ... top and bottom
constexpr int EINTRAG_RAHMEN = 1;  // ... border width

// Row background and vertical inner margin of the active design.
QColor zeilen_hintergrund() {
    return MODERN ? WHITE : FACE;
}
int zeilen_rand_y() {
    return MODERN ? 4 : 2;
}
// Width of the menu window's border: raised 2 px (win95) or a 1-px outline (modern).
int fenster_rahmen() {
    return MODERN ? 1 : 2;
}

// A raised border `breite` pixels wide, light at the top and left, dark at the bottom and right.
void erhaben_zeichnen(QPainter& p, const QRect& r, int breite) {
    const QColor hell[] = {HILITE, LIGHT};
    const QColor dunkel[] = {DARK, SHADOW};
    for (int i = 0; i < breite; ++i)
        kante(p, r, breite == 1 ? HILITE : hell[i], breite == 1 ? SHADOW : dunkel[i], i);
}

// The application still holds the keyboard focus: one of its windows is active. Both are asked,
// because while a popup is open Qt keeps its active window even after the system took the focus
// away, and only the focus window tells.
bool anwendung_hat_fokus() {
    return QApplication::activeWindow() != nullptr && QGuiApplication::focusWindow() != nullptr;
}

}  // namespace

// ---- the menu window -----------------------------------------------------------------------

// One command row: the label on the left, the accelerator text on the right.
class Menuezeile : public QWidget {
  public:
    Menuezeile(QWidget* fenster, const Popup& popup, int zeile, std::size_t eintrag)
        : QWidget(fenster), popup_(popup), zeile_(zeile), eintrag_(eintrag) {
        setObjectName(QStringLiteral("menue_zeile"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
    }

    QSize sizeHint() const override {
        const Menueeintrag& e = eintrag();
        const QFontMetrics fm(font());
        int breite = 2 * LABEL_RAND + fm.horizontalAdvance(e.label);
        if (!e.accelerator.isEmpty())
            breite += 2 * KUERZEL_RAND + fm.horizontalAdvance(e.accelerator);
        return {breite, fm.height() + 2 * zeilen_rand_y()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override {
        const Menueeintrag& e = eintrag();
        QPainter p(this);
        const bool gesperrt = e.state == Menueeintrag::Zustand::disabled;
        const bool markiert = popup_.aktiv() == zeile_ && !gesperrt;
        p.fillRect(rect(), markiert ? SEL_BG : zeilen_hintergrund());
        p.setPen(markiert ? SEL_FG : gesperrt ? SHADOW : DARK);
        p.setFont(font());
        const QRect innen = rect().adjusted(0, zeilen_rand_y(), 0, -zeilen_rand_y());
        p.drawText(innen.adjusted(LABEL_RAND, 0, -LABEL_RAND, 0),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, e.label);
        if (!e.accelerator.isEmpty())
            p.drawText(innen.adjusted(KUERZEL_RAND, 0, -KUERZEL_RAND, 0),
                       Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, e.accelerator);
    }

  private:
    // Looked up each time: entries may still be added while the menu is open.
    const Menueeintrag& eintrag() const { return popup_.eintraege()[eintrag_]; }

    const Popup& popup_;
    int zeile_;
    std::size_t eintrag_;
};

// A separator: an 8-pixel strip with a horizontal separator line across it, its top one pixel
// above the strip's middle.
class Trennstreifen : public QWidget {
  public:
    explicit Trennstreifen(QWidget* fenster) : QWidget(fenster), linie_(trenner(this, false)) {
        setObjectName(QStringLiteral("menue_trenner"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedHeight(TRENNER_HOEHE);
    }
    QSize sizeHint() const override { return {0, TRENNER_HOEHE}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), zeilen_hintergrund());
    }
    void resizeEvent(QResizeEvent*) override {
        const int hoehe = std::max({1, linie_->sizeHint().height(), linie_->minimumHeight()});
        linie_->setGeometry(0, height() / 2 - 1, width(), hoehe);
    }

  private:
    QFrame* linie_;
};

class Menuefenster : public QWidget {
  public:
    Menuefenster(Popup* popup, QWidget* master)
        : QWidget(master, Qt::Popup | Qt::FramelessWindowHint), popup_(popup) {
        setObjectName(QStringLiteral("menue_fenster"));
        // A press outside closes the menu and ends there; Qt must not replay it to the widget
        // under the pointer.
        setAttribute(Qt::WA_NoMouseReplay);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setFont(FONT());
        auto* spalte = new QVBoxLayout(this);
        spalte->setContentsMargins(fenster_rahmen(), fenster_rahmen(), fenster_rahmen(),
                                   fenster_rahmen());
        spalte->setSpacing(0);
        spalte->setSizeConstraint(QLayout::SetFixedSize);
    }

    // The popup lets go of its window before it hides it; events that still arrive are dropped.
    void loesen() { popup_ = nullptr; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), zeilen_hintergrund());
        if (MODERN) {
            p.setPen(RAND);
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        } else {
            erhaben_zeichnen(p, rect(), fenster_rahmen());
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        e->accept();
        if (popup_) popup_->_klick(e->globalPosition().toPoint());
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override { mousePressEvent(e); }
    void mouseMoveEvent(QMouseEvent* e) override {
        e->accept();
        if (popup_) popup_->_bewegung(e->globalPosition().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        e->accept();
        if (popup_ && e->button() == Qt::LeftButton)
            popup_->_loslassen(e->globalPosition().toPoint());
    }
    void keyPressEvent(QKeyEvent* e) override {
        e->accept();
        if (popup_) popup_->_taste(e->key());
    }
    // Qt may close a popup on its own (all popups at once, for instance); the menu then closes
    // properly, so that its bar does not keep an entry marked as open.
    void hideEvent(QHideEvent*) override {
        if (popup_) popup_->schliessen();
    }

  private:
    Popup* popup_;
};

// ---- Popup -----------------------------------------------------------------------------------

Popup::Popup(QWidget* master) : QObject(master), master_(master) {}

Popup::~Popup() {
    // The bar may be half destroyed already (the menus are its children): it is not told.
    leiste_ = nullptr;
    schliessen();
}

void Popup::add_command(const QString& label, std::function<void()> command,
                        const QString& accelerator, Zustand state) {
    eintraege_.push_back(
        {Menueeintrag::Art::befehl, label, std::move(command), accelerator, state});
}

void Popup::add_separator() {
    eintraege_.push_back({Menueeintrag::Art::trenner, {}, {}, {}, Zustand::normal});
}

QWidget* Popup::fenster() const {
    return fenster_;
}

QWidget* Popup::zeile(int i) const {
    if (i < 0 || i >= static_cast<int>(zeilen_.size())) return nullptr;
    return zeilen_[static_cast<std::size_t>(i)].widget;
}

void Popup::tk_popup(int x, int y) {
    oeffnen(x, y, nullptr);
}

void Popup::oeffnen(int x, int y, Menueleiste* leiste) {
    if (offen()) schliessen();
    leiste_ = leiste;

    auto* fenster = new Menuefenster(this, master_);
    for (std::size_t i = 0; i < eintraege_.size(); ++i) {
        const Menueeintrag& e = eintraege_[i];
        if (e.art == Menueeintrag::Art::trenner) {
            fenster->layout()->addWidget(new Trennstreifen(fenster));
            continue;
        }
        auto* zeile = new Menuezeile(fenster, *this, static_cast<int>(zeilen_.size()), i);
        fenster->layout()->addWidget(zeile);
        zeilen_.push_back({static_cast<int>(i), zeile});
    }
    fenster->adjustSize();

    // Moved into the screen the point lies on (the primary one if none): a menu opened near the
    // right or bottom edge ends at it, one opened left of or above the screen starts at its edge.
    QScreen* schirm = QGuiApplication::screenAt(QPoint(x, y));
    if (!schirm) schirm = QGuiApplication::primaryScreen();
    if (schirm) {
        const QRect flaeche = schirm->availableGeometry();
        x = std::max(flaeche.left(),
                     std::min(x, flaeche.left() + flaeche.width() - fenster->width()));
        y = std::max(flaeche.top(),
                     std::min(y, flaeche.top() + flaeche.height() - fenster->height()));
    }
    fenster->move(x, y);

    aktiv_ = -1;
    unter_zeiger_ = -1;
    fenster_ = fenster;
    fenster->show();
    fenster->raise();
    QWidget* hauptfenster = leiste_ ? leiste_->root() : master_->window();
    win32::besitzer_setzen(fenster, hauptfenster);
    fenster->setFocus(Qt::PopupFocusReason);

    fokuswache_ = new QTimer(fenster);
    fokuswache_->setInterval(FOKUS_INTERVALL_MS);
    QObject::connect(fokuswache_, &QTimer::timeout, fenster, [this] { _fokus_pruefen(); });
    fokuswache_->start();
}

void Popup::schliessen() {
    if (fokuswache_) fokuswache_->stop();
    fokuswache_ = nullptr;
    if (auto* fenster = static_cast<Menuefenster*>(fenster_.data())) {
        // Let go first: hiding the window reports back through its hideEvent.
        fenster_ = nullptr;
        fenster->loesen();
        zeilen_.clear();
        fenster->hide();  // ends the popup's grab
        fenster->deleteLater();
    }
    aktiv_ = -1;
    unter_zeiger_ = -1;
    if (leiste_) leiste_->_geschlossen(this);
}

bool Popup::_deaktiviert(int zeile) const {
    const auto& e =
        eintraege_[static_cast<std::size_t>(zeilen_[static_cast<std::size_t>(zeile)].eintrag)];
    return e.state == Zustand::disabled;
}

void Popup::_markieren(int zeile) {
    aktiv_ = zeile;
    for (const Zeile& z : zeilen_) z.widget->update();
}

void Popup::_schritt(int richtung) {
    const int n = static_cast<int>(zeilen_.size());
    if (n == 0) return;
    int i = aktiv_;
    if (i < 0) i = richtung > 0 ? -1 : n;
    i = ((i + richtung) % n + n) % n;
    for (int versuche = 1; _deaktiviert(i) && versuche < n; ++versuche)
        i = ((i + richtung) % n + n) % n;
    _markieren(i);
}

void Popup::_ausfuehren(int zeile) {
    if (zeile < 0 || zeile >= static_cast<int>(zeilen_.size()) || _deaktiviert(zeile)) return;
    std::function<void()> befehl =
        eintraege_[static_cast<std::size_t>(zeilen_[static_cast<std::size_t>(zeile)].eintrag)]
            .command;
    schliessen();
    // After the window and its grab are gone, so the command may open dialogs.
    if (befehl) QTimer::singleShot(0, master_, std::move(befehl));
}

bool Popup::_innen(const QPoint& global) const {
    if (!fenster_) return false;
    if (QWidget* w = QApplication::widgetAt(global)) return w->window() == fenster_;
    return fenster_->geometry().contains(global);
}

int Popup::_zeile_bei(const QPoint& global) const {
    for (std::size_t i = 0; i < zeilen_.size(); ++i) {
        const QWidget* z = zeilen_[i].widget;
        if (z->rect().contains(z->mapFromGlobal(global))) return static_cast<int>(i);
    }
    return -1;
}

void Popup::_klick(const QPoint& global) {
    if (_innen(global)) return;  // a release on a row runs it
    if (leiste_) {
        if (Leisteneintrag* knopf = leiste_->knopf_bei(global)) {
            if (knopf == leiste_->offener_knopf())
                schliessen();
            else
                leiste_->oeffnen(knopf);
            return;
        }
    }
    schliessen();
}

void Popup::_bewegung(const QPoint& global) {
    const int zeile = _innen(global) ? _zeile_bei(global) : -1;
    if (zeile != unter_zeiger_) {
        unter_zeiger_ = zeile;
        if (zeile >= 0) _markieren(zeile);
    }
    if (!leiste_ || _innen(global)) return;
    Leisteneintrag* knopf = leiste_->knopf_bei(global);
    if (knopf && knopf != leiste_->offener_knopf()) leiste_->oeffnen(knopf);
}

void Popup::_loslassen(const QPoint& global) {
    if (_innen(global)) _ausfuehren(_zeile_bei(global));
}

void Popup::_taste(int taste) {
    switch (taste) {
        case Qt::Key_Escape:
            schliessen();
            break;
        case Qt::Key_Up:
            _schritt(-1);
            break;
        case Qt::Key_Down:
            _schritt(+1);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            _ausfuehren(aktiv_);
            break;
        case Qt::Key_Left:
            if (leiste_) leiste_->nachbar(-1);
            break;
        case Qt::Key_Right:
            if (leiste_) leiste_->nachbar(+1);
            break;
        default:
            break;
    }
}

void Popup::_fokus_pruefen() {
    if (!anwendung_hat_fokus()) schliessen();
}

// ---- the bar -----------------------------------------------------------------------------------

Leisteneintrag::Leisteneintrag(Menueleiste* leiste, const QString& text, int underline)
    : QWidget(leiste),
      leiste_(leiste),
      text_(text),
      underline_(underline >= 0 && underline < text.size() ? underline : -1),
      popup_(new Popup(leiste)) {
    setObjectName(QStringLiteral("leisteneintrag"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(FONT());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Leisteneintrag::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text_) + 2 * (EINTRAG_RAND_X + EINTRAG_RAHMEN),
            fm.height() + 2 * (EINTRAG_RAND_Y + EINTRAG_RAHMEN)};
}

void Leisteneintrag::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool offen = leiste_->offener_knopf() == this;
    const bool schwebend = ueber_ && !leiste_->offener_knopf();
    QColor hintergrund = FACE;
    if (offen)
        hintergrund = SEL_BG;
    else if (schwebend && MODERN)
        hintergrund = LIGHT;
    p.fillRect(rect(), hintergrund);
    if (schwebend && !MODERN) erhaben_zeichnen(p, rect(), EINTRAG_RAHMEN);

    // The text, with the mnemonic letter underlined.
    QFont schrift = font();
    p.setPen(offen ? SEL_FG : DARK);
    const QFontMetrics fm(schrift);
    int x = EINTRAG_RAHMEN + EINTRAG_RAND_X;
    const int grundlinie = EINTRAG_RAHMEN + EINTRAG_RAND_Y + fm.ascent();
    auto stueck = [&](const QString& teil, bool unterstrichen) {
        if (teil.isEmpty()) return;
        schrift.setUnderline(unterstrichen);
        p.setFont(schrift);
        p.drawText(x, grundlinie, teil);
        x += fm.horizontalAdvance(teil);
    };
    if (underline_ < 0) {
        stueck(text_, false);
    } else {
        stueck(text_.left(underline_), false);
        stueck(text_.mid(underline_, 1), true);
        stueck(text_.mid(underline_ + 1), false);
    }
}

void Leisteneintrag::enterEvent(QEnterEvent*) {
    if (leiste_->offener_knopf()) return;
    ueber_ = true;
    update();
}

void Leisteneintrag::leaveEvent(QEvent*) {
    if (leiste_->offener_knopf()) return;
    ueber_ = false;
    update();
}

void Leisteneintrag::mousePressEvent(QMouseEvent* e) {
    e->accept();
    if (e->button() == Qt::LeftButton) leiste_->_klick(this);
}

Menueleiste::Menueleiste(QWidget* master, QWidget* root) : QFrame(master), root_(root) {
    setObjectName(QStringLiteral("menueleiste"));
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* reihe = new QHBoxLayout(this);
    reihe->setContentsMargins(0, 0, 0, 0);
    reihe->setSpacing(0);
    reihe->addStretch(1);
}

Menueleiste::~Menueleiste() {
    // Close an open menu while the bar is still whole; the menus die with the bar.
    schliessen();
}

Popup& Menueleiste::menue(const QString& label, int underline) {
    auto* knopf = new Leisteneintrag(this, label, underline);
    auto* reihe = static_cast<QHBoxLayout*>(layout());
    reihe->insertWidget(static_cast<int>(knoepfe_.size()), knopf);
    knoepfe_.push_back(knopf);
    if (knopf->underline() >= 0) {
        const QString buchstabe = label.mid(knopf->underline(), 1).toUpper();
        auto* taste = new QShortcut(QKeySequence(QStringLiteral("Alt+") + buchstabe), this);
        taste->setContext(Qt::ApplicationShortcut);
        QObject::connect(taste, &QShortcut::activated, this, [this, knopf] { _alt(knopf); });
    }
    return *knopf->popup();
}

Leisteneintrag* Menueleiste::knopf(const QString& text) const {
    for (Leisteneintrag* k : knoepfe_)
        if (k->text() == text) return k;
    return nullptr;
}

Leisteneintrag* Menueleiste::knopf_bei(const QPoint& global) const {
    // Asks which widget really lies there, so that a window covering the bar hides its entries.
    if (QWidget* w = QApplication::widgetAt(global)) {
        for (; w; w = w->isWindow() ? nullptr : w->parentWidget())
            if (auto* k = qobject_cast<Leisteneintrag*>(w); k && k->leiste_ == this) return k;
        return nullptr;
    }
    for (Leisteneintrag* k : knoepfe_)
        if (k->isVisible() && k->rect().contains(k->mapFromGlobal(global))) return k;
    return nullptr;
}

void Menueleiste::oeffnen(Leisteneintrag* knopf) {
    if (!knopf || gui::offen()) return;
    if (offener_knopf_) {
        // Detached first, so that its closing does not reset the bar.
        Popup* alt = offener_knopf_->popup();
        alt->leiste_ = nullptr;
        alt->schliessen();
    }
    offener_knopf_ = knopf;
    _darstellen();
    const QPoint unten_links = knopf->mapToGlobal(QPoint(0, knopf->height()));
    knopf->popup()->oeffnen(unten_links.x(), unten_links.y(), this);
}

void Menueleiste::schliessen() {
    if (offener_knopf_) offener_knopf_->popup()->schliessen();
}

void Menueleiste::nachbar(int richtung) {
    if (!offener_knopf_) return;
    const auto pos = std::find(knoepfe_.begin(), knoepfe_.end(), offener_knopf_) - knoepfe_.begin();
    const auto n = static_cast<std::ptrdiff_t>(knoepfe_.size());
    oeffnen(knoepfe_[static_cast<std::size_t>(((pos + richtung) % n + n) % n)]);
}

void Menueleiste::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), FACE);
}

void Menueleiste::_darstellen() {
    // Every entry flat again; hover comes back with the next entering of the pointer.
    for (Leisteneintrag* k : knoepfe_) {
        k->ueber_ = false;
        k->update();
    }
}

void Menueleiste::_klick(Leisteneintrag* knopf) {
    if (knopf == offener_knopf_)
        schliessen();
    else
        oeffnen(knopf);
}

void Menueleiste::_alt(Leisteneintrag* knopf) {
    oeffnen(knopf);
    if (knopf->popup()->offen()) knopf->popup()->_schritt(+1);
}

void Menueleiste::_geschlossen(Popup* popup) {
    if (offener_knopf_ && offener_knopf_->popup() == popup) {
        offener_knopf_ = nullptr;
        _darstellen();
    }
}

}  // namespace kelvaro::gui
