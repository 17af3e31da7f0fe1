/*
 * Shows two read-only lists built on TextListe: the files of an import with their position counts,
 * sums and notes, and, when there are any, the identifiers no dealer owns. The identifier rows
 * keep the order of offene_, so a selected row number is also an index into offene_. _zuordnen
 * finishes with the first selected row as KennungZuordnenWahl, and _eigene finishes with every
 * selected row as EigeneWahl. OK and Return go through abbrechen instead. In the notes column,
 * long text wraps; Umbruch and the sectionResized handler keep its row heights matched to the
 * column's current width.
 */
#include <kelvaro/gui/dialogs/import_bericht.h>

#include <kelvaro/gui/dialogs/textliste.h>
#include <kelvaro/gui/meldungen.h>
#include <kelvaro/gui/win95.h>
#include <kelvaro/importer.h>
#include <kelvaro/text.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace kelvaro::gui {

namespace {

// Wraps the text of a column at the column's width: the view asks for row heights without
// telling the width, so the hint does.
class Umbruch final : public QStyledItemDelegate {
  public:
    // baum_ is only read for column widths. Because the tree view is the delegate's Qt parent, the
    // delegate is deleted along with it.
    explicit Umbruch(QTreeView* baum) : QStyledItemDelegate(baum), baum_(baum) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem breite(option);
        // Only a valid rectangle makes the style wrap: its height does not limit the lines.
        breite.rect = QRect(0, 0, baum_->columnWidth(index.column()), 10000);
        return QStyledItemDelegate::sizeHint(breite, index);
    }

  private:
    QTreeView* baum_;
};

}  // namespace

ImportBericht::ImportBericht(QWidget* master, std::vector<BerichtZeile> zeilen,
                             std::vector<OffeneKennung> offene)
    : ErgebnisDialog(master, QStringLiteral("Import abgeschlossen"), true),
      offene_(std::move(offene)) {
    setObjectName(QStringLiteral("import_bericht"));
    auto* koerper = new QWidget(this);
    auto* spalte = new QVBoxLayout(koerper);
    spalte->setContentsMargins(10, 10, 10, 0);
    spalte->setSpacing(0);

    spalte->addWidget(textzeile(koerper, QStringLiteral("Folgende Dateien wurden eingelesen:")));
    spalte->addSpacing(2);
    auto* dateimodell = new TextListe(this, {{QStringLiteral("Datei"), 220},
                                             {QStringLiteral("Format"), 70},
                                             {QStringLiteral("Pos."), 50, Qt::AlignRight},
                                             {QStringLiteral("Summe"), 90, Qt::AlignRight},
                                             {QStringLiteral("Hinweis"), 260}});
    std::vector<TextListe::Zeile> dateizeilen;
    for (const BerichtZeile& z : zeilen)
        dateizeilen.push_back(
            {{},
             {qtext(z.datei), qtext(format_name(z.format)), QString::number(z.anzahl),
              z.anzahl != 0 ? qtext(fmt(z.summe)) : QString(), qtext(z.hinweis)}});
    // The list is between two and six rows tall. A single file still gets two rows, and nine files
    // get six rows and scroll.
    const int dateihoehe = std::clamp(static_cast<int>(zeilen.size()), 2, 6);
    dateimodell->setzen(std::move(dateizeilen));
    dateien_ = textliste_bauen(koerper, spalte, dateimodell, dateihoehe, false, 1);
    dateien_->setObjectName(QStringLiteral("dateien"));
    dateien_->setSelectionMode(QAbstractItemView::NoSelection);
    // The notes are read in full: their column is as wide as the longest note up to a limit,
    // grows with the dialog, and a longer note wraps onto further lines of its row.
    constexpr int HINWEIS = 4;
    // Starts from the width the column was built with and widens it to the widest note plus 12
    // pixels, capped at 520. For example, notes of 300 and 610 pixels give min(622, 520) = 520,
    // and the longer note then wraps.
    int hinweis = dateien_->columnWidth(HINWEIS);
    for (const BerichtZeile& z : zeilen)
        hinweis =
            std::max(hinweis, dateien_->fontMetrics().horizontalAdvance(qtext(z.hinweis)) + 12);
    dateien_->setColumnWidth(HINWEIS, std::min(hinweis, 520));
    // Wrapping needs all three settings together: word wrap on, rows allowed to differ in height,
    // and no eliding, which would otherwise cut a note short on one line.
    dateien_->setWordWrap(true);
    dateien_->setUniformRowHeights(false);
    dateien_->setTextElideMode(Qt::ElideNone);
    dateien_->setItemDelegateForColumn(HINWEIS, new Umbruch(dateien_));
    // auto_breite is given only the notes column, with weight 1.0.
    auto_breite(dateien_, {{HINWEIS, 1.0}});
    // A wider or narrower column wraps the notes anew.
    connect(dateien_->header(), &QHeaderView::sectionResized, dateien_, [this](int spalte) {
        if (spalte == HINWEIS)
            QTimer::singleShot(0, dateien_, [this] { dateien_->doItemsLayout(); });
    });
    // The frame's minimum width fits every column side by side plus 4 pixels, at most 980 in all,
    // and then adds the vertical scroll bar and both frame edges.
    int breite = 0;
    for (int i = 0; i < dateimodell->columnCount(); ++i) breite += dateien_->columnWidth(i);
    auto* rahmen = static_cast<QFrame*>(dateien_->parentWidget());
    rahmen->setMinimumWidth(std::min(breite + 4, 980) +
                            dateien_->verticalScrollBar()->sizeHint().width() +
                            2 * rahmen->frameWidth());

    if (!offene_.empty()) {
        spalte->addSpacing(10);
        spalte->addWidget(textzeile(
            koerper, QStringLiteral("Nicht zugeordnete Kennungen (kein Händler hinterlegt – z. B. "
                                    "eigene Filiale):")));
        spalte->addSpacing(2);
        auto* modell = new TextListe(this, {{QStringLiteral("Anbieter"), 90},
                                            {QStringLiteral("Kennung"), 140},
                                            {QStringLiteral("Pos."), 50, Qt::AlignRight},
                                            {QStringLiteral("Summe"), 90, Qt::AlignRight}});
        std::vector<TextListe::Zeile> kennungszeilen;
        for (std::size_t i = 0; i < offene_.size(); ++i) {
            const OffeneKennung& k = offene_[i];
            // Each row's data is its index into offene_, in the same order as the rows themselves.
            kennungszeilen.push_back(
                {QVariant::fromValue(static_cast<qlonglong>(i)),
                 {qtext(anbieter_name(k.anbieter)),
                  k.kennung.empty() ? QStringLiteral("(leer)") : qtext(k.kennung),
                  QString::number(k.anzahl), qtext(fmt(k.summe))}});
        }
        modell->setzen(std::move(kennungszeilen));
        // At most six rows tall. Unlike the file list, this one keeps selection enabled, because
        // both buttons act on the selected rows.
        kennungen_ = textliste_bauen(koerper, spalte, modell,
                                     std::min(static_cast<int>(offene_.size()), 6), true, 1);
        kennungen_->setObjectName(QStringLiteral("kennungen"));
    }
    hauptlayout()->addWidget(koerper, 1);

    auto* knoepfe = new QHBoxLayout;
    knoepfe->setContentsMargins(10, 10, 10, 10);
    knoepfe->setSpacing(0);
    // The two buttons exist only together with the identifier list, so _zuordnen and _eigene
    // always find kennungen_ set.
    if (!offene_.empty()) {
        auto* zuordnen = knopf(koerper, QStringLiteral("Kennung einem Händler zuordnen..."),
                               [this] { _zuordnen(); });
        zuordnen->setObjectName(QStringLiteral("zuordnen"));
        auto* eigene =
            knopf(koerper, QStringLiteral("Als eigene ausblenden..."), [this] { _eigene(); });
        eigene->setObjectName(QStringLiteral("eigene"));
        knoepfe->addWidget(zuordnen);
        knoepfe->addSpacing(6);
        knoepfe->addWidget(eigene);
    }
    knoepfe->addStretch(1);
    // OK and Return close through abbrechen. Only the two buttons above call fertig with a choice.
    auto* ok = knopf(
        koerper, QStringLiteral("OK"), [this] { abbrechen(); }, {}, 10);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    knoepfe->addWidget(ok);
    hauptlayout()->addLayout(knoepfe);

    return_taste([this] { abbrechen(); });
}

