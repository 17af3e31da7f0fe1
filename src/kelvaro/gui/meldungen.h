// The German message boxes and the one-line input box, built on the dialog base. Every box is
// modal in this program's sense and returns when the user has answered.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class QWidget;

namespace kelvaro::gui {

// Where a box's text wraps, in pixels.
inline constexpr int UMBRUCH = 420;

// A message with an icon and an "OK" button (Return confirms, Escape closes). `umbruch` is wider
// only for a text laid out in lines of its own (the short guide).
void info(QWidget* master, const QString& titel, const QString& text, int umbruch = UMBRUCH);
void warnung(QWidget* master, const QString& titel, const QString& text);
void fehler(QWidget* master, const QString& titel, const QString& text);

// A question: true only if the yes button was chosen (Return chooses the default button; Escape
// and the close button give false).
bool frage(QWidget* master, const QString& titel, const QString& text,
           const QString& ja = QStringLiteral("Ja"), const QString& nein = QStringLiteral("Nein"),
           bool default_ja = true);

// Before a payout percentage above 100 % is stored: such a rule pays the dealer more than the
// carrier paid, so it is asked with "Nein" as the default. True when the percentage may be
// stored (0 to 100 % without a question).
bool prozent_bestaetigen(QWidget* master, const QString& titel, double prozent);

// A payout on one position above this many cents (100.000,00 €) is asked about before it is
// stored: a slipped thousands point or comma makes an amount a thousand times too large.
inline constexpr std::int64_t GROSSER_BETRAG = 10'000'000;

// Before a typed amount `cent` is stored on a position: beyond ±GROSSER_BETRAG it is asked with
// "Nein" as the default. True when the amount may be stored.
bool betrag_bestaetigen(QWidget* master, const QString& titel, std::int64_t cent);

// A question that can also be withdrawn: true for `ja`, false for `nein`, nothing for the third
// button (`abbrechen`), Escape and the close button. Return chooses `ja`, or `nein` when
// `default_ja` is false.
std::optional<bool> frage_mit_abbrechen(QWidget* master, const QString& titel, const QString& text,
                                        const QString& ja = QStringLiteral("Ja"),
                                        const QString& nein = QStringLiteral("Nein"),
                                        const QString& abbrechen = QStringLiteral("Abbrechen"),
                                        bool default_ja = true);

// One line of input: the text exactly as typed (possibly empty), or nothing if cancelled.
std::optional<QString> eingabe(QWidget* master, const QString& titel, const QString& text,
                               const QString& wert = {});
// The same for a password: what is typed shows as dots, and the field starts empty.
std::optional<QString> kennwort(QWidget* master, const QString& titel, const QString& text);

}  // namespace kelvaro::gui
