// Answers the system's file and folder dialogs in tests: each call takes the next prepared answer
// (empty when none is left, as if cancelled) and is recorded.
#pragma once

#include <kelvaro/gui/systemdialoge.h>

#include <QList>
#include <QStringList>

namespace kelvaro::test {

class FakeSystemdialoge final : public gui::Systemdialoge {
  public:
    FakeSystemdialoge() { gui::systemdialoge_setzen(this); }
    ~FakeSystemdialoge() override { gui::systemdialoge_setzen(nullptr); }

    QList<QStringList> antworten;  // answers in call order; a single path is one entry
    QStringList aufrufe;           // "dateien_oeffnen: {titel}", ... in call order
    QStringList geoeffnete_ordner;
    QStringList geoeffnete_dateien;  // the files opened in their program
    QStringList vorschlaege;         // the proposed names of datei_speichern

    QStringList dateien_oeffnen(QWidget*, const QString& titel, const QString&,
                                const QString&) override {
        aufrufe << QStringLiteral("dateien_oeffnen: ") + titel;
        return naechste();
    }
    QString datei_oeffnen(QWidget*, const QString& titel, const QString&, const QString&) override {
        aufrufe << QStringLiteral("datei_oeffnen: ") + titel;
        return naechste().value(0);
    }
    QString datei_speichern(QWidget*, const QString& titel, const QString& vorschlag,
                            const QString&, const QString&) override {
        aufrufe << QStringLiteral("datei_speichern: ") + titel;
        vorschlaege << vorschlag;
        return naechste().value(0);
    }
    QString datei_oder_neu(QWidget*, const QString& titel, const QString&, const QString&,
                           const QString&) override {
        aufrufe << QStringLiteral("datei_oder_neu: ") + titel;
        return naechste().value(0);
    }
    QString ordner_waehlen(QWidget*, const QString& titel, const QString&) override {
        aufrufe << QStringLiteral("ordner_waehlen: ") + titel;
        return naechste().value(0);
    }
    void ordner_oeffnen(const QString& pfad) override { geoeffnete_ordner << pfad; }
    void datei_oeffnen(const QString& pfad) override { geoeffnete_dateien << pfad; }

  private:
    QStringList naechste() { return antworten.isEmpty() ? QStringList() : antworten.takeFirst(); }
};

}  // namespace kelvaro::test
