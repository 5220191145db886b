#pragma once
// Cells whose value is not a plain number or text of their own: a GUID made for the cell, and a
// text that the cell's column supplies.
#include "ui/grid/data/GrCellClasses.h"

#include <QUuid>

namespace tolvane {

// A fresh GUID at creation; its text is the braced upper-case form.
class TGuidCell : public TTextValueCell
{
public:
    explicit TGuidCell(TCells &cells);
    QString GetAsString() const override;
    // Only the braced form parses; other text raises EConvertError and keeps the GUID.
    void SetAsString(const QString &value) override;

private:
    QUuid FValue;
};

// The text of (remembered column, remembered row) as the column reads and writes it.
class TVirtualCell : public TTextValueCell
{
public:
    TVirtualCell(TCells &cells, TGrCustomColumn &column);
    QString GetAsString() const override;
    void SetAsString(const QString &value) override;

private:
    TGrCustomColumn &FColumn;
};

} // namespace tolvane