std::optional<ImportBerichtErgebnis> ImportBericht::zeigen(QWidget* fokus) {
    // The focus goes to the identifier list when there is one, and otherwise to the file list.
    return ErgebnisDialog::zeigen(fokus ? fokus : (kennungen_ ? kennungen_ : dateien_));
}

void ImportBericht::_zuordnen() {
    const auto zeilen = gewaehlte_zeilen(kennungen_);
    // With nothing selected, the click has no effect.
    if (zeilen.empty()) return;
    // Only the first selected row counts, even when several are selected.
    const OffeneKennung& k = offene_[static_cast<std::size_t>(zeilen.front())];
    // Positions without an identifier cannot be matched by any dealer's identifiers: an empty
    // identifier stored with a dealer would change nothing.
    if (text::strip(k.kennung).empty()) {
        warnung(this, QStringLiteral("Kennung zuordnen"),
                QStringLiteral("Eine leere Kennung kann keinem Händler zugeordnet werden.\n"
                               "Positionen ohne Kennung bitte auswählen und per Rechtsklick > "
                               "„Händler zuweisen...“ fest zuweisen."));
        return;
    }
    // Returns the identifier exactly as it is stored in offene_, not the stripped text that was
    // checked above.
    fertig(KennungZuordnenWahl{k.anbieter, k.kennung});
}

void ImportBericht::_eigene() {
    const auto zeilen = gewaehlte_zeilen(kennungen_);
    if (zeilen.empty()) return;
    EigeneWahl wahl;
    // Every selected row goes in, including empty identifiers, in the order gewaehlte_zeilen
    // returns them.
    for (int z : zeilen) {
        const OffeneKennung& k = offene_[static_cast<std::size_t>(z)];
        wahl.kennungen.emplace_back(k.anbieter, k.kennung);
    }
    fertig(std::move(wahl));
}

}  // namespace kelvaro::gui
