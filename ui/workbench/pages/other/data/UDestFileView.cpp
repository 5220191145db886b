/*
 * Holds the widget-independent logic of a file destination: which extension and filter a file type
 * has, how a file name is built, and whether the file can be written. The widgets are reached only
 * through virtual getters and setters that a derived view supplies. SetFileBaseName uses the
 * default extension that SetFileType stores, so the type should be set first.
 */
#include "ui/workbench/pages/other/data/UDestFileView.h"

#include "platform/UFileIO.h"
#include "platform/UFolders.h"

#include <QFileInfo>

namespace tolvane {

namespace {

const QString OnChangeEvent = QStringLiteral("OnChange");

struct TFileTypeEntry
{
    const char *Type;
    const char *Extension;
    const char *Filter;
};

// Type has to be in lower case, because the lookup lowers only the name it is asked for: "SQL
// Loader File" finds the last entry and gives "ctl".
constexpr TFileTypeEntry FileTypes[] = {
    {"txt", "txt", "Text file (*.txt)|*.txt"},
    {"csv", "csv", "CSV file (*.csv)|*.csv"},
    {"tsv", "tsv", "TSV file (*.tsv)|*.tsv"},
    {"sql", "sql", "Sql file (*.sql)|*.sql"},
    {"xls (excel)", "xls", "Excel file (*.xls)|*.xls"},
    {"xlsx (excel 2007)", "xlsx", "Excel 2007 file (*.xlsx)|*.xlsx"},
    {"html", "html", "Html file (*.html)|*.html"},
    {"xml", "xml", "Xml file (*.xml)|*.xml"},
    {"sql loader file", "ctl", "Control file (*.ctl)|*.ctl"},
};

// The position of the extension's point in the name's last part; -1 when it has none.
qsizetype ExtensionPoint(const QString &fileName)
{
    // A point before the last slash belongs to a folder: in "/data.v2/report" the point is at 5
    // and the slash at 8, so the result is -1.
    const qsizetype point = fileName.lastIndexOf(u'.');
    return point > fileName.lastIndexOf(u'/') ? point : -1;
}

} // namespace

TDestFileType DestFileTypeOf(const QString &fileType)
{
    const QString type = fileType.toLower();
    for (const TFileTypeEntry &entry : FileTypes)
        if (type == QLatin1String(entry.Type))
            return {QString::fromLatin1(entry.Extension), QString::fromLatin1(entry.Filter)};
    // A type not in the table serves as its own extension, with no filter: "DBF" gives "dbf".
    return {type, QString()};
}

TDestFileView::TDestFileView(QObject *dataFileEdit, QObject *encodingCombo)
    : FDataFileEdit(dataFileEdit), FEncodingCombo(encodingCombo)
{
    const TNotifyEvent change = [this](QObject *sender) { DoChange(sender); };
    for (QObject *control : {FDataFileEdit, FEncodingCombo}) {
        // Either control may be null, as on a form without a file edit.
        if (!control)
            continue;
        SetEvent(control, OnChangeEvent, change);
        RegisterEvent(control, OnChangeEvent);
    }
}

void TDestFileView::SetFileType(const QString &fileType)
{
    const TDestFileType type = DestFileTypeOf(fileType);
    SetDefaultExt(type.Extension);
    SetFilter(type.Filter);
    const QString name = FileName();
    const qsizetype point = ExtensionPoint(name);
    // The point itself is kept, so "report.csv" with the type "xls (excel)" becomes "report.xls".
    // A name without an extension, the empty one included, stays untouched.
    if (point >= 0)
        SetFileName(name.left(point + 1) + type.Extension);
}

void TDestFileView::SetFileBaseName(const QString &name)
{
    // The folder of the current file is kept and only the last part replaced: "Sales/Q1*" over
    // "/out/a.csv", with the default extension "csv", gives "/out/sales_q1_.csv". A current name
    // without a slash puts the file in the documents folder.
    QString safeName = name;
    for (QChar unsafe : {u'*', u'\\', u'/', u'|'})
        safeName.replace(unsafe, u'_');
    safeName.remove(u'"');
    safeName = safeName.toLower();
    const QString current = FileName();
    const qsizetype slash = current.lastIndexOf(u'/');
    const QString folder = slash >= 0 ? current.left(slash + 1) : GetMyDocumentsFolder() + u'/';
    SetFileName(folder + safeName + u'.' + DefaultExt());
}

bool TDestFileView::Validate()
{
    if (!FDataFileEdit)
        return true;
    const QString name = FileName();
    if (name.isEmpty()) {
        ShowProblem(FDataFileEdit, QStringLiteral("Please input data file name."));
        return false;
    }
    // A file that is already there passes at once; the creation check is just for new names.
    if (QFileInfo::exists(name))
        return true;
    // An empty text means that the file can be created; otherwise it is the reason shown to the
    // user.
    const QString error = CheckFileCreatable(name);
    if (error.isEmpty())
        return true;
    ShowProblem(FDataFileEdit, QStringLiteral("Can not create data file \"") + name
                                   + QStringLiteral("\" : ") + error);
    return false;
}

} // namespace tolvane
