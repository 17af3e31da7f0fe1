/*
 * A settings dialog that shows the database path with a chooser, the design choice, the sender's
 * name, address and e-mail, and the e-mail draft text. All fields are filled from the given
 * Einstellungen through config::lies_text, with a missing key treated as empty. The OK button and
 * the Return key both run _ok. _ok collects the fields into an EinstellungenWahl and hands it to
 * fertig, unless the e-mail address is rejected, in which case the dialog stays open. The path
 * chooser can be passed in as DateiWahl and otherwise is datenbank_waehlen.
 */
#include <kelvaro/gui/dialogs/einstellungen.h>

#include <kelvaro/db.h>

#include <kelvaro/gui/meldungen.h>
#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/systemdialoge.h>
#include <kelvaro/gui/win95.h>
#include <kelvaro/text.h>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kelvaro::gui {

namespace {

QLabel* beschriftung(QWidget* master, const QString& text, bool grau = false) {
    auto* l = new QLabel(text, master);
    // Plain text keeps characters such as < from being read as markup. With grau, the text is
    // drawn in SHADOW.
    l->setTextFormat(Qt::PlainText);
    if (grau) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, SHADOW);
        l->setPalette(p);
    }
    return l;
}

QString q(std::string_view s) {
    // The explicit length means the view needs no terminating null.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A field of several lines `zeilen` high that Tab leaves, as the single-line entries do.
QPlainTextEdit* mehrzeilig(QWidget* master, const char* name, int zeilen) {
    auto* feld = new QPlainTextEdit(master);
    feld->setObjectName(QString::fromLatin1(name));
    feld->setFont(FONT());
    feld->setTabChangesFocus(true);
    // The height is rows times line spacing, plus the document margin and the frame width on both
    // sides. For example, 3 rows of 16 pixels with a margin of 4 and a frame of 1 give 48 + 8 + 2
    // = 58.
    feld->setFixedHeight(zeilen * feld->fontMetrics().lineSpacing() +
                         2 * static_cast<int>(feld->document()->documentMargin()) +
                         2 * feld->frameWidth());
    return feld;
}

std::string gestrippt(const QString& text) {
    return text::strip(text.toStdString());
}

}  // namespace

QString datenbank_waehlen(QWidget* master, const QString& start) {
    // Offers .db files and all files, with "db" as the suffix argument.
    return systemdialoge().datei_oder_neu(
        master, QStringLiteral("Datenbank wählen oder neu anlegen"), start,
        QStringLiteral("Datenbank (*.db);;Alle Dateien (*.*)"), QStringLiteral("db"));
}

