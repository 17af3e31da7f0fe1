/*
 * Lists the saved statements from the database and lets the user open, rename or delete one. The
 * constructor builds a five-column list and fills it through _laden, preselecting the current
 * statement. Each action first reads the selected row's id through _gewaehlt. Opening stores the
 * result "oeffnen" and closes the dialog. Renaming and deleting change the database, store
 * "geaendert" or "geloescht" with the id, reload the list and leave the dialog open. zeigen
 * returns whatever result was stored last.
 */
#include <kelvaro/gui/dialogs/abrechnungen.h>

#include <kelvaro/gui/dialogs/textliste.h>
#include <kelvaro/gui/meldungen.h>
#include <kelvaro/gui/win95.h>
#include <kelvaro/text.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace kelvaro::gui {

namespace {

// A finished statement reads "erledigt" whatever its count; otherwise a positive count, say 3,
// gives "3 abgerechnet", and 0 gives "offen".
QString status_text(const AbrechnungListenZeile& a) {
    if (a.erledigt) return QStringLiteral("erledigt");
    if (a.abgerechnet > 0) return QStringLiteral("%1 abgerechnet").arg(a.abgerechnet);
    return QStringLiteral("offen");
}

}  // namespace

AbrechnungenDialog::AbrechnungenDialog(QWidget* master, Datenbank& db,
                                       std::optional<std::int64_t> aktuelle_id)
    : Dialog(master, QStringLiteral("Abrechnung öffnen"), true),
      db_(db),
      aktuelle_id_(aktuelle_id) {
    setObjectName(QStringLiteral("abrechnungen_dialog"));
    auto* koerper = new QWidget(this);
    auto* spalte = new QVBoxLayout(koerper);
    spalte->setContentsMargins(0, 0, 0, 0);
    spalte->setSpacing(0);

    auto* kopf = new QHBoxLayout;
    kopf->setContentsMargins(10, 10, 10, 2);
    kopf->addWidget(textzeile(koerper, QStringLiteral("Gespeicherte Abrechnungen:")), 0,
                    Qt::AlignLeft);
    spalte->addLayout(kopf);

    modell_ = new TextListe(this, {{QStringLiteral("Bezeichnung"), 180},
                                   {QStringLiteral("Status"), 110},
                                   {QStringLiteral("Zuletzt geändert"), 120},
                                   {QStringLiteral("Positionen"), 70, Qt::AlignRight},
                                   {QStringLiteral("Dateien"), 260}});
    auto* mitte = new QVBoxLayout;
    mitte->setContentsMargins(10, 0, 10, 0);
    liste_ = textliste_bauen(koerper, mitte, modell_, 12, false, 1);
    liste_->setObjectName(QStringLiteral("abrechnungen"));
    connect(liste_, &QTreeView::doubleClicked, this, [this] { _oeffnen(); });
    spalte->addLayout(mitte, 1);

    auto* knoepfe = new QHBoxLayout;
    knoepfe->setContentsMargins(10, 10, 10, 10);
    knoepfe->setSpacing(0);
    auto* oeffnen = knopf(
        koerper, QStringLiteral("Öffnen"), [this] { _oeffnen(); }, {}, 10);
    oeffnen->setObjectName(QStringLiteral("oeffnen"));
    oeffnen->setDefault(true);
    auto* umbenennen = knopf(
        koerper, QStringLiteral("Umbenennen..."), [this] { _umbenennen(); }, {}, 12);
    umbenennen->setObjectName(QStringLiteral("umbenennen"));
    auto* loeschen = knopf(
        koerper, QStringLiteral("Löschen"), [this] { _loeschen(); }, {}, 10);
    loeschen->setObjectName(QStringLiteral("loeschen"));
    auto* abbrechen_knopf = knopf(
        koerper, QStringLiteral("Abbrechen"), [this] { abbrechen(); }, {}, 10);
    abbrechen_knopf->setObjectName(QStringLiteral("abbrechen"));
    knoepfe->addWidget(oeffnen);
    knoepfe->addSpacing(6);
    knoepfe->addWidget(umbenennen);
    knoepfe->addSpacing(6);
    knoepfe->addWidget(loeschen);
    knoepfe->addStretch(1);
    knoepfe->addWidget(abbrechen_knopf);
    spalte->addLayout(knoepfe);
    hauptlayout()->addWidget(koerper, 1);

    // Return and Enter open the selection just like a double click and the default button.
    return_taste([this] { _oeffnen(); });
    _laden(aktuelle_id_);
}

