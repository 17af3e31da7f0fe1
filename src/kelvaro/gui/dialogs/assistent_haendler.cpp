// The dealer page of the setup wizard: the fields of a new dealer, the list of those stored, and
// the number suggestions read from sample statements.
#include <kelvaro/gui/dialogs/assistent.h>

#include <kelvaro/gui/app/app.h>
#include <kelvaro/gui/dialogs/assistent_seite.h>
#include <kelvaro/gui/dialogs/haendler.h>
#include <kelvaro/gui/dialogs/textliste.h>
#include <kelvaro/gui/fortschritt.h>
#include <kelvaro/gui/meldungen.h>
#include <kelvaro/gui/systemdialoge.h>
#include <kelvaro/gui/win95.h>
#include <kelvaro/money.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextLayout>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace kelvaro::gui {

using namespace assistent_seite;

namespace {

// The text wrapped into lines of at most `breite` pixels (a check box does not wrap by itself).
QString umbrochen(const QString& text, const QFont& schrift, int breite) {
    // QTextLayout breaks the text at word boundaries: each createLine call takes the next stretch
    // that fits into `breite` pixels, and the pieces are joined with newlines. _haendler_laden
    // calls this with 440 pixels for the label of the capitals check box.
    QTextLayout satz(text, schrift);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    satz.setTextOption(option);
    QStringList zeilen;
    satz.beginLayout();
    // createLine returns an invalid line once all the text has been placed, which ends the loop.
    for (QTextLine z = satz.createLine(); z.isValid(); z = satz.createLine()) {
        z.setLineWidth(breite);
        // trimmed() drops the space that a word wrap leaves at the end or start of a piece.
        zeilen << text.mid(z.textStart(), z.textLength()).trimmed();
    }
    // endLayout closes the beginLayout above; the lines are only read between the two calls.
    satz.endLayout();
    return zeilen.join(QLatin1Char('\n'));
}

// The dealer as the list shows it: name, default percentage (at most six significant digits)
// and the identifiers.
QString haendler_text(const Haendler& h, const std::vector<Kennung>& kennungen) {
    // The capitals rule is shown as the word GROSSBUCHSTABEN; every other identifier is shown as
    // provider and value. The percentage uses 'g' with six significant digits and a comma for the
    // point: 85 gives "85", 87.5 gives "87,5" and 12.3456789 gives "12,3457". A dealer with no
    // identifiers ends in "keine Kennung".
    QStringList teile;
    for (const auto& [anbieter, wert] : kennungen)
        teile << (anbieter == CAPS_ANBIETER ? QStringLiteral("GROSSBUCHSTABEN")
                                            : qtext(anbieter) + QLatin1Char(' ') + qtext(wert));
    const QString prozent =
        QString::number(h.standard_prozent, 'g', 6).replace(QLatin1Char('.'), QLatin1Char(','));
    const QString trenner = QStringLiteral("  –  ");
    return qtext(h.name) + trenner + prozent + QStringLiteral(" %") + trenner +
           (teile.isEmpty() ? QStringLiteral("keine Kennung") : teile.join(QStringLiteral(", ")));
}

// The identifier that marks the capitals rule, built once on the first call. It is looked up in
// the database's identifier map and added to a dealer's identifiers like a number.
const Kennung& caps_kennung() {
    static const Kennung k{std::string(CAPS_ANBIETER), std::string(CAPS_WERT)};
    return k;
}

// The typed text is saved before clear() and put back with setEditText. This way, replacing the
// suggestions keeps what the user entered in the editable box.
void auswahl_setzen(QComboBox* box, const QStringList& eintraege) {
    const QString text = box->currentText();
    box->clear();
    box->addItems(eintraege);
    box->setEditText(text);
}

}  // namespace

