#pragma once
// Macros: named text fragments written into SQL as "&name". Before a statement goes to the
// server every reference is replaced by its macro's value, so one text can vary (a table
// name, a condition) without being rewritten.
#include "data/memory/UDlParser.h"
#include "platform/UFiler.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace tolvane {

class TMacros;

// The character that starts a macro reference.
constexpr QChar MacroChar = u'&';

class TMacro
{
public:
    explicit TMacro(TMacros *collection = nullptr, QString name = {})
        : Name(std::move(name)), FCollection(collection)
    {
    }

    // Compared without regard to case when macros are looked up.
    QString Name;
    const QString &Value() const { return FValue; }
    void SetValue(const QString &value);
    // An inactive macro expands to nothing.
    bool Active() const { return FActive; }
    void SetActive(bool value);

    void Assign(const TMacro &source);
    // The same name, value and flag.
    bool IsEqual(const TMacro &other) const;

private:
    friend class TMacros;
    TMacros *FCollection;
    QString FValue;
    bool FActive = true;
};

// The macros of one SQL text, in the order of their first reference. The owner (an SQL
// command or dataset) re-assembles its statement when a macro changes.
class TMacros
{
public:
    TMacros() = default;
    virtual ~TMacros() = default;
    TMacros(const TMacros &) = delete;
    TMacros &operator=(const TMacros &) = delete;

    int Count() const { return int(FItems.size()); }
    TMacro *GetItem(int index) const { return FItems.at(size_t(index)).get(); }
    TMacro *Add(const QString &name);
    void Clear();
    // Case-insensitive; null when absent.
    TMacro *FindMacro(const QString &name) const;
    // Raises "Macro %s not found" for the owner.
    TMacro *MacroByName(const QString &name) const;
    void Assign(const TMacros &source);
    bool IsEqual(const TMacros &other) const;

    // The stored form of the list: a Variant array of each macro's name, value and flag.
    Variant WriteData() const;
    // Replaces the macros by those of a stored form.
    void ReadData(const Variant &data);
    // Reads (never writes) "Data", the older binary form that holds the values of the macros
    // the list already has.
    void DefineProperties(TFiler &filer);
    // The older binary form: a format byte ('d': a second, unused byte follows, and each
    // record ends with the active flag), then for each macro of the list a record of its
    // name (1-byte length) and value (2-byte length), both UTF-8. A record naming no macro of
    // the list raises "Macro %s not found"; data that ends early, and a value longer than
    // 1000 bytes, raise "Stream read error".
    void ReadBinaryData(const QByteArray &data);

    // Rebuilds the list from the references of a text, keeping the values of the macros that
    // stay; the list is left alone when nothing changed.
    void Scan(const QString &sql);
    // The text with every reference replaced; a reference to no macro is dropped.
    QString Expand(const QString &sql) const;
    void SetParserClass(TSQLParserClass parserClass) { FParserClass = parserClass; }

    // Changes inside a bracket do not reach the owner.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    // Set by the owner: runs after a macro changed (the macro, or none for the whole list).
    std::function<void(TMacro *)> OnChanged;
    // Set by the owner: the name of the component the list's errors are raised for.
    std::function<QString()> OwnerName;

protected:
    virtual QString GetMacroText(const TMacro &macro) const
    {
        return macro.Active() ? macro.Value() : QString();
    }

private:
    friend class TMacro;
    // Tells the owner of a change, outside an update bracket.
    void NotifyOwner(TMacro *item);
    // Reads the name after a macro character; empty when what follows is no name.
    static QString ReadMacroName(TSQLParser &parser, QString &skipped);
    std::unique_ptr<TSQLParser> CreateParser(const QString &sql, bool keepQuotes) const;

    std::vector<std::unique_ptr<TMacro>> FItems;
    TSQLParserClass FParserClass = CreateSQLParser;
    int FUpdateCount = 0;
};

} // namespace tolvane
