#pragma once
#include "platform/UDateTime.h"
#include "platform/UFieldTypes.h"
#include "platform/USqlTimeStamp.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

class QObject;

namespace tolvane {

class TStringList;

// Routines shared by the database side: field-type classes, database kind and provider names,
// parameter names, date macros, date texts, missing-value texts, connection descriptors and
// component look-ups.

bool IsDateTimeFieldType(TFieldType type);
bool IsNumericFieldType(TFieldType type);
bool IsBinaryLobFieldType(TFieldType type);
bool IsCharLobFieldType(TFieldType type);
bool IsLobFieldType(TFieldType type);

// "Postgres", "MsSql", "Mysql", "Sqlite" or "DBF" for a text that names one of them, else the
// text unchanged.
QString NormalizeDBTypeName(const QString &text);
QString ProviderNameOf(const QString &kind);
QString DBTypeFromCode(const QString &code);
// "U" + kind + role + "." + "T" + kind + role, the kind normalised.
QString MakeQualifiedClassName(const QString &kind, const QString &role);
bool IsSizedVarcharType(const QString &typeText);

// "p_" + the column name up to its first "/", without line breaks, every character other than
// a letter, a digit or "_" made "_", cut to 28 characters, + "_0": a parameter name that no
// statement's scan can end early.
QString ColumnToParamName(const QString &columnName);
// The first maximum - suffixLength characters of the name, "_" and a counter of
// suffixLength - 1 digits: one more than the number after the cut, when there is one.
QString MakeNumberedName(const QString &name, int maximumLength, int suffixLength);
void DequoteStrings(TStringList &list, QChar quote);

// Replaces "#yyyy#", "#mm#", "#dd#", "#hh#", "#mi#" and "#ss#" (any case) by the parts of the
// current date and time, read once.
QString ExpandDateMacros(const QString &text);
QString ExpandDateMacros(const QString &text, const QDateTime &now);

QString DateToText(TDateTime value);
QString TimeToText(TDateTime value);
QString DateTimeToText(TDateTime value);
QString SQLTimeStampToText(const TSQLTimeStamp &value);
QString SQLTimeStampOffsetToText(const TSQLTimeStampOffset &value);

// What the date text of a field needs: its type and its value in the form of that type, or
// its text for the other types.
struct TFieldDateValue
{
    TFieldType DataType = ftUnknown;
    TDateTime DateTime = 0;
    TSQLTimeStamp TimeStamp;
    TSQLTimeStampOffset TimeStampOffset;
    QString Text;
};
QString FieldToDateText(const TFieldDateValue &field);

bool IsNullText(const QString &text);
bool IsEmptyValueText(const QString &text);
// The number a text of one to nine ASCII digits stands for, read as QString::toInt reads it;
// false for any other text. Asked first where nearly every value is such a run, before the
// general conversion.
bool TryReadDigits(QStringView text, int &value);

// The parts of a connection that name a logon.
struct TConnectionFacts
{
    QString UserName;
    QString Server;
    int Port = 0;
    QString Database;
};
// user@server:port:database, leaving out what is empty (a port of 0 included).
QString GetConnectionDescriptor(const TConnectionFacts &connection);

// Closes and opens again a connection whose provider is "DBF"; leaves every other alone.
template <class TConnection> void ReopenDBFConnection(TConnection &connection)
{
    if (connection.ProviderName() == QStringLiteral("DBF")) {
        connection.Close();
        connection.Open();
    }
}

// The object of that name (without regard to case) that the owner holds, at any depth.
// Raises "Can not find '" + name + "' in '" + the owner's name + "'" when there is none.
QObject *FindRequiredComponent(const QObject *owner, const QString &name);
QObject *FindComponentByName(const QObject *owner, const QString &name);

} // namespace tolvane
