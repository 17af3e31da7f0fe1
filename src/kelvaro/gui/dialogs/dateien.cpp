/*
 * A dialog that lists the files imported into one settlement, showing each file's format, number
 * of positions and import time. Removing the selected file asks first and then deletes it, with
 * its positions, straight in the database. A successful removal sets the shared flag and reloads
 * the list, and zeigen returns that flag after the modal wait.
 */
#include <kelvaro/gui/dialogs/dateien.h>

#include <kelvaro/gui/dialogs/textliste.h>
#include <kelvaro/gui/meldungen.h>
#include <kelvaro/gui/win95.h>
#include <kelvaro/importer.h>

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace kelvaro::gui {

DateienDialog::DateienDialog(QWidget* master, Datenbank& db, std::int64_t abrechnung_id)
    : Dialog(master, QStringLiteral("Importierte Dateien"), true), db_(db), aid_(abrechnung_id) {
    setObjectName(QStringLiteral("dateien_dialog"));
    auto* koerper = new QWidget(this);
    auto* spalte = new QVBoxLayout(koerper);
    spalte->setContentsMargins(10, 10, 10, 0);
    spalte->setSpacing(0);
    modell_ = new TextListe(this, {{QStringLiteral("Datei"), 260},
                                   {QStringLiteral("Format"), 80},
                                   {QStringLiteral("Positionen"), 70},
                                   {QStringLiteral("Importiert"), 120}});
    liste_ = textliste_bauen(koerper, spalte, modell_, 8, false, 1);
    liste_->setObjectName(QStringLiteral("dateien"));
    hauptlayout()->addWidget(koerper, 1);

    auto* knoepfe = new QHBoxLayout;
    knoepfe->setContentsMargins(10, 10, 10, 10);
    auto* entfernen = knopf(koerper, QStringLiteral("Datei entfernen"), [this] { _entfernen(); });
    entfernen->setObjectName(QStringLiteral("entfernen"));
    auto* schliessen = knopf(
        koerper, QStringLiteral("Schließen"), [this] { abbrechen(); }, {}, 10);
    schliessen->setObjectName(QStringLiteral("schliessen"));
    knoepfe->addWidget(entfernen);
    knoepfe->addStretch(1);
    knoepfe->addWidget(schliessen);
    hauptlayout()->addLayout(knoepfe);
    _laden();
}

bool DateienDialog::zeigen(QWidget* fokus) {
    // The local copy of the shared pointer is what keeps the flag readable once the dialog object
    // is gone.
    const auto ergebnis = geaendert_;
    zeigen_und_warten(fokus ? fokus : liste_);
    return *ergebnis;
}

void DateienDialog::_laden() {
    std::vector<TextListe::Zeile> zeilen;
    for (const DateiZeile& d : db_.dateien(aid_))
        zeilen.push_back({QVariant::fromValue(d.id),
                          {qtext(d.dateiname), qtext(format_name(d.format)),
                           QString::number(d.anzahl), qtext(d.importiert).left(16)}});
    modell_->setzen(std::move(zeilen));
}

void DateienDialog::_entfernen() {
    const auto zeilen = gewaehlte_zeilen(liste_);
    if (zeilen.empty()) return;
    // Only the first selected row is removed; its key is the file id stored by _laden.
    const TextListe::Zeile& zeile = modell_->zeile(zeilen.front());
    const std::int64_t datei_id = zeile.schluessel.toLongLong();
    const QString titel = QStringLiteral("Datei entfernen");
    const QPointer<DateienDialog> selbst(this);
    const bool ja =
        frage(this, titel,
              QStringLiteral("Alle Positionen aus „%1“ aus dieser Abrechnung entfernen?\nVon Hand "
                             "geänderte Beträge dieser Datei gehen verloren.")
                  .arg(zeile.texte.value(0)),
              QStringLiteral("Ja"), QStringLiteral("Nein"), false);
    // Nothing happens if the dialog was destroyed during the question or the answer was no.
    if (!selbst || !ja) return;
    try {
        db_.datei_entfernen(datei_id);
    } catch (const AbrechnungErledigt& e) {
        info(this, titel, QString::fromUtf8(e.what()));
        return;
    }
    *geaendert_ = true;
    _laden();
}

}  // namespace kelvaro::gui
