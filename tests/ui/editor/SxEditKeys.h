#pragma once
// Keys sent to a widget as the window system delivers them: the character comes with the press.
#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

namespace tolvane::test {

inline void SendKey(QWidget &widget, int key, Qt::KeyboardModifiers modifiers,
                    const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&widget, &release);
}

inline void PressAlt(QWidget &widget)
{
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QApplication::sendEvent(&widget, &alt);
}

inline void ReleaseAlt(QWidget &widget)
{
    QKeyEvent alt(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QApplication::sendEvent(&widget, &alt);
}

// Numeric-pad digits pressed while Alt is held.
inline void SendAltDigits(QWidget &widget, const QString &digits)
{
    for (const QChar digit : digits)
        SendKey(widget, Qt::Key_0 + digit.digitValue(), Qt::AltModifier | Qt::KeypadModifier,
                QString(digit));
}

} // namespace tolvane::test
