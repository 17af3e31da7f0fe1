/*
 * Builds the scale editor: an explanation, a heading row, one row of two entries per tier, and
 * buttons to add a tier, drop the last one and, if a standard is given, reload it. Each tier row
 * is made by _zeile, which stores it in zeilen_, adds it to the stufen_ layout and numbers its
 * entries' object names from the current row count. On OK, lesen reads the rows in order and turns
 * the first unreadable one into an UngueltigerWert naming its tier number. The rows it reads go
 * through staffel_pruefen. _ok shows a failure as a warning and otherwise hands the checked scale
 * to fertig.
 */
#include <kelvaro/gui/dialogs/staffel.h>

#include <kelvaro/gui/meldungen.h>
#include <kelvaro/gui/win95.h>
#include <kelvaro/money.h>
#include <kelvaro/text.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <charconv>
#include <limits>
#include <string>

namespace kelvaro::gui {

namespace {

// The width of `anzahl` zero digits in the widget's font, e.g. 8 leaves room for eight digits.
int zeichen(const QWidget* w, int anzahl) {
    return w->fontMetrics().horizontalAdvance(u'0') * anzahl;
}

// An entry `anzahl` characters wide (the text area; frame and inner margins come on top).
QLineEdit* eintrag(QWidget* master, int anzahl, const QString& name) {
    auto* e = new QLineEdit(master);
    e->setObjectName(name);
    e->setAlignment(Qt::AlignRight);
    // The extra 10 pixels cover the frame and inner margins around the text area.
    e->setFixedWidth(zeichen(e, anzahl) + 10);
    return e;
}

// A whole number with an optional sign; absent for anything else, also beyond 64 bits.
std::optional<std::int64_t> ganze_zahl(std::string_view s) {
    // std::from_chars accepts a leading '-' but not '+', so a '+' is dropped here; a second sign
    // after it is refused, and "+" alone leaves nothing to read.
    const bool plus = !s.empty() && s.front() == '+';
    if (plus) s.remove_prefix(1);
    if (s.empty() || (plus && s.front() == '-')) return std::nullopt;
    std::int64_t wert = 0;
    // from_chars reports result_out_of_range beyond 64 bits, and a partial read such as "12a"
    // leaves ende short of the end; both give nothing.
    const auto [ende, fehler] = std::from_chars(s.data(), s.data() + s.size(), wert);
    if (fehler != std::errc() || ende != s.data() + s.size()) return std::nullopt;
    return wert;
}

QString minimum_text(std::int64_t ab) {
    return QString::number(ab);
}

QString betrag_text(const std::optional<Cent>& cent) {
    // An absent amount stands for the full carrier amount and is shown as "voll".
    return cent ? QString::fromStdString(fmt(*cent, false)) : QStringLiteral("voll");
}

}  // namespace

StaffelDialog::StaffelDialog(QWidget* master, const Staffel& staffel, const QString& titel,
                             std::optional<Staffel> standard)
    : ErgebnisDialog<Staffel>(master, titel), standard_(std::move(standard)) {
    setObjectName(QStringLiteral("staffel_dialog"));
    auto* koerper = new QWidget(this);
    auto* spalte = new QVBoxLayout(koerper);
    spalte->setContentsMargins(12, 10, 12, 0);
    spalte->setSpacing(0);

    auto* erklaerung = new QLabel(
        QStringLiteral(
            "Jahresbonus Neuaktivierung: Der Händler bekommt je Karte den Betrag der Stufe, die "
            "zu seiner Anzahl Karten in der Abrechnung passt. „voll“ = ganzer Betrag laut "
            "Abrechnung. Nie mehr als die Provision laut Abrechnung; Stornos zählen ab."),
        koerper);
    erklaerung->setObjectName(QStringLiteral("erklaerung"));
    erklaerung->setWordWrap(true);
    erklaerung->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A fixed width gives the wrapped explanation a definite line length.
    erklaerung->setFixedWidth(380);
    spalte->addWidget(erklaerung, 0, Qt::AlignLeft);
    spalte->addSpacing(8);

    auto* kopf = new QHBoxLayout;
    kopf->setSpacing(0);
    auto* ab_kopf = new QLabel(QStringLiteral("ab Karten"), koerper);
    ab_kopf->setFixedWidth(zeichen(ab_kopf, 9));
    kopf->addWidget(ab_kopf);
    kopf->addSpacing(8);
    kopf->addWidget(new QLabel(QStringLiteral("Betrag je Karte (oder „voll“)"), koerper));
    kopf->addStretch(1);
    spalte->addLayout(kopf);

    stufen_ = new QVBoxLayout;
    stufen_->setSpacing(1);
    spalte->addLayout(stufen_);
    // stufen_ must exist before this call, since each row is added to it.
    _zeilen_setzen(staffel);

    spalte->addSpacing(6);
    auto* knoepfe = new QHBoxLayout;
    knoepfe->setSpacing(4);
    auto* dazu = knopf(koerper, QStringLiteral("Stufe hinzufügen"), [this] { _dazu(); });
    dazu->setObjectName(QStringLiteral("stufe_dazu"));
    knoepfe->addWidget(dazu);
    auto* weg = knopf(koerper, QStringLiteral("Letzte entfernen"), [this] { _letzte_weg(); });
    weg->setObjectName(QStringLiteral("stufe_weg"));
    knoepfe->addWidget(weg);
    knoepfe->addStretch(1);
    // The button exists only with a standard scale, so its lambda can read *standard_ without a
    // check.
    if (standard_) {
        auto* wie =
            knopf(koerper, QStringLiteral("Wie Standard"), [this] { _zeilen_setzen(*standard_); });
        wie->setObjectName(QStringLiteral("wie_standard"));
        knoepfe->addWidget(wie);
    }
    spalte->addLayout(knoepfe);
    hauptlayout()->addWidget(koerper);

    ok_abbrechen([this] { _ok(); }, 12, 10);
}

void StaffelDialog::_zeile(const QString& ab, const QString& betrag) {
    // Each row lives in its own frame widget, so deleting the frame removes both entries and the
    // label together.
    auto* rahmen = new QWidget(this);
    auto* reihe = new QHBoxLayout(rahmen);
    reihe->setContentsMargins(0, 0, 0, 0);
    reihe->setSpacing(0);
    // Numbers start at 1 from the count before the push, so the third row's entries are named ab_3
    // and betrag_3.
    const int nummer = static_cast<int>(zeilen_.size()) + 1;
    auto* ab_feld = eintrag(rahmen, 8, QStringLiteral("ab_%1").arg(nummer));
    ab_feld->setText(ab);
    reihe->addWidget(ab_feld);
    reihe->addSpacing(12);
    auto* betrag_feld = eintrag(rahmen, 10, QStringLiteral("betrag_%1").arg(nummer));
    betrag_feld->setText(betrag);
    reihe->addWidget(betrag_feld);
    reihe->addSpacing(4);
    reihe->addWidget(new QLabel(QStringLiteral("€ je Karte"), rahmen));
    reihe->addStretch(1);
    stufen_->addWidget(rahmen);
    zeilen_.push_back({rahmen, ab_feld, betrag_feld});
}

void StaffelDialog::_zeilen_setzen(const Staffel& staffel) {
    // Deleting each frame destroys its entries and takes it out of the layout; clearing zeilen_
    // afterwards leaves no pointers to deleted widgets.
    for (const Zeile& z : zeilen_) delete z.rahmen;
    zeilen_.clear();
    for (const Stufe& s : staffel) _zeile(minimum_text(s.ab), betrag_text(s.cent));
}

void StaffelDialog::_dazu() {
    // With no rows the proposal is 5; otherwise the last minimum plus 5, e.g. a last row of 10
    // proposes 15.
    QString ab = QStringLiteral("5");
    if (!zeilen_.empty()) {
        // The bound check below keeps the addition of 5 from overflowing; a minimum within 5 of
        // the 64-bit maximum also gets an empty proposal.
        const auto letzte = ganze_zahl(text::strip(zeilen_.back().ab->text().toStdString()));
        // The last minimum plus 5; nothing to propose after a minimum that is no whole number.
        ab = letzte && *letzte <= std::numeric_limits<std::int64_t>::max() - 5
                 ? minimum_text(*letzte + 5)
                 : QString();
    }
    _zeile(ab, QString());
}

void StaffelDialog::_letzte_weg() {
    // At least one row always remains; with one row or none the button does nothing.
    if (zeilen_.size() <= 1) return;
    delete zeilen_.back().rahmen;
    zeilen_.pop_back();
}

Staffel StaffelDialog::lesen() const {
    Staffel staffel;
    // Rows are counted from 1, so an error in the second row begins with "Stufe 2".
    int nummer = 0;
    for (const Zeile& z : zeilen_) {
        ++nummer;
        const auto ab = ganze_zahl(text::strip(z.ab->text().toStdString()));
        if (!ab)
            throw UngueltigerWert("Stufe " + std::to_string(nummer) +
                                  ": „ab Karten“ muss eine ganze Zahl sein.");
        const std::string betrag = text::strip(z.betrag->text().toStdString());
        // The text is compared after text::strip and text::klein; a "voll" row is stored with an
        // absent amount and skips the amount parsing.
        if (text::klein(betrag) == "voll") {
            staffel.push_back({*ab, std::nullopt});
            continue;
        }
        // A scale's amount is never paid beyond the carrier's amount of the line: no question
        // about large amounts here, but the same reading as everywhere an amount is typed.
        try {
            staffel.push_back({*ab, parse_eingabe_cent(betrag)});
        } catch (const UnklarerBetrag& e) {
            throw UngueltigerWert("Stufe " + std::to_string(nummer) + ": " + e.what());
        } catch (const UngueltigerWert&) {
            throw UngueltigerWert("Stufe " + std::to_string(nummer) +
                                  ": Bitte einen Betrag (z. B. 5 oder 7,50) oder „voll“ eingeben.");
        }
    }
    // staffel_pruefen checks the scale as a whole and sorts it; its UngueltigerWert reaches the
    // caller unchanged.
    return staffel_pruefen(std::move(staffel));
}

void StaffelDialog::_ok() {
    Staffel staffel;
    try {
        staffel = lesen();
    } catch (const UngueltigerWert& e) {
        // After the warning the dialog stays open with the rows as typed.
        warnung(this, QStringLiteral("Staffel"), QString::fromStdString(e.what()));
        return;
    }
    fertig(std::move(staffel));
}

}  // namespace kelvaro::gui