std::optional<AbrechnungenErgebnis> AbrechnungenDialog::zeigen(QWidget* fokus) {
    // Copied before the wait: once zeigen_und_warten returns the dialog is gone, so the result
    // must be read without touching `this`.
    const auto ergebnis = ergebnis_;
    // Without a given focus the keyboard starts in the list.
    zeigen_und_warten(fokus ? fokus : liste_);
    return *ergebnis;
}

void AbrechnungenDialog::_laden(std::optional<std::int64_t> auswahl) {
    std::vector<TextListe::Zeile> zeilen;
    for (const AbrechnungListenZeile& a : db_.abrechnungen())
        zeilen.push_back({QVariant::fromValue(a.id),
                          {qtext(a.titel), status_text(a), qtext(a.geaendert).left(16),
                           QString::number(a.anzahl), qtext(a.dateien.value_or(""))}});
    modell_->setzen(std::move(zeilen));
    // Selects the row of `auswahl`, else the first row when that id is absent or none was given;
    // it stays -1 only when the list is empty.
    int zeile = auswahl ? modell_->zeile_von(QVariant::fromValue(*auswahl)) : -1;
    if (zeile < 0 && modell_->rowCount() > 0) zeile = 0;
    zeile_waehlen(liste_, zeile);
}

std::optional<std::int64_t> AbrechnungenDialog::_gewaehlt() const {
    const auto zeilen = gewaehlte_zeilen(liste_);
    if (zeilen.empty()) return std::nullopt;
    // Only the first selected row counts; its key is the statement's id stored by _laden.
    return modell_->zeile(zeilen.front()).schluessel.toLongLong();
}

void AbrechnungenDialog::_oeffnen() {
    const auto id = _gewaehlt();
    if (!id) return;
    *ergebnis_ = AbrechnungenErgebnis{"oeffnen", *id};
    destroy();
}

void AbrechnungenDialog::_umbenennen() {
    const auto id = _gewaehlt();
    if (!id) return;
    QString vorschlag = modell_->zeile(modell_->zeile_von(QVariant::fromValue(*id))).texte.value(0);
    // The input and warning boxes run nested event loops in which this dialog can be deleted, so
    // it is checked after each box.
    const QPointer<AbrechnungenDialog> selbst(this);
    for (;;) {
        const std::optional<QString> antwort = eingabe(
            this, QStringLiteral("Umbenennen"), QStringLiteral("Neue Bezeichnung:"), vorschlag);
        if (!selbst || !antwort) return;
        const std::string titel = text::strip(antwort->toStdString());
        // A title that is empty after stripping cancels the rename without a message.
        if (titel.empty()) return;
        try {
            db_.abrechnung_umbenennen(*id, titel);
            break;
        } catch (const AbrechnungTitelVergeben& e) {
            // Asked again with the title typed, until it is free or the user cancels.
            warnung(this, QStringLiteral("Umbenennen"), QString::fromStdString(e.what()));
            if (!selbst) return;
            // The next prompt starts from the refused text rather than the old title.
            vorschlag = *antwort;
        }
    }
    *ergebnis_ = AbrechnungenErgebnis{"geaendert", *id};
    // The list is rebuilt so the new title shows, keeping the renamed statement selected.
    _laden(*id);
}

void AbrechnungenDialog::_loeschen() {
    const auto id = _gewaehlt();
    if (!id) return;
    const QString titel =
        modell_->zeile(modell_->zeile_von(QVariant::fromValue(*id))).texte.value(0);
    const QPointer<AbrechnungenDialog> selbst(this);
    const bool ja = frage(
        this, QStringLiteral("Löschen"),
        QStringLiteral("Abrechnung „%1“ mit allen Positionen und Änderungen endgültig löschen?")
            .arg(titel),
        QStringLiteral("Ja"), QStringLiteral("Nein"), false);
    // As in _umbenennen, the dialog may be gone after the question returns.
    if (!selbst || !ja) return;
    db_.abrechnung_loeschen(*id);
    *ergebnis_ = AbrechnungenErgebnis{"geloescht", *id};
    // With the deleted id gone, the first remaining row is selected, or none if the list is now
    // empty.
    _laden(std::nullopt);
}

}  // namespace kelvaro::gui
