#pragma once
// The cell classes of the row store, one per kind of value. Conversions that fail raise
// EConvertError and leave the cell as it was.
#include "ui/grid/data/GrCells.h"

namespace tolvane {

class TBooleanCell : public TCell
{
public:
    using TCell::TCell;
    bool GetAsBoolean() const override { return FValue; }
    TDateTime GetAsDateTime() const override { return 0; }
    double GetAsFloat() const override { return FValue ? 1.0 : 0.0; }
    int GetAsInteger() const override { return FValue ? 1 : 0; }
    QString GetAsString() const override;
    void SetAsBoolean(bool value) override;
    void SetAsDateTime(TDateTime value) override;
    void SetAsFloat(double value) override;
    void SetAsInteger(int value) override;
    void SetAsString(const QString &value) override;
    void Clear() override;

private:
    bool FValue = false;
};

class TDateTimeCell : public TCell
{
public:
    using TCell::TCell;
    bool GetAsBoolean() const override { return false; }
    TDateTime GetAsDateTime() const override { return FValue; }
    double GetAsFloat() const override { return FValue; }
    int GetAsInteger() const override;
    QString GetAsString() const override;
    // Stores today's date: the argument does not say which date.
    void SetAsBoolean(bool value) override;
    void SetAsDateTime(TDateTime value) override;
    void SetAsFloat(double value) override;
    void SetAsInteger(int value) override;
    // An empty text, or one that does not parse, stores 0.
    void SetAsString(const QString &value) override;
    void Clear() override;

private:
    TDateTime FValue = 0;
};

class TFloatCell : public TCell
{
public:
    using TCell::TCell;
    bool GetAsBoolean() const override { return false; }
    TDateTime GetAsDateTime() const override { return FValue; }
    double GetAsFloat() const override { return FValue; }
    int GetAsInteger() const override;
    QString GetAsString() const override;
    void SetAsBoolean(bool value) override;
    void SetAsDateTime(TDateTime value) override;
    void SetAsFloat(double value) override;
    void SetAsInteger(int value) override;
    void SetAsString(const QString &value) override;
    void Clear() override;

private:
    double FValue = 0;
};

class TIntegerCell : public TCell
{
public:
    using TCell::TCell;
    bool GetAsBoolean() const override { return FValue > 0; }
    TDateTime GetAsDateTime() const override { return 0; }
    double GetAsFloat() const override { return FValue; }
    int GetAsInteger() const override { return FValue; }
    QString GetAsString() const override { return QString::number(FValue); }
    void SetAsBoolean(bool value) override;
    void SetAsDateTime(TDateTime value) override;
    void SetAsFloat(double value) override;
    void SetAsInteger(int value) override;
    void SetAsString(const QString &value) override;
    void Clear() override;

private:
    int FValue = 0;
};

class TStringCell : public TCell
{
public:
    using TCell::TCell;
    bool GetAsBoolean() const override;
    TDateTime GetAsDateTime() const override;
    double GetAsFloat() const override;
    int GetAsInteger() const override;
    QString GetAsString() const override { return FValue; }
    void SetAsBoolean(bool value) override;
    void SetAsDateTime(TDateTime value) override;
    void SetAsFloat(double value) override;
    void SetAsInteger(int value) override;
    void SetAsString(const QString &value) override;
    void Clear() override;

private:
    QString FValue;
};

// The running number of the row at the store's remembered position; it stores nothing.
class TIncrementCell : public TCell
{
public:
    using TCell::TCell;
    bool GetAsBoolean() const override { return false; }
    TDateTime GetAsDateTime() const override { return 0; }
    double GetAsFloat() const override { return GetAsInteger(); }
    int GetAsInteger() const override;
    QString GetAsString() const override { return QString::number(GetAsInteger()); }
    // The number is the row's: a set stores nothing but still reports the change; clearing
    // reports nothing.
    void SetAsBoolean(bool) override { Changed(); }
    void SetAsDateTime(TDateTime) override { Changed(); }
    void SetAsFloat(double) override { Changed(); }
    void SetAsInteger(int) override { Changed(); }
    void SetAsString(const QString &) override { Changed(); }
    void Clear() override {}
};

// Base of the cells whose value lives as text elsewhere: every typed access goes through the
// text, and a typed set stores the text first and then reports once more.
class TTextValueCell : public TCell
{
public:
    using TCell::TCell;
    bool GetAsBoolean() const override;
    TDateTime GetAsDateTime() const override;
    double GetAsFloat() const override;
    int GetAsInteger() const override;
    void SetAsBoolean(bool value) override;
    void SetAsDateTime(TDateTime value) override;
    void SetAsFloat(double value) override;
    void SetAsInteger(int value) override;
};

// Numbers to text as every cell class writes them.
QString FloatCellText(double value);
QString DateTimeCellText(TDateTime value);
// The nearest integer, halves to the even one; a value outside the integers raises
// EConvertError.
int RoundToInteger(double value);

} // namespace tolvane
