/*
 * Builds and runs the program tour: rundgang_schritte lists the steps, each with a lookup for its
 * target widget, and Rundgang shows them one at a time. For each step, zeigen resolves the target
 * and frames it with four red bar windows placed by markierung_rechnen. It shows a Blase bubble,
 * placed by blasen_position inside the main window's visible area, then swaps the new windows into
 * aktuell_ and removes the old ones. The bubble's buttons and keys call weiter, zurueck and
 * beenden through a QPointer, so a bubble that outlives its tour does nothing. One win32::Modal is
 * made for the first bubble, later bubbles only get the main window as owner, and beenden ends the
 * modal state before any window goes.
 */
#include <kelvaro/gui/rundgang.h>

#include <kelvaro/gui/app/app.h>
#include <kelvaro/gui/dialog.h>
#include <kelvaro/gui/menue.h>
#include <kelvaro/gui/rahmen.h>
#include <kelvaro/gui/win95.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace kelvaro::gui {

namespace {

// Distance of the bubble from its target, its margin to the window's edges, and where it stands
// when it fits neither below nor above the target.
constexpr int ABSTAND = 12;
constexpr int INNENABSTAND = 8;
constexpr int AUSWEICHEN = 40;
// The width at which the bubble's text wraps.
constexpr int UMBRUCH = 330;

// The widest line of `text` in `schrift`, at most `grenze`: the width of a label that wraps there.
int umbruchbreite(const QFont& schrift, const QString& text, int grenze) {
    const QFontMetrics masse(schrift);
    int breite = 0;
    for (const QString& zeile : text.split(QLatin1Char('\n')))
        breite = std::max(breite, masse.horizontalAdvance(zeile));
    return std::min(breite + 1, grenze);
}

// Works on a copy of the widget's palette and sets it back, so every other role keeps its value.
void farbe(QWidget* w, QPalette::ColorRole rolle, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(rolle, c);
    w->setPalette(p);
}

// The yellow speech bubble of one step: a black border around the header (light bulb and bold
// title), the text, and the footer with the step count and the buttons.
class Blase final : public QWidget, public NachVorn, public Abbrechbar {
  public:
    // n is the zero-based step index and anzahl the step count. The bubble is a frameless
    // top-level window parented to the main window, so Qt deletes it along with the main window.
    Blase(QWidget* hauptfenster, Rundgang* tour, const RundgangSchritt& schritt, int n, int anzahl)
        : QWidget(hauptfenster, Qt::Window | Qt::FramelessWindowHint), tour_(tour) {
        setObjectName(QStringLiteral("rundgang_blase"));
        setWindowTitle(schritt.titel);
        setAutoFillBackground(true);
        setFocusPolicy(Qt::StrongFocus);
        farbe(this, QPalette::Window, INFO_BG);
        farbe(this, QPalette::WindowText, DARK);

        auto* spalte = new QVBoxLayout(this);
        // Each margin is one pixel for the border drawn in paintEvent plus the padding, so no
        // child overlaps the black frame.
        spalte->setContentsMargins(1 + 10, 1 + 8, 1 + 10, 1 + 8);
        spalte->setSpacing(0);
        // With a fixed-size constraint the window takes exactly the layout's size hint, so
        // adjustSize in zeigen yields the bubble's final size for positioning.
        spalte->setSizeConstraint(QLayout::SetFixedSize);

        auto* kopf = new QHBoxLayout;
        kopf->setSpacing(6);
        auto* birne = new QLabel(this);
        birne->setPixmap(make_icon(QStringLiteral("birne")));
        kopf->addWidget(birne);
        auto* titel = new QLabel(schritt.titel, this);
        titel->setObjectName(QStringLiteral("titel"));
        titel->setFont(FONT_BOLD());
        kopf->addWidget(titel);
        kopf->addStretch(1);
        spalte->addLayout(kopf);

        auto* text = new QLabel(schritt.text, this);
        text->setObjectName(QStringLiteral("text"));
        text->setFont(FONT());
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Fixing the width to the widest line keeps short texts narrow, while anything wider than
        // UMBRUCH wraps at 330 pixels.
        text->setFixedWidth(umbruchbreite(text->font(), schritt.text, UMBRUCH));
        spalte->addSpacing(6);
        spalte->addWidget(text);
        spalte->addSpacing(8);

        // On the last step there is no Beenden button and the forward button reads Fertig; its
        // click still calls weiter, which ends the tour on the last index.
        const bool letzter = n == anzahl - 1;
        auto* fuss = new QHBoxLayout;
        fuss->setSpacing(0);
        auto* zaehler =
            new QLabel(QStringLiteral("Schritt %1 von %2").arg(n + 1).arg(anzahl), this);
        zaehler->setObjectName(QStringLiteral("schritt"));
        farbe(zaehler, QPalette::WindowText, SHADOW);
        fuss->addWidget(zaehler);
        // A little air between the count and the buttons when the footer is the widest row.
        fuss->addSpacing(12);
        fuss->addStretch(1);
        if (!letzter) {
            auto* ende = knopf(this, QStringLiteral("Beenden"), [this] { abbrechen(); });
            ende->setObjectName(QStringLiteral("beenden"));
            fuss->addWidget(ende);
            fuss->addSpacing(8);
        }
        auto* zurueck = knopf(this, QStringLiteral("< Zurück"), [this] {
            // tour_ reads null once the Rundgang is destroyed, and then the click does nothing.
            if (tour_) tour_->zurueck();
        });
        zurueck->setObjectName(QStringLiteral("zurueck"));
        // Disabled on step 0; zurueck itself also ignores a request there.
        zurueck->setEnabled(n > 0);
        fuss->addWidget(zurueck);
        fuss->addSpacing(4);
        auto* weiter =
            knopf(this, letzter ? QStringLiteral("Fertig") : QStringLiteral("Weiter >"), [this] {
                if (tour_) tour_->weiter();
            });
        weiter->setObjectName(QStringLiteral("weiter"));
        weiter->setDefault(true);
        fuss->addWidget(weiter);
        spalte->addLayout(fuss);

        // Return, Enter and the right arrow all go forward and the left arrow goes back;
        // window-wide shortcuts fire wherever the focus is inside the bubble.
        taste({Qt::Key_Return, Qt::Key_Enter, Qt::Key_Right}, [this] {
            if (tour_) tour_->weiter();
        });
        taste({Qt::Key_Left}, [this] {
            if (tour_) tour_->zurueck();
        });
        taste({Qt::Key_Escape}, [this] { abbrechen(); });
    }

