/*
 * Builds the tip-of-the-day dialog and keeps its counter. The constructor lays out a white sunken
 * box holding a picture, a heading, a rule and a wrapped tip text. If the picture fails to load, a
 * scaled light-bulb icon is used instead. The box is sized once so the tallest tip fits, then
 * naechster() shows a tip. naechster() reads the counter from the shared settings map, maps it to
 * an index with tipp_index() and writes back the index plus one. The check box writes its state
 * into the same map on each toggle and again on closing.
 */
#include <kelvaro/gui/dialogs/tipp.h>

#include <kelvaro/gui/win95.h>

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

// Registers the pictures compiled into the library; the resource system wants this outside any
// namespace.
static void bilder_registrieren() {
    // Expands to the registration of the resource collection named bilder; tipp_bild() runs it
    // through a function-local static so it happens at most once.
    Q_INIT_RESOURCE(bilder);
}

namespace kelvaro::gui {

const std::array<QString, 14> TIPPS = {
    QStringLiteral("Airtime wird pro Händler in Prozent ausgezahlt (0 % = keine Airtime). Im "
                   "Export steht sie als eine Summenzeile, die Einzelposten kommen in eine eigene "
                   "Airtime-Liste."),
    QStringLiteral("Der Jahresbonus Neuaktivierung richtet sich nach der Anzahl Karten: Die "
                   "Staffel stellen Sie unter Händler > Standard-Staffel ein – oder im "
                   "Händler-Dialog eine eigene für einzelne Händler."),
    QStringLiteral("Sie können mehrere Dateien gleichzeitig importieren – zum Beispiel alle "
                   "freenet-Wochenlisten eines Monats und die Vodafone-Datei in einem Rutsch."),
    QStringLiteral("Markieren Sie eine ganze Provisionsart (die graue Zeile) und klicken Sie auf "
                   "„Prozent...“, um z. B. nur 80 % auszuzahlen. Mit dem Häkchen „Als Standard "
                   "merken“ gilt das automatisch auch in den nächsten Monaten."),
    QStringLiteral("Doppelklick auf eine Position – und Sie können den Auszahlungsbetrag direkt "
                   "überschreiben. Mit Pfeil runter geht es gleich in die nächste Zeile."),
    QStringLiteral("Blau dargestellte Beträge wurden von Hand geändert, rote weichen durch eine "
                   "Prozent-Regel von der Provision ab."),
    QStringLiteral("Eine Position soll gar nicht ausgezahlt werden? Rechtsklick > „Auszahlung "
                   "0 €“."),
    QStringLiteral("Die GROSSBUCHSTABEN-Regel hat einen Kunden falsch erwischt? Rechtsklick > "
                   "„Händler zuweisen...“ – diese Zuordnung hat immer Vorrang."),
    QStringLiteral("Unter „(Nicht zugeordnet)“ sehen Sie alles, was keinem Unterhändler gehört – "
                   "meist Ihre eigene Filiale. Diese Positionen werden nicht exportiert."),
    QStringLiteral("Mit Strg+F springen Sie ins Suchfeld. Gesucht wird in Rufnummer, Name, Tarif, "
                   "Provisionsart und mehr."),
    QStringLiteral("Wurde eine Datei versehentlich doppelt oder falsch importiert? Datei > "
                   "Importierte Dateien... – dort lässt sie sich wieder entfernen."),
    QStringLiteral("Erstellen Sie ab und zu eine Datensicherung: Datei > Datensicherung "
                   "erstellen..."),
    QStringLiteral("Alle Änderungen werden sofort gespeichert. Ein „Speichern“-Knopf ist daher "
                   "nicht nötig."),
    QStringLiteral("Ein Händler wurde erst nach dem Import angelegt? Kein Problem – die Zuordnung "
                   "passt sich sofort an."),
};

namespace {

// The width of the tip area and of its text.
constexpr int FLAECHE_BREITE = 380;
// FLAECHE_BREITE is TEXT_BREITE plus the area's left and right margins of 12 each (356 + 24 =
// 380), so the two change together.
constexpr int TEXT_BREITE = 356;

// Gives a widget a white background with dark text; without setAutoFillBackground the palette's
// Window colour would not be painted.
void weiss(QWidget* w) {
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, WHITE);
    p.setColor(QPalette::WindowText, DARK);
    w->setPalette(p);
}

}  // namespace

