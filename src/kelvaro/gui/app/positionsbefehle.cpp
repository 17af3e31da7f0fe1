// The commands of the main window on the selected positions: the inline amount editor and its
// input box, paying nothing, fixed assignment to a dealer, identifier assignment, own
// identifiers, taking back "abgerechnet", the double click and the context menu of the table.
#include <kelvaro/gui/app/app.h>

#include <kelvaro/gui/app/positionen_modell.h>
#include <kelvaro/gui/dialogs/haendler_waehlen.h>
#include <kelvaro/gui/dialogs/kennung_zuordnen.h>
#include <kelvaro/gui/meldungen.h>
#include <kelvaro/gui/menue.h>
#include <kelvaro/importer.h>
#include <kelvaro/money.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QToolTip>
#include <QTreeView>

#include <algorithm>
#include <set>

namespace kelvaro::gui {

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

const QString BETRAG_STIL =
    QStringLiteral("QLineEdit { border: 1px solid black; padding: 0 2px; }");

// The editor remembers the status text that its error message covered.
constexpr const char* INFO_VORHER = "info_vorher";

// The one-line entry over an amount cell. Its keys and its focus loss go to the main window with
// a direction (+1 next row, -1 previous row, 0 stay); Tab is caught before the focus chain sees it.
class BetragFeld final : public QLineEdit {
  public:
    BetragFeld(QWidget* eltern, std::function<void(QLineEdit*, int)> speichern,
               std::function<void()> abbrechen)
        : QLineEdit(eltern), speichern_(std::move(speichern)), abbrechen_(std::move(abbrechen)) {
        setObjectName(QStringLiteral("betrag_edit"));
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setStyleSheet(BETRAG_STIL);
    }

  protected:
    // Key presses are caught in event() rather than keyPressEvent because QWidget::event uses Tab
    // to move the focus before keyPressEvent would see it. Returning true consumes the key. Enter
    // saves and stays, Tab and Down save and go to the next row, Up saves and goes to the previous
    // row, Escape discards.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            switch (static_cast<QKeyEvent*>(e)->key()) {
                case Qt::Key_Return:
                case Qt::Key_Enter:
                    speichern_(this, 0);
                    return true;
                case Qt::Key_Tab:
                case Qt::Key_Down:
                    speichern_(this, 1);
                    return true;
                case Qt::Key_Up:
                    speichern_(this, -1);
                    return true;
                case Qt::Key_Escape:
                    abbrechen_();
                    return true;
                default:
                    break;
            }
        }
        return QLineEdit::event(e);
    }
    // Losing the focus saves in place. After the editor is closed, that save finds feld != edit_
    // in _edit_speichern and does nothing.
    void focusOutEvent(QFocusEvent* e) override {
        QLineEdit::focusOutEvent(e);
        speichern_(this, 0);
    }

  private:
    std::function<void(QLineEdit*, int)> speichern_;
    std::function<void()> abbrechen_;
};

}  // namespace

// ---- changing one amount

void App::betrag_bearbeiten(std::optional<std::int64_t> pid) {
    // No pid means the command came from the selection: exactly one position opens the editor, a
    // group row or several positions go to prozent(), and nothing selected only shows a hint.
    if (_gesperrt()) return;
    if (!pid) {
        const QModelIndexList zeilen = ptree_->selectionModel()->selectedRows();
        std::vector<std::int64_t> einzeln;
        bool gruppe = false;
        for (const QModelIndex& z : zeilen) {
            if (pmodell_->ist_gruppe(z))
                gruppe = true;
            else if (const PositionZeile* p = pmodell_->position(z))
                einzeln.push_back(p->id);
        }
        if (einzeln.size() != 1) {
            if (gruppe || einzeln.size() > 1)
                prozent();
            else
                info(this, QStringLiteral("Betrag ändern"),
                     QStringLiteral("Bitte eine einzelne Position auswählen."));
            return;
        }
        pid = einzeln.front();
    }
    _edit_oeffnen(*pid);
}

