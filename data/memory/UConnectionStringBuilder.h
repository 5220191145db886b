#pragma once
// Converts between a connection component's settings and its connection text
// "name=value;name=value". A builder declares the keys it knows and reaches the component only
// through two callbacks that get and set a value by key code; an extension builder of another
// class adds the keys of a provider and shares the callbacks and the text.
#include "data/memory/UDlClasses.h"
#include "platform/UException.h"
#include "platform/UVariant.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace tolvane {

class EConnectionStringError : public Exception
{
public:
    using Exception::Exception;
};

// Value kinds of a key besides varInteger, varBoolean and varString.
constexpr TVarType varEnumeration = 0x01FF;

// The value names of an enumeration in ordinal order.
struct TEnumTypeInfo
{
    std::vector<QString> Names;
};

// One key of a connection text.
struct TConnectionStringParam
{
    quint8 Rank = 0;           // keys are applied and written from priority 4 down to 0
    QString Name;              // the name written into the text
    QString UpperName;
    QStringList Aliases;       // further names accepted when reading
    QStringList UpperAliases;
    int KeyCode = 0;           // handed to the component's callbacks
    TVarType ValueKind = varString;
    Variant DefValue;          // the value after a reset; Null: no default
    Variant NeverWritten;      // Null, a value or an array of values that are never written
    const TEnumTypeInfo *EnumType = nullptr;
    QString ValuePrefix;       // prefix of the enumeration's names that the text may omit
};

using TGetParamProc = std::function<Variant(int keyCode)>;
using TSetParamProc = std::function<void(int keyCode, const Variant &value)>;

class TConnectionStringBuilder;
using TConnectionStringBuilderClass = std::unique_ptr<TConnectionStringBuilder> (*)(
    const TSetParamProc &setParam, const TGetParamProc &getParam);

// Splits a connection text into its (name, value) pairs in text order. A value may be enclosed
// in double quotes, with a quote inside written twice; the quotes keep ";" and blanks in the
// value. A ";" inside a quoted part further on in a value (ab"c;d"e, x'a;b') does not end it
// either; such a value is kept as written. Raises EConnectionStringError for a value without a name, a name given twice (names
// compare without regard to case) and a quoted value without its closing quote.
void SplitConnectionString(const QString &text, TStrValueStringList &pairs);
// The value as the builder writes it: enclosed in double quotes when it holds ";", "=", a quote
// or an apostrophe or begins or ends with a blank, so that it reads back unchanged.
QString QuoteConnectionStringValue(const QString &value);

class TConnectionStringBuilder
{
public:
    // Makes a builder of class T and lets it declare its keys.
    template<typename T>
    static std::unique_ptr<TConnectionStringBuilder> Create(const TSetParamProc &setParam,
                                                            const TGetParamProc &getParam)
    {
        std::unique_ptr<TConnectionStringBuilder> builder = std::make_unique<T>(setParam, getParam);
        builder->InitParams();
        return builder;
    }

    TConnectionStringBuilder(TSetParamProc setParam, TGetParamProc getParam);
    virtual ~TConnectionStringBuilder();
    TConnectionStringBuilder(const TConnectionStringBuilder &) = delete;
    TConnectionStringBuilder &operator=(const TConnectionStringBuilder &) = delete;

    // The text of the component's current settings: only values that differ from the defaults.
    QString GetConnectionString();
    // Resets every key to its default and applies the text. When that fails, the settings of the
    // previous text are set again and the failure is raised.
    void SetConnectionString(const QString &text);

    void SetExtStringBuilderClass(TConnectionStringBuilderClass builderClass);
    TConnectionStringBuilder *ExtStringBuilder() const { return FExtStringBuilder.get(); }

    // Declares a key; one with the same code is replaced in its place.
    void AddParam(int priority, const QString &name, const QString &enumPrefix,
                  const TEnumTypeInfo *enumType, const Variant &defValue, TVarType valueKind,
                  int keyCode, const QStringList &aliases = {});
    qsizetype ParamCount() const { return FParams.Count(); }
    const TConnectionStringParam &Param(qsizetype index) const { return *FParams[index]; }
    // The key of that priority whose name or alias equals the name (ignoring case), or -1.
    qsizetype FindParamIndex(int priority, const QString &name) const;
    // The last key with that code, or -1.
    qsizetype IndexOfCode(int keyCode) const;

protected:
    virtual void InitParams() = 0;
    virtual bool IgnoreParam(int keyCode) const;
    virtual Variant GetParamValue(const TConnectionStringParam &param);
    virtual void SetParamValue(const TConnectionStringParam &param, const Variant &value);
    virtual QString ConvertVariantToStr(const TConnectionStringParam &param, const Variant &value);
    virtual Variant ConvertStrToVariant(const TConnectionStringParam &param, const QString &text);
    virtual void SetParamsToDefault();
    virtual void ParseConnectionString(const QString &text);
    virtual void ApplyParam(const TConnectionStringParam &param, const QString &text);
    // A subclass may take a name that no key holds.
    virtual bool ProcessExtParam(const QString &name, const QString &value);
    // Removes every pair that ProcessExtParam takes.
    virtual void ApplyParams(TStrValueStringList &pairs);
    virtual void BuildConnectionString(QString &text, const TConnectionStringParam &param);

    void ApplyParamsByPriority(TStrValueStringList &pairs);
    void BuildAllParams(QString &text);

private:
    void ResetAll();
    bool IsNeverWritten(const TConnectionStringParam &param, const QString &text);

    TDlObjectList<TConnectionStringParam> FParams;
    TSetParamProc FSetParam;
    TGetParamProc FGetParam;
    TConnectionStringBuilderClass FExtStringBuilderClass = nullptr;
    std::unique_ptr<TConnectionStringBuilder> FExtStringBuilder;
};

// Key codes of the keys every connection has.
constexpr int cpLoginPrompt = -1;
constexpr int cpPooling = -2;
constexpr int cpConnectionLifetime = -3;
constexpr int cpMaxPoolSize = -4;
constexpr int cpMinPoolSize = -5;
constexpr int cpValidateConnection = -6;
constexpr int cpPersistSecurityInfo = -7;

// The keys of every connection: the login prompt and pooling. "Persist Security Info" is
// accepted and dropped.
class TDlConnectionStringBuilder : public TConnectionStringBuilder
{
public:
    using TConnectionStringBuilder::TConnectionStringBuilder;

protected:
    void InitParams() override;
    bool IgnoreParam(int keyCode) const override;
};

} // namespace tolvane
