/*
 * Builds the message and input boxes on ErgebnisDialog. Meldungsbox turns a list of labelled
 * buttons, each with an optional bool, into a button row; each button either finishes the box with
 * its value or cancels it. Eingabebox finishes with the line edit's text. The public functions
 * only choose the icon, the buttons and the default index, then show the box and return its
 * result. prozent_bestaetigen and betrag_bestaetigen first let ordinary values pass without any
 * box.
 */
#include <kelvaro/gui/meldungen.h>

#include <kelvaro/gui/dialog.h>
#include <kelvaro/gui/win95.h>
#include <kelvaro/money.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kelvaro::gui {

namespace {

// A message box: the icon at scale 2, the text wrapped at `umbruch` pixels beside it, a row of
// buttons below, each giving its value (a button without a value cancels the box).
class Meldungsbox : public ErgebnisDialog<bool> {
  public:
    Meldungsbox(QWidget* master, const QString& titel, const QString& text, const QString& icon,
                const std::vector<std::pair<QString, std::optional<bool>>>& knoepfe, int standard,
                int umbruch = UMBRUCH)
        : ErgebnisDialog<bool>(master, titel) {
        setObjectName(QStringLiteral("meldung"));
        auto* koerper = new QWidget(this);
        auto* reihe = new QHBoxLayout(koerper);
        reihe->setContentsMargins(12, 14, 12, 8);
        reihe->setSpacing(14);
        auto* bild = new QLabel(koerper);
        bild->setObjectName(QStringLiteral("icon"));
        bild->setPixmap(make_icon(icon, 2));
        reihe->addWidget(bild, 0, Qt::AlignTop | Qt::AlignLeft);
        auto* meldung = new QLabel(text, koerper);
        meldung->setObjectName(QStringLiteral("text"));
        meldung->setTextFormat(Qt::PlainText);
        meldung->setWordWrap(true);
        meldung->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The text is measured wrapped in a rect umbruch wide and 10000 high, so height never
        // limits the measurement. A text 150 px wide gets a minimum of 152; one reaching the wrap
        // width is held at umbruch.
        meldung->setMaximumWidth(umbruch);
        meldung->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Short texts keep their natural width, long ones wrap.
        meldung->setMinimumWidth(std::min(
            umbruch, meldung->fontMetrics()
                             .boundingRect(QRect(0, 0, umbruch, 10000), Qt::TextWordWrap, text)
                             .width() +
                         2));
        reihe->addWidget(meldung, 1);
        hauptlayout()->addWidget(koerper);

        std::vector<std::pair<QString, std::function<void()>>> befehle;
        for (const auto& [beschriftung, wert] : knoepfe)
            befehle.emplace_back(beschriftung, [this, w = wert] {
                if (w)
                    fertig(*w);
                else
                    abbrechen();
            });
        hauptlayout()->addSpacing(4);
        hauptlayout()->addWidget(knopfleiste(befehle, standard), 0, Qt::AlignHCenter);
        hauptlayout()->addSpacing(12);
        // .at throws std::out_of_range if standard is not an index into knoepfe. A default button
        // without a value yields false, so Return then finishes with false rather than cancelling.
        const bool standard_wert =
            knoepfe.at(static_cast<std::size_t>(standard)).second.value_or(false);
        return_taste([this, standard_wert] { fertig(standard_wert); });
    }
};

class Eingabebox : public ErgebnisDialog<QString> {
  public:
    Eingabebox(QWidget* master, const QString& titel, const QString& text, const QString& wert,
               bool verdeckt = false)
        : ErgebnisDialog<QString>(master, titel) {
        setObjectName(QStringLiteral("eingabe"));
        auto* frage = new QLabel(text, this);
        frage->setObjectName(QStringLiteral("text"));
        frage->setTextFormat(Qt::PlainText);
        frage->setAlignment(Qt::AlignLeft);
        frage->setContentsMargins(12, 12, 12, 4);
        hauptlayout()->addWidget(frage);

        feld_ = new QLineEdit(wert, this);
        feld_->setObjectName(QStringLiteral("feld"));
        // Wide enough for 46 zero digits in the field's font.
        feld_->setFixedWidth(feld_->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 46);
        // The preset text starts selected, so typing replaces it.
        feld_->selectAll();
        if (verdeckt) feld_->setEchoMode(QLineEdit::Password);
        auto* rahmen = new QHBoxLayout;
        rahmen->setContentsMargins(12, 4, 12, 4);
        rahmen->addWidget(feld_);
        hauptlayout()->addLayout(rahmen);

        hauptlayout()->addSpacing(6);
        hauptlayout()->addWidget(
            knopfleiste({{QStringLiteral("OK"), [this] { fertig(feld_->text()); }},
                         {QStringLiteral("Abbrechen"), [this] { abbrechen(); }}},
                        0),
            0, Qt::AlignHCenter);
        hauptlayout()->addSpacing(12);
        // Return finishes like OK with the text as it stands, even when empty.
        return_taste([this] { fertig(feld_->text()); });
    }