// Any editor already open is closed first, so at most one exists. The position is looked up even
// when the view or search hides it; then index_von_pid is invalid, feld stays empty and the dialog
// is used instead.
void App::_edit_oeffnen(std::int64_t pid) {
    _edit_schliessen();
    const PositionZeile* p = pmodell_->position_von_pid(pid);
    if (!p) return;
    const QModelIndex zelle = pmodell_->index_von_pid(pid, PositionenModell::ausz);
    QRect feld;
    if (zelle.isValid()) {
        ptree_->scrollTo(zelle);
        // Lets the scroll and layout settle without taking user input, so visualRect gives the
        // cell's geometry after scrolling.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        feld = ptree_->visualRect(zelle);
    }
    if (p->abgerechnet) {
        info(this, QStringLiteral("Betrag ändern"),
             QStringLiteral("Diese Position ist bereits abgerechnet.\n\nZum Ändern: Rechtsklick > "
                            "Kennzeichnung „abgerechnet“ aufheben."));
        return;
    }
    // A cell with no geometry or outside the viewport cannot carry an inline editor, so the amount
    // is asked in a dialog instead.
    if (feld.isEmpty() || !ptree_->viewport()->rect().intersects(feld)) {
        _betrag_dialog(*p);
        return;
    }
    auto* eingabe = new BetragFeld(
        ptree_->viewport(),
        [this](QLineEdit* f, int richtung) {
            // f and richtung are captured by value for the deferred call.
            ausfuehren([=, this] { _edit_speichern(f, richtung); });
        },
        [this] { ausfuehren([this] { _edit_abbrechen(); }); });
    eingabe->setFont(ptree_->font());
    eingabe->setText(q(fmt(p->betrag, false)));
    eingabe->setGeometry(feld);
    eingabe->selectAll();
    // edit_ and edit_pid_ identify the open editor; _edit_speichern acts only for the field stored
    // here.
    edit_ = eingabe;
    edit_pid_ = pid;
    eingabe->show();
    eingabe->setFocus(Qt::OtherFocusReason);
}

