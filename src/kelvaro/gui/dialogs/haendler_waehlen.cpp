/*
 * Offers the dealers from db.haendler_liste(true) plus a last entry for no dealer, and returns the
 * chosen entry's id as the ErgebnisDialog result. ids_ runs parallel to the drop-down entries, so
 * an entry's index is also its position in ids_. _ok runs for both OK and Return, and it will not
 * finish while no entry is chosen.
 */
#include <kelvaro/gui/dialogs/haendler_waehlen.h>

#include <kelvaro/gui/dialogs/textliste.h>
#include <kelvaro/gui/meldungen.h>
#include <kelvaro/gui/win95.h>

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvaro::gui {

HaendlerWaehlen::HaendlerWaehlen(QWidget* master, Datenbank& db, std::int64_t anzahl)
    : ErgebnisDialog(master, QStringLiteral("Händler zuweisen")) {
    setObjectName(QStringLiteral("haendler_waehlen"));
    auto* koerper = new QWidget(this);
    auto* spalte = new QVBoxLayout(koerper);
    spalte->setContentsMargins(12, 12, 12, 0);
    spalte->setSpacing(0);
    spalte->addWidget(textzeile(koerper,
                                QStringLiteral("%1 Position(en) fest zuweisen an:").arg(anzahl),
                                QStringLiteral("text")));
    spalte->addSpacing(4);

    auswahl_ = new QComboBox(koerper);
    auswahl_->setObjectName(QStringLiteral("haendler"));
    auswahl_->setEditable(false);
    // Fills the drop-down and ids_ in step. With dealers of id 7 and 9, the entries are those two
    // followed by KEINER, and ids_ is {7, 9, 0}.
    for (const Haendler& h : db.haendler_liste(true)) {
        auswahl_->addItem(qtext(h.name));
        ids_.push_back(h.id);
    }
    auswahl_->addItem(qtext(KEINER));
    ids_.push_back(0);
    // No entry is preselected, so the user has to pick one. _ok warns for as long as the index
    // stays at -1.
    auswahl_->setCurrentIndex(-1);
    auswahl_->setMinimumWidth(zeichenbreite(auswahl_, 40) + 24);
    spalte->addWidget(auswahl_, 0, Qt::AlignLeft);
    spalte->addSpacing(6);

    auto* hinweis =
        textzeile(koerper,
                  QStringLiteral("Die feste Zuweisung hat Vorrang vor Kennungen und der "
                                 "GROSSBUCHSTABEN-Regel.\nRückgängig: Rechtsklick > „Automatisch "
                                 "zuordnen“."),
                  QStringLiteral("hinweis"));
    hinweis->setAlignment(Qt::AlignLeft);
    QPalette p = hinweis->palette();
    p.setColor(QPalette::WindowText, SHADOW);
    hinweis->setPalette(p);
    spalte->addWidget(hinweis);
    hauptlayout()->addWidget(koerper);

    ok_abbrechen([this] { _ok(); });
    return_taste([this] { _ok(); });
}

std::optional<std::int64_t> HaendlerWaehlen::zeigen(QWidget* fokus) {
    // If the caller gives no focus widget, the drop-down takes the focus.
    return ErgebnisDialog::zeigen(fokus ? fokus : auswahl_);
}

void HaendlerWaehlen::_ok() {
    const int index = auswahl_->currentIndex();
    if (index < 0) {
        warnung(this, QStringLiteral("Händler zuweisen"),
                QStringLiteral("Bitte einen Händler auswählen."));
        return;
    }
    // The index is at least 0 here and below the entry count, because ids_ holds exactly one id
    // per entry. Choosing KEINER yields 0.
    fertig(ids_[static_cast<std::size_t>(index)]);
}

}  // namespace kelvaro::gui
