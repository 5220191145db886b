/*
 * Makes the two kinds of SQL editor and hides their difference behind plain QWidget pointers. The
 * New functions build an editor and pass it through Placed; SetSqlText and SqlText find out the
 * kind again by a cast.
 */
#include "ui/workbench/tables/USqlTextEditor.h"

#include "ui/editor/SxEditView.h"
#include "ui/editor/data/SxEditTextBuffer.h"
#include "ui/editor/data/SxHighlighterSQL.h"
#include "ui/vxeditor/VxHLEditor.h"

#include <QLayout>

#include <memory>

namespace tolvane {

namespace {

// The syntax-highlighting editor with its own SQL highlighter, which lives as long as it does.
class TSqlTextEditor : public TSxEdit
{
public:
    explicit TSqlTextEditor(QWidget *parent) : TSxEdit(parent)
    {
        SetHighlighter(&FHighlighter);
        SetReadOnly(true);
    }
    // FHighlighter is destroyed before the base class, so the base must let go of it first.
    ~TSqlTextEditor() override { SetHighlighter(nullptr); }

private:
    TSxSQLSx FHighlighter;
};

QWidget *Placed(QWidget *editor, QWidget *parent, const QString &objectName)
{
    editor->setObjectName(objectName);
    editor->setAccessibleName(QStringLiteral("SQL"));
    // Without a layout the editor is still the parent's child, but nothing positions it.
    if (parent->layout())
        parent->layout()->addWidget(editor);
    return editor;
}

} // namespace

QWidget *NewSqlTextEditor(QWidget *parent, const QString &objectName)
{
    return Placed(new TSqlTextEditor(parent), parent, objectName);
}

QWidget *NewSqlMessageEditor(QWidget *parent, const QString &objectName)
{
    auto *editor = new TVxHLEditor(parent);
    editor->SetHighlighter(TVxHighlighter::hlSql);
    editor->Editor().SetReadOnly(true);
    return Placed(editor, parent, objectName);
}

void SetSqlText(QWidget *editor, const QString &sql)
{
    // Any widget that is not a TVxHLEditor is taken for a TSqlTextEditor unchecked, so pass only
    // editors made here.
    if (auto *message = qobject_cast<TVxHLEditor *>(editor))
        message->Lines().SetText(sql);
    else
        static_cast<TSqlTextEditor *>(editor)->SetText(sql);
}

QString SqlText(const QWidget *editor)
{
    // The const is cast away to call Lines(); the text is only read.
    if (const auto *message = qobject_cast<const TVxHLEditor *>(editor))
        return const_cast<TVxHLEditor *>(message)->Lines().Text();
    return static_cast<const TSqlTextEditor *>(editor)->Text();
}

} // namespace tolvane
