#include "ui/workbench/run/UOutputDlg.h"

#include "ui_UOutputAllDlg.h"
#include "ui_UOutputDlg.h"

#include "core/base/UDBUtils.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include <memory>

namespace tolvane {

namespace {

template <class T> T *Component(QObject *owner, const char *name)
{
    return qobject_cast<T *>(FindRequiredComponent(owner, QLatin1String(name)));
}

// An output scrolled to its end stays there when the page around it changes: the status above
// it wraps to more lines as a run ends, and the output's last line would go out of sight. One the
// user scrolled back stays where it is.
void FollowEnd(QPlainTextEdit &output)
{
    QScrollBar *bar = output.verticalScrollBar();
    auto atEnd = std::make_shared<bool>(true);
    QObject::connect(bar, &QScrollBar::valueChanged, &output,
                     [bar, atEnd](int value) { *atEnd = value == bar->maximum(); });
    QObject::connect(bar, &QScrollBar::rangeChanged, &output, [bar, atEnd](int, int maximum) {
        if (*atEnd)
            bar->setValue(maximum);
    });
}

} // namespace

TRunPageDlg::TRunPageDlg(QWidget *parent) : TConvertDlg(parent)
{
    setWindowTitle(QStringLiteral("Wizard Dlg"));
}

QPushButton *TRunPageDlg::AddButton(const char *name, const QString &text)
{
    QWidget *bottom = Component<QWidget>(this, "pnlBottom");
    auto *button = new QPushButton(text, bottom);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    // After the spacer that keeps Back at the left, before Next and Cancel, which a run page
    // does not show.
    auto *layout = qobject_cast<QBoxLayout *>(bottom->layout());
    layout->insertWidget(layout->indexOf(Component<QWidget>(this, "btnNext")), button);
    return button;
}

void TRunPageDlg::FinishForm()
{
    // Setting the form up on the work panel renamed it after the form.
    WorkPanel()->setObjectName(QStringLiteral("pnlWork"));
    btnStop = AddButton("btnStop", QStringLiteral("Stop"));
    btnClose = AddButton("btnClose", QStringLiteral("Close"));
    btnClose->setToolTip(QStringLiteral("Close wizard and see import results"));
    btnSaveConfig = AddButton("btnSaveConfig", QStringLiteral("Save Session"));
    btnView = AddButton("btnView", QStringLiteral("View"));
    Component<QWidget>(this, "btnNext")->hide();
    Component<QWidget>(this, "btnCancel")->hide();
    btnStop->setEnabled(false);
    btnView->setEnabled(false);
    btnClose->setDefault(true);
    connect(btnStop, &QPushButton::clicked, this, &TRunPageDlg::btnStopClick);
    connect(btnSaveConfig, &QPushButton::clicked, this, &TRunPageDlg::btnSaveConfigClick);
    connect(btnView, &QPushButton::clicked, this, &TRunPageDlg::btnViewClick);
    connect(btnClose, &QPushButton::clicked, this, &TRunPageDlg::btnCloseClick);

    FollowEnd(*Component<QPlainTextEdit>(this, "memOutput"));
    // The output first, then the buttons from left to right.
    QWidget *previous = Component<QWidget>(this, "memOutput");
    for (QWidget *next : {Component<QWidget>(this, "btnBack"), static_cast<QWidget *>(btnStop),
                          static_cast<QWidget *>(btnClose), static_cast<QWidget *>(btnSaveConfig),
                          static_cast<QWidget *>(btnView)}) {
        setTabOrder(previous, next);
        previous = next;
    }

    FRunController.AddGuarded(Component<QObject>(this, "btnBack"));
    FRunController.AddGuarded(btnClose);
    FRunController.AddGuarded(btnSaveConfig);
    FRunController.AddGuarded(btnView);
    FRunController.AddStopControl(btnStop);
    FRunController.OnStop = [this] {
        if (OnStop)
            OnStop(this);
    };
}

void TRunPageDlg::SetRunningState()
{
    FRunController.BeginRun();
}

void TRunPageDlg::SetFinishedState()
{
    FRunController.EndRun();
}

void TRunPageDlg::closeEvent(QCloseEvent *event)
{
    // The engine serves the event loop during a run: the page and the wizard behind it must
    // stay until the run has ended.
    if (!FRunController.CanClose() || !CloseQueryPasses()) {
        event->ignore();
        return;
    }
    TConvertDlg::closeEvent(event);
}

void TRunPageDlg::reject()
{
    if (FRunController.CanClose())
        TConvertDlg::reject();
}

void TRunPageDlg::btnStopClick()
{
    FRunController.Stop();
    Component<QPlainTextEdit>(this, "memOutput")->appendPlainText(QStringLiteral("Stopped"));
    btnClose->setEnabled(true);
}

void TRunPageDlg::btnSaveConfigClick()
{
    if (OnSaveSession)
        OnSaveSession(this);
}

void TRunPageDlg::btnViewClick()
{
    if (OnView)
        OnView(this);
}

void TRunPageDlg::btnCloseClick()
{
    close();
}

bool TRunPageDlg::CloseQueryPasses()
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

TOutputDlg::TOutputDlg(QWidget *parent)
    : TRunPageDlg(parent), FUi(std::make_unique<Ui::TOutputDlgWork>())
{
    FUi->setupUi(WorkPanel());
    FinishForm();
}

TOutputDlg::~TOutputDlg() = default;

TOutputAllDlg::TOutputAllDlg(QWidget *parent)
    : TRunPageDlg(parent), FUi(std::make_unique<Ui::TOutputAllDlgWork>())
{
    FUi->setupUi(WorkPanel());
    FinishForm();
}

TOutputAllDlg::~TOutputAllDlg() = default;

} // namespace tolvane
