// Word-wise deletion with Ctrl+Backspace and Ctrl+Delete in every entry field. One application
// event filter catches both keys before any field or shortcut sees them, so Qt's own word rule
// (which treats punctuation differently) never runs and the behaviour is the same on all systems.
#include <kelvaro/gui/win95.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace kelvaro::gui {

namespace {

const auto FILTER_NAME = QStringLiteral("kelvaro_wort_loeschen");

// Code points before and after a position, stepping over surrogate pairs as one character.
struct Zeichen {
    char32_t wert = 0;
    int laenge = 0;  // 0: no character there
};

Zeichen zeichen_vor(const QString& text, int pos) {
    if (pos <= 0) return {};
    const QChar c = text.at(pos - 1);
    if (c.isLowSurrogate() && pos >= 2 && text.at(pos - 2).isHighSurrogate())
        return {QChar::surrogateToUcs4(text.at(pos - 2), c), 2};
    return {c.unicode(), 1};
}

Zeichen zeichen_nach(const QString& text, int pos) {
    if (pos >= text.size()) return {};
    const QChar c = text.at(pos);
    if (c.isHighSurrogate() && pos + 1 < text.size() && text.at(pos + 1).isLowSurrogate())
        return {QChar::surrogateToUcs4(c, text.at(pos + 1)), 2};
    return {c.unicode(), 1};
}

bool ist_wort(char32_t c) {
    return QChar::isLetterOrNumber(c);
}

bool ist_leer(char32_t c) {
    return QChar::isSpace(c);
}

// The multi-line rule: letters, digits and the underscore make a word.
bool ist_textwort(char32_t c) {
    return QChar::isLetterOrNumber(c) || c == U'_';
}

enum class Taste { keine, links, rechts };

Taste taste(const QKeyEvent* ereignis) {
    const Qt::KeyboardModifiers mods = ereignis->modifiers();
    if (!(mods & Qt::ControlModifier) || (mods & (Qt::AltModifier | Qt::MetaModifier)))
        return Taste::keine;
    if (ereignis->key() == Qt::Key_Backspace) return Taste::links;
    if (ereignis->key() == Qt::Key_Delete) return Taste::rechts;
    return Taste::keine;
}

// A single-line field: QLineEdit, or the line edit of an editable combo box or a spin box.
// A combo box without a line edit is a read-only field: it swallows the key and does nothing.
struct Feld {
    bool erkannt = false;
    QLineEdit* zeile = nullptr;
    bool schreibbar = false;
};

Feld einzeiliges_feld(QObject* objekt) {
    if (auto* zeile = qobject_cast<QLineEdit*>(objekt))
        return {true, zeile, zeile->isEnabled() && !zeile->isReadOnly()};
    if (auto* combo = qobject_cast<QComboBox*>(objekt)) {
        QLineEdit* zeile = combo->isEditable() ? combo->lineEdit() : nullptr;
        return {true, zeile,
                zeile && combo->isEnabled() && zeile->isEnabled() && !zeile->isReadOnly()};
    }
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(objekt)) {
        QLineEdit* zeile = spin->findChild<QLineEdit*>();
        return {true, zeile, zeile && spin->isEnabled() && !spin->isReadOnly()};
    }
    return {};
}

void einzeilig_loeschen(QLineEdit* zeile, Taste t) {
    if (zeile->hasSelectedText()) {
        zeile->del();
        return;
    }
    const int cursor = zeile->cursorPosition();
    const int grenze =
        wortgrenze(zeile->text(), cursor, t == Taste::links ? Richtung::links : Richtung::rechts);
    if (t == Taste::links && grenze < cursor) {
        zeile->setSelection(cursor, grenze - cursor);
        zeile->del();
    } else if (t == Taste::rechts && grenze > cursor) {
        zeile->setSelection(cursor, grenze - cursor);
        zeile->del();
    }
}

// A multi-line field: QTextEdit or QPlainTextEdit.
struct Text {
    bool erkannt = false;
    QWidget* widget = nullptr;
    bool schreibbar = false;
};

Text mehrzeiliges_feld(QObject* objekt) {
    if (auto* edit = qobject_cast<QTextEdit*>(objekt))
        return {true, edit, edit->isEnabled() && !edit->isReadOnly()};
    if (auto* edit = qobject_cast<QPlainTextEdit*>(objekt))
        return {true, edit, edit->isEnabled() && !edit->isReadOnly()};
    return {};
}

