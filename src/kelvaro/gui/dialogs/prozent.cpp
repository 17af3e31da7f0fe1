/*
 * Builds the payout-percentage dialog: an icon, a text naming the dealer, the selection and the
 * carrier sum, the percentage entry with a preview line, and the rule and overwrite check boxes.
 * Every edit of the entry reruns the preview through the same parsing and rounding the caller
 * uses. OK and the Return key both lead to _ok, which parses the entry and asks
 * prozent_bestaetigen. Only after a yes does it hand the percentage and both check box states to
 * fertig. A bad value or a no keeps the dialog open with the entry text selected.
 */
#include <kelvaro/gui/dialogs/prozent.h>

#include <kelvaro/gui/meldungen.h>
#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/win95.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

namespace kelvaro::gui {

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// The payout shown is the one the caller will store for the whole sum: the same parsing and the
// same exact rounding, never an approximation of its own.
QString vorschau_text(Cent summe_orig, const QString& text) {
    // parse_percent throws UngueltigerWert for text it cannot read; the preview then shows the
    // invalid-value line instead of a payout, so half-typed input never interrupts typing.
    try {
        const double prozent = parse_percent(text.toStdString());
        return QStringLiteral("-> Auszahlung ca. ") + q(fmt(apply_percent(summe_orig, prozent)));
    } catch (const UngueltigerWert&) {
        return QStringLiteral("(ungültiger Wert)");
    }
}

// The entry text for a percentage: its display form without the trailing " %".
QString prozent_text(double p) {
    QString s = q(fmt_percent(p));
    s.chop(2);
    return s;
}

}  // namespace

ProzentDialog::ProzentDialog(QWidget* master, const std::string& haendler_name,
                             const std::optional<std::string>& provisionsart, std::int64_t anzahl,
                             Cent summe_orig, double vorschlag, bool regel_moeglich)
    : ErgebnisDialog<ProzentErgebnis>(master, QStringLiteral("Auszahlung festlegen")),
      summe_orig_(summe_orig) {
    setObjectName(QStringLiteral("prozent_dialog"));
    // An empty commission type names nothing the user could recognise a rule by.
    const bool mit_art = provisionsart && !provisionsart->empty();

    auto* koerper = new QWidget(this);
    auto* gitter = new QGridLayout(koerper);
    gitter->setContentsMargins(12, 12, 12, 0);
    gitter->setHorizontalSpacing(0);
    gitter->setVerticalSpacing(0);

    auto* bild = new QLabel(koerper);
    bild->setObjectName(QStringLiteral("icon"));
    bild->setPixmap(make_icon(QStringLiteral("prozent"), 2));
    bild->setContentsMargins(0, 0, 12, 0);
    // The icon spans rows 0 to 3 of column 0, so the text, entry, preview and check boxes all
    // stand to its right in columns 1 to 3.
    gitter->addWidget(bild, 0, 0, 4, 1, Qt::AlignTop | Qt::AlignLeft);

    // With a named commission type the label names it; otherwise it counts the positions, e.g.
    // anzahl 3 gives "3 ausgewählte Position(en)".
    const QString was = mit_art ? QStringLiteral("Provisionsart „%1“").arg(q(*provisionsart))
                                : QStringLiteral("%1 ausgewählte Position(en)").arg(anzahl);
    auto* text = new QLabel(QStringLiteral("Händler: %1\n%2\nProvision laut Abrechnung: %3")
                                .arg(q(haendler_name), was, q(fmt(summe_orig))),
                            koerper);
    text->setObjectName(QStringLiteral("text"));
    // Plain text, so a dealer name or commission type containing markup characters is shown
    // literally.
    text->setTextFormat(Qt::PlainText);
    gitter->addWidget(text, 0, 1, 1, 3, Qt::AlignLeft | Qt::AlignTop);

    auto* auszahlung = new QLabel(QStringLiteral("Auszahlung:"), koerper);
    auszahlung->setContentsMargins(0, 10, 6, 0);
    gitter->addWidget(auszahlung, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
    auto* zeile = new QHBoxLayout;
    zeile->setContentsMargins(0, 10, 0, 0);
    zeile->setSpacing(4);
    feld_ = new QLineEdit(prozent_text(vorschlag), koerper);
    feld_->setObjectName(QStringLiteral("prozent"));
    feld_->setAlignment(Qt::AlignRight);
    // Eight characters of text, plus the field's frame and inner margins.
    const int rahmen = feld_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, feld_);
    feld_->setFixedWidth(feld_->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 8 + 2 * rahmen +
                         4);
    zeile->addWidget(feld_);
    zeile->addWidget(new QLabel(QStringLiteral("% der Provision"), koerper));
    zeile->addStretch(1);
    gitter->addLayout(zeile, 1, 2, 1, 2);

    vorschau_ = new QLabel(koerper);
    vorschau_->setObjectName(QStringLiteral("vorschau"));
    vorschau_->setTextFormat(Qt::PlainText);
    QPalette farbe = vorschau_->palette();
    farbe.setColor(QPalette::WindowText, NAVY);
    vorschau_->setPalette(farbe);
    gitter->addWidget(vorschau_, 2, 1, 1, 3, Qt::AlignLeft);

    auto* wahl = new QVBoxLayout;
    wahl->setContentsMargins(0, 8, 0, 0);
    wahl->setSpacing(2);
    // The remember box exists only with a named commission type and a storable rule; otherwise
    // merken_ stays null and _ok reports merken as false.
    if (mit_art && regel_moeglich) {
        merken_ = new QCheckBox(
            QStringLiteral("Als Standard für diesen Händler und diese Provisionsart merken"),
            koerper);
        merken_->setObjectName(QStringLiteral("merken"));
        merken_->setChecked(true);
        wahl->addWidget(merken_, 0, Qt::AlignLeft);
    }
    auch_manuelle_ =
        new QCheckBox(QStringLiteral("Auch von Hand geänderte Beträge überschreiben"), koerper);
    auch_manuelle_->setObjectName(QStringLiteral("auch_manuelle"));
    wahl->addWidget(auch_manuelle_, 0, Qt::AlignLeft);
    gitter->addLayout(wahl, 3, 1, 1, 3);
    // Column 3 takes all spare width, so columns 1 and 2 keep their content width.
    gitter->setColumnStretch(3, 1);
    hauptlayout()->addWidget(koerper);

    ok_abbrechen([this] { _ok(); });

    return_taste([this] { _ok(); });
    // The connection only covers later edits, so the preview for the proposed value is filled by
    // the direct call after it.
    connect(feld_, &QLineEdit::textChanged, this, [this] { _vorschau(); });
    _vorschau();
    // With the proposal selected, the first keystroke replaces it.
    feld_->selectAll();
}