    // Raises and activates through Qt and through win32::nach_vorn, then takes the keyboard focus
    // so the shortcuts respond at once.
    void nach_vorn(bool) override {
        raise();
        activateWindow();
        win32::nach_vorn(this);
        setFocus(Qt::OtherFocusReason);
    }

    void abbrechen() override {
        if (tour_) tour_->beenden();
    }

  protected:
    // A rectangle drawn with a one-pixel pen covers one pixel more than its size, so the rectangle
    // is shrunk by one to keep the right and bottom edges visible.
    void paintEvent(QPaintEvent*) override {
        QPainter maler(this);
        maler.setPen(DARK);
        maler.drawRect(rect().adjusted(0, 0, -1, -1));
    }

    // The window system's close request (and the main window's shutdown) ends the tour; a bubble
    // whose tour is gone just closes.
    void closeEvent(QCloseEvent* ereignis) override {
        // Ignoring the event keeps the window open; beenden then hides it and schedules its
        // deletion through entfernen.
        if (!tour_) return;
        ereignis->ignore();
        abbrechen();
    }

  private:
    // One QShortcut per key, each connected to a copy of befehl. They are children of the bubble
    // and go with it.
    void taste(std::initializer_list<Qt::Key> tasten, std::function<void()> befehl) {
        for (Qt::Key t : tasten) {
            auto* kurz = new QShortcut(QKeySequence(t), this);
            kurz->setContext(Qt::WindowShortcut);
            connect(kurz, &QShortcut::activated, this, befehl);
        }
    }