    QLineEdit* feld() const { return feld_; }

  private:
    QLineEdit* feld_;
};

// Every plain message offers just OK, carrying the value true, as default index 0.
void meldung(QWidget* master, const QString& titel, const QString& text, const QString& icon,
             int umbruch = UMBRUCH) {
    (new Meldungsbox(master, titel, text, icon, {{QStringLiteral("OK"), true}}, 0, umbruch))
        ->zeigen();
}

}  // namespace

void info(QWidget* master, const QString& titel, const QString& text, int umbruch) {
    meldung(master, titel, text, QStringLiteral("info"), umbruch);
}

void warnung(QWidget* master, const QString& titel, const QString& text) {
    meldung(master, titel, text, QStringLiteral("warnung"));
}

void fehler(QWidget* master, const QString& titel, const QString& text) {
    meldung(master, titel, text, QStringLiteral("fehler"));
}

bool frage(QWidget* master, const QString& titel, const QString& text, const QString& ja,
           const QString& nein, bool default_ja) {
    auto* box = new Meldungsbox(master, titel, text, QStringLiteral("frage"),
                                {{ja, true}, {nein, false}}, default_ja ? 0 : 1);
    // An empty result (Escape or the close button) counts as no.
    return box->zeigen().value_or(false);
}

bool prozent_bestaetigen(QWidget* master, const QString& titel, double prozent) {
    // Anything up to and including 100 passes without a question, negative values too; 120 is
    // asked with "Nein" as default (index 1).
    if (prozent <= 100) return true;
    return frage(master, titel,
                 QStringLiteral("Der Prozentsatz von %1 zahlt dem Händler mehr als die Provision "
                                "laut Abrechnung aus.\n\nTrotzdem speichern?")
                     .arg(QString::fromStdString(fmt_percent(prozent))),
                 QStringLiteral("Ja"), QStringLiteral("Nein"), false);
}

bool betrag_bestaetigen(QWidget* master, const QString& titel, std::int64_t cent) {
    // Inclusive on both sides: 10'000'000 cents passes, while 10'000'001 or -10'000'001 is asked.
    if (cent >= -GROSSER_BETRAG && cent <= GROSSER_BETRAG) return true;
    return frage(master, titel,
                 QStringLiteral("Eine Auszahlung von %1 für eine einzelne Position ist "
                                "ungewöhnlich hoch. Ist ein Punkt oder Komma verrutscht?\n\n"
                                "Trotzdem speichern?")
                     .arg(QString::fromStdString(fmt(cent))),
                 QStringLiteral("Ja"), QStringLiteral("Nein"), false);
}

std::optional<bool> frage_mit_abbrechen(QWidget* master, const QString& titel, const QString& text,
                                        const QString& ja, const QString& nein,
                                        const QString& abbrechen, bool default_ja) {
    auto* box = new Meldungsbox(master, titel, text, QStringLiteral("frage"),
                                {{ja, true}, {nein, false}, {abbrechen, {}}}, default_ja ? 0 : 1);
    return box->zeigen();
}

std::optional<QString> eingabe(QWidget* master, const QString& titel, const QString& text,
                               const QString& wert) {
    auto* box = new Eingabebox(master, titel, text, wert);
    return box->zeigen(box->feld());
}

std::optional<QString> kennwort(QWidget* master, const QString& titel, const QString& text) {
    // No preset value and a hidden echo; the object name set here replaces the "eingabe" set in
    // the constructor.
    auto* box = new Eingabebox(master, titel, text, {}, true);
    box->setObjectName(QStringLiteral("kennwort"));
    return box->zeigen(box->feld());
}

}  // namespace kelvaro::gui