// Splits at commas that are outside parentheses, then takes the run of ASCII letters and digits at
// the start of each piece, after leading spaces. The depth count matters because a suggestion such
// as "4711  (5 Pos., 12,50 €)" contains commas in parentheses. That text yields only "4711".
// Likewise "123, AB7-9" yields "123" and "AB7".
QStringList nummern(const QString& feld) {
    QStringList stuecke;
    QString stueck;
    int tiefe = 0;
    for (const QChar c : feld) {
        if (c == QLatin1Char('(')) ++tiefe;
        // A closing parenthesis with no opening one is ignored, so the depth never goes below
        // zero.
        if (c == QLatin1Char(')') && tiefe > 0) --tiefe;
        if (c == QLatin1Char(',') && tiefe == 0) {
            stuecke << stueck;
            stueck.clear();
        } else {
            stueck += c;
        }
    }
    // The last piece has no comma after it. An empty field gives one empty piece, which yields no
    // number.
    stuecke << stueck;

    // Only ASCII counts as part of a number, so an umlaut or other non-ASCII letter ends it even
    // though isLetterOrNumber would accept it.
    auto ascii_wort = [](QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); };
    QStringList out;
    for (const QString& s : stuecke) {
        qsizetype i = 0;
        while (i < s.size() && s[i].isSpace()) ++i;
        const qsizetype anfang = i;
        while (i < s.size() && ascii_wort(s[i])) ++i;
        // A piece that does not start with a letter or digit, such as "(x)" or an empty one, adds
        // nothing.
        if (i > anfang) out << s.mid(anfang, i - anfang);
    }
    return out;
}

// Groups all positions of the read files by provider and identifier, counting positions and
// summing their cents. It also counts Vodafone positions whose name is all capitals. Lists are
// then built only for freenet and Vodafone: most positions first, without empty identifiers and
// without those already assigned in `vergeben`.
NummernVorschlaege nummern_vorschlagen(const std::vector<ImportErgebnis>& dateien,
                                       const std::map<Kennung, std::int64_t>& vergeben) {
    struct Zahl {
        std::string kennung;
        std::int64_t anzahl = 0;
        Cent summe = 0;
    };
    // The transparent std::less<> lets the find below look up a string_view without building a
    // std::string.
    std::map<std::string, std::vector<Zahl>, std::less<>> je_anbieter;
    // Maps each provider and identifier pair to its index in that provider's vector, so repeated
    // identifiers add to one entry.
    std::map<Kennung, std::size_t> platz;
    NummernVorschlaege v;
    for (const ImportErgebnis& datei : dateien)
        for (const Position& p : datei.positionen) {
            if (p.anbieter == VODAFONE && ist_grossgeschrieben(p.name)) ++v.caps_anzahl;
            auto& liste = je_anbieter[p.anbieter.str()];
            // A new pair gets the current size as its index, which is exactly the slot that the
            // push_back below fills.
            auto [it, neu] = platz.try_emplace({p.anbieter.str(), p.kennung.str()}, liste.size());
            if (neu) liste.push_back({p.kennung.str()});
            // Reached by index rather than by a kept pointer, because push_back can reallocate the
            // vector.
            Zahl& z = liste[it->second];
            ++z.anzahl;
            z.summe += p.betrag_cent;
        }
    auto texte = [&](std::string_view anbieter) {
        QStringList out;
        auto it = je_anbieter.find(anbieter);
        if (it == je_anbieter.end()) return out;
        std::vector<Zahl> zahlen = it->second;
        // The sort is stable, so ties keep the order in which identifiers first appeared. For
        // example, A (2 positions), B (5), C (2) become B, A, C.
        std::stable_sort(zahlen.begin(), zahlen.end(),
                         [](const Zahl& a, const Zahl& b) { return a.anzahl > b.anzahl; });
        for (const Zahl& z : zahlen) {
            // An identifier that already belongs to a dealer is skipped, so it is never offered
            // again.
            if (z.kennung.empty() || vergeben.count({std::string(anbieter), z.kennung})) continue;
            out << QStringLiteral("%1  (%2 Pos., %3)")
                       .arg(qtext(z.kennung))
                       .arg(z.anzahl)
                       .arg(qtext(fmt(z.summe)));
        }
        return out;
    };
    v.freenet = texte(FREENET);
    v.vodafone = texte(VODAFONE);
    return v;
}

