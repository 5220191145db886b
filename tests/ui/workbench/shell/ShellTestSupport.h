#pragma once
// What the tests of the shell's dialogs share: a private settings store, and the smoke check of
// a form at device pixel ratio 1 and 2.
#include "platform/USettingsStore.h"
#include "tests/support/UiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tolvane::test {

// Points the process's settings store at a file of its own for the test's life.
class TPrivateStore
{
public:
    TPrivateStore()
    {
        TSettingsStore::SetDefault(std::make_unique<TSettingsStore>(FDir.filePath("registry.ini")));
    }
    ~TPrivateStore() { TSettingsStore::SetDefault(nullptr); }

private:
    QTemporaryDir FDir;
};

inline QImage PaintForm(QWidget &widget, qreal ratio)
{
    QImage image(widget.size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

// A control by its name; a nameless one inside a control (a radio group's button) by the
// control's name and its text: "rgSourceFrom:File".
inline QString FocusName(const QWidget *w)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    const auto *button = qobject_cast<const QAbstractButton *>(w);
    return w->parentWidget()->objectName() + u':' + (button ? button->text() : QString());
}

// Shows the form at its initial size, checks that every visible control lies inside it at no
// less than its minimum size, that focusable controls have an accessible name (buttons have
// their text), walks the tab order from its first control, and saves pictures at both ratios.
inline void SmokeForm(QWidget &form, const QStringList &tabOrder, const QString &name)
{
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    for (QWidget *w : form.findChildren<QWidget *>()) {
        // The form's own controls; the parts inside a control (a combo's edit) are its business.
        const bool own = !w->objectName().isEmpty() && !w->objectName().startsWith(u"qt_");
        if (!own || !w->isVisibleTo(&form) || w->isWindow())
            continue;
        SCOPED_TRACE(w->objectName().toStdString());
        const QRect inForm(w->mapTo(&form, QPoint(0, 0)), w->size());
        EXPECT_TRUE(form.rect().contains(inForm));
        EXPECT_GE(w->width(), w->minimumSizeHint().width());
        EXPECT_GE(w->height(), w->minimumSizeHint().height());
        if ((w->focusPolicy() & Qt::TabFocus) && !qobject_cast<QAbstractButton *>(w)) {
            EXPECT_FALSE(w->accessibleName().isEmpty());
        }
    }
    for (QWidget *w : form.findChildren<QWidget *>()) {
        if (FocusName(w) == tabOrder.first())
            w->setFocus();
    }
    QStringList walked;
    for (qsizetype i = 0; i < tabOrder.size(); ++i) {
        if (i > 0)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << (QApplication::focusWidget() ? FocusName(QApplication::focusWidget()) : QString());
    }
    EXPECT_EQ(walked, tabOrder);
    SaveArtifact(form, name);
    const QDir folder(QStringLiteral(TOLVANE_ARTIFACT_DIR));
    EXPECT_TRUE(PaintForm(form, 2).save(folder.filePath(name + QStringLiteral("@2.png"))));
}

} // namespace tolvane::test
