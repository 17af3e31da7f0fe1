/*
 * Builds the export dialog and returns what the user picked in it. A table model (`Liste`) holds
 * the offered dealers and a tick per dealer id. Clicks in the tick column, the space key, and the
 * "Alle"/"Keine" buttons all change those ticks. The option boxes start from the stored settings
 * map. `_exportieren` checks the ticks, the dates and the folder in that order. Only once every
 * check passes does it copy the widgets into an `ExportWahl`, write the options back into the same
 * map and hand the choice to `fertig`.
 */
#include <kelvaro/gui/dialogs/export.h>

#include <kelvaro/gui/meldungen.h>
#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/systemdialoge.h>
#include <kelvaro/gui/win95.h>

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <chrono>
#include <utility>

namespace kelvaro::gui {

namespace {

// Converts UTF-8 bytes into a QString, using the view's explicit length so the view needs no
// terminating null.
QString q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The text area of an entry `anzahl` characters wide, plus frame and inner margins.
int feldbreite(const QWidget* w, int anzahl) {
    // The width of the digit zero stands in for one character. For example, with a 7-pixel '0', 30
    // characters give 7 × 30 + 10 = 220 pixels.
    return w->fontMetrics().horizontalAdvance(u'0') * anzahl + 10;
}

QLabel* beschriftung(QWidget* master, const QString& text) {
    auto* l = new QLabel(text, master);
    // Plain text format keeps dealer names or other inserted text from being read as rich text
    // markup.
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLabel* hinweis(QWidget* master, const QString& text) {
    auto* l = beschriftung(master, text);
    QPalette p = l->palette();
    // Only the WindowText colour is changed, so hint lines appear in SHADOW while the rest of the
    // palette stays inherited.
    p.setColor(QPalette::WindowText, SHADOW);
    l->setPalette(p);
    return l;
}

QCheckBox* haken(QWidget* master, const QString& name, const QString& text, bool an) {
    auto* h = new QCheckBox(text, master);
    h->setObjectName(name);
    h->setChecked(an);
    return h;
}

// The stored "export_basis" is accepted only if it equals one of the keys in BASEN. A missing,
// misspelt or outdated value falls back to AKTIVIERUNG.
std::string basis_von(const Einstellungen& e) {
    const auto gespeichert = config::lies_text(e, "export_basis");
    for (const auto& [key, label] : BASEN)
        if (gespeichert && *gespeichert == key) return std::string(key);
    return std::string(AKTIVIERUNG);
}

// Column numbers of the dealer table. `spalten` is their count and sizes both `columnCount` and
// the heading array.
enum Spalte { haken_spalte, name_spalte, anzahl_spalte, summe_spalte, spalten };

}  // namespace

QString zielordner_waehlen(QWidget* master, const QString& start) {
    return systemdialoge().ordner_waehlen(master, QStringLiteral("Zielordner wählen"), start);
}

QString datum_text(const Datum& d) {
    // Day and month are padded to two digits and the year to four digits, each with '0'. A
    // single-digit day or month therefore gains a leading zero.
    return QStringLiteral("%1.%2.%3")
        .arg(static_cast<unsigned>(d.day()), 2, 10, QLatin1Char('0'))
        .arg(static_cast<unsigned>(d.month()), 2, 10, QLatin1Char('0'))
        .arg(static_cast<int>(d.year()), 4, 10, QLatin1Char('0'));
}

// The dealers with their tick: the tick column shows "[x]" or "[ ]".
class ExportDialog::Liste final : public QAbstractTableModel {
  public:
    Liste(QObject* parent, std::vector<ExportHaendler> haendler,
          const std::set<std::int64_t>& angehakt)
        : QAbstractTableModel(parent), haendler_(std::move(haendler)) {
        // Every dealer gets an entry in the map, so the `at()` calls below cannot miss. Ids in
        // `angehakt` that match no offered dealer are ignored. Two rows with the same id would
        // share one tick.
        for (const auto& h : haendler_) angehakt_[h.id] = angehakt.contains(h.id);
    }