// Returns false when the editor must stay open (invalid input, refused confirmation, question
// still open) and true when it closed or was already gone. While the confirmation question is
// open, edit_fragt_ makes the focus loss it causes do nothing.
bool App::_edit_speichern(QLineEdit* feld, int richtung) {
    if (edit_fragt_) return false;
    if (!feld || feld != edit_) return true;
    // An emptied entry changes nothing: a payout of 0 € is typed as 0.
    std::optional<Cent> cent;
    // Only a non-blank entry is parsed; a blank one leaves cent empty, so the editor closes
    // without a change.
    if (!feld->text().trimmed().isEmpty()) {
        try {
            cent = parse_eingabe_cent(feld->text().toStdString());
        } catch (const UngueltigerWert& e) {
            betrag_ungueltig(feld, e);
            return false;
        }
    }
    const std::int64_t pid = edit_pid_;
    const PositionZeile* p = pmodell_->position_von_pid(pid);
    // A change needs the position to still exist and the amount to differ. Retyping the same
    // amount closes the editor without asking.
    const bool aendern = p && cent && *cent != p->betrag;
    if (aendern && !_edit_bestaetigt(feld, *cent)) return false;
    // edit_ is cleared before editor_weg so the focus loss caused by hiding finds the editor
    // closed.
    edit_ = nullptr;
    editor_weg(feld);
    if (aendern) {
        db_->betrag_setzen(pid, *cent);
        db_->touch(*aid_);
        _aktualisieren();
    }
    // Looked up again by id because the refresh rebuilt the model and the row may have moved.
    const QModelIndex zeile = pmodell_->index_von_pid(pid);
    QModelIndex nachbar;
    if (zeile.isValid()) {
        ptree_->selectionModel()->setCurrentIndex(
            zeile, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // The neighbour stays within the same group. Editing the first row with Up asks for row
        // -1, gives an invalid index, and the focus returns to the table.
        if (richtung != 0) nachbar = zeile.siblingAtRow(zeile.row() + richtung);
    }
    // Only a position row continues the editing; a missing neighbour ends it.
    if (const PositionZeile* n = nachbar.isValid() ? pmodell_->position(nachbar) : nullptr) {
        ptree_->selectionModel()->setCurrentIndex(
            nachbar, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        betrag_bearbeiten(n->id);
    } else {
        ptree_->setFocus(Qt::OtherFocusReason);
    }
    return true;
}

bool App::_edit_bestaetigt(QLineEdit* feld, Cent cent) {
    // The QPointer becomes null if the editor is deleted while the modal question runs.
    const QPointer<QLineEdit> offen(feld);
    bool ja = false;
    {
        // The rollback sets edit_fragt_ for the question only and restores it when the block ends,
        // also on an exception.
        const QScopedValueRollback<bool> fragt(edit_fragt_, true);
        ja = betrag_bestaetigen(this, QStringLiteral("Betrag ändern"), cent);
    }
    // A refresh while the question was open took the editor away, unsaved.
    if (!offen || offen != edit_) return false;
    // After a "no" the editor keeps its text and gets the focus back, so the amount can be
    // corrected.
    if (!ja) offen->setFocus(Qt::OtherFocusReason);
    return ja;
}

// UnklarerBetrag brings its own explanation; any other invalid value gets the generic hint quoting
// the typed text.
void App::betrag_ungueltig(QLineEdit* feld, const UngueltigerWert& fehler) {
    // Colour alone tells nothing: the field and the status bar say what is wrong.
    const QString grund =
        dynamic_cast<const UnklarerBetrag*>(&fehler)
            ? q(fehler.what()) + QStringLiteral(" (Esc = abbrechen)")
            : QStringLiteral(
                  "„%1“ ist kein Betrag. Bitte einen Betrag eingeben, z. B. 25, 12,50 oder "
                  "1.234 (Esc = abbrechen).")
                  .arg(feld->text().trimmed());
    // The info text is saved only at the first error, so a later error does not overwrite the
    // original with an error message; editor_weg puts it back.
    if (!feld->property(INFO_VORHER).isValid())
        feld->setProperty(INFO_VORHER, status_->feld(QStringLiteral("info"))->text());
    // The red background is added to the base style, so the border stays.
    feld->setStyleSheet(BETRAG_STIL + QStringLiteral(" QLineEdit { background: #ffc0c0; }"));
    feld->setToolTip(grund);
    status_->set(QStringLiteral("info"), QLatin1Char(' ') + grund);
    // Shown below the field, and only while the field is visible.
    if (feld->isVisible())
        QToolTip::showText(feld->mapToGlobal(QPoint(0, feld->height())), grund, feld);
}

void App::_edit_abbrechen() {
    _edit_schliessen();
    ptree_->setFocus(Qt::OtherFocusReason);
}

// Does nothing when no editor is open.
void App::_edit_schliessen() {
    QLineEdit* feld = edit_;
    if (!feld) return;
    edit_ = nullptr;
    editor_weg(feld);
}

void App::editor_weg(QLineEdit* feld) {
    // Hidden first: the focus loss that follows finds the editor closed.
    feld->hide();
    // deleteLater, because this can run inside the editor's own key or focus handler.
    feld->deleteLater();
    // Hides the tooltip only if it is this field's error text.
    if (feld->toolTip() == QToolTip::text()) QToolTip::hideText();
    if (const QVariant info = feld->property(INFO_VORHER); info.isValid())
        status_->set(QStringLiteral("info"), info.toString());
}

// The fallback for a position whose cell cannot be edited inline. The loop asks until Cancel, a
// blank entry, an unchanged amount or a saved change.
void App::_betrag_dialog(const PositionZeile& p) {
    const std::int64_t pid = p.id;
    const Cent bisher = p.betrag;
    const QString titel = QStringLiteral("Betrag ändern");
    const QString text =
        QStringLiteral("Auszahlung für %1\n%2 – Provision %3:")
            .arg(q(kunde(p)), q(p.provisionsart.value_or("")), q(fmt(p.betrag_orig)));
    QString wert = q(fmt(bisher, false));
    for (;;) {
        const auto antwort = eingabe(this, titel, text, wert);
        if (!antwort) return;
        // An emptied box changes nothing, as in the table.
        if (antwort->trimmed().isEmpty()) return;
        // Asked again, the box holds what was typed, to be corrected.
        wert = *antwort;
        Cent cent = 0;
        try {
            // UnklarerBetrag shows its own message; any other exception shows the generic example.
            // Both ask again.
            cent = parse_eingabe_cent(antwort->toStdString());
        } catch (const UnklarerBetrag& e) {
            warnung(this, titel, q(e.what()));
            continue;
        } catch (const std::exception&) {
            warnung(this, titel,
                    QStringLiteral("Bitte einen Betrag eingeben, z. B. 25 oder 12,50."));
            continue;
        }
        // The same amount ends the dialog without a confirmation or a write.
        if (cent == bisher) return;
        // A refused confirmation asks again with the typed value.
        if (!betrag_bestaetigen(this, titel, cent)) continue;
        db_->betrag_setzen(pid, cent);
        db_->touch(*aid_);
        _aktualisieren();
        return;
    }
}

// The row is selected through column 0 so the whole row is selected. On a group row, the % and
// Auszahlung columns open prozent() for the group, and the other columns open or close it.
void App::_doppelklick(const QModelIndex& index) {
    if (!index.isValid()) return;
    const QModelIndex zeile = index.siblingAtColumn(0);
    ptree_->selectionModel()->setCurrentIndex(
        zeile, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (pmodell_->ist_gruppe(index)) {
        if (index.column() == PositionenModell::proz || index.column() == PositionenModell::ausz)
            prozent();
        else
            ptree_->setExpanded(zeile, !ptree_->isExpanded(zeile));
        return;
    }
    if (const PositionZeile* p = pmodell_->position(index)) betrag_bearbeiten(p->id);
}

// ---- context menu

void App::_kontextmenue(const QPoint& punkt) {
    const QModelIndex index = ptree_->indexAt(punkt);
    if (!index.isValid()) return;
    QItemSelectionModel* auswahl = ptree_->selectionModel();
    // A right click on an unselected row replaces the selection. On a selected row the selection
    // is kept, so the commands act on all selected rows.
    if (!auswahl->isRowSelected(index.row(), index.parent()))
        auswahl->setCurrentIndex(index.siblingAtColumn(0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Each flag is set when at least one selected position matches. It decides whether the
    // matching menu entry appears.
    bool unzugeordnet = false, eigen = false, abgerechnet = false;
    for (std::int64_t pid : _ausgewaehlte_pids()) {
        const PositionZeile* p = pmodell_->position_von_pid(pid);
        if (!p) continue;
        unzugeordnet |= p->haendler_id == UNZUGEORDNET;
        eigen |= p->haendler_id == EIGEN;
        abgerechnet |= p->abgerechnet.has_value();
    }
    // The previous popup is released before a new one replaces it.
    if (kontext_) kontext_->deleteLater();
    kontext_ = new Popup(this);
    Popup& m = *kontext_;
    auto eintrag = [&](const char* text, std::function<void()> aktion) {
        m.add_command(QString::fromUtf8(text), befehl(std::move(aktion)));
    };
    // "Betrag ändern" appears only when the clicked row is a position; its id is captured by
    // value.
    if (const PositionZeile* p = pmodell_->position(index)) {
        const std::int64_t pid = p->id;
        eintrag("Betrag ändern...", [this, pid] { betrag_bearbeiten(pid); });
    }
    eintrag("Auszahlung in Prozent...", [this] { prozent(); });
    eintrag("Auf Regel zurücksetzen", [this] { zuruecksetzen(); });
    m.add_separator();
    eintrag("Auszahlung 0 € (nicht auszahlen)", [this] { _null(); });
    m.add_separator();
    eintrag("Händler zuweisen...", [this] { haendler_zuweisen(false); });
    eintrag("Automatisch zuordnen", [this] { haendler_zuweisen(true); });
    // Identifier assignment is offered only in the UNZUGEORDNET and ALLE views.
    if (ansicht_ == UNZUGEORDNET || ansicht_ == ALLE)
        eintrag("Kennung einem Händler zuordnen...", [this] { kennung_zuordnen_auswahl(); });
    if (unzugeordnet) {
        m.add_separator();
        eintrag("Kennung als eigene ausblenden", [this] { eigene_ausblenden(); });
    }
    if (eigen) {
        m.add_separator();
        eintrag("Kennung wieder einblenden", [this] { eigene_einblenden(); });
    }
    if (abgerechnet) {
        m.add_separator();
        eintrag("Kennzeichnung „abgerechnet“ aufheben", [this] { abgerechnet_aufheben(); });
    }
    // The click point is in viewport coordinates; the popup needs screen coordinates.
    const QPoint global = ptree_->viewport()->mapToGlobal(punkt);
    m.tk_popup(global.x(), global.y());
}

// ---- commands on the selection

void App::_null() {
    if (_gesperrt()) return;
    const auto pids = _ausgewaehlte_pids();
    if (pids.empty()) return;
    // Applies 0 percent to every selected position, group rows included through their positions.
    db_->prozent_anwenden(pids, 0.0, true);
    db_->touch(*aid_);
    _aktualisieren();
}

// Counts only positions marked abgerechnet and sums their amounts. Two such positions of 1000 and
// 550 Cent give 2 and 1550. With none, the result is an empty string and no question is asked.
QString App::freigabe_hinweis(const std::vector<PositionZeile>& positionen) {
    std::int64_t anzahl = 0;
    Cent summe = 0;
    for (const PositionZeile& p : positionen) {
        if (!p.abgerechnet) continue;
        ++anzahl;
        summe += p.betrag;
    }
    if (anzahl == 0) return {};
    return QStringLiteral(
               "%1 Position(en) mit zusammen %2 Auszahlung können danach erneut "
               "exportiert und noch einmal ausgezahlt werden.")
        .arg(anzahl)
        .arg(q(fmt(summe)));
}

void App::abgerechnet_aufheben() {
    if (_gesperrt()) return;
    const auto pids = _ausgewaehlte_pids();
    if (pids.empty()) return;
    // Copies of the selected rows; pids that no longer resolve are skipped.
    std::vector<PositionZeile> gewaehlt;
    for (std::int64_t pid : pids)
        if (const PositionZeile* p = pmodell_->position_von_pid(pid)) gewaehlt.push_back(*p);
    // Released lines can be paid a second time: that is asked, never done silently.
    const QString hinweis = freigabe_hinweis(gewaehlt);
    if (!hinweis.isEmpty() &&
        !frage(this, QStringLiteral("Kennzeichnung „abgerechnet“ aufheben"),
               QStringLiteral("Kennzeichnung „abgerechnet“ aufheben?\n\n") + hinweis,
               QStringLiteral("Ja"), QStringLiteral("Nein"), false))
        return;
    // The message shows the count the database returns, not the number selected.
    const std::int64_t n = db_->abrechnung_aufheben(pids);
    _aktualisieren();
    status_->set(QStringLiteral("info"), QStringLiteral(" %1 Position(en) wieder offen").arg(n));
}

void App::haendler_zuweisen(bool automatisch) {
    if (_gesperrt()) return;
    const auto pids = _ausgewaehlte_pids();
    if (pids.empty()) {
        info(this, QStringLiteral("Händler zuweisen"),
             QStringLiteral("Bitte zuerst Positionen oder eine Gruppe auswählen."));
        return;
    }
    // Automatic assignment passes no target; the manual one stops when the dialog gives none.
    std::optional<std::int64_t> ziel;
    if (!automatisch) {
        ziel = (new HaendlerWaehlen(this, *db_, static_cast<std::int64_t>(pids.size())))->zeigen();
        if (!ziel) return;
    }
    db_->haendler_zuweisen(pids, ziel);
    db_->touch(*aid_);
    _aktualisieren();
}

void App::kennung_zuordnen(const std::string& anbieter, const std::string& kennung) {
    const auto antwort = (new KennungZuordnen(this, *db_, anbieter, kennung))->zeigen();
    if (!antwort) return;
    // The answer "neu" opens the dealer editor prefilled with this identifier; any other answer
    // refreshes after the dealer change.
    if (antwort->first == "neu")
        haendler(std::nullopt, Kennung{anbieter, kennung});
    else
        _nach_haendler_aenderung();
}

void App::kennung_zuordnen_auswahl() {
    const auto pids = _ausgewaehlte_pids();
    // Only the first selected position counts.
    const PositionZeile* p = pids.empty() ? nullptr : pmodell_->position_von_pid(pids.front());
    if (!p) {
        info(this, QStringLiteral("Kennung zuordnen"),
             QStringLiteral("Bitte zuerst eine Position oder Gruppe auswählen."));
        return;
    }
    // For an assigned identifier the message names its owner: the own identifiers for EIGEN, the
    // dealer's name if known, otherwise a deleted dealer.
    if (p->haendler_id != UNZUGEORDNET) {
        // A position of an own identifier has no dealer name: it says so instead.
        const auto name = haendler_namen_.find(p->haendler_id);
        const QString wem = p->haendler_id == EIGEN ? QStringLiteral("den eigenen Kennungen")
                            : name != haendler_namen_.end()
                                ? QStringLiteral("„%1“").arg(q(name->second))
                                : QStringLiteral("einem gelöschten Händler");
        info(this, QStringLiteral("Kennung zuordnen"),
             QStringLiteral("Die Kennung %1 gehört bereits zu %2.")
                 .arg(q(p->kennung.value_or("")), wem));
        return;
    }
    kennung_zuordnen(p->anbieter, p->kennung.value_or(""));
}

std::vector<Kennung> App::_kennungen_der_auswahl(std::int64_t hid) const {
    // std::set drops duplicate (anbieter, kennung) pairs and sorts them; a missing identifier
    // counts as an empty string.
    std::set<Kennung> paare;
    for (std::int64_t pid : _ausgewaehlte_pids())
        if (const PositionZeile* p = pmodell_->position_von_pid(pid); p && p->haendler_id == hid)
            paare.insert({p->anbieter, p->kennung.value_or("")});
    return {paare.begin(), paare.end()};
}

void App::eigene_ausblenden(std::optional<std::vector<Kennung>> paare) {
    // Without a given list, the unassigned positions of the selection supply the pairs.
    const std::vector<Kennung> liste = paare ? *paare : _kennungen_der_auswahl(UNZUGEORDNET);
    if (liste.empty()) {
        info(this, QStringLiteral("Eigene Kennung"),
             QStringLiteral("Bitte zuerst nicht zugeordnete Positionen auswählen."));
        return;
    }
    QStringList zeilen;
    for (const auto& [anbieter, kennung] : liste) {
        // An empty identifier is shown as "(leer)" in the confirmation.
        zeilen << QStringLiteral("   %1: %2")
                      .arg(q(std::string(anbieter_name(anbieter))),
                           kennung.empty() ? QStringLiteral("(leer)") : q(kennung));
    }
    if (!frage(this, QStringLiteral("Eigene Kennung ausblenden"),
               QStringLiteral("Diese Kennung(en) gehören zur eigenen Filiale und werden künftig "
                              "ausgeblendet (nicht angezeigt, nicht mitgerechnet, nicht "
                              "exportiert):\n\n%1\n\nRückgängig jederzeit unter Händler > Eigene "
                              "Kennungen.")
                   .arg(zeilen.join(QLatin1Char('\n')))))
        return;
    for (const auto& [anbieter, kennung] : liste) db_->eigene_setzen(anbieter, kennung, true);
    _aktualisieren();
}

void App::eigene_einblenden() {
    // No question is asked here. With nothing matching, only the refresh runs.
    for (const auto& [anbieter, kennung] : _kennungen_der_auswahl(EIGEN))
        db_->eigene_setzen(anbieter, kennung, false);
    _aktualisieren();
}

}  // namespace kelvaro::gui
