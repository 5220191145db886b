#include "ui/workbench/shell/UDBConvertFormManager.h"

#include "core/app/UDBConvertApp.h"
#include "core/base/URttiUtil.h"
#include "ui/workbench/shell/UWorkbenchClasses.h"

#include <QFileInfo>
#include <QList>

namespace tolvane {

namespace {

TDBObjectFactory *SqlFactory()
{
    if (!TApp::HasInstance())
        return nullptr;
    const TDBConvertApp &app = TDBConvertApp::GetDBConvertApp();
    return app.SourceDBFactory() ? app.SourceDBFactory() : app.TargetDBFactory();
}

} // namespace

TMDIChild *TDBConvertFormManager::NewQuery(const QString &prefix)
{
    return AddSqlForm(prefix + QStringLiteral(" Query"), {});
}

TMDIChild *TDBConvertFormManager::OpenSqlFile(const QString &fileName, const QString &prefix)
{
    return AddSqlForm(prefix + u' ' + QFileInfo(fileName).fileName(),
                      [&](ISqlForm &form) { form.LoadSqlFile(fileName); });
}

TMDIChild *TDBConvertFormManager::OpenSqlStatement(const QString &sql, const QString &prefix)
{
    return AddSqlForm(prefix + u' ' + sql, [&](ISqlForm &form) { form.RunSqlStatement(sql); });
}

TMDIChild *TDBConvertFormManager::AddSqlForm(const QString &caption,
                                             const std::function<void(ISqlForm &)> &fill)
{
    ISqlForm *sqlForm = nullptr;
    TMDIChild *child = Pager().AddForm(
        [&]() -> QWidget * {
            std::unique_ptr<QWidget> form(
                TWorkbenchClasses::CreateForm(TWorkbenchClasses::SqlForm));
            sqlForm = TRttiUtil::CastTo<ISqlForm>(form.get());
            sqlForm->SetDBObjectFactory(SqlFactory());
            sqlForm->SetCatalogChangedHandler([this] {
                if (OnCatalogChanged)
                    OnCatalogChanged();
            });
            return form.release();
        },
        caption);
    // Loading and running belong to the window once it is there: their errors are its own, not
    // a failure to make it.
    if (child && fill)
        fill(*sqlForm);
    return child;
}

bool TDBConvertFormManager::MayDiscardScripts()
{
    QList<ISqlForm *> forms;
    for (int page = 0; page < FormCount(); ++page) {
        auto *form = dynamic_cast<ISqlForm *>(Pager().ChildOfPage(page)->widget());
        if (!form)
            continue;
        forms << form;
        if (!form->WouldAskBeforeClosing())
            continue;
        // The question does not name its window: the user sees which one it is about. The
        // others stay as they are, also when the user keeps the changes.
        ActivateForm(page);
        if (!form->MayDiscardScript())
            return false;
    }
    for (ISqlForm *form : forms)
        form->DiscardScript();
    return true;
}

} // namespace tolvane