    int rowCount(const QModelIndex& eltern = {}) const override {
        // A flat table: only the invisible root has rows, so the view never finds children.
        return eltern.isValid() ? 0 : static_cast<int>(haendler_.size());
    }
    int columnCount(const QModelIndex& eltern = {}) const override {
        return eltern.isValid() ? 0 : spalten;
    }

    QVariant data(const QModelIndex& index, int rolle) const override {
        // Rejects invalid or child indexes before the row number is used to index `haendler_`.
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const auto& h = haendler_[static_cast<std::size_t>(index.row())];
        if (rolle == Qt::DisplayRole) {
            switch (index.column()) {
                case haken_spalte:
                    return angehakt_.at(h.id) ? QStringLiteral("[x]") : QStringLiteral("[ ]");
                case name_spalte:
                    return q(h.name);
                case anzahl_spalte:
                    return QString::number(h.anzahl);
                case summe_spalte:
                    return q(fmt(h.summe));
                default:
                    return {};
            }
        }
        if (rolle == Qt::TextAlignmentRole)
            return QVariant::fromValue(ausrichtung(index.column()) | Qt::AlignVCenter);
        // UserRole exposes the dealer id, independent of the texts shown.
        if (rolle == Qt::UserRole) return QVariant::fromValue(h.id);
        return {};
    }

    QVariant headerData(int abschnitt, Qt::Orientation richtung, int rolle) const override {
        if (richtung != Qt::Horizontal || abschnitt < 0 || abschnitt >= spalten) return {};
        if (rolle == Qt::DisplayRole) {
            // The tick column has an empty heading.
            static const QString koepfe[spalten] = {QString(), QStringLiteral("Händler"),
                                                    QStringLiteral("Pos."),
                                                    QStringLiteral("Auszahlung")};
            return koepfe[abschnitt];
        }
        if (rolle == Qt::TextAlignmentRole)
            return QVariant::fromValue(ausrichtung(abschnitt) | Qt::AlignVCenter);
        return {};
    }

    void umschalten(int zeile) {
        // Out-of-range rows are silently ignored.
        if (zeile < 0 || zeile >= rowCount()) return;
        auto& an = angehakt_[haendler_[static_cast<std::size_t>(zeile)].id];
        an = !an;
        const QModelIndex i = index(zeile, haken_spalte);
        // Only the tick cell of that row is reported changed, and only for its display text.
        emit dataChanged(i, i, {Qt::DisplayRole});
    }

    void alle(bool an) {
        for (auto& [id, wert] : angehakt_) wert = an;
        // With no rows, index(-1, …) would be invalid, so no signal is sent for an empty list.
        if (rowCount() > 0)
            emit dataChanged(index(0, haken_spalte), index(rowCount() - 1, haken_spalte),
                             {Qt::DisplayRole});
    }

    // The ticked dealers, in list order.
    std::vector<std::int64_t> angehakt() const {
        std::vector<std::int64_t> ids;
        // Walks the vector, not the map, so the order is the list order rather than the ascending
        // id order of the map.
        for (const auto& h : haendler_)
            if (angehakt_.at(h.id)) ids.push_back(h.id);
        return ids;
    }

  private:
    static Qt::Alignment ausrichtung(int spalte) {
        return spalte == anzahl_spalte || spalte == summe_spalte ? Qt::AlignRight : Qt::AlignLeft;
    }

