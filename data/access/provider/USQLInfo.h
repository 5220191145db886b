#pragma once
// What the provider layer knows of the SQL dialect's names: the quote characters, how unquoted
// names are folded, when a name needs quotes, how dotted names split, and which tables and
// select-list columns a SELECT names.
#include "data/memory/UDlClasses.h"
#include "data/memory/UDlParser.h"

#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <memory>
#include <vector>

namespace tolvane {

class TSQLInfo;
class TDlTablesInfo;
class TDlConnection;

// The case in which the server stores names written without quotes.
enum TSQLIdentCase : int { sicUpper = 0, sicLower = 1, sicMixed = 2 };

// One table of a statement's FROM list.
class TDlTableInfo
{
public:
    explicit TDlTableInfo(TDlTablesInfo *owner) : FOwner(owner) {}
    virtual ~TDlTableInfo() = default;
    TDlTableInfo(const TDlTableInfo &) = delete;
    TDlTableInfo &operator=(const TDlTableInfo &) = delete;

    virtual QString GetTableNameFull() const { return FTableName; }
    virtual void InitTableInfo() {}

    const QString &TableName() const { return FTableName; }
    const QString &TableAlias() const { return FTableAlias; }
    // Both tell the owner to rebuild its index.
    void SetTableName(const QString &name);
    void SetTableAlias(const QString &alias);
    int Index() const { return FIndex; }

private:
    friend class TDlTablesInfo;
    TDlTablesInfo *FOwner;
    QString FTableName;
    QString FTableAlias;
    int FIndex = -1;
};

// A table info class: makes a new table info of it for the owner.
using TDlTableInfoClass = std::unique_ptr<TDlTableInfo> (*)(TDlTablesInfo *owner);

// The tables of one statement, found by name or by alias.
class TDlTablesInfo
{
public:
    explicit TDlTablesInfo(TDlTableInfoClass tableInfoClass =
                               &NewInstance<TDlTableInfo, TDlTableInfo, TDlTablesInfo *>);
    virtual ~TDlTablesInfo() = default;
    TDlTablesInfo(const TDlTablesInfo &) = delete;
    TDlTablesInfo &operator=(const TDlTablesInfo &) = delete;

    // While updates are open the indexes are not kept and searches are linear.
    virtual void BeginUpdate() { ++FUpdateCount; }
    virtual void EndUpdate();

    int Add(std::unique_ptr<TDlTableInfo> info);
    TDlTableInfo *AddNew();
    void Clear();
    int Count() const { return static_cast<int>(FItems.size()); }
    TDlTableInfo *GetItem(int index) const;
    void SetCaseSensitive(bool value);
    bool CaseSensitive() const { return FCaseSensitive; }
    int IndexByName(const QString &name) const;
    int IndexByAlias(const QString &alias) const;
    TDlTableInfo *FindByNameAndAlias(const QString &name, const QString &alias) const;
    void Changed();

private:
    using TIndex = std::multimap<QString, int>;
    QString Key(const QString &text) const;
    bool Same(const QString &a, const QString &b) const;
    void RebuildIndexes();
    int Search(const TIndex &index, const QString &text, bool byAlias) const;

    bool FCaseSensitive = false;
    int FUpdateCount = 0;
    TDlTableInfoClass FTableInfoClass;
    std::vector<std::unique_ptr<TDlTableInfo>> FItems;
    TIndex FNameIndex;
    TIndex FAliasIndex;
};

// One item of a select list: a column (with the table qualifier as written) or an expression.
struct TDlColumnInfo
{
    QString Name;
    QString Table;
    int TableIndex = -1;
    QString Expr;
    QString Alias;
    bool Used = false;
};

using TDlColumnsInfo = std::vector<std::unique_ptr<TDlColumnInfo>>;

// The dialect's naming rules. The base quotes with double quotes and keeps the case of names.
class TSQLInfo
{
public:
    // A parser factory is needed only to read statements (ParseTablesInfo, ParseColumnsInfo).
    explicit TSQLInfo(TSQLParserClass parserClass = nullptr) : FParserClass(parserClass) {}
    virtual ~TSQLInfo() = default;
    TSQLInfo(const TSQLInfo &) = delete;
    TSQLInfo &operator=(const TSQLInfo &) = delete;

    virtual void ParseColumnNameTail(TSQLParser &, int &, QString &) const {}
    virtual bool StartCharNeedsQuote(QChar c, int identCase) const;
    virtual bool InnerCharNeedsQuote(QChar c, int identCase) const;
    virtual bool SkipAsBeforeAlias() const { return true; }
    virtual bool HasTablePrefixKeyword() const { return false; }
    virtual void ParseTableNameTail(TSQLParser &, int &, QString &, QString &) const {}
    virtual QChar LeftQuote() const { return QLatin1Char('"'); }
    virtual QChar RightQuote() const { return QLatin1Char('"'); }
    virtual int IdentCase() const { return sicMixed; }
    virtual bool IsQuoteSupported() const { return true; }
    virtual QChar ParamQuoteChar() const { return QLatin1Char(':'); }
    virtual bool IsCursorSQLType(int) const { return false; }
    virtual bool DetectReturning() const { return false; }

    // Encloses a name that is not quoted yet; a right quote inside it is doubled.
    virtual QString Quote(const QString &name, QChar left, QChar right) const;
    // The name inside its quotes with doubled quotes made single; others unchanged.
    virtual QString UnQuote(const QString &name) const;
    // Enclosed in the quote characters as one name: every right quote inside is doubled.
    virtual bool IsQuoted(const QString &name) const;
    virtual bool QuotesNeeded(const QString &name) const;
    virtual QString NormalizeName(const QString &name, bool keepAsWritten = false,
                                  bool unquote = false) const;
    virtual QString NormalizeNameWith(const QString &name, QChar left, QChar right, bool unquote,
                                      bool keepAsWritten) const;
    // Object name, schema, catalog and an unused fourth part, from the end of the name.
    virtual std::array<QString, 4> SplitObjectName(const QString &name) const;
    virtual void ParseTablesInfo(const QString &sql, TDlTablesInfo &tablesInfo) const;
    virtual void ParseColumnsInfo(const QString &sql, TDlColumnsInfo &columns) const;
    virtual QString NamesToText(const QStringList &names, bool normalize,
                                const QString &separator = QStringLiteral(",")) const;
    virtual QStringList TextToNames(const QString &text, bool normalize) const;

    QString QuoteName(const QString &name) const { return Quote(name, LeftQuote(), RightQuote()); }
    TSQLParserClass ParserClass() const { return FParserClass; }

protected:
    std::unique_ptr<TSQLParser> CreateParser(const QString &sql) const;

private:
    void ParseFromList(TSQLParser &parser, TDlTablesInfo &tablesInfo) const;
    TSQLParserClass FParserClass;
};

// A SQL info class: makes a new SQL info of it that reads statements with the parser class and,
// where the class asks, answers as the connection does (none: as without a connection).
using TSQLInfoClass = std::unique_ptr<TSQLInfo> (*)(TSQLParserClass parserClass,
                                                    const TDlConnection *connection);

// The instance for code that has no command yet; it reads no statements.
const TSQLInfo &DefaultSQLInfo();

} // namespace tolvane
