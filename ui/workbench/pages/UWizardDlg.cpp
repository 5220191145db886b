#include "ui/workbench/pages/UWizardDlg.h"

#include "ui_UWizardDlg.h"

#include "core/base/UDBUtils.h"
#include "ui/base/UFonts.h"
#include "ui/widgets/SmWizardImage.h"
#include "ui/workbench/pages/data/UDataConvertView.h"
#include "ui/workbench/pages/source/ULoadPrompt.h"

#include <QCloseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionButton>
#include <QPushButton>
#include <QScreen>

namespace tolvane {

namespace {

// The checks of the pages give the focus to a widget through this.
void InstallWidgetFocuser()
{
    static const bool installed = [] {
        SetControlFocuser([](QObject *control) {
            if (auto *widget = qobject_cast<QWidget *>(control))
                widget->setFocus(Qt::OtherFocusReason);
        });
        return true;
    }();
    Q_UNUSED(installed);
}

// The default button's look already marks it, and the style's focus frame looks the same: with
// the focus it gets a dotted frame inside as well, so that a keyboard user sees where it is.
class TDefaultButtonFocusStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        QProxyStyle::drawControl(element, option, painter, widget);
        const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
        if (element != CE_PushButton || !button || !(button->state & State_HasFocus)
            || !(button->features & QStyleOptionButton::DefaultButton))
            return;
        const int inset = pixelMetric(PM_DefaultFrameWidth, option, widget) + 2;
        painter->save();
        QPen pen(option->palette.color(QPalette::ButtonText));
        pen.setStyle(Qt::DotLine);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(inset, inset, -inset - 1, -inset - 1));
        painter->restore();
    }
};

} // namespace

TWizardDlg::TWizardDlg(QWidget *parent) : QDialog(parent), FUi(std::make_unique<Ui::TWizardDlg>())
{
    FUi->setupUi(this);
    InstallWidgetFocuser();
    InstallLoadPrompt();
    FUi->Splitter1->setStretchFactor(1, 1);
    auto *nextStyle = new TDefaultButtonFocusStyle;
    nextStyle->setParent(this); // after the button, which goes first
    FUi->btnNext->setStyle(nextStyle);
    connect(FUi->btnNext, &QPushButton::clicked, this, &TWizardDlg::btnNextClick);
    connect(FUi->btnBack, &QPushButton::clicked, this, &TWizardDlg::btnBackClick);
    connect(FUi->btnCancel, &QPushButton::clicked, this, &TWizardDlg::btnCancelClick);
    FormCreate();
}

TWizardDlg::~TWizardDlg() = default;

void TWizardDlg::FormCreate()
{
    FStepImage = FUi->wimg1;
    // White text of 11 pixels, the current step in bold, its comment as the captions.
    QFont font = FontFromHeight(QStringLiteral("Tahoma"), -11);
    FStepImage->SetFont(font);
    FStepImage->SetCommentFont(font);
    FStepImage->SetFontColor(Qt::white);
    font.setBold(true);
    FStepImage->SetSelectedFont(font);
}

QWidget *TWizardDlg::WorkPanel() const
{
    return FUi->pnlWork;
}

void TWizardDlg::showEvent(QShowEvent *event)
{
    if (const QScreen *screen = this->screen(); screen && layout()) {
        FStepImage->setVisible(true);
        layout()->invalidate(); // the sizes as they are now, the steps shown
        const bool fits = minimumSizeHint().width() <= screen->availableGeometry().width();
        FStepImage->setVisible(fits);
        // The window's minimum follows at once, before the window is fitted to the screen.
        FUi->Splitter1->updateGeometry();
        layout()->invalidate();
        layout()->activate();
    }
    // Centred on the screen, as a page without an owner is, not over the main window it belongs
    // to; a page the program placed keeps its place.
    const bool placed = testAttribute(Qt::WA_Moved);
    if (const QScreen *screen = this->screen(); screen && !placed && !event->spontaneous()) {
        // The inside of the window is placed, as at its first show, when the frame is not known
        // yet: a move would place the frame at a later show, a title bar lower.
        const bool resized = testAttribute(Qt::WA_Resized);
        setGeometry(QRect(screen->availableGeometry().center() - rect().center(), size()));
        setAttribute(Qt::WA_Resized, resized);
    }
    QDialog::showEvent(event);
    if (!placed)
        setAttribute(Qt::WA_Moved, false); // centred again at the next show
}

void TWizardDlg::ShowSteps(const QStringList &steps, int index)
{
    FStepImage->Items().SetSteps(steps);
    FStepImage->SetItemIndex(index);
    if (index >= 0 && index < steps.size())
        setWindowTitle(steps.at(index).section(u'=', 0, 0));
}

void TWizardDlg::HideBackButton()
{
    qobject_cast<QWidget *>(FindRequiredComponent(this, QStringLiteral("btnBack")))->hide();
}

void TWizardDlg::btnNextClick()
{
    if (OnNext)
        OnNext(this);
}

void TWizardDlg::btnBackClick()
{
    if (OnBack)
        OnBack(this);
}

void TWizardDlg::btnCancelClick()
{
    close();
}

void TWizardDlg::FormClose(QObject *sender, TCloseAction &action)
{
    if (OnClose)
        OnClose(sender, action);
}

void TWizardDlg::closeEvent(QCloseEvent *event)
{
    TCloseAction action = caHide;
    FormClose(this, action);
    if (action == caNone) {
        event->ignore();
        return;
    }
    // Ends the modal loop of a page shown modally, also while it is hidden behind a later page.
    event->accept();
    done(QDialog::Rejected);
}

void TWizardDlg::reject()
{
    close();
}

} // namespace tolvane
