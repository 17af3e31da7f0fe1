#include <kelvaro/gui/dialogs/einstellungen.h>

#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/systemdialoge.h>
#include <kelvaro/gui/win95.h>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kelvaro::gui {

namespace {

QLabel* beschriftung(QWidget* master, const QString& text, bool grau = false) {
    auto* l = new QLabel(text, master);
    l->setTextFormat(Qt::PlainText);
    if (grau) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, SHADOW);
        l->setPalette(p);
    }
    return l;
}

}  // namespace

QString datenbank_waehlen(QWidget* master, const QString& start) {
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
    pfad_->setMinimumWidth(pfad_->fontMetrics().horizontalAdvance(u'0') * 56 + 10);
    zeile->addWidget(pfad_, 1);
    auto* aendern = knopf(datenbank, QStringLiteral("Ändern..."), [this] { _aendern(); });
    aendern->setObjectName(QStringLiteral("aendern"));
    zeile->addWidget(aendern);
    dspalte->addLayout(zeile);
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

    auto* koerper = new QVBoxLayout;
    koerper->setContentsMargins(10, 10, 10, 10);
    koerper->setSpacing(10);
    koerper->addWidget(datenbank);
    koerper->addWidget(darstellung);
    hauptlayout()->addLayout(koerper);
    ok_abbrechen([this] { _ok(); }, 0, 10);

    return_taste([this] { _ok(); });
}

void EinstellungenDialog::_aendern() {
    const QPointer<EinstellungenDialog> selbst(this);
    const QString gewaehlt = datei_wahl_(this, pfad_->text().trimmed());
    if (!selbst) return;
    if (!gewaehlt.isEmpty()) pfad_->setText(gewaehlt);
}

void EinstellungenDialog::_ok() {
    fertig({pfad_->text().trimmed().toStdString(),
            win95_->isChecked() ? std::string("win95") : std::string("modern")});
}

}  // namespace kelvaro::gui