void mehrzeilig_loeschen(QWidget* widget, Taste t) {
    auto* text_edit = qobject_cast<QTextEdit*>(widget);
    auto* plain_edit = qobject_cast<QPlainTextEdit*>(widget);
    QTextCursor cursor = text_edit ? text_edit->textCursor() : plain_edit->textCursor();
    if (cursor.hasSelection()) {
        cursor.removeSelectedText();
    } else {
        // The document's characters as one string, one separator between paragraphs, so
        // that string positions are cursor positions.
        const QString inhalt = cursor.document()->toRawText();
        const int pos = cursor.position();
        int grenze = pos;
        if (t == Taste::links) {
            Zeichen z = zeichen_vor(inhalt, grenze);
            if (z.laenge && ist_textwort(z.wert)) {
                while (z.laenge && ist_textwort(z.wert)) {
                    grenze -= z.laenge;
                    z = zeichen_vor(inhalt, grenze);
                }
            } else {
                grenze -= z.laenge;
            }
        } else {
            Zeichen z = zeichen_nach(inhalt, grenze);
            if (z.laenge && ist_textwort(z.wert)) {
                while (z.laenge && ist_textwort(z.wert)) {
                    grenze += z.laenge;
                    z = zeichen_nach(inhalt, grenze);
                }
            } else {
                grenze += z.laenge;
            }
        }
        if (grenze == pos) return;
        cursor.setPosition(grenze, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    if (text_edit) {
        text_edit->setTextCursor(cursor);
        text_edit->ensureCursorVisible();
    } else {
        plain_edit->setTextCursor(cursor);
        plain_edit->ensureCursorVisible();
    }
}

class WortFilter : public QObject {
  public:
    explicit WortFilter(QObject* parent) : QObject(parent) { setObjectName(FILTER_NAME); }

  protected:
    bool eventFilter(QObject* objekt, QEvent* ereignis) override {
        const QEvent::Type typ = ereignis->type();
        if (typ != QEvent::KeyPress && typ != QEvent::ShortcutOverride) return false;
        auto* key = static_cast<QKeyEvent*>(ereignis);
        const Taste t = taste(key);
        if (t == Taste::keine) return false;

        const Feld feld = einzeiliges_feld(objekt);
        const Text text = feld.erkannt ? Text{} : mehrzeiliges_feld(objekt);
        if (!feld.erkannt && !text.erkannt) return false;

        // The field takes the key: no shortcut fires, and Qt's own handling never sees it.
        key->accept();
        if (typ == QEvent::ShortcutOverride) return true;
        if (feld.erkannt && feld.schreibbar) einzeilig_loeschen(feld.zeile, t);
        if (text.erkannt && text.schreibbar) mehrzeilig_loeschen(text.widget, t);
        return true;
    }
};

}  // namespace

int wortgrenze(const QString& text, int cursor, Richtung richtung) {
    int pos = std::clamp(cursor, 0, static_cast<int>(text.size()));
    if (richtung == Richtung::links) {
        Zeichen z = zeichen_vor(text, pos);
        while (z.laenge && ist_leer(z.wert)) {
            pos -= z.laenge;
            z = zeichen_vor(text, pos);
        }
        if (z.laenge && ist_wort(z.wert)) {
            while (z.laenge && ist_wort(z.wert)) {
                pos -= z.laenge;
                z = zeichen_vor(text, pos);
            }
        } else {
            pos -= z.laenge;
        }
        return pos;
    }
    Zeichen z = zeichen_nach(text, pos);
    if (z.laenge && ist_wort(z.wert)) {
        while (z.laenge && ist_wort(z.wert)) {
            pos += z.laenge;
            z = zeichen_nach(text, pos);
        }
    } else {
        pos += z.laenge;
    }
    z = zeichen_nach(text, pos);
    while (z.laenge && ist_leer(z.wert)) {
        pos += z.laenge;
        z = zeichen_nach(text, pos);
    }
    return pos;
}

void wort_loeschen_einrichten(QApplication& app) {
    if (app.findChild<QObject*>(FILTER_NAME, Qt::FindDirectChildrenOnly)) return;
    app.installEventFilter(new WortFilter(&app));
}

}  // namespace kelvaro::gui
