#include "ui/workbench/pages/UWizardDlg.h"

#include "tests/ui/workbench/shell/ShellTestSupport.h"
#include "ui/widgets/SmWizardImage.h"
#include "ui/workbench/pages/data/UDataConvertView.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// A page with one control of its own in the work panel.
class TOnePage : public TWizardDlg
{
public:
    TOnePage()
    {
        auto *layout = new QVBoxLayout(WorkPanel());
        Edit = new QLineEdit(WorkPanel());
        Edit->setObjectName(QStringLiteral("edtDataFile"));
        Edit->setAccessibleName(QStringLiteral("Data file"));
        layout->addWidget(Edit);
    }
    QLineEdit *Edit;
};

QPushButton *Button(QWidget &page, const char *name)
{
    return page.findChild<QPushButton *>(QLatin1String(name));
}

} // namespace

TEST(TWizardDlg, ShowsTheStepsAndNamesItselfAfterTheCurrentOne)
{
    TOnePage page;
    page.ShowSteps({QStringLiteral("Source=Open Source"), QStringLiteral("Target=Set Target"),
                    QStringLiteral("Summary=Summary")},
                   1);
    const TSmWizardItems &items = page.StepImage()->Items();
    ASSERT_EQ(items.Count(), 3);
    EXPECT_EQ(items.Items(0).Caption(), QStringLiteral("Source"));
    EXPECT_EQ(items.Items(1).Comment(), QStringList{QStringLiteral("Set Target")});
    EXPECT_EQ(page.StepImage()->ItemIndex(), 1);
    EXPECT_EQ(page.windowTitle(), QStringLiteral("Target"));
    EXPECT_FALSE(page.StepImage()->isEnabled());
}

// A page too wide for the screen beside the steps keeps the room for itself and its buttons:
// the steps stand aside. A page that fits shows them.
TEST(TWizardDlg, TheStepsStandAsideOnAScreenTooNarrowForThemAndThePage)
{
    const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
    const int steps = TOnePage().StepImage()->minimumWidth();
    for (const bool narrow : {false, true}) {
        SCOPED_TRACE(narrow ? "narrow screen" : "wide screen");
        TOnePage page;
        // The page's own minimum leaves room for the steps and the margins, or it leaves room
        // for the margins only.
        page.Edit->setMinimumWidth(screenWidth - (narrow ? steps / 2 : steps + 150));
        page.show();
        QApplication::processEvents();
        EXPECT_EQ(page.StepImage()->isVisible(), !narrow);
        EXPECT_LE(page.minimumWidth(), screenWidth);
    }
}

TEST(TWizardDlg, ButtonsFireTheirEventsAndCancelClosesThroughOnClose)
{
    TOnePage page;
    page.show();
    QStringList heard;
    page.OnNext = [&](QObject *sender) { heard << (sender == &page ? "next" : "?"); };
    page.OnBack = [&](QObject *) { heard << QStringLiteral("back"); };
    page.OnClose = [&](QObject *, TCloseAction &action) {
        heard << QStringLiteral("close");
        action = caNone; // the first close is refused
    };
    QTest::mouseClick(Button(page, "btnNext"), Qt::LeftButton);
    QTest::mouseClick(Button(page, "btnBack"), Qt::LeftButton);
    QTest::mouseClick(Button(page, "btnCancel"), Qt::LeftButton);
    EXPECT_TRUE(page.isVisible());
    page.OnClose = [&](QObject *, TCloseAction &) { heard << QStringLiteral("close"); };
    QTest::keyClick(&page, Qt::Key_Escape);
    EXPECT_FALSE(page.isVisible());
    EXPECT_EQ(heard.join(u' '), QStringLiteral("next back close close"));
}

TEST(TWizardDlg, ClosingAHiddenModalPageEndsItsLoop)
{
    TOnePage first, second;
    QTimer::singleShot(0, [&] {
        first.hide();
        second.show();
        first.close(); // as the wizard does when a later page is cancelled
    });
    EXPECT_EQ(first.exec(), QDialog::Rejected);
}

TEST(TWizardDlg, HideBackButtonAndTheFocusOfAFailedCheck)
{
    TOnePage page;
    page.show();
    QApplication::setActiveWindow(&page);
    page.HideBackButton();
    EXPECT_FALSE(Button(page, "btnBack")->isVisibleTo(&page));
    test::TScriptedPrompterScope prompter;
    TDataConvertView::ShowProblem(page.Edit, QStringLiteral("Please select data file."));
    EXPECT_EQ(QApplication::focusWidget(), page.Edit);
}

TEST(TWizardDlg, SmokeAtScaleOneAndTwo)
{
    TOnePage page;
    page.ShowSteps({QStringLiteral("Source=Open Source"), QStringLiteral("Target=Set Target"),
                    QStringLiteral("Summary=Summary"), QStringLiteral("Convert=Convert Data")},
                   1);
    EXPECT_EQ(page.size(), QSize(624, 442));

    test::SmokeForm(page, {"edtDataFile", "btnBack", "btnNext", "btnCancel", "edtDataFile"},
                    QStringLiteral("WizardDlg"));
}
