// Renders the interface kit in one design to PNG files for review: a message box of each kind,
// the input box, an open menu with its bar, and the main frame with an empty content area.
//   kelvaro_bilder DESIGN OUT
#include <kelvaro/gui/dialog.h>
#include <kelvaro/gui/meldungen.h>
#include <kelvaro/gui/menue.h>
#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/rahmen.h>
#include <kelvaro/gui/win95.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

using namespace kelvaro::gui;

namespace {

QString ZIEL;

void speichern(QWidget* w, const QString& name) {
    const QString pfad = QDir(ZIEL).filePath(DESIGN + QLatin1Char('-') + name + ".png");
    if (!w->grab().save(pfad)) std::fprintf(stderr, "kann %s nicht schreiben\n", qPrintable(pfad));
}

// Grabs the dialog that `oeffnen` shows, then cancels it.
void box_bild(const QString& name, const std::function<void()>& oeffnen) {
    QTimer::singleShot(50, qApp, [name] {
        if (QWidget* box = oberstes()) {
            speichern(box, name);
            if (auto* a = dynamic_cast<Abbrechbar*>(box)) a->abbrechen();
        }
    });
    oeffnen();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "Aufruf: kelvaro_bilder DESIGN ZIELORDNER\n");
        return 2;
    }
    design_setzen(QString::fromLocal8Bit(argv[1]));
    KLASSISCH = !MODERN;
    apply(app);
    ZIEL = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(ZIEL);

    QWidget haupt;
    haupt.setWindowTitle(QStringLiteral("Kelvaro"));
    auto* rahmen = new Hauptrahmen(
        &haupt, QStringLiteral("Kelvaro – Provisionen"), make_icon(QStringLiteral("app")), [] {},
        KLASSISCH);
    auto* inhalt = new QVBoxLayout(rahmen->inhalt());
    inhalt->setContentsMargins(0, 0, 0, 0);
    inhalt->setSpacing(0);
    auto* leiste = new Menueleiste(rahmen->inhalt(), &haupt);
    inhalt->addWidget(leiste);
    Popup& datei = leiste->menue(QStringLiteral("Datei"), 0);
    datei.add_command(
        QStringLiteral("Neue Abrechnung..."), [] {}, QStringLiteral("Strg+N"));
    datei.add_command(
        QStringLiteral("Abrechnung öffnen..."), [] {}, QStringLiteral("Strg+O"));
    datei.add_separator();
    datei.add_command(
        QStringLiteral("Exportieren..."), [] {}, QStringLiteral("Strg+E"),
        Popup::Zustand::disabled);
    datei.add_separator();
    datei.add_command(
        QStringLiteral("Beenden"), [] {}, QStringLiteral("Alt+F4"));
    leiste->menue(QStringLiteral("Bearbeiten"), 0).add_command(QStringLiteral("Suchen"), [] {});
    leiste->menue(QStringLiteral("Händler"), 0).add_command(QStringLiteral("Neu..."), [] {});
    leiste->menue(QStringLiteral("?"), -1).add_command(QStringLiteral("Über Kelvaro"), [] {});
    inhalt->addStretch(1);
    auto* status = new Statusleiste(rahmen->inhalt(),
                                    {{QStringLiteral("text"), 0}, {QStringLiteral("summe"), 24}});
    status->set(QStringLiteral("text"), QStringLiteral(" Bereit"));
    status->set(QStringLiteral("summe"), QStringLiteral(" 1.234,56 €"));
    if (QLabel* griff = rahmen->griff(status)) status->layout()->addWidget(griff);
    inhalt->addWidget(status);
    haupt.setGeometry(0, 0, 900, 520);
    haupt.show();
    QCoreApplication::processEvents();
    speichern(&haupt, QStringLiteral("hauptrahmen"));

    // The open "Datei" menu over the frame, with its second row marked.
    leiste->oeffnen(leiste->knopf(QStringLiteral("Datei")));
    QCoreApplication::processEvents();
    if (QWidget* fenster = datei.fenster()) {
        speichern(fenster, QStringLiteral("menue"));
        QPixmap bild = haupt.grab();
        QPainter maler(&bild);
        maler.drawPixmap(fenster->pos() - haupt.pos(), fenster->grab());
        maler.end();
        bild.save(QDir(ZIEL).filePath(DESIGN + QStringLiteral("-menueleiste.png")));
    }
    leiste->schliessen();

    const QString lang = QStringLiteral(
        "Die Datei „Provision_Oktober.xlsx“ wurde schon am 03.11.2026 importiert. Soll sie "
        "trotzdem noch einmal importiert werden? Die Positionen erscheinen dann doppelt.");
    box_bild(QStringLiteral("info"), [&] {
        info(&haupt, QStringLiteral("Export"),
             QStringLiteral("3 Abrechnungen wurden gespeichert."));
    });
    box_bild(QStringLiteral("warnung"), [&] {
        warnung(&haupt, QStringLiteral("Ungültiger Betrag"),
                QStringLiteral("Bitte einen Betrag wie 12,50 eingeben."));
    });
    box_bild(QStringLiteral("fehler"), [&] {
        fehler(&haupt, QStringLiteral("Allgemeine Schutzverletzung"),
               QStringLiteral("Die Datenbank kann nicht geschrieben werden.\n\nDetails stehen in "
                              "fehler.log."));
    });
    box_bild(QStringLiteral("frage"), [&] {
        frage(&haupt, QStringLiteral("Datei schon importiert"), lang,
              QStringLiteral("Ja, importieren"), QStringLiteral("Nein"), false);
    });
    box_bild(QStringLiteral("eingabe"), [&] {
        eingabe(&haupt, QStringLiteral("Neue Abrechnung"), QStringLiteral("Titel der Abrechnung:"),
                QStringLiteral("Oktober 2026"));
    });
    return 0;
}