    std::vector<ExportHaendler> haendler_;
    std::map<std::int64_t, bool> angehakt_;
};

ExportDialog::ExportDialog(QWidget* master, std::vector<ExportHaendler> haendler,
                           const std::set<std::int64_t>& angehakt, Einstellungen& einstellungen,
                           const std::string& titel, OrdnerWahl ordner_wahl,
                           std::function<Datum()> heute)
    : ErgebnisDialog<ExportWahl>(master, QStringLiteral("Abrechnungen exportieren")),
      einstellungen_(einstellungen),
      ordner_wahl_(ordner_wahl ? std::move(ordner_wahl) : OrdnerWahl(zielordner_waehlen)),
      heute_(std::move(heute)) {
    setObjectName(QStringLiteral("export_dialog"));

    auto* koerper = new QWidget(this);
    auto* spalte = new QVBoxLayout(koerper);
    spalte->setContentsMargins(10, 10, 10, 10);
    spalte->setSpacing(0);

    spalte->addWidget(
        beschriftung(koerper, QStringLiteral("Für welche Händler soll eine Excel-Datei erstellt "
                                             "werden?")),
        0, Qt::AlignLeft);

    // The dealer list.
    modell_ = new Liste(this, std::move(haendler), angehakt);
    auto [rahmen, tree] = scroll_tree(koerper);
    liste_ = tree;
    liste_->setObjectName(QStringLiteral("liste"));
    liste_->setModel(modell_);
    liste_->setRootIsDecorated(false);
    liste_->setItemsExpandable(false);
    liste_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    liste_->setSelectionBehavior(QAbstractItemView::SelectRows);
    liste_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* kopf = liste_->header();
    kopf->setSectionsMovable(false);
    kopf->setStretchLastSection(false);
    kopf->setSectionResizeMode(haken_spalte, QHeaderView::Fixed);
    kopf->resizeSection(haken_spalte, 40);
    kopf->resizeSection(name_spalte, 220);
    kopf->resizeSection(anzahl_spalte, 50);
    kopf->resizeSection(summe_spalte, 100);
    // Reserves eight table rows plus the header, a horizontal scroll bar and the frame on both
    // sides. The list therefore never shrinks below eight visible dealers.
    rahmen->setMinimumHeight(8 * zeilenhoehe() + kopf->sizeHint().height() +
                             liste_->horizontalScrollBar()->sizeHint().height() +
                             2 * rahmen->frameWidth());
    // The four column widths set above (40 + 220 + 50 + 100 = 410) plus the vertical scroll bar,
    // both frame edges and 4 pixels of slack. If a column width changes, this sum must change with
    // it.
    rahmen->setMinimumWidth(40 + 220 + 50 + 100 + liste_->verticalScrollBar()->sizeHint().width() +
                            2 * rahmen->frameWidth() + 4);
    spalte->addSpacing(2);
    spalte->addWidget(rahmen, 1);
    spalte->addSpacing(4);
    // A click toggles only in the tick column; elsewhere it just selects.
    connect(liste_, &QTreeView::clicked, this, [this](const QModelIndex& i) {
        if (i.isValid() && i.column() == haken_spalte) modell_->umschalten(i.row());
    });
    // Space presses on the list reach `eventFilter` before the tree view sees them.
    liste_->installEventFilter(this);

    auto* knoepfe = new QHBoxLayout;
    knoepfe->setSpacing(4);
    auto* alle = knopf(koerper, QStringLiteral("Alle"), [this] { _alle(true); });
    alle->setObjectName(QStringLiteral("alle"));
    auto* keine = knopf(koerper, QStringLiteral("Keine"), [this] { _alle(false); });
    keine->setObjectName(QStringLiteral("keine"));
    knoepfe->addWidget(alle);
    knoepfe->addWidget(keine);
    knoepfe->addStretch(1);
    spalte->addLayout(knoepfe);

    // Options of the workbook.
    const auto& e = einstellungen_;
    auto* optionen = gruppe(koerper, QStringLiteral("Optionen"));
    auto* gitter = new QGridLayout(optionen);
    gitter->setColumnStretch(1, 1);
    gitter->addWidget(beschriftung(optionen, QStringLiteral("Bezeichnung im Dateinamen:")), 0, 0);
    titel_ = new QLineEdit(q(titel), optionen);
    titel_->setObjectName(QStringLiteral("titel"));
    titel_->setMinimumWidth(feldbreite(titel_, 30));
    gitter->addWidget(titel_, 0, 1, 1, 2);
    gitter->addWidget(beschriftung(optionen, QStringLiteral("Zielordner:")), 1, 0);
    // An unset folder leaves the field empty. `_exportieren` then opens the chooser.
    ordner_ = new QLineEdit(q(config::lies_text(e, "export_ordner").value_or("")), optionen);
    ordner_->setObjectName(QStringLiteral("ordner"));
    ordner_->setMinimumWidth(feldbreite(ordner_, 40));
    gitter->addWidget(ordner_, 1, 1);
    auto* durchsuchen =
        knopf(optionen, QStringLiteral("Durchsuchen..."), [this] { _durchsuchen(); });
    durchsuchen->setObjectName(QStringLiteral("durchsuchen"));
    auto* durchsuchen_rand = new QHBoxLayout;
    durchsuchen_rand->setContentsMargins(4, 0, 0, 0);
    durchsuchen_rand->addWidget(durchsuchen);
    gitter->addLayout(durchsuchen_rand, 1, 2);
    getrennt_ = haken(optionen, QStringLiteral("getrennt"),
                      QStringLiteral("freenet und Vodafone in getrennte Dateien (sonst beide in "
                                     "einer)"),
                      config::lies_bool(e, "export_anbieter_getrennt", false));
    null_weglassen_ = haken(optionen, QStringLiteral("null_weglassen"),
                            QStringLiteral("Positionen mit 0,00 € weglassen"),
                            config::lies_bool(e, "export_null_weglassen", true));
    kopfzeile_ =
        haken(optionen, QStringLiteral("kopfzeile"), QStringLiteral("Kopfzeile mit Spaltennamen"),
              config::lies_bool(e, "export_kopfzeile", false));
    summe_ =
        haken(optionen, QStringLiteral("summe"), QStringLiteral("Summenzeile unter der Tabelle"),
              config::lies_bool(e, "export_summe", true));
    pdf_ = haken(optionen, QStringLiteral("pdf"), QStringLiteral("Zusätzlich als PDF speichern"),
                 config::lies_bool(e, "export_pdf", false));
    email_entwurf_ = haken(optionen, QStringLiteral("email_entwurf"),
                           QStringLiteral("E-Mail-Entwürfe für die Händler erstellen"),
                           config::lies_bool(e, "export_email_entwurf", false));
    // "Ordner öffnen" is neither read from nor written to the settings, so it starts ticked every
    // time.
    oeffnen_ = haken(optionen, QStringLiteral("oeffnen"),
                     QStringLiteral("Ordner nach dem Export öffnen"), true);
    // The ticks in two columns, the workbook's on the left, what else the export does on the
    // right: in one column the dialog would be too tall for a 1366 × 768 screen.
    auto* haken_gitter = new QGridLayout;
    haken_gitter->setContentsMargins(0, 0, 0, 0);
    haken_gitter->setHorizontalSpacing(20);
    haken_gitter->setColumnStretch(2, 1);
    haken_gitter->addWidget(getrennt_, 0, 0, 1, 3, Qt::AlignLeft);
    QCheckBox* const links[] = {null_weglassen_, kopfzeile_, summe_};
    QCheckBox* const rechts[] = {pdf_, email_entwurf_, oeffnen_};
    // Row 0 holds the provider checkbox across three columns. Rows 1 to 3 pair `links[i]` with
    // `rechts[i]`.
    for (int zeile = 0; zeile < 3; ++zeile) {
        haken_gitter->addWidget(links[zeile], zeile + 1, 0, Qt::AlignLeft);
        haken_gitter->addWidget(rechts[zeile], zeile + 1, 1, Qt::AlignLeft);
    }
    gitter->addLayout(haken_gitter, 2, 0, 1, 3);
    auto* airtime = hinweis(
        optionen, QStringLiteral("Airtime steht in der Abrechnung als eine Summenzeile, die "
                                 "Einzelposten kommen in eine\neigene Datei „... - Airtime - "
                                 "...xlsx“."));
    airtime->setContentsMargins(0, 4, 0, 0);
    gitter->addWidget(airtime, 3, 0, 1, 3, Qt::AlignLeft);
    spalte->addSpacing(8);
    spalte->addWidget(optionen);

    // Period and settling.
    auto* zeitraum = gruppe(koerper, QStringLiteral("Zeitraum und Abrechnung"));
    auto* zspalte = new QVBoxLayout(zeitraum);
    auto* zzeile = new QHBoxLayout;
    zzeile->setSpacing(0);
    zzeile->addWidget(beschriftung(zeitraum, QStringLiteral("Nur von:")));
    von_ = new QLineEdit(zeitraum);
    von_->setObjectName(QStringLiteral("von"));
    von_->setFixedWidth(feldbreite(von_, 11));
    zzeile->addSpacing(4);
    zzeile->addWidget(von_);
    zzeile->addSpacing(4);
    zzeile->addWidget(beschriftung(zeitraum, QStringLiteral("bis:")));
    bis_ = new QLineEdit(zeitraum);
    bis_->setObjectName(QStringLiteral("bis"));
    bis_->setFixedWidth(feldbreite(bis_, 11));
    zzeile->addSpacing(4);
    zzeile->addWidget(bis_);
    zzeile->addSpacing(4);
    auto* vormonat_knopf = knopf(zeitraum, QStringLiteral("Vormonat"), [this] { _vormonat(); });
    vormonat_knopf->setObjectName(QStringLiteral("vormonat"));
    zzeile->addWidget(vormonat_knopf);
    zzeile->addStretch(1);
    zspalte->addLayout(zzeile);
    basis_ = new QComboBox(zeitraum);
    basis_->setObjectName(QStringLiteral("basis"));
    basis_->setEditable(false);
    for (const auto& [key, label] : BASEN) basis_->addItem(q(label), q(key));
    // Selects the combo entry whose item data equals the key from `basis_von`. The key, not the
    // label, is what `_exportieren` later reads back.
    basis_->setCurrentIndex(basis_->findData(q(basis_von(e))));
    basis_->setMinimumWidth(feldbreite(basis_, 40));
    zspalte->addWidget(basis_, 0, Qt::AlignLeft);
    zspalte->addWidget(
        hinweis(zeitraum, QStringLiteral("(leer = alle offenen Positionen; Datum als TT.MM.JJJJ)")),
        0, Qt::AlignLeft);
    // Like "Ordner öffnen", this tick is not stored and starts ticked each time.
    kennzeichnen_ = haken(zeitraum, QStringLiteral("kennzeichnen"),
                          QStringLiteral("Exportierte Positionen als abgerechnet kennzeichnen "
                                         "(werden dann nicht noch einmal abgerechnet)"),
                          true);
    zspalte->addWidget(kennzeichnen_, 0, Qt::AlignLeft);
    spalte->addSpacing(8);
    spalte->addWidget(zeitraum);
    hauptlayout()->addWidget(koerper, 1);

    hauptlayout()->addSpacing(10);
    hauptlayout()->addWidget(
        knopfleiste({{QStringLiteral("Exportieren"), [this] { _exportieren(); }},
                     {QStringLiteral("Abbrechen"), [this] { abbrechen(); }}},
                    0),
        0, Qt::AlignHCenter);
    hauptlayout()->addSpacing(10);

    // Pressing Return anywhere in the dialog runs the same export path as the button.
    return_taste([this] { _exportieren(); });
}

ExportDialog::~ExportDialog() = default;

std::optional<ExportWahl> ExportDialog::zeigen(QWidget* fokus) {
    // With no focus widget given, the dealer list gets the keyboard focus.
    return ErgebnisDialog<ExportWahl>::zeigen(fokus ? fokus : liste_);
}

bool ExportDialog::eventFilter(QObject* objekt, QEvent* ereignis) {
    // Space toggles every selected row. A multi-row selection therefore flips all of those rows at
    // once, each one inverted on its own.
    if (objekt == liste_ && ereignis->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(ereignis)->key() == Qt::Key_Space) {
        for (const QModelIndex& i : liste_->selectionModel()->selectedRows())
            modell_->umschalten(i.row());
        // The event is consumed, so the tree view does not also handle the space key.
        return true;
    }
    return ErgebnisDialog<ExportWahl>::eventFilter(objekt, ereignis);
}

void ExportDialog::_alle(bool an) {
    modell_->alle(an);
}

void ExportDialog::_vormonat() {
    // Without an injected date it passes nullopt and leaves the choice of today to `vormonat`.
    // Both fields are overwritten with the first and last day it returns.
    const auto [erster, letzter] = vormonat(heute_ ? std::optional<Datum>(heute_()) : std::nullopt);
    von_->setText(datum_text(erster));
    bis_->setText(datum_text(letzter));
}

void ExportDialog::_durchsuchen() {
    // The chooser may run its own event loop, during which the dialog can be destroyed. The
    // QPointer shows whether `this` still exists afterwards.
    const QPointer<ExportDialog> selbst(this);
    const QString gewaehlt = ordner_wahl_(this, ordner_->text().trimmed());
    if (!selbst) return;
    // A cancelled chooser returns an empty text, which keeps whatever was in the field.
    if (!gewaehlt.isEmpty()) ordner_->setText(gewaehlt);
}

void ExportDialog::_exportieren() {
    const QPointer<ExportDialog> selbst(this);
    auto ids = modell_->angehakt();
    // The first check: nothing below runs, and no setting is written, unless at least one dealer
    // is ticked.
    if (ids.empty()) {
        warnung(this, QStringLiteral("Export"),
                QStringLiteral("Bitte mindestens einen Händler anhaken."));
        return;
    }

    std::optional<Datum> von;
    std::optional<Datum> bis;
    try {
        // Both fields are parsed inside one try block. A bad `von` warns and returns before `bis`
        // is read.
        von = datum_lesen(von_->text().trimmed().toStdString());
        bis = datum_lesen(bis_->text().trimmed().toStdString());
    } catch (const UngueltigerWert& f) {
        warnung(this, QStringLiteral("Zeitraum"), QString::fromUtf8(f.what()));
        return;
    }
    // A period that ends before it begins holds no position: exporting it would write nothing
    // and still look like a finished export.
    if (von && bis && *von > *bis) {
        warnung(this, QStringLiteral("Zeitraum"),
                QStringLiteral("Der Zeitraum ist leer: „von“ (%1) liegt nach „bis“ (%2).\n"
                               "Bitte die beiden Daten prüfen.")
                    .arg(datum_text(*von), datum_text(*bis)));
        return;
    }
    // The combo's item data holds the BASEN key, not the visible label.
    const std::string basis = basis_->currentData().toString().toStdString();

    // An empty folder opens the chooser once. If the user cancels and the field stays empty, the
    // export stops without a warning.
    if (ordner_->text().trimmed().isEmpty()) {
        _durchsuchen();
        if (!selbst) return;
        if (ordner_->text().trimmed().isEmpty()) return;
    }

    ExportWahl wahl;
    wahl.ids = std::move(ids);
    wahl.ordner = ordner_->text().trimmed().toStdString();
    wahl.titel = titel_->text().trimmed().toStdString();
    wahl.pro_anbieter = getrennt_->isChecked();
    wahl.null_weglassen = null_weglassen_->isChecked();
    wahl.kopfzeile = kopfzeile_->isChecked();
    wahl.summe = summe_->isChecked();
    wahl.oeffnen = oeffnen_->isChecked();
    // A period is attached only when at least one date was given. It carries the basis, and either
    // end may be open.
    if (von || bis) wahl.zeitraum = Zeitraum{von, bis, basis};
    wahl.kennzeichnen = kennzeichnen_->isChecked();
    wahl.pdf = pdf_->isChecked();
    wahl.email_entwurf = email_entwurf_->isChecked();

    // Settings are written only here, after every check has passed. An early return or a cancel
    // leaves the caller's map untouched.
    einstellungen_["export_ordner"] = wahl.ordner;
    einstellungen_["export_anbieter_getrennt"] = wahl.pro_anbieter;
    einstellungen_["export_null_weglassen"] = wahl.null_weglassen;
    einstellungen_["export_kopfzeile"] = wahl.kopfzeile;
    einstellungen_["export_summe"] = wahl.summe;
    einstellungen_["export_pdf"] = wahl.pdf;
    einstellungen_["export_email_entwurf"] = wahl.email_entwurf;
    // Removes the old key name for the provider option. The `is_object()` guard keeps `erase` from
    // being called on a value that is not a map.
    if (einstellungen_.is_object()) einstellungen_.erase("export_pro_anbieter");
    einstellungen_["export_basis"] = basis;
    // Hands the finished choice to the result dialog base.
    fertig(std::move(wahl));
}

}  // namespace kelvaro::gui
