// Every wizard page walked with Tab alone: each enabled control of the page is reached, a file
// box's button through its box (Alt+Down there clicks it).
#include "tests/support/QStringPrinter.h"
#include "ui/workbench/pages/UPageClasses.h"
#include "ui/workbench/pages/UWizardDlg.h"
#include "ui/workbench/pages/wizard/UWizardDlgPage.h"
#include "ui/workbench/pages/wizard/UWizardPageFactory.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// The box with a button that holds the widget, if any.
QWidget *BoxOf(QWidget *widget)
{
    for (QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget())
        if (parent->inherits("tolvane::TVxCustomComboEdit"))
            return parent;
    return nullptr;
}

// What a keyboard user must be able to reach: the shown, enabled controls that take the focus
// by Tab, and every button, whatever its focus policy; a button inside a box is reached through
// its box, whose click key clicks it. The parts a control hands its focus to count as the
// control.
QStringList Reachable(QWidget &form)
{
    QStringList names;
    for (QWidget *w : form.findChildren<QWidget *>()) {
        const bool button = qobject_cast<QAbstractButton *>(w)
                            || w->inherits("tolvane::TVxCustomSpeedButton");
        if (w->isWindow() || !w->isVisibleTo(&form) || !w->isEnabled() || w->focusProxy()
            || (!(w->focusPolicy() & Qt::TabFocus) && !button))
            continue;
        QWidget *reached = BoxOf(w) ? BoxOf(w) : w;
        names << reached->parentWidget()->objectName() + u'/' + reached->objectName();
    }
    return names;
}

// The controls that have the focus, Tab after Tab, until it comes round to the first one.
QStringList TabWalk(QWidget &form)
{
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    for (QWidget *w = form.nextInFocusChain(); w != &form; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            break;
        }
    }
    QWidget *first = QApplication::focusWidget();
    QStringList walked;
    if (!first)
        return walked;
    QWidget *focus = first;
    for (int i = 0; i < 200; ++i) {
        walked << focus->parentWidget()->objectName() + u'/' + focus->objectName();
        QTest::keyClick(focus, Qt::Key_Tab);
        focus = QApplication::focusWidget();
        if (!focus || focus == first)
            break;
    }
    return walked;
}

void ExpectEveryControlReached(QWidget &form)
{
    const QStringList walked = TabWalk(form);
    for (const QString &control : Reachable(form))
        EXPECT_TRUE(walked.contains(control))
            << control.toStdString() << " not reached in " << walked.join(u' ').toStdString();
}

TEST(WizardTabOrder, TabAloneReachesEveryEnabledControlOfEachPage)
{
    KeepPageClasses();
    TWizardPageFactory factory;
    const struct
    {
        const char *Type, *Role;
    } pages[] = {{"Xml", "Source"},  {"XmlSet", "SourceSet"}, {"XmlSet", "SourceFirst"},
                 {"Table", "Dest"},  {"Table", "Summary"},    {"Xml", "Convert"},
                 {"XmlSet", "Convert"}};
    for (const auto &p : pages) {
        SCOPED_TRACE(std::string(p.Type) + "/" + p.Role);
        const auto page = factory.NewWizardDlg(QLatin1String(p.Type), QLatin1String(p.Role));
        ExpectEveryControlReached(*qobject_cast<QWidget *>(page->Form()));
    }
    const auto url = factory.NewUrlPage(QStringLiteral("Xml"));
    ExpectEveryControlReached(*qobject_cast<QWidget *>(url->Form()));
}

// Next and Cancel, reached by Tab, look focused: each paints otherwise with the focus than
// without it.
TEST(WizardTabOrder, NextAndCancelShowTheFocus)
{
    KeepPageClasses();
    TWizardPageFactory factory;
    const auto page = factory.NewWizardDlg(QStringLiteral("Xml"), QStringLiteral("Source"));
    auto &form = *qobject_cast<QWidget *>(page->Form());
    TabWalk(form);
    for (const char *name : {"btnNext", "btnCancel"}) {
        SCOPED_TRACE(name);
        auto *button = form.findChild<QWidget *>(QLatin1String(name));
        ASSERT_NE(button, nullptr);
        QWidget *focus = QApplication::focusWidget();
        for (int i = 0; i < 30 && focus != button; ++i) {
            QTest::keyClick(focus, Qt::Key_Tab);
            focus = QApplication::focusWidget();
        }
        ASSERT_EQ(focus, button);
        const QImage focused = button->grab().toImage();
        QTest::keyClick(button, Qt::Key_Tab);
        EXPECT_NE(button->grab().toImage(), focused);
    }
}

} // namespace
