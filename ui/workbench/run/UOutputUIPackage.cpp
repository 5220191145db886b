/*
 * Fills the two run-page packages with pointers to a form's controls, each looked up by object
 * name and cast to the Qt class its field expects. The packages create and delete nothing, so the
 * pointers serve only while the form lives.
 */
#include "ui/workbench/run/UOutputUIPackage.h"

#include "core/base/UDBUtils.h"
#include "core/base/URttiUtil.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>

namespace tolvane {

namespace {

// The required control of that name, of the expected class.
template <class T> T *Required(QObject *owner, const char *name)
{
    return TRttiUtil::CastTo<T>(FindRequiredComponent(owner, QLatin1String(name)));
}

} // namespace

void TOutputUIPackage::Bind(QObject *owner)
{
    // These strings must match the form's object names; a control renamed there needs the same
    // change here.
    pbConvert = Required<QProgressBar>(owner, "pbConvert");
    lblMessage = Required<QLabel>(owner, "lblMessage");
    lblNotify = Required<QLabel>(owner, "lblNotify");
    lblPercent = Required<QLabel>(owner, "lblPercent");
    memOutput = Required<QPlainTextEdit>(owner, "memOutput");
}

void TProgressBatchOutputUIPackage::Bind(QObject *owner)
{
    pbBatch = Required<QProgressBar>(owner, "pbBatch");
    lblBatchMessage = Required<QLabel>(owner, "lblBatchMessage");
    lblBatchNotify = Required<QLabel>(owner, "lblBatchNotify");
    lblBatchPercent = Required<QLabel>(owner, "lblBatchPercent");
}

} // namespace tolvane
