/*
 * A dialog that keeps the shop's own identifiers: a sorted list of them, plus a provider choice
 * and a value field for adding. Adding and removing both go through eigene_setzen at once, then
 * set the shared flag and call _laden. _laden fetches the identifiers again, sorts them and
 * numbers the rows by their position in kennungen_. _entfernen turns the selected rows back into
 * identifiers through that vector, so the two must stay in step.
 */
#include <kelvaro/gui/dialogs/eigene_kennungen.h>

#include <kelvaro/gui/dialogs/textliste.h>
#include <kelvaro/gui/win95.h>
#include <kelvaro/importer.h>
#include <kelvaro/text.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <string_view>

namespace kelvaro::gui {

namespace {

// The providers of the choice, in this order.
constexpr std::array<std::string_view, 2> ANBIETER_FOLGE{FREENET, VODAFONE};

}  // namespace

EigeneKennungenDialog::EigeneKennungenDialog(QWidget* master, Datenbank& db)
    : Dialog(master, QStringLiteral("Eigene Kennungen")), db_(db) {
    setObjectName(QStringLiteral("eigene_kennungen"));
    auto* koerper = new QWidget(this);
    auto* spalte = new QVBoxLayout(koerper);
    spalte->setContentsMargins(10, 10, 10, 0);
    spalte->setSpacing(0);
    auto* text = textzeile(
        koerper,
        QStringLiteral("Positionen mit diesen Kennungen gehören zur eigenen Filiale. Sie werden\n"
                       "ausgeblendet, nicht mitgerechnet und nicht exportiert.\n(Ist eine "
                       "Kennung einem Händler zugeordnet, hat der Händler Vorrang.)"),
        QStringLiteral("text"));
    text->setAlignment(Qt::AlignLeft);
    spalte->addWidget(text);
    spalte->addSpacing(4);

    modell_ = new TextListe(this, {{QStringLiteral("Anbieter"), 100},
                                   {QStringLiteral("Unterhändler-Nr. / VO-Nr."), 200}});
    liste_ = textliste_bauen(koerper, spalte, modell_, 7, true, 1);
    liste_->setObjectName(QStringLiteral("kennungen"));

    spalte->addSpacing(6);
    auto* reihe = new QHBoxLayout;
    reihe->setSpacing(4);
    anbieter_ = new QComboBox(koerper);
    anbieter_->setObjectName(QStringLiteral("anbieter"));
    anbieter_->setEditable(false);
    // Items are added in ANBIETER_FOLGE order, so the combo index is the array index used in
    // _hinzufuegen.
    for (std::string_view a : ANBIETER_FOLGE) anbieter_->addItem(qtext(anbieter_name(a)));
    anbieter_->setCurrentIndex(0);
    anbieter_->setFixedWidth(zeichenbreite(anbieter_, 10) + 24);
    wert_ = new QLineEdit(koerper);
    wert_->setObjectName(QStringLiteral("wert"));
    wert_->setFixedWidth(zeichenbreite(wert_, 18) + 10);
    // Enter in the value field adds, just as the button does.
    connect(wert_, &QLineEdit::returnPressed, this, [this] { _hinzufuegen(); });
    auto* dazu = knopf(koerper, QStringLiteral("Hinzufügen"), [this] { _hinzufuegen(); });
    dazu->setObjectName(QStringLiteral("hinzufuegen"));
    auto* weg = knopf(koerper, QStringLiteral("Entfernen"), [this] { _entfernen(); });
    weg->setObjectName(QStringLiteral("entfernen"));
    reihe->addWidget(anbieter_);
    reihe->addWidget(wert_);
    reihe->addWidget(dazu);
    reihe->addWidget(weg);
    reihe->addStretch(1);
    spalte->addLayout(reihe);
    spalte->addSpacing(6);
    hauptlayout()->addWidget(koerper);

    hauptlayout()->addSpacing(6);
    hauptlayout()->addWidget(
        knopfleiste({{QStringLiteral("Schließen"), [this] { abbrechen(); }}}, 0), 0,
        Qt::AlignHCenter);
    hauptlayout()->addSpacing(10);
    _laden();
}

bool EigeneKennungenDialog::zeigen(QWidget* fokus) {
    const auto ergebnis = geaendert_;
    zeigen_und_warten(fokus ? fokus : wert_);
    return *ergebnis;
}

void EigeneKennungenDialog::_laden() {
    kennungen_ = db_.eigene_kennungen();
    // Sorted by provider first, then by value; row i shows kennungen_[i].
    std::sort(kennungen_.begin(), kennungen_.end());
    std::vector<TextListe::Zeile> zeilen;
    for (std::size_t i = 0; i < kennungen_.size(); ++i)
        zeilen.push_back(
            {QVariant::fromValue(static_cast<qlonglong>(i)),
             {qtext(anbieter_name(kennungen_[i].first)), qtext(kennungen_[i].second)}});
    modell_->setzen(std::move(zeilen));
}

void EigeneKennungenDialog::_hinzufuegen() {
    const std::string wert = text::strip(wert_->text().toStdString());
    // A value that is empty after stripping does nothing, and the flag stays unchanged.
    if (wert.empty()) return;
    // currentIndex is -1 when no item is current; the clamp to 0 then picks the first provider.
    const int index = std::max(anbieter_->currentIndex(), 0);
    db_.eigene_setzen(ANBIETER_FOLGE[static_cast<std::size_t>(index)], wert);
    *geaendert_ = true;
    wert_->clear();
    _laden();
}

void EigeneKennungenDialog::_entfernen() {
    const auto zeilen = gewaehlte_zeilen(liste_);
    if (zeilen.empty()) return;
    for (int z : zeilen) {
        // All selected rows are looked up in kennungen_ from the last _laden before the list is
        // reloaded once.
        const Kennung& k = kennungen_[static_cast<std::size_t>(z)];
        db_.eigene_setzen(k.first, k.second, false);
    }
    *geaendert_ = true;
    _laden();
}

}  // namespace kelvaro::gui