// Each of these accessors returns a widget only while the wizard is on page 2, the dealer page,
// and nullptr on any other page.
QLineEdit* Einrichtungsassistent::v_name() const {
    return nr_ == 2 ? name_.data() : nullptr;
}

QLineEdit* Einrichtungsassistent::v_proz() const {
    return nr_ == 2 ? proz_.data() : nullptr;
}

QComboBox* Einrichtungsassistent::fn_auswahl() const {
    return nr_ == 2 ? fn_.data() : nullptr;
}

QComboBox* Einrichtungsassistent::vf_auswahl() const {
    return nr_ == 2 ? vf_.data() : nullptr;
}

// Goes through fn_auswahl, so it is null under the same condition, and otherwise returns the combo
// box's own line edit.
QLineEdit* Einrichtungsassistent::v_fn() const {
    return fn_auswahl() ? fn_auswahl()->lineEdit() : nullptr;
}

QLineEdit* Einrichtungsassistent::v_vf() const {
    return vf_auswahl() ? vf_auswahl()->lineEdit() : nullptr;
}

QCheckBox* Einrichtungsassistent::v_caps() const {
    return nr_ == 2 ? caps_.data() : nullptr;
}

QTreeView* Einrichtungsassistent::haendler_liste() const {
    return nr_ == 2 ? haendler_liste_.data() : nullptr;
}

// ---- page 2: dealers ----------------------------------------------------------------------------

QWidget* Einrichtungsassistent::_haendler_seite() {
    // Stores the page in haendler_seite_; the fields below are created as its children and kept in
    // the members that the accessors return.
    auto [seite, spalte] = neue_seite(stapel_);
    seite->setObjectName(QStringLiteral("haendler_seite"));
    haendler_seite_ = seite;
    ueberschrift(spalte, QStringLiteral("Unterhändler anlegen"));
    zeile(spalte,
          QStringLiteral("Für jeden Unterhändler: Name, Auszahlung und woran seine Positionen zu "
                         "erkennen sind. Ihre eigene Filiale legen Sie nicht an."),
          SHADOW);

    auto* gitter = new QGridLayout;
    gitter->setContentsMargins(0, 0, 0, 0);
    gitter->setHorizontalSpacing(6);
    gitter->setVerticalSpacing(3);
    // Column 0 holds the labels; column 1 takes all the spare width for the fields.
    gitter->setColumnStretch(1, 1);
    auto beschriftung = [&](int nr, const QString& text) {
        gitter->addWidget(textzeile(seite, text), nr, 0);
    };
    beschriftung(0, QStringLiteral("Name / Firma:"));
    name_ = new QLineEdit(seite);
    name_->setObjectName(QStringLiteral("name"));
    gitter->addWidget(name_, 0, 1);

    beschriftung(1, QStringLiteral("Auszahlung:"));
    auto* reihe = new QHBoxLayout;
    reihe->setSpacing(4);
    // Starts at 100 percent. The field is fixed at six characters plus 10 pixels.
    proz_ = new QLineEdit(QStringLiteral("100"), seite);
    proz_->setObjectName(QStringLiteral("prozent"));
    proz_->setAlignment(Qt::AlignRight);
    proz_->setFixedWidth(zeichenbreite(proz_, 6) + 10);
    reihe->addWidget(proz_);
    reihe->addWidget(textzeile(seite, QStringLiteral("% der Provision")));
    reihe->addStretch(1);
    gitter->addLayout(reihe, 1, 1);

    // Editable boxes with NoInsert: pressing Enter does not add the typed text as an item, so the
    // drop-down holds only the suggestions set by auswahl_setzen.
    auto auswahl = [&](int nr, const QString& text, const QString& name) {
        beschriftung(nr, text);
        auto* box = new QComboBox(seite);
        box->setObjectName(name);
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        gitter->addWidget(box, nr, 1);
        return box;
    };
    fn_ = auswahl(2, QStringLiteral("freenet Unterhändler-Nr.:"), QStringLiteral("fn"));
    vf_ = auswahl(3, QStringLiteral("Vodafone VO-Nr.:"), QStringLiteral("vf"));

    caps_ = new QCheckBox(seite);
    caps_->setObjectName(QStringLiteral("caps"));
    // Spans both grid columns; its text is set and wrapped later in _haendler_laden.
    gitter->addWidget(caps_, 4, 0, 1, 2);
    spalte->addLayout(gitter);
    spalte->addSpacing(6);

    auto* knoepfe = new QHBoxLayout;
    knoepfe->setSpacing(6);
    auto* dazu = knopf(
        seite, QStringLiteral("Händler hinzufügen"), [this] { _haendler_dazu(); },
        app_.icons()(QStringLiteral("haendler")));
    dazu->setObjectName(QStringLiteral("haendler_dazu"));
    auto* vorschlagen = knopf(seite, QStringLiteral("Nummern aus Abrechnung vorschlagen..."),
                              [this] { _vorschlagen(); });
    vorschlagen->setObjectName(QStringLiteral("vorschlagen"));
    knoepfe->addWidget(dazu);
    knoepfe->addWidget(vorschlagen);
    knoepfe->addStretch(1);
    spalte->addLayout(knoepfe);
    spalte->addSpacing(6);

    spalte->addWidget(textzeile(seite, QStringLiteral("Bereits angelegt:")));
    auto* unten = new QHBoxLayout;
    unten->setSpacing(4);
    haendler_modell_ = new TextListe(seite, {{QString(), 100}});
    // Four rows high, with the remove button beside it and aligned to the top.
    haendler_liste_ = liste(seite, unten, haendler_modell_, 4);
    haendler_liste_->setObjectName(QStringLiteral("haendler_liste"));
    auto* entfernen = knopf(seite, QStringLiteral("Entfernen"), [this] { _haendler_entfernen(); });
    entfernen->setObjectName(QStringLiteral("haendler_entfernen"));
    unten->addWidget(entfernen, 0, Qt::AlignTop);
    spalte->addLayout(unten);
    spalte->addStretch(1);
    return seite;
}

