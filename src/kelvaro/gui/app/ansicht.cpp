// The views of the main window: the full refresh, the re-reading when the user comes back to a
// server database, the dealer list, the position table, the search, the selection and its sums.
#include <kelvaro/gui/app/app.h>

#include <kelvaro/gui/app/haendler_modell.h>
#include <kelvaro/gui/app/positionen_modell.h>
#include <kelvaro/gui/rahmen.h>
#include <kelvaro/gui/win95.h>
#include <kelvaro/text.h>

#include <QApplication>
#include <QApplicationStateChangeEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace kelvaro::gui {

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

template <class Modell>
void spalten_einrichten(QTreeView* baum) {
    // As wide as given, or as the heading needs in the font at hand.
    for (int i = 0; i < Modell::SPALTENZAHL; ++i)
        baum->setColumnWidth(
            i, std::max(Modell::SPALTEN[i].breite, baum->header()->sectionSizeHint(i)));
}

}  // namespace

void App::listen_einrichten() {
    hmodell_ = new HaendlerModell(this);
    htree_->setModel(hmodell_);
    spalten_einrichten<HaendlerModell>(htree_);
    // A sum shows whole up to 100.000 €, the bold one of all positions too.
    htree_->setColumnWidth(
        HaendlerModell::summe,
        std::max(htree_->columnWidth(HaendlerModell::summe),
                 zellbreite(htree_, QString::fromStdString(fmt(-9'999'999)), FONT_BOLD())));
    auto_breite(htree_, {{HaendlerModell::baum, 1.0}});
    connect(htree_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ausfuehren([this] { _haendler_gewaehlt(); }); });
    connect(htree_, &QTreeView::doubleClicked, this,
            [this] { befehl([this] { _haendler_doppelklick(); })(); });

    pmodell_ = new PositionenModell(this);
    ptree_->setModel(pmodell_);
    ptree_->setExpandsOnDoubleClick(false);
    spalten_einrichten<PositionenModell>(ptree_);
    // The columns of dates, periods, percentages and amounts show their widest texts whole, a
    // group row's in its bold font.
    for (int i = 0; i < PositionenModell::SPALTENZAHL; ++i)
        for (const bool gruppe : {false, true})
            for (const QString& text : PositionenModell::breiteste_texte(i, gruppe))
                ptree_->setColumnWidth(
                    i, std::max(ptree_->columnWidth(i),
                                zellbreite(ptree_, text, gruppe ? FONT_BOLD() : ptree_->font())));
    auto_breite(ptree_, {{PositionenModell::baum, 0.6}, {PositionenModell::tarif, 0.4}});
    connect(ptree_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ausfuehren([this] { _status_auswahl(); }); });
    connect(ptree_, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& index) { befehl([this, index] { _doppelklick(index); })(); });
    ptree_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ptree_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& punkt) { befehl([this, punkt] { _kontextmenue(punkt); })(); });
}

const std::vector<PositionZeile>& App::positionen() const {
    return pmodell_->positionen();
}

void App::oeffnen(std::optional<std::int64_t> aid) {
    aid_ = aid;
    _aktualisieren();
}

void App::_aktualisieren() {
    const auto haendler = db_->haendler_liste();
    haendler_namen_ = haendler_namen(haendler);
    std::optional<AbrechnungZeile> abrechnung;
    if (aid_) abrechnung = db_->abrechnung(*aid_);
    std::optional<std::string> titel;
    std::vector<PositionZeile> positionen;
    if (abrechnung) {
        positionen = db_->positionen(*aid_);
        titel = abrechnung_titel(abrechnung->titel, db_->erledigt(*aid_).has_value());
    } else {
        aid_.reset();
    }
    // A database other than the configured one (a missing file, a server out of reach) is
    // named, so that nobody takes its data for the usual ones.
    std::optional<std::string> andere_db;
    if (db_->path() != config::db_path(settings_)) andere_db = text::utf8_aus_pfad(db_->path());
    rahmen_->set_titel(q(fenster_titel(titel, andere_db)));
    status_->set(QStringLiteral("info"), q(info_text(titel)));
    hmodell_->setzen(haendler_zeilen(positionen, haendler));
    // The table model keeps the positions: one copy, not two.
    tabelle_aufbauen(std::move(positionen));
    _haendlerliste();
}

void App::neu_laden() {
    // Both lists stay where the user left them as far as their rows are still there.
    const auto lage = [](QTreeView* baum) {
        return std::pair{baum->verticalScrollBar()->value(), baum->horizontalScrollBar()->value()};
    };
    const auto zurueck = [](QTreeView* baum, std::pair<int, int> wert) {
        baum->doItemsLayout();
        baum->verticalScrollBar()->setValue(wert.first);
        baum->horizontalScrollBar()->setValue(wert.second);
    };
    const auto h = lage(htree_);
    const auto p = lage(ptree_);
    _aktualisieren();
    zurueck(htree_, h);
    zurueck(ptree_, p);
}

bool App::event(QEvent* ereignis) {
    if (ereignis->type() == QEvent::WindowActivate) _zurueck();
    return QWidget::event(ereignis);
}

