/*
 * Supplies cell values that are not kept as plain text: a GUID generated per cell, and a text read
 * from and written to the column at the cells' current column and row. Both setters end with
 * TCell::SetAsString, once their own value has been taken.
 */
#include "ui/grid/data/GrVirtualColumn.h"

#include "platform/UFormatSettings.h"

namespace tolvane {

TGuidCell::TGuidCell(TCells &cells) : TTextValueCell(cells), FValue(QUuid::createUuid()) {}

QString TGuidCell::GetAsString() const
{
    return FValue.toString(QUuid::WithBraces).toUpper();
}

void TGuidCell::SetAsString(const QString &value)
{
    // 8-4-4-4-12 hexadecimal digits in braces, nothing else.
    const QUuid parsed = value.size() == 38 && value.front() == u'{' && value.back() == u'}'
                             ? QUuid::fromString(value)
                             : QUuid();
    // A null result means the text did not parse, except for the null GUID's own text, which is
    // accepted.
    if (parsed.isNull() && value.compare(QUuid().toString(QUuid::WithBraces)) != 0)
        throw EConvertError(InvalidTextMessage(value, "GUID"));
    FValue = parsed;
    TCell::SetAsString(value);
}

TVirtualCell::TVirtualCell(TCells &cells, TGrCustomColumn &column)
    : TTextValueCell(cells), FColumn(column)
{
}

QString TVirtualCell::GetAsString() const
{
    return FColumn.VirtualText(Cells().CurrentColumn(), Cells().CurrentRow());
}

void TVirtualCell::SetAsString(const QString &value)
{
    FColumn.SetVirtualText(Cells().CurrentColumn(), Cells().CurrentRow(), value);
    TCell::SetAsString(value);
}

} // namespace tolvane