// Refreshes the list, the number suggestions and the capitals box; typed fields stay.
void Einrichtungsassistent::_haendler_laden() {
    // Each row's key is the dealer id, which _haendler_entfernen reads back to know which dealer
    // to delete.
    if (nr_ != 2 || !haendler_modell_) return;
    Datenbank& db = app_.db();
    std::vector<TextListe::Zeile> zeilen;
    for (const Haendler& h : db.haendler_liste())
        zeilen.push_back({QVariant::fromValue(h.id), {haendler_text(h, db.kennungen(h.id))}});
    haendler_modell_->setzen(std::move(zeilen));

    // The suggestions come from the last _vorschlagen call and are empty before it.
    auswahl_setzen(fn_, vorschlaege_.freenet);
    auswahl_setzen(vf_, vorschlaege_.vodafone);

    // If the capitals identifier already belongs to a dealer, the box is unchecked and disabled,
    // and its label names that dealer. If the holder's id resolves to no dealer, the rule counts
    // as free.
    const auto vergeben = db.kennung_map();
    const auto inhaber = vergeben.find(caps_kennung());
    const std::optional<Haendler> caps_haendler =
        inhaber == vergeben.end() ? std::nullopt : db.haendler(inhaber->second);
    QString text;
    if (caps_haendler) {
        text = QStringLiteral("GROSSBUCHSTABEN-Regel: bereits bei „%1“")
                   .arg(qtext(caps_haendler->name));
        caps_->setChecked(false);
    } else {
        text = qtext(CAPS_HAKEN);
        // The count of all-capitals Vodafone positions from the last read files is added only when
        // it is above zero.
        if (vorschlaege_.caps_anzahl > 0)
            text += QStringLiteral(" (%1 Pos. in der Datei)").arg(vorschlaege_.caps_anzahl);
    }
    caps_->setEnabled(!caps_haendler);
    caps_->setText(umbrochen(text, caps_->font(), 440));
}