std::optional<ProzentErgebnis> ProzentDialog::zeigen(QWidget* fokus) {
    // Without an explicit focus widget the percentage entry receives the focus.
    return ErgebnisDialog<ProzentErgebnis>::zeigen(fokus ? fokus : feld_);
}

void ProzentDialog::_vorschau() {
    vorschau_->setText(vorschau_text(summe_orig_, feld_->text()));
}

void ProzentDialog::_ok() {
    double prozent = 0;
    // An unreadable value keeps the dialog open with a warning and the entry text selected for
    // retyping.
    try {
        prozent = parse_percent(feld_->text().toStdString());
    } catch (const UngueltigerWert&) {
        warnung(this, QStringLiteral("Auszahlung"),
                QStringLiteral("Bitte einen Prozentwert eingeben, z. B. 100, 80 oder 72,5."));
        feld_->setFocus(Qt::OtherFocusReason);
        feld_->selectAll();
        return;
    }
    // The QPointer turns null if the dialog object is destroyed while the confirmation question
    // runs, so the check below never touches a deleted dialog.
    const QPointer<ProzentDialog> selbst(this);
    const bool speichern = prozent_bestaetigen(this, QStringLiteral("Auszahlung"), prozent);
    // The dialog may have been closed through its title bar while the question was open.
    if (!selbst || schliesst()) return;
    // A no to the question keeps the dialog open for another value.
    if (!speichern) {
        feld_->setFocus(Qt::OtherFocusReason);
        feld_->selectAll();
        return;
    }
    // merken is true only when the box exists and is checked.
    fertig({prozent, merken_ && merken_->isChecked(), auch_manuelle_->isChecked()});
}

}  // namespace kelvaro::gui
