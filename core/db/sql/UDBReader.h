#pragma once
#include "core/read/UDataReader.h"

#include <QString>
#include <QStringList>

namespace tolvane {

class TLobConvertOptions;

// The row source of an import from a table or a query of a database: the source description,
// the rows it counted and the names of its columns. The source options fill kind, schema,
// table and statement.
class TDBReader : public TDataReader
{
public:
    virtual void SetFetchRows(int rowCount) = 0;
    virtual int GetFetchRows() const = 0;

    int GetRowCount() override;
    int GetFieldCount() override;
    // "From Query: " and the statement, or "From Table: " and the schema-qualified table.
    QString GetSourceDescription() override;
    // The table's name in lower case (as a file name part) + "_bad.csv" in the folder "Tolvane2" of the documents
    // folder, which is created when missing.
    QString GetBadFileName() override;

    // "Table" or "Query".
    QString SourceKind;
    QString SourceSql;
    QString Schema;
    QString TableName;
    // Not owned; none when the source hands out no large objects as files.
    TLobConvertOptions *LobOptions = nullptr;
    // The application's standard date-time texts: dates and times as fixed ISO texts instead of
    // the field's own text. Whoever creates the reader sets it.
    bool StandardDateTimeText = false;

protected:
    // The name with every "/" and NUL made "_": a name from the database stays one part of a
    // path and never reaches another folder.
    static QString FileNamePart(QString name);

    int FRowCount = 0;
    QStringList FFieldNames;
};

} // namespace tolvane