// The checks run in order: non-empty name, a parsable percentage, confirmation of the percentage,
// the identifiers, and a question when there are none. Only then is the dealer saved. A failed
// check leaves every field as typed and returns false.
bool Einrichtungsassistent::_haendler_dazu() {
    if (nr_ != 2 || !name_) return false;
    const QString titel = QStringLiteral("Händler");
    const QString name = name_->text().trimmed();
    if (name.isEmpty()) {
        warnung(this, titel, QStringLiteral("Bitte einen Namen eingeben."));
        return false;
    }
    Haendler h;
    h.name = name.toStdString();
    try {
        h.standard_prozent = parse_percent(proz_->text().toStdString());
    } catch (const UngueltigerWert&) {
        warnung(this, titel,
                QStringLiteral("Die Auszahlung muss eine Zahl sein, z. B. 100 oder 85."));
        return false;
    }
    const QPointer<Einrichtungsassistent> selbst(this);
    const bool speichern = prozent_bestaetigen(this, titel, h.standard_prozent);
    // While the confirmation was open, the wizard may have been deleted, started closing or left
    // page 2. In any of these cases nothing is saved.
    if (!selbst || schliesst() || nr_ != 2 || !proz_) return false;
    // Declining puts the cursor back into the percentage with its text selected for correction.
    if (!speichern) {
        proz_->setFocus(Qt::OtherFocusReason);
        proz_->selectAll();
        return false;
    }

    // A number typed twice counts once: the database would take the second for another
    // dealer's.
    std::vector<Kennung> kennungen;
    // A linear search is used; for example, freenet "123, 123" saves 123 once.
    auto dazu = [&](const Kennung& k) {
        if (std::find(kennungen.begin(), kennungen.end(), k) == kennungen.end())
            kennungen.push_back(k);
    };
    for (const QString& n : nummern(fn_->currentText()))
        dazu({std::string(FREENET), n.toStdString()});
    for (const QString& n : nummern(vf_->currentText()))
        dazu({std::string(VODAFONE), n.toStdString()});
    // Both checked and enabled are required. This means the rule is never added while another
    // dealer holds it.
    if (caps_->isChecked() && caps_->isEnabled()) dazu(caps_kennung());

    if (kennungen.empty()) {
        const bool ja =
            frage(this, titel,
                  QStringLiteral("Für „%1“ ist keine Kennung angegeben – ihm werden daher keine "
                                 "Positionen zugeordnet.\n\nTrotzdem anlegen?")
                      .arg(name));
        // The wizard may have closed during the question; then nothing is saved, just as on "no".
        if (!selbst || schliesst() || !ja) return false;
    }

    // A duplicate name gets its own message. Invalid values and database errors show the
    // exception's text. In each of these cases the form stays filled.
    try {
        app_.db().haendler_speichern(h, kennungen);
    } catch (const HaendlerNameVergeben&) {
        fehler(this, titel, QStringLiteral("Es gibt bereits einen Händler „%1“.").arg(name));
        return false;
    } catch (const UngueltigerWert& e) {
        fehler(this, titel, QString::fromUtf8(e.what()));
        return false;
    } catch (const DatenbankFehler& e) {
        fehler(this, titel, QString::fromUtf8(e.what()));
        return false;
    }
    // The dealer is stored, so the result is true even when the wizard or the page is gone and the
    // form cannot be reset.
    if (!selbst || nr_ != 2 || !name_) return true;
    name_->clear();
    proz_->setText(QStringLiteral("100"));
    fn_->setEditText(QString());
    vf_->setEditText(QString());
    caps_->setChecked(false);
    // Reloading shows the new dealer and, if it took the capitals rule, disables the box.
    _haendler_laden();
    name_->setFocus(Qt::OtherFocusReason);
    return true;
}