EinstellungenDialog::EinstellungenDialog(QWidget* master, const Einstellungen& einstellungen,
                                         const QString& db_pfad, DateiWahl datei_wahl)
    : ErgebnisDialog<EinstellungenWahl>(master, QStringLiteral("Einstellungen")),
      datei_wahl_(datei_wahl ? std::move(datei_wahl) : DateiWahl(datenbank_waehlen)) {
    setObjectName(QStringLiteral("einstellungen_dialog"));

    auto* datenbank = gruppe(this, QStringLiteral("Datenbank"));
    auto* dspalte = new QVBoxLayout(datenbank);
    dspalte->addWidget(
        beschriftung(datenbank,
                     QStringLiteral("Speicherort der Datenbank (Händler, Regeln, Abrechnungen):")),
        0, Qt::AlignLeft);
    auto* zeile = new QHBoxLayout;
    zeile->setSpacing(4);
    pfad_ = new QLineEdit(db_pfad, datenbank);
    pfad_->setObjectName(QStringLiteral("pfad"));
    // At least 56 digit widths plus 10 pixels wide.
    pfad_->setMinimumWidth(pfad_->fontMetrics().horizontalAdvance(u'0') * 56 + 10);
    zeile->addWidget(pfad_, 1);
    auto* aendern = knopf(datenbank, QStringLiteral("Ändern..."), [this] { _aendern(); });
    aendern->setObjectName(QStringLiteral("aendern"));
    zeile->addWidget(aendern);
    dspalte->addLayout(zeile);
    dspalte->addWidget(beschriftung(datenbank, QString::fromUtf8(SERVER_HINWEIS), true), 0,
                       Qt::AlignLeft);
    dspalte->addWidget(
        beschriftung(datenbank,
                     QStringLiteral("Tipp: Liegt die Datei auf einem Netzlaufwerk, können mehrere "
                                    "PCs dieselben\nHändler nutzen – aber bitte nicht gleichzeitig "
                                    "damit arbeiten."),
                     true),
        0, Qt::AlignLeft);

    auto* darstellung = gruppe(this, QStringLiteral("Darstellung"));
    auto* aspalte = new QVBoxLayout(darstellung);
    modern_ = new QRadioButton(QStringLiteral("Modern (wie Windows 11)"), darstellung);
    modern_->setObjectName(QStringLiteral("modern"));
    win95_ = new QRadioButton(QStringLiteral("Klassisch (Windows 95, Legacy)"), darstellung);
    win95_->setObjectName(QStringLiteral("win95"));
    // Anything but "win95" acts as the modern design.
    const bool klassisch = config::lies_text(einstellungen, "design").value_or("") == "win95";
    (klassisch ? win95_ : modern_)->setChecked(true);
    aspalte->addWidget(modern_, 0, Qt::AlignLeft);
    aspalte->addWidget(win95_, 0, Qt::AlignLeft);
    aspalte->addWidget(
        beschriftung(darstellung, QStringLiteral("Wirkt beim nächsten Programmstart."), true), 0,
        Qt::AlignLeft);

    // The sender: the head of the PDF statements and the sender of the e-mail drafts.
    auto* absender = gruppe(this, QStringLiteral("Absender der Abrechnungen"));
    auto* gitter = new QGridLayout(absender);
    gitter->setColumnStretch(1, 1);
    gitter->addWidget(beschriftung(absender, QStringLiteral("Name:")), 0, 0);
    absender_name_ =
        new QLineEdit(q(config::lies_text(einstellungen, "absender_name").value_or("")), absender);
    absender_name_->setObjectName(QStringLiteral("absender_name"));
    gitter->addWidget(absender_name_, 0, 1);
    gitter->addWidget(beschriftung(absender, QStringLiteral("Anschrift:")), 1, 0,
                      Qt::AlignLeft | Qt::AlignTop);
    absender_adresse_ = mehrzeilig(absender, "absender_adresse", 3);
    absender_adresse_->setPlainText(
        q(config::lies_text(einstellungen, "absender_adresse").value_or("")));
    gitter->addWidget(absender_adresse_, 1, 1);
    gitter->addWidget(beschriftung(absender, QStringLiteral("E-Mail-Adresse:")), 2, 0);
    absender_email_ =
        new QLineEdit(q(config::lies_text(einstellungen, "absender_email").value_or("")), absender);
    absender_email_->setObjectName(QStringLiteral("absender_email"));
    gitter->addWidget(absender_email_, 2, 1);
    gitter->addWidget(beschriftung(absender,
                                   QStringLiteral("Name und Anschrift stehen im Kopf der "
                                                  "PDF-Abrechnungen."),
                                   true),
                      3, 1, Qt::AlignLeft);

    auto* entwurf = gruppe(this, QStringLiteral("Text der E-Mail-Entwürfe"));
    auto* espalte = new QVBoxLayout(entwurf);
    email_vorlage_ = mehrzeilig(entwurf, "email_vorlage", 6);
    const auto vorlage = config::lies_text(einstellungen, "email_vorlage");
    email_vorlage_->setPlainText(
        q(vorlage && !text::strip(*vorlage).empty() ? *vorlage : email::STANDARD_VORLAGE));
    espalte->addWidget(email_vorlage_);
    espalte->addWidget(beschriftung(entwurf,
                                    QStringLiteral("Platzhalter: {name} = Händler, {bezeichnung} = "
                                                   "Bezeichnung der Abrechnung,\n{summe} = "
                                                   "Auszahlung des Händlers"),
                                    true),
                       0, Qt::AlignLeft);

    auto* koerper = new QVBoxLayout;
    koerper->setContentsMargins(10, 10, 10, 10);
    koerper->setSpacing(10);
    koerper->addWidget(datenbank);
    koerper->addWidget(darstellung);
    koerper->addWidget(absender);
    koerper->addWidget(entwurf);
    hauptlayout()->addLayout(koerper);
    // Both the OK button and the Return key go through _ok, so the e-mail check cannot be
    // bypassed.
    ok_abbrechen([this] { _ok(); }, 0, 10);

    return_taste([this] { _ok(); });
}

void EinstellungenDialog::_aendern() {
    const QPointer<EinstellungenDialog> selbst(this);
    // The chooser of files cannot start at a server's address.
    const QString jetzt = pfad_->text().trimmed();
    const QString gewaehlt =
        datei_wahl_(this, ist_server_adresse(jetzt.toStdString()) ? QString() : jetzt);
    // The dialog may have been destroyed while the chooser was open. An empty result, such as a
    // cancel, keeps the old path.
    if (!selbst) return;
    if (!gewaehlt.isEmpty()) pfad_->setText(gewaehlt);
}

void EinstellungenDialog::_ok() {
    EinstellungenWahl wahl;
    // The path is only trimmed of whitespace, and the design is always exactly "win95" or
    // "modern".
    wahl.pfad = pfad_->text().trimmed().toStdString();
    wahl.design = win95_->isChecked() ? std::string("win95") : std::string("modern");
    wahl.absender_name = gestrippt(absender_name_->text());
    wahl.absender_adresse = gestrippt(absender_adresse_->toPlainText());
    wahl.absender_email = gestrippt(absender_email_->text());
    // An address that cannot stand in a draft's header would make every draft fail.
    if (!wahl.absender_email.empty() && !email::adresse_gueltig(wahl.absender_email)) {
        const QPointer<EinstellungenDialog> selbst(this);
        warnung(this, QStringLiteral("Einstellungen"),
                QStringLiteral("„%1“ ist keine gültige E-Mail-Adresse.\n\nBitte die Adresse in "
                               "der Form name@beispiel.de eingeben oder das Feld leer lassen.")
                    .arg(q(wahl.absender_email)));
        // The dialog stays open, without fertig, so the user can correct the address. If the
        // dialog is gone after the warning, nothing more is touched.
        if (!selbst) return;
        absender_email_->setFocus(Qt::OtherFocusReason);
        absender_email_->selectAll();
        return;
    }
    const std::string vorlage = email_vorlage_->toPlainText().toStdString();
    // A template of only whitespace is saved as empty; any other text is kept unstripped, with its
    // line breaks and indentation.
    wahl.email_vorlage = text::strip(vorlage).empty() ? std::string() : vorlage;
    fertig(std::move(wahl));
}

}  // namespace kelvaro::gui
