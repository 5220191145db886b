/*
 * Gives row sources their shared default behaviour and lets one source be read through another. A
 * call enters the outermost decorator, which changes the column or row index where that is its
 * task and passes it on to the inner reader. The decorators keep no position, header flag or
 * warnings of their own, so two of them over one reader move the same position.
 */
#include "core/read/UDataReader.h"

#include "core/base/URttiUtil.h"
#include "platform/UException.h"
#include "platform/UFormatSettings.h"
#include "platform/UTextFiles.h"

#include <limits>
#include <utility>

namespace tolvane {

namespace {

// Saturates instead of letting the narrowing cast wrap: 3000000000 becomes 2147483647, not a
// negative number, so a row far past the source still counts as far past it.
int ClampToInt(qint64 value)
{
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// Row counts and indexes of readers are ints; the window's figures come from 64-bit session
// values, kept just wide enough here that the shifts below cannot overflow.
qint64 ClampToIntRange(qint64 value)
{
    // The upper bound is one above the largest int because a first row is the skipped rows plus
    // one: skipping 2147483647 rows gives 2147483648, and GetRowCount then gets 2147483647 + 1 -
    // 2147483648 = 0 even for the longest source.
    return qBound<qint64>(std::numeric_limits<int>::min(), value,
                          qint64(std::numeric_limits<int>::max()) + 1);
}

} // namespace

TDataReader::~TDataReader() = default;

QString TDataReader::ClassName() const
{
    // typeid on the dereferenced object gives its run-time class, so a derived reader is described
    // by its own name without overriding this method.
    return TRttiUtil::ClassName(typeid(*this));
}

int TDataReader::GetRowIndex()
{
    return FRowIndex;
}

QString TDataReader::GetPositionText()
{
    return QStringLiteral(" Row ") + QString::number(GetRowIndex());
}

bool TDataReader::HasHeader()
{
    return FHasHeader;
}

QString TDataReader::GetDescription()
{
    return QStringLiteral("DataReader class ") + ClassName() + CrLf + QStringLiteral(" Desc: ")
        + GetSourceDescription();
}

void TDataReader::OpenAll()
{
    Open();
}

void TDataReader::OpenFirst(int /*rowCount*/)
{
    Open();
}

QString TDataReader::FilteredValue(int column)
{
    return GetValue(column);
}

bool TDataReader::HasUnknownRowCount()
{
    return false;
}

QStringList TDataReader::TakeWarnings()
{
    return std::exchange(FWarnings, {});
}

void TDataReader::AddWarning(const QString &text)
{
    FWarnings.append(text);
}

// ---------------------------------------------------------------------------------------------

TFilterDataReader::TFilterDataReader(TDataReader *reader) : FReader(reader)
{
    Q_ASSERT(reader);
}

int TFilterDataReader::GetRowIndex()
{
    return FReader->GetRowIndex();
}

QString TFilterDataReader::GetPositionText()
{
    return FReader->GetPositionText();
}

bool TFilterDataReader::HasHeader()
{
    return FReader->HasHeader();
}

QString TFilterDataReader::GetDescription()
{
    return QStringLiteral("FilterDataReader class ") + ClassName() + CrLf + QStringLiteral(" ")
        + FReader->GetDescription();
}

void TFilterDataReader::Open()
{
    FReader->Open();
}

void TFilterDataReader::Close()
{
    FReader->Close();
}

void TFilterDataReader::OpenAll()
{
    Open();
}

void TFilterDataReader::OpenFirst(int /*rowCount*/)
{
    Open();
}

void TFilterDataReader::GotoIndex(int rowIndex)
{
    FReader->GotoIndex(rowIndex);
}

bool TFilterDataReader::HasNext()
{
    return FReader->HasNext();
}

void TFilterDataReader::Next()
{
    FReader->Next();
}

QString TFilterDataReader::GetFieldName(int column)
{
    return FReader->GetFieldName(column);
}

QString TFilterDataReader::GetValue(int column)
{
    return FReader->GetValue(column);
}

QString TFilterDataReader::FilteredValue(int column)
{
    return FReader->FilteredValue(column);
}

int TFilterDataReader::GetRowCount()
{
    return FReader->GetRowCount();
}

int TFilterDataReader::GetFieldCount()
{
    return FReader->GetFieldCount();
}

bool TFilterDataReader::HasUnknownRowCount()
{
    return false;
}

QString TFilterDataReader::GetSourceDescription()
{
    return FReader->GetSourceDescription();
}

QString TFilterDataReader::GetBadFileName()
{
    return FReader->GetBadFileName();
}

QStringList TFilterDataReader::TakeWarnings()
{
    // Warnings gather in the inner reader. A decorator that called AddWarning itself would fill
    // its own FWarnings, which this override does not return.
    return FReader->TakeWarnings();
}

// ---------------------------------------------------------------------------------------------

TPartColumnDataReader::TPartColumnDataReader(TDataReader *reader, const QStringList &columns)
    : TFilterDataReader(reader), FColumns(columns)
{
}

// The inner column of output column i; -1 stands for the always empty column. A column beyond
// the list raises like any list index error instead of reading past it.
int TPartColumnDataReader::InnerColumn(int column) const
{
    if (column < 0 || column >= FColumns.size())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(column));
    // With the list 2, -1, 0, output column 0 reads inner column 2, output column 1 is empty and
    // output column 2 reads inner column 0.
    return StrToInt(FColumns.at(column));
}

QString TPartColumnDataReader::GetFieldName(int column)
{
    const int inner = InnerColumn(column);
    return inner == -1 ? QString() : FReader->GetFieldName(inner);
}

QString TPartColumnDataReader::GetValue(int column)
{
    const int inner = InnerColumn(column);
    return inner == -1 ? QString() : FReader->GetValue(inner);
}

QString TPartColumnDataReader::FilteredValue(int column)
{
    const int inner = InnerColumn(column);
    return inner == -1 ? QString() : FReader->FilteredValue(inner);
}

int TPartColumnDataReader::GetFieldCount()
{
    return static_cast<int>(FColumns.size());
}

// ---------------------------------------------------------------------------------------------

TPartColumnDataReaderAdapter::TPartColumnDataReaderAdapter() = default;

TPartColumnDataReaderAdapter::~TPartColumnDataReaderAdapter() = default;

TPartColumnDataReader *TPartColumnDataReaderAdapter::Wrap(TDataReader *reader,
                                                          const QStringList &columns)
{
    // The earlier wrapper is destroyed here, so pointers from former Wrap calls become invalid,
    // and reader must not be that wrapper or rest on it.
    FWrapper.reset();
    FWrapper = std::make_unique<TPartColumnDataReader>(reader, columns);
    return FWrapper.get();
}

// ---------------------------------------------------------------------------------------------

TPartRowDataReader::TPartRowDataReader(TDataReader *reader, qint64 rowCount, qint64 firstRow)
    : TFilterDataReader(reader), FRowCount(ClampToIntRange(rowCount)),
      FFirstRow(ClampToIntRange(firstRow))
{
}

int TPartRowDataReader::GetRowIndex()
{
    // With FFirstRow 11, inner row 11 is window row 1 (11 - 11 + 1), and GotoIndex goes the other
    // way (1 + 11 - 1 = 11); the two must change together. Inner rows before the window give zero
    // or less.
    return ClampToInt(qint64(FReader->GetRowIndex()) - FFirstRow + 1);
}

void TPartRowDataReader::GotoIndex(int rowIndex)
{
    FReader->GotoIndex(ClampToInt(qint64(rowIndex) + FFirstRow - 1));
}

int TPartRowDataReader::GetRowCount()
{
    // Counts from FFirstRow to the end, both included: 100 inner rows and FFirstRow 91 leave 10,
    // so an FRowCount of 25 is cut to 10 and one of 4 stays 4.
    const qint64 rest = qint64(FReader->GetRowCount()) + 1 - FFirstRow;
    const qint64 count = qMin(rest, FRowCount);
    // A window that begins past the end gives a negative count (100 + 1 - 150 = -49), which must
    // be reported as no rows.
    return count < 0 ? 0 : ClampToInt(count);
}

} // namespace tolvane