// Only the first selected row is used. A dealer that no longer exists just causes the list to be
// reloaded.
void Einrichtungsassistent::_haendler_entfernen() {
    if (nr_ != 2 || !haendler_liste_) return;
    const std::vector<int> gewaehlt = gewaehlte_zeilen(haendler_liste_);
    if (gewaehlt.empty()) return;
    const std::int64_t hid = haendler_modell_->zeile(gewaehlt.front()).schluessel.toLongLong();
    const std::optional<Haendler> h = app_.db().haendler(hid);
    if (!h) {
        _haendler_laden();
        return;
    }
    // The dealer may already have months of history when the wizard runs again: ask first.
    const QPointer<Einrichtungsassistent> selbst(this);
    // The deletion runs only if the wizard still exists, is not closing, and the user said yes.
    const bool ja = haendler_loeschen_fragen(this, h->name);
    if (!selbst || schliesst() || !ja) return;
    app_.db().haendler_loeschen(hid);
    _haendler_laden();
}

// Reads each chosen file. A file that throws is listed with its name and message, and the next
// file is tried. Readable paths are added to dateien_ once each. The suggestions are replaced by
// those from this call's readable files, checked against the identifiers assigned now.
void Einrichtungsassistent::_vorschlagen() {
    if (nr_ != 2) return;
    const QPointer<Einrichtungsassistent> selbst(this);
    const QStringList pfade = systemdialoge().dateien_oeffnen(
        this, QStringLiteral("Abrechnung zum Auslesen der Nummern wählen"), QString(), DATEITYPEN);
    if (!selbst || schliesst() || pfade.isEmpty()) return;

    std::vector<ImportErgebnis> gelesen;
    QStringList fehlerhaft;
    {
        // The braces end this object's life before any message box below is shown.
        Beschaeftigt sanduhr;
        for (const QString& pfad : pfade) {
            try {
                gelesen.push_back(lies_datei(qpfad(pfad)));
            } catch (const std::exception& e) {
                fehlerhaft << QFileInfo(pfad).fileName() + QStringLiteral(": ") +
                                  QString::fromUtf8(e.what());
                continue;
            }
            if (!dateien_.contains(pfad)) dateien_ << pfad;
        }
    }
    vorschlaege_ = nummern_vorschlagen(gelesen, app_.db().kennung_map());
    _haendler_laden();

    const QString titel = QStringLiteral("Nummern vorschlagen");
    // If any file failed, the suggestions from the readable ones are still set, but the warning
    // replaces the explanation.
    if (!fehlerhaft.isEmpty()) {
        warnung(this, titel,
                QStringLiteral("Nicht lesbar:\n") + fehlerhaft.join(QLatin1Char('\n')));
        return;
    }
    info(this, titel,
         QStringLiteral("Die gefundenen Nummern stehen jetzt in den Auswahllisten (Pfeil-Knopf "
                        "rechts) bei freenet und Vodafone – sortiert nach Anzahl der "
                        "Positionen.\n\nDie Nummer mit den meisten Positionen ist meist Ihre "
                        "eigene Filiale.\n\nDie Dateien werden im nächsten Schritt gleich mit "
                        "importiert."));
}

// Runs before leaving the dealer page. If a typed name has not been added and the user wants it
// added, the add is attempted and false keeps the page open. If the user declines, the check goes
// on. With at least one stored dealer the page may be left; otherwise the user decides.
bool Einrichtungsassistent::_haendler_pruefen() {
    const QString titel = QStringLiteral("Händler");
    const QPointer<Einrichtungsassistent> selbst(this);
    const QString name = name_ ? name_->text().trimmed() : QString();
    if (!name.isEmpty()) {
        const bool ja = frage(
            this, titel,
            QStringLiteral("„%1“ wurde noch nicht hinzugefügt.\n\nJetzt hinzufügen?").arg(name));
        if (!selbst || schliesst()) return false;
        if (ja) {
            _haendler_dazu();
            return false;
        }
    }
    if (!app_.db().haendler_liste().empty()) return true;
    return frage(this, titel,
                 QStringLiteral("Es ist noch kein Händler angelegt.\n\nTrotzdem weiter? (Händler "
                                "lassen sich später unter „Händler“ anlegen.)"),
                 QStringLiteral("Ja"), QStringLiteral("Nein"), false);
}

}  // namespace kelvaro::gui
