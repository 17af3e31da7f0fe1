// Stand-ins and small steps shared by the dialog tests: a main window for the dialogs to stand
// over, the record of a message box, answering one with Return, and typing into an entry.
#pragma once

#include <gui_hilfen.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

namespace kelvaro::test {

// A main window stand-in for the dialogs to stand over.
struct Hauptfenster {
    QWidget fenster;
    Hauptfenster() {
        fenster.setGeometry(100, 50, 900, 600);
        fenster.show();
    }
};

// What a message box opened from a dialog said: its title and text.
struct Meldung {
    QString titel;
    QString text;
};

// Records title and text of the message box `b`.
inline void meldung_lesen(QWidget* b, Meldung* gesehen) {
    QCOMPARE(b->objectName(), QStringLiteral("meldung"));
    gesehen->titel = b->windowTitle();
    auto* text = b->findChild<QLabel*>(QStringLiteral("text"));
    QVERIFY(text);
    gesehen->text = text->text();
}

// Answers the next message box with Return and records it.
inline void meldung_bestaetigen(Meldung* gesehen) {
    im_dialog([gesehen] {
        QWidget* b = aktiver_dialog();
        QVERIFY(b);
        meldung_lesen(b, gesehen);
        if (QTest::currentTestFailed()) return;
        QTest::keyClick(b, Qt::Key_Return);
    });
}

// Replaces the whole entry text as a user would: select all, then type (or delete).
inline void tippen(QLineEdit* feld, const QString& text) {
    feld->selectAll();
    if (text.isEmpty())
        QTest::keyClick(feld, Qt::Key_Delete);
    else
        QTest::keyClicks(feld, text);
}

// Types `text` into the focused field `feld` key by key, letters outside ASCII (ä, ß, ł) as well:
// QTest::keyClicks knows only the keys of an ASCII keyboard.
inline void zeichen_tippen(QWidget* feld, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(feld, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, feld, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

}  // namespace kelvaro::test