    // Guarded pointer: null after the tour is destroyed, which every callback checks.
    QPointer<Rundgang> tour_;
};

// One red bar of the frame around the target: never takes the focus or a click.
QWidget* balken(QWidget* hauptfenster, const QRect& r) {
    // Tool window, focus refusal, showing without activation and mouse transparency together keep
    // the bar from taking the focus from the bubble or a click from the window beneath it.
    auto* w = new QWidget(hauptfenster,
                          Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    w->setObjectName(QStringLiteral("rundgang_rahmen"));
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    w->setAutoFillBackground(true);
    farbe(w, QPalette::Window, QColor(0xff, 0x00, 0x00));
    w->setGeometry(r);
    return w;
}

// The target's widget, by the text of a tool bar button.
QWidget* werkzeug(const App* app, const QString& text) {
    // Looks the text up in the tool bar map. A null App or an unknown text gives null, which the
    // tour shows as a step without a frame.
    if (!app) return nullptr;
    const auto it = app->tb().find(text);
    return it == app->tb().end() ? nullptr : it->second;
}

}  // namespace

// ---- the steps
// -----------------------------------------------------------------------------------

std::vector<RundgangSchritt> rundgang_schritte(App& app) {
    // The steps look their targets up when shown; the window may have changed (or gone) by then.
    const QPointer<App> a(&app);
    // Converts the text once when the list is built; the returned lookup does the actual search
    // each time the step is shown.
    auto knopf_ziel = [a](const char* text) {
        return [a, t = QString::fromUtf8(text)]() -> QWidget* { return werkzeug(a, t); };
    };
    // Wraps a plain function over a const App. The guarded pointer makes the lookup return null
    // once the App is gone.
    auto ziel = [a](QWidget* (*holen)(const App&)) {
        return [a, holen]() -> QWidget* { return a ? holen(*a) : nullptr; };
    };
    return {
        {ziel([](const App& w) -> QWidget* {
             // With the classic frame and its own title bar, the first step frames the title bar;
             // otherwise it frames the menu bar.
             const Hauptrahmen* r = w.rahmen();
             if (r && r->klassisch() && r->titelleiste()) return r->titelleiste();
             return w.menueleiste();
         }),
         QStringLiteral("Willkommen zum Rundgang!"),
         QStringLiteral("In ein paar Schritten sehen Sie, wo Sie was finden.\n\nWeiter geht es mit "
                        "„Weiter >“ oder der Eingabetaste, beenden können Sie jederzeit mit Esc.")},
        {knopf_ziel("Händler"), QStringLiteral("Händler"),
         QStringLiteral("Hier legen Sie Ihre Unterhändler an: Name, Auszahlung in % und woran ihre "
                        "Positionen erkannt werden (freenet-Unterhändlernummer, Vodafone-VO-Nr. "
                        "oder Kundenname in GROSSBUCHSTABEN).")},
        {knopf_ziel("Neu"), QStringLiteral("Neue Abrechnung"),
         QStringLiteral("Für jeden Abrechnungszeitraum – meist ein Monat – legen Sie eine neue "
                        "Abrechnung an. Mit „Öffnen“ holen Sie frühere Abrechnungen wieder "
                        "hervor.")},
        {knopf_ziel("Import"), QStringLiteral("Dateien importieren"),
         QStringLiteral("Wählen Sie die CSV- und Excel-Dateien von freenet und Vodafone – gerne "
                        "mehrere auf einmal. Das Programm erkennt das Format selbst und warnt bei "
                        "doppelt importierten Dateien.")},
        {ziel([](const App& w) -> QWidget* { return w.f_h(); }), QStringLiteral("Händlerliste"),
         QStringLiteral("Links sehen Sie jeden Händler mit Anzahl der Positionen und "
                        "Auszahlungssumme.\n\n„(Nicht zugeordnet)“ ist alles, was keinem "
                        "Unterhändler gehört – meist Ihre eigene Filiale. Das wird nicht "
                        "exportiert.")},
        {ziel([](const App& w) -> QWidget* { return w.f_p(); }),
         QStringLiteral("Positionen prüfen"),
         QStringLiteral("Rechts stehen die Positionen des gewählten Händlers, gruppiert nach "
                        "Provisionsart.\n\n- Doppelklick auf eine Position: Betrag frei ändern\n"
                        "- Rechtsklick: Auszahlung 0 €, Händler zuweisen, ...\n- Blau = von Hand "
                        "geändert, Rot = durch Prozent-Regel geändert")},
        {ziel([](const App& w) -> QWidget* { return w.b_prozent(); }),
         QStringLiteral("Auszahlung in Prozent"),
         QStringLiteral(
             "Graue Gruppenzeile (Provisionsart) markieren und hier klicken – z. B. 80 % "
             "für den Sonderbonus. Mit „Als Standard merken“ gilt das auch in den "
             "nächsten Monaten automatisch.")},
        {knopf_ziel("Export"), QStringLiteral("Exportieren"),
         QStringLiteral("Zum Schluss erstellt „Export“ für jeden Händler eine Excel-Datei im "
                        "gewohnten Abrechnungsformat (Airtime darin als eine Summenzeile) und – "
                        "falls vorhanden – die Airtime-Liste.")},
        {ziel([](const App& w) -> QWidget* { return w.status(); }), QStringLiteral("Summen"),
         QStringLiteral("Unten sehen Sie immer die Summe der angezeigten bzw. markierten "
                        "Positionen: Provision laut Anbieter und Ihre Auszahlung.")},
        {ziel([](const App& w) -> QWidget* { return w.suchrahmen(); }), QStringLiteral("Suchen"),
         QStringLiteral("Rufnummer, Name oder Tarif eingeben – die Liste filtert sofort. "
                        "Tastenkürzel: Strg+F.")},
        {ziel([](const App& w) -> QWidget* {
             // Frames the menu bar's "?" button, or nothing when there is no menu bar.
             return w.menueleiste() ? w.menueleiste()->knopf(QStringLiteral("?")) : nullptr;
         }),
         QStringLiteral("Das war's!"),
         QStringLiteral("Diesen Rundgang, den Einrichtungs-Assistenten und die Tipps finden Sie "
                        "jederzeit hier im Menü „?“.\n\nViel Erfolg mit Kelvaro!")},
    };
}

// ---- pure computations
// ---------------------------------------------------------------------------

std::array<QRect, 4> markierung_rechnen(const QRect& ziel, int dicke) {
    // For example, target (100,50) sized 200×30 with dicke 3 gives top (97,47,206×3), bottom
    // (97,80,206×3), left (97,50,3×30) and right (300,50,3×30). The top and bottom bars span the
    // corners.
    const int x = ziel.x(), y = ziel.y(), b = ziel.width(), h = ziel.height();
    // Sizes below 1 are raised to 1, so an empty target or a thickness of 0 still gives valid
    // rectangles.
    auto mindestens = [](int x, int y, int b, int h) {
        return QRect(x, y, std::max(1, b), std::max(1, h));
    };
    return {mindestens(x - dicke, y - dicke, b + 2 * dicke, dicke),
            mindestens(x - dicke, y + h, b + 2 * dicke, dicke), mindestens(x - dicke, y, dicke, h),
            mindestens(x + b, y, dicke, h)};
}

// For example, area 1000×800 at (0,0), bubble 300×200, target (100,650) sized 80×20: below needs
// 682+200 = 882 > 800, above starts at 650−12−200 = 438 ≥ 0, so y = 438, x = 100. The clamps to
// [8,692] and [8,592] leave (100,438).
QPoint blasen_position(const std::optional<QRect>& ziel, const QSize& blase, const QRect& bereich) {
    const int w = blase.width(), h = blase.height();
    const int rx = bereich.x(), ry = bereich.y(), rw = bereich.width(), rh = bereich.height();
    int x = rx + (rw - w) / 2, y = ry + (rh - h) / 2;
    if (ziel) {
        x = ziel->x();
        const int unten = ziel->y() + ziel->height() + ABSTAND;
        const int oben = ziel->y() - ABSTAND - h;
        if (unten + h <= ry + rh)
            y = unten;
        else if (oben >= ry)
            y = oben;
        else {
            // Neither side fits, so the bubble overlaps the target, shifted right and down from
            // its top left corner; the clamps below pull it back into the area.
            x = ziel->x() + AUSWEICHEN;
            y = ziel->y() + AUSWEICHEN;
        }
    }
    // The right and bottom limits come last, so they win in a window too small for the bubble.
    x = std::min(std::max(x, rx + INNENABSTAND), rx + rw - w - INNENABSTAND);
    y = std::min(std::max(y, ry + INNENABSTAND), ry + rh - h - INNENABSTAND);
    return {x, y};
}

// ---- the tour
// ------------------------------------------------------------------------------------

Rundgang::Rundgang(QWidget* hauptfenster, std::vector<RundgangSchritt> schritte)
    : QObject(hauptfenster), hauptfenster_(hauptfenster), schritte_(std::move(schritte)) {
    // With no steps the tour is marked ended at once and shows nothing; weiter, zurueck and
    // beenden then return without effect.
    setObjectName(QStringLiteral("rundgang"));
    if (schritte_.empty()) {
        laeuft_ = false;
        return;
    }
    zeigen(0);
}

// beenden returns at once on an ended tour, so destroying one touches no windows.
Rundgang::~Rundgang() {
    beenden();
}

// With 11 steps, nr_ 10 ends the tour instead of asking for step 11.
void Rundgang::weiter() {
    if (!laeuft_) return;
    if (nr_ >= anzahl() - 1)
        beenden();
    else
        zeigen(nr_ + 1);
}

void Rundgang::zurueck() {
    if (laeuft_ && nr_ > 0) zeigen(nr_ - 1);
}

void Rundgang::beenden() {
    // The flag is cleared before any teardown, so a second call during it returns at once.
    if (!laeuft_) return;
    laeuft_ = false;
    // The owner first: a modal window destroyed while its owner is still disabled makes Windows
    // activate some other program's window.
    if (modal_) modal_->beenden();
    // Clears the current step's lock, bubble and bars; aktuell_ is left empty, so blase() returns
    // null and markierung() an empty list.
    entfernen(aktuell_);
    // The main window is activated again only while it is shown and not closing.
    if (hauptfenster_ && hauptfenster_->isVisible() && !schliesst())
        hauptfenster_->activateWindow();
}

QWidget* Rundgang::blase() const {
    return aktuell_.blase;
}

// Bars already destroyed or never made are skipped, so a step without a target gives an empty
// list.
QList<QWidget*> Rundgang::markierung() const {
    QList<QWidget*> fenster;
    for (const auto& r : aktuell_.rahmen)
        if (r) fenster.append(r);
    return fenster;
}

// Intersects the main window's global rectangle with its screen's available area. Without a
// screen, or when the window lies fully off it, the whole window rectangle is used. Only zeigen
// calls this, after it has checked hauptfenster_.
QRect Rundgang::bereich() const {
    const QRect haupt(hauptfenster_->mapToGlobal(QPoint(0, 0)), hauptfenster_->size());
    const QScreen* schirm = hauptfenster_->screen();
    const QRect sichtbar = schirm ? haupt & schirm->availableGeometry() : QRect();
    return sichtbar.isEmpty() ? haupt : sichtbar;
}

// Order follows markierung_rechnen: top, bottom, left, right. Each bar is shown first and then
// given the main window as owner.
void Rundgang::markieren(Anzeige& neu, const QRect& ziel) {
    const auto balken_rechtecke = markierung_rechnen(ziel);
    for (std::size_t i = 0; i < balken_rechtecke.size(); ++i) {
        QWidget* b = balken(hauptfenster_, balken_rechtecke[i]);
        b->show();
        win32::besitzer_setzen(b, hauptfenster_);
        neu.rahmen[i] = b;
    }
}

// The lock goes first. Windows are hidden at once but deleted later, so a bubble whose button slot
// is still running is not destroyed under it.
void Rundgang::entfernen(Anzeige& alt) {
    alt.sperre.reset();
    auto weg = [](QPointer<QWidget>& w) {
        if (w) {
            w->hide();
            w->deleteLater();
        }
        w = nullptr;
    };
    weg(alt.blase);
    for (auto& r : alt.rahmen) weg(r);
}

// n must lie in [0, anzahl()); weiter and zurueck keep it there.
void Rundgang::zeigen(int n) {
    if (!laeuft_) return;
    // A main window that is closing (or gone) gets no new step: the tour ends and its windows go.
    if (schliesst() || !hauptfenster_ || !hauptfenster_->isVisible()) {
        beenden();
        return;
    }
    nr_ = n;
    const RundgangSchritt& schritt = schritte_[static_cast<std::size_t>(n)];
    // Positions are read after pending layout work, so a window just resized reports its new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Delivering the posted events may close or delete the main window, hence the second check.
    if (!hauptfenster_) {
        beenden();
        return;
    }
    // The lookup runs now rather than when the list was built, so it sees the current widgets. A
    // hidden target counts as none and gets the centred bubble.
    QWidget* ziel = schritt.ziel ? schritt.ziel() : nullptr;
    std::optional<QRect> rechteck;
    if (ziel && ziel->isVisible()) rechteck = QRect(ziel->mapToGlobal(QPoint(0, 0)), ziel->size());

    // The new step's windows are built beside the old ones, so the main window is never without a
    // bubble or a lock in between.
    Anzeige neu;
    if (rechteck) markieren(neu, *rechteck);
    auto* blase = new Blase(hauptfenster_, this, schritt, n, anzahl());
    neu.blase = blase;
    // The fixed-size layout gives the final size here, which blasen_position needs.
    blase->adjustSize();
    blase->move(blasen_position(rechteck, blase->size(), bereich()));
    blase->show();
    blase->raise();
    blase->activateWindow();
    blase->setFocus(Qt::OtherFocusReason);
    // The first bubble sets up the modal state with the main window; later bubbles only get the
    // main window as owner, under the same modal state.
    if (!modal_)
        modal_ = std::make_unique<win32::Modal>(blase, hauptfenster_);
    else
        win32::besitzer_setzen(blase, hauptfenster_);
    // The new lock is taken before the old one goes, so the window's content stays locked.
    neu.sperre = std::make_unique<Sperre>(hauptfenster_, blase);

    // After the swap, neu holds the old step's windows and lock, which entfernen drops.
    std::swap(aktuell_, neu);
    entfernen(neu);
    // Activation and focus are taken again once the old windows are hidden, so the new bubble ends
    // up active.
    blase->activateWindow();
    blase->setFocus(Qt::OtherFocusReason);
}

}  // namespace kelvaro::gui