bool App::eventFilter(QObject* objekt, QEvent* ereignis) {
    if (objekt == qApp && ereignis->type() == QEvent::ApplicationStateChange) {
        if (static_cast<QApplicationStateChangeEvent*>(ereignis)->applicationState() ==
            Qt::ApplicationActive)
            _zurueck();
        else
            verlassen_ = true;
    }
    return QWidget::eventFilter(objekt, ereignis);
}

void App::_zurueck() {
    if (!verlassen_ || !db_ || !db_->ist_server()) return;
    // Once the activation is delivered, and only when no dialog, inline editor, menu or running
    // command is in the way: then the refresh waits for the next activation.
    QTimer::singleShot(0, this, [this] {
        if (!verlassen_ || schliesst_ || offen() || edit_ || QApplication::overrideCursor() ||
            QApplication::activePopupWidget())
            return;
        verlassen_ = false;
        ausfuehren([this] { neu_laden(); });
    });
}

void App::_haendlerliste() {
    const QModelIndex zeile = hmodell_->zeile_fuer_ansicht(ansicht_);
    const std::int64_t wert = hmodell_->wert(zeile);
    if (wert != ansicht_) {
        ansicht_ = wert;
        _tabelle();
    }
    QSignalBlocker ruhe(htree_->selectionModel());
    htree_->selectionModel()->setCurrentIndex(
        zeile, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    htree_->scrollTo(zeile);
}

void App::tabelle_aufbauen(std::vector<PositionZeile> neu) {
    // A rebuild ends an open amount editor without saving.
    _edit_schliessen();
    const Klappstand stand = klappstand(*ptree_);
    const auto auswahl = auswahl_merken(*ptree_);
    pmodell_->setzen(std::move(neu), haendler_namen_, ansicht_, suchfeld_->text());
    klappen_herstellen(*ptree_, stand);
    auswahl_wiederherstellen(*ptree_, auswahl);
    tabellen_texte();
}

void App::_tabelle() {
    // A change of view or search: the rows stay, only the table is rebuilt.
    _edit_schliessen();
    const Klappstand stand = klappstand(*ptree_);
    const auto auswahl = auswahl_merken(*ptree_);
    if (pmodell_->ansicht() != ansicht_) pmodell_->ansicht_setzen(ansicht_);
    pmodell_->suche_setzen(suchfeld_->text());
    klappen_herstellen(*ptree_, stand);
    auswahl_wiederherstellen(*ptree_, auswahl);
    tabellen_texte();
}

void App::tabellen_texte() {
    f_p_->set_titel(q(tabellen_titel(ansicht_, haendler_namen_)));
    const Statustexte s = pmodell_->status();
    status_->set(QStringLiteral("pos"), q(s.pos));
    status_->set(QStringLiteral("orig"), q(s.orig));
    status_->set(QStringLiteral("ausz"), q(s.ausz));
}

void App::_suche_planen() {
    suche_geplant_->start();
}

void App::_in_tabelle() {
    if (suche_geplant_->isActive()) {
        suche_geplant_->stop();
        _tabelle();
    }
    QItemSelectionModel* auswahl = ptree_->selectionModel();
    if (!ptree_->currentIndex().isValid()) {
        const QModelIndexList gewaehlt = auswahl->selectedRows();
        if (!gewaehlt.isEmpty())
            auswahl->setCurrentIndex(gewaehlt.first(), QItemSelectionModel::NoUpdate);
        else if (const QModelIndex erste = pmodell_->index(0, 0); erste.isValid())
            auswahl->setCurrentIndex(
                erste, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    if (ptree_->currentIndex().isValid()) ptree_->scrollTo(ptree_->currentIndex());
    ptree_->setFocus(Qt::ShortcutFocusReason);
}

void App::_haendler_gewaehlt() {
    const QModelIndexList gewaehlt = htree_->selectionModel()->selectedRows();
    if (gewaehlt.isEmpty()) return;
    const std::int64_t wert = hmodell_->wert(gewaehlt.first());
    if (wert == ansicht_) return;
    ansicht_ = wert;
    _tabelle();
}

void App::_haendler_doppelklick() {
    if (ansicht_ > 0)
        haendler(ansicht_);
    else if (ansicht_ == UNZUGEORDNET)
        kennung_zuordnen_auswahl();
    else if (ansicht_ == EIGEN)
        eigene_verwalten();
}

void App::_status_auswahl() {
    // Without a selection to sum, the view's sums stand again, not those of an earlier one.
    const auto texte = pmodell_->auswahl_status(ptree_->selectionModel()->selectedRows())
                           .value_or(pmodell_->status());
    status_->set(QStringLiteral("pos"), q(texte.pos));
    status_->set(QStringLiteral("orig"), q(texte.orig));
    status_->set(QStringLiteral("ausz"), q(texte.ausz));
}

void App::_klappen(bool auf) {
    if (auf)
        ptree_->expandAll();
    else
        ptree_->collapseAll();
}

std::vector<std::int64_t> App::_ausgewaehlte_pids() const {
    return pmodell_->ausgewaehlte_pids(ptree_->selectionModel()->selectedRows());
}

}  // namespace kelvaro::gui
