/*
 * Builds the about box: a framed picture of the program icon on the left, and the program name in
 * the big font, the version and the maker to its right, with a single OK button underneath. zeigen
 * only waits for the box to close and returns nothing, since OK, Return and Escape all just close
 * it.
 */
#include <kelvaro/gui/dialogs/info.h>

#include <kelvaro/config.h>
#include <kelvaro/gui/win95.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace kelvaro::gui {

namespace {

QString q(std::string_view s) {
    // The size is passed explicitly because a string_view need not end in a null character.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The 110 × 110 picture area: teal, sunken, with the program icon six times its size centred
// at (57, 57).
class Bild final : public QFrame {
  public:
    explicit Bild(QWidget* master) : QFrame(master), icon_(make_icon(QStringLiteral("app"), 6)) {
        bildrahmen(this);
        setFixedSize(110, 110);
        setFocusPolicy(Qt::NoFocus);
    }

  protected:
    void paintEvent(QPaintEvent* ereignis) override {
        // The frame is painted first, so the icon lies on top of it.
        QFrame::paintEvent(ereignis);
        QPainter maler(this);
        // deviceIndependentSize is measured in layout pixels, so the centring still holds on
        // scaled screens. For example, a 96 × 96 icon is drawn at (9, 9).
        const QSizeF groesse = icon_.deviceIndependentSize();
        maler.drawPixmap(QPointF(57 - groesse.width() / 2, 57 - groesse.height() / 2), icon_);
    }

  private:
    QPixmap icon_;
};

}  // namespace

InfoDialog::InfoDialog(QWidget* master)
    : Dialog(master, QStringLiteral("Info über %1").arg(q(APP_NAME))) {
    setObjectName(QStringLiteral("info_dialog"));

    auto* koerper = new QHBoxLayout;
    koerper->setContentsMargins(14, 14, 14, 0);
    koerper->setSpacing(14);
    koerper->addWidget(new Bild(this), 0, Qt::AlignTop);

    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    auto* name = new QLabel(q(APP_NAME), this);
    name->setObjectName(QStringLiteral("name"));
    name->setFont(FONT_BIG());
    text->addWidget(name);
    auto* version = new QLabel(QStringLiteral("Version %1").arg(q(VERSION)), this);
    version->setObjectName(QStringLiteral("version"));
    text->addWidget(version);
    auto* hersteller = new QLabel(q(APP_ORG), this);
    hersteller->setObjectName(QStringLiteral("hersteller"));
    text->addWidget(hersteller);
    text->addStretch(1);
    koerper->addLayout(text);
    hauptlayout()->addLayout(koerper);

    hauptlayout()->addSpacing(12);
    hauptlayout()->addWidget(knopfleiste({{QStringLiteral("OK"), [this] { abbrechen(); }}}, 0), 0,
                             Qt::AlignHCenter);
    hauptlayout()->addSpacing(14);

    return_taste([this] { abbrechen(); });
}

void InfoDialog::zeigen(QWidget* fokus) {
    // The box has no result, so this only waits; without a focus widget the choice falls to
    // zeigen_und_warten.
    zeigen_und_warten(fokus);
}

}  // namespace kelvaro::gui