QPixmap tipp_bild() {
    // Initialised on the first call only, so the resources are registered before the first load
    // and later calls go straight to the load.
    static const bool registriert = [] {
        bilder_registrieren();
        return true;
    }();
    (void)registriert;
    // A failed load yields a null pixmap, which the constructor checks to fall back to the icon.
    return QPixmap(TIPP_BILD);
}

std::size_t tipp_index(std::int64_t tipp_nr) {
    const auto anzahl = static_cast<std::int64_t>(TIPPS.size());
    // C++ % keeps the sign of the left side, so the first remainder lies in -13..13; adding 14 and
    // taking the remainder again folds it into 0..13. Example: -1 gives -1, then 13, then 13; 15
    // gives 1, then 15, then 1. Taking the remainder first keeps the sum from overflowing even for
    // the extreme int64 values.
    return static_cast<std::size_t>(((tipp_nr % anzahl) + anzahl) % anzahl);
}

TippDesTages::TippDesTages(QWidget* master, Einstellungen& einstellungen)
    : Dialog(master, QStringLiteral("Tipp des Tages")), einstellungen_(einstellungen) {
    setObjectName(QStringLiteral("tipp_dialog"));

    auto* rahmen = new QWidget(this);
    auto* reihe = new QHBoxLayout(rahmen);
    reihe->setContentsMargins(12, 12, 12, 12);
    reihe->setSpacing(10);

    auto* kasten = new Sunken(rahmen);
    kasten->setObjectName(QStringLiteral("kasten"));
    weiss(kasten);
    auto* innen = new QHBoxLayout(kasten);
    innen->setSpacing(0);

    QPixmap bild = tipp_bild();
    bild_ok_ = !bild.isNull();
    if (!bild_ok_) bild = make_icon(QStringLiteral("birne"), 3);
    auto* bild_lbl = new QLabel(kasten);
    bild_lbl->setObjectName(QStringLiteral("bild"));
    bild_lbl->setPixmap(bild);
    auto* bild_rand = new QVBoxLayout;
    bild_rand->setContentsMargins(12, 10, 4, 10);
    bild_rand->addWidget(bild_lbl, 0, Qt::AlignTop);
    innen->addLayout(bild_rand);

    auto* flaeche = new QWidget(kasten);
    flaeche->setObjectName(QStringLiteral("flaeche"));
    weiss(flaeche);
    auto* spalte = new QVBoxLayout(flaeche);
    spalte->setContentsMargins(12, 10, 12, 10);
    spalte->setSpacing(0);
    QFont gross(FONT_FAMILY);
    gross.setPointSize(FONT_SIZE + 6);
    gross.setBold(true);
    auto* ueberschrift = new QLabel(QStringLiteral("Wussten Sie schon..."), flaeche);
    ueberschrift->setObjectName(QStringLiteral("ueberschrift"));
    ueberschrift->setFont(gross);
    spalte->addWidget(ueberschrift);
    spalte->addSpacing(6);
    auto* linie = new QFrame(flaeche);
    linie->setFixedHeight(1);
    linie->setAutoFillBackground(true);
    QPalette lp = linie->palette();
    lp.setColor(QPalette::Window, DARK);
    linie->setPalette(lp);
    spalte->addWidget(linie);
    spalte->addSpacing(6);
    text_ = new QLabel(flaeche);
    text_->setObjectName(QStringLiteral("text"));
    text_->setFont(FONT());
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Fixed to the same width the height measurement below uses, so the measured heights match
    // what is shown.
    text_->setFixedWidth(TEXT_BREITE);
    spalte->addWidget(text_);
    spalte->addStretch(1);

    // The picture's height decides the area's; a small one (the light bulb) still leaves room for
    // the longest tip, so no tip is ever cut off.
    int text_hoehe = 0;
    // Each tip is set only to be measured; the label keeps the last one until naechster() at the
    // end of the constructor replaces it.
    for (const QString& tipp : TIPPS) {
        text_->setText(tipp);
        text_hoehe = std::max(text_hoehe, text_->heightForWidth(TEXT_BREITE));
    }
    // Mirrors the column layout: top margin 10, heading, spacing 6, rule 1, spacing 6, text,
    // bottom margin 10; a change to those margins or spacings must be repeated here.
    const int noetig = 10 + ueberschrift->sizeHint().height() + 6 + 1 + 6 + text_hoehe + 10;
    // The picture column adds 10 above and 10 below, hence the 20: a 200-pixel picture asks for
    // 220, and the larger of that and the text's need wins.
    flaeche->setFixedSize(FLAECHE_BREITE, std::max(bild.height() + 20, noetig));
    innen->addWidget(flaeche, 0, Qt::AlignTop);
    reihe->addWidget(kasten, 0, Qt::AlignTop);

    auto* knoepfe = new QVBoxLayout;
    knoepfe->setSpacing(6);
    auto* schliessen = knopf(
        rahmen, QStringLiteral("Schließen"), [this] { abbrechen(); }, {}, 12);
    schliessen->setObjectName(QStringLiteral("schliessen"));
    schliessen->setDefault(true);
    knoepfe->addWidget(schliessen);
    auto* naechster_knopf = knopf(
        rahmen, QStringLiteral("Nächster Tipp"), [this] { naechster(); }, {}, 12);
    naechster_knopf->setObjectName(QStringLiteral("naechster"));
    knoepfe->addWidget(naechster_knopf);
    knoepfe->addStretch(1);
    reihe->addLayout(knoepfe);
    hauptlayout()->addWidget(rahmen);

    beim_start_ = new QCheckBox(QStringLiteral("Tipps beim Start anzeigen"), this);
    beim_start_->setObjectName(QStringLiteral("beim_start"));
    beim_start_->setChecked(config::lies_bool(einstellungen_, "tipps_beim_start", true));
    // Kept at once, so that a shutdown closing the dialog does not lose the choice.
    connect(beim_start_, &QCheckBox::toggled, this, [this] { merken(); });
    auto* unten = new QHBoxLayout;
    unten->setContentsMargins(12, 0, 0, 10);
    unten->addWidget(beim_start_, 0, Qt::AlignLeft);
    hauptlayout()->addLayout(unten);

    // Return closes through abbrechen() too, so the check box is stored on every way out.
    return_taste([this] { abbrechen(); });
    // Counts as a shown tip, so every construction advances the stored counter.
    naechster();
}

void TippDesTages::zeigen() {
    // Finds the close button by the object name set in the constructor; the two names must stay
    // the same.
    zeigen_und_warten(findChild<QPushButton*>(QStringLiteral("schliessen")));
}

void TippDesTages::naechster() {
    const std::int64_t nr =
        config::lies_zahl(einstellungen_, "tipp_nr", 0, std::numeric_limits<std::int64_t>::min(),
                          std::numeric_limits<std::int64_t>::max());
    const std::size_t index = tipp_index(nr);
    text_->setText(TIPPS[index]);
    // Stores index + 1 rather than nr + 1, so the counter stays within 1..14: after the last tip
    // (index 13) it holds 14, which tipp_index() maps back to 0 next time.
    einstellungen_["tipp_nr"] = static_cast<std::int64_t>(index) + 1;
}

void TippDesTages::merken() {
    einstellungen_["tipps_beim_start"] = beim_start_->isChecked();
}

void TippDesTages::abbrechen() {
    // Stored before the base class closes the dialog.
    merken();
    Dialog::abbrechen();
}

}  // namespace kelvaro::gui
