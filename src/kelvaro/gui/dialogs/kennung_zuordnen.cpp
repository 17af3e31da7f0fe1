/*
 * Asks whether an identifier that no dealer owns goes to a new dealer or to an existing one. The
 * existing-dealer choice is built only when db_.haendler_liste(false) returns any dealers, and
 * haendler_ids_ runs parallel to its drop-down. _ok runs for both OK and Return. For a new dealer
 * it returns ("neu", absent) at once. For an existing dealer it first reads the dealer and its
 * identifiers from db_, adds the identifier and stores them, and only then returns ("alt", id).
 */
#include <kelvaro/gui/dialogs/kennung_zuordnen.h>

#include <kelvaro/gui/dialogs/textliste.h>
#include <kelvaro/gui/meldungen.h>
#include <kelvaro/gui/win95.h>
#include <kelvaro/importer.h>
#include <kelvaro/text.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kelvaro::gui {

KennungZuordnen::KennungZuordnen(QWidget* master, Datenbank& db, std::string anbieter,
                                 std::string kennung)
    : ErgebnisDialog(master, QStringLiteral("Kennung zuordnen")),
      db_(db),
      anbieter_(std::move(anbieter)),
      kennung_(std::move(kennung)) {
    setObjectName(QStringLiteral("kennung_zuordnen"));
    const QString name = qtext(anbieter_name(anbieter_));

    auto* koerper = new QWidget(this);
    auto* spalte = new QVBoxLayout(koerper);
    spalte->setContentsMargins(12, 12, 12, 0);
    spalte->setSpacing(0);
    spalte->addWidget(
        textzeile(koerper, QStringLiteral("%1-Kennung %2 zuordnen zu:").arg(name, qtext(kennung_)),
                  QStringLiteral("text")));
    spalte->addSpacing(6);

    auto* wahl = new QVBoxLayout;
    wahl->setContentsMargins(20, 0, 0, 0);
    wahl->setSpacing(2);
    neu_ = new QRadioButton(QStringLiteral("Neuem Händler ..."), koerper);
    neu_->setObjectName(QStringLiteral("neu"));
    // A new dealer is the default choice, and it is the only one when no dealer exists.
    neu_->setChecked(true);
    wahl->addWidget(neu_);
    const std::vector<Haendler> alle = db_.haendler_liste(false);
    if (!alle.empty()) {
        bestehend_ = new QRadioButton(QStringLiteral("Bestehendem Händler:"), koerper);
        bestehend_->setObjectName(QStringLiteral("bestehend"));
        wahl->addWidget(bestehend_);
        auswahl_ = new QComboBox(koerper);
        auswahl_->setObjectName(QStringLiteral("haendler"));
        auswahl_->setEditable(false);
        for (const Haendler& h : alle) {
            auswahl_->addItem(qtext(h.name));
            haendler_ids_.push_back(h.id);
        }
        // No dealer is preselected. Picking one in the drop-down also ticks its radio button
        // through the activated connection below.
        auswahl_->setCurrentIndex(-1);
        auswahl_->setMinimumWidth(zeichenbreite(auswahl_, 34) + 24);
        connect(auswahl_, &QComboBox::activated, this, [this] { bestehend_->setChecked(true); });
        auto* eingerueckt = new QHBoxLayout;
        eingerueckt->setContentsMargins(22, 0, 0, 0);
        eingerueckt->addWidget(auswahl_);
        eingerueckt->addStretch(1);
        wahl->addLayout(eingerueckt);
    }
    spalte->addLayout(wahl);
    hauptlayout()->addWidget(koerper);

    ok_abbrechen([this] { _ok(); });
    return_taste([this] { _ok(); });
}

std::optional<KennungZuordnenErgebnis> KennungZuordnen::zeigen(QWidget* fokus) {
    return ErgebnisDialog::zeigen(fokus ? fokus : neu_);
}

void KennungZuordnen::_ok() {
    const QString titel = QStringLiteral("Kennung zuordnen");
    // A position without an identifier is found by no dealer's identifiers.
    if (text::strip(kennung_).empty()) {
        warnung(this, titel,
                QStringLiteral("Eine leere Kennung kann keinem Händler zugeordnet werden."));
        return;
    }
    // When no dealers existed, bestehend_ was never built, so a null bestehend_ also means a new
    // dealer.
    if (!bestehend_ || !bestehend_->isChecked()) {
        fertig({"neu", std::nullopt});
        return;
    }
    const int index = auswahl_->currentIndex();
    // The existing-dealer button can be ticked while no dealer has been picked yet.
    if (index < 0) {
        warnung(this, titel, QStringLiteral("Bitte einen Händler auswählen."));
        return;
    }
    const std::int64_t hid = haendler_ids_[static_cast<std::size_t>(index)];
    try {
        // The dealer is read again because it may have been deleted since the list was filled. A
        // missing dealer is reported through the same catch as any other error.
        const std::optional<Haendler> h = db_.haendler(hid);
        if (!h) throw DatenbankFehler("Der Händler ist nicht mehr vorhanden.");
        std::vector<Kennung> kennungen = db_.kennungen(hid);
        const Kennung neu{anbieter_, kennung_};
        // Adding only when absent keeps the dealer's identifiers free of duplicates. An identifier
        // that is already there is simply stored again as it was.
        if (std::find(kennungen.begin(), kennungen.end(), neu) == kennungen.end())
            kennungen.push_back(neu);
        // Stores the dealer as just read, together with the extended list. On any exception the
        // message is shown, and the dialog stays open without a result.
        db_.haendler_speichern(*h, kennungen);
    } catch (const std::exception& e) {
        fehler(this, titel, QString::fromUtf8(e.what()));
        return;
    }
    fertig({"alt", hid});
}

}  // namespace kelvaro::gui
