/*
 * Keeps the list of macros that an SQL text refers to and puts their values in place of the
 * references. Scan builds the list from a text and Expand produces the finished text; both walk
 * the tokens of a parser from CreateParser and leave the name after the "&" to ReadMacroName, so
 * they agree on what a reference is. A change to a macro's value or flag travels through its
 * collection to NotifyOwner, which stays quiet while an update bracket is open. ReadData rebuilds
 * the list from its stored form, whereas ReadBinaryData fills in macros already listed, so the
 * list has to exist before it runs.
 */
#include "data/access/components/UMacros.h"

#include "platform/UException.h"
#include "platform/UScopeGuard.h"
#include "platform/dataset/UDatabaseError.h"

namespace tolvane {

namespace {

bool IsNameCode(int code)
{
    return code == lcIdent || code >= 100; // an identifier or a keyword
}

// Reads the older binary form field by field, never past its end.
class TBinaryReader
{
public:
    // Keeps a reference, not a copy: the byte array has to outlive the reader.
    explicit TBinaryReader(const QByteArray &bytes) : FBytes(bytes) {}

    quint8 Byte() { return quint8(*Take(1)); }
    // Little-endian.
    quint16 Word()
    {
        // The bytes 2C 01 give 0x2C | 0x01 << 8 = 300. The casts to quint8 stop a char of 0x80 or
        // more from spreading its sign bit over the result.
        const char *bytes = Take(2);
        return quint16(quint8(bytes[0]) | quint8(bytes[1]) << 8);
    }
    QString Text(int length)
    {
        // Longer texts were never written whole: the rest of such data cannot be trusted.
        if (length > MaxTextLength)
            RaiseReadError();
        return QString::fromUtf8(Take(length), length);
    }

private:
    static constexpr int MaxTextLength = 1000;
    [[noreturn]] static void RaiseReadError()
    {
        throw Exception(QStringLiteral("Stream read error"));
    }
    const char *Take(qsizetype count)
    {
        // Compares with what is left: of 10 bytes with 8 read, a count of 2 passes and 3 raises.
        // The position moves after the check, so a failed read consumes nothing.
        if (count > FBytes.size() - FPosition)
            RaiseReadError();
        const char *bytes = FBytes.constData() + FPosition;
        FPosition += count;
        return bytes;
    }

    const QByteArray &FBytes;
    qsizetype FPosition = 0;
};

} // namespace

void TMacro::SetValue(const QString &value)
{
    // An unchanged value returns here, which spares the owner from assembling its statement again.
    if (value == FValue)
        return;
    FValue = value;
    // A macro created without a collection stands alone and has nobody to tell.
    if (FCollection)
        FCollection->NotifyOwner(this);
}

void TMacro::SetActive(bool value)
{
    if (value == FActive)
        return;
    FActive = value;
    if (FCollection)
        FCollection->NotifyOwner(this);
}

void TMacro::Assign(const TMacro &source)
{
    // The name is a plain field and changes silently; value and flag each notify when they differ,
    // so outside a bracket one call can reach the owner twice. The macro stays in its own
    // collection.
    Name = source.Name;
    SetValue(source.FValue);
    SetActive(source.FActive);
}

bool TMacro::IsEqual(const TMacro &other) const
{
    // Names are compared with their case here, so "Cond" and "cond" differ although FindMacro
    // takes them for the same macro.
    return Name == other.Name && FValue == other.FValue && FActive == other.FActive;
}

TMacro *TMacros::Add(const QString &name)
{
    // Neither notifies the owner nor looks for a macro of the same name; of two equal names,
    // FindMacro returns the first. Each macro has its own allocation, so the returned pointer
    // survives later growth of the list.
    FItems.push_back(std::make_unique<TMacro>(this, name));
    return FItems.back().get();
}

void TMacros::Clear()
{
    if (FItems.empty())
        return;
    FItems.clear();
    NotifyOwner(nullptr);
}

TMacro *TMacros::FindMacro(const QString &name) const
{
    for (const auto &macro : FItems)
        if (macro->Name.compare(name, Qt::CaseInsensitive) == 0)
            return macro.get();
    return nullptr;
}

TMacro *TMacros::MacroByName(const QString &name) const
{
    TMacro *macro = FindMacro(name);
    if (!macro)
        DatabaseError(QStringLiteral("Macro %1 not found").arg(name),
                      OwnerName ? OwnerName() : QString());
    return macro;
}

void TMacros::Assign(const TMacros &source)
{
    // Assigning a list to itself would clear the source before it is copied.
    if (&source == this)
        return;
    // The bracket turns the changes of all the copied macros into one notification for the whole
    // list.
    BeginUpdate();
    FItems.clear();
    for (const auto &from : source.FItems)
        Add(from->Name)->Assign(*from);
    EndUpdate();
}

bool TMacros::IsEqual(const TMacros &other) const
{
    if (&other == this)
        return true;
    if (Count() != other.Count())
        return false;
    // Position counts: the same macros in another order make unequal lists.
    for (int i = 0; i < Count(); ++i)
        if (!FItems[size_t(i)]->IsEqual(*other.FItems[size_t(i)]))
            return false;
    return true;
}

Variant TMacros::WriteData() const
{
    // An empty value and a set active flag are left out, because a macro that ReadData has just
    // added starts with exactly these. An active macro with the value "x" stores its Name and
    // Value alone.
    std::vector<Variant> items;
    for (const auto &macro : FItems) {
        TStoredValues values{{QStringLiteral("Name"), macro->Name}};
        if (!macro->FValue.isEmpty())
            values.emplace_back(QStringLiteral("Value"), macro->FValue);
        if (!macro->FActive)
            values.emplace_back(QStringLiteral("Active"), false);
        items.push_back(StoredItem(values));
    }
    return Variant::ArrayOf(items);
}

void TMacros::ReadData(const Variant &data)
{
    BeginUpdate();
    // Closes the bracket even when a stored value cannot be converted; otherwise the count would
    // stay above zero and the owner would hear of no later change.
    TScopeExit end([this] { EndUpdate(); });
    FItems.clear();
    for (int i = data.ArrayLowBound(); i <= data.ArrayHighBound(); ++i) {
        TMacro *macro = Add(QString());
        for (const auto &[name, value] : StoredItemValues(data.GetElement(i))) {
            if (name == u"Name")
                macro->Name = value.AsString();
            else if (name == u"Value")
                macro->SetValue(value.AsString());
            else if (name == u"Active")
                macro->SetActive(value.AsBoolean());
        }
    }
}

void TMacros::DefineProperties(TFiler &filer)
{
    filer.DefineProperty(
        QStringLiteral("Data"), [this](const Variant &value) { ReadBinaryData(value.Bytes()); },
        {}, false);
}

void TMacros::ReadBinaryData(const QByteArray &data)
{
    TBinaryReader reader(data);
    // The format byte decides the layout of every record that follows, so it is read first; empty
    // data already raises here.
    const bool withFlags = reader.Byte() == 'd';
    if (withFlags)
        reader.Byte();
    // The list's count sets how many records are read, but each record finds its macro by name, so
    // their order need not match the list's. Bytes after the last record are ignored.
    for (int i = Count(); i > 0; --i) {
        const QString name = reader.Text(reader.Byte());
        const QString value = reader.Text(reader.Word());
        TMacro *macro = MacroByName(name);
        macro->SetValue(value);
        if (withFlags)
            macro->SetActive(reader.Byte() != 0);
    }
}

void TMacros::EndUpdate()
{
    // Brackets nest: after two BeginUpdate calls the first EndUpdate leaves the count at 1 and
    // stays silent, and the second notifies.
    if (--FUpdateCount == 0)
        NotifyOwner(nullptr);
}

void TMacros::NotifyOwner(TMacro *item)
{
    if (FUpdateCount == 0 && OnChanged)
        OnChanged(item);
}

std::unique_ptr<TSQLParser> TMacros::CreateParser(const QString &sql, bool keepQuotes) const
{
    // Expand joins the tokens back into a text, so blanks must arrive as tokens and keywords in
    // the case they were written. It also asks for the quotes to be kept, which Scan, writing
    // nothing back, can do without.
    auto parser = FParserClass(sql);
    parser->SkipBlanks = false;
    parser->UpperCaseKeywords = false;
    parser->KeepQuotes = keepQuotes;
    return parser;
}

QString TMacros::ReadMacroName(TSQLParser &parser, QString &skipped)
{
    QString token;
    const int code = parser.GetNext(token);
    skipped.clear();
    if (IsNameCode(code))
        return token;
    // A name such as "1abc" arrives as the number "1" and the identifier "abc", which are joined
    // here.
    if (code == lcNumber && parser.MacroMayStartWithNumber()) {
        QString rest;
        if (IsNameCode(parser.GetNext(rest)))
            return token + rest;
        parser.Back(); // may be the next macro character
        return token;
    }
    // Hands the consumed token back so that Expand can write it out: in "a & b" the blank after
    // the "&" is not lost.
    skipped = token;
    return {};
}

void TMacros::Scan(const QString &sql)
{
    // Spares the parser when the text holds no macro character; Clear notifies only if there were
    // macros to drop.
    if (!sql.contains(MacroChar)) {
        Clear();
        return;
    }
    std::vector<std::unique_ptr<TMacro>> found;
    auto parser = CreateParser(sql, false);
    QString token;
    for (int code = parser->GetNext(token); code != lcEnd; code = parser->GetNext(token)) {
        if (token != MacroChar || !parser->IsMacroAllowed(code))
            continue;
        QString skipped;
        const QString name = ReadMacroName(*parser, skipped);
        if (name.isEmpty())
            continue;
        // The first reference to a name fixes its place in the list; later ones, in whatever case,
        // add nothing.
        const bool known = std::any_of(found.begin(), found.end(), [&](const auto &macro) {
            return macro->Name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (known)
            continue;
        // A macro already known stays as it is, under its own name whatever case this
        // reference writes.
        const TMacro *existing = FindMacro(name);
        // A macro that stays is copied with its value, flag and collection. Once the list is
        // replaced below, pointers to the old macro objects are invalid, even for names that
        // remain.
        found.push_back(existing ? std::make_unique<TMacro>(*existing)
                                 : std::make_unique<TMacro>(this, name));
    }
    // The order is part of the comparison, so swapping two references counts as a change. When
    // nothing differs, the old objects and the pointers to them stay.
    const bool same = found.size() == FItems.size()
                      && std::equal(found.begin(), found.end(), FItems.begin(),
                                    [](const auto &a, const auto &b) { return a->IsEqual(*b); });
    if (same)
        return;
    FItems = std::move(found);
    NotifyOwner(nullptr);
}

QString TMacros::Expand(const QString &sql) const
{
    if (!sql.contains(MacroChar))
        return sql;
    auto parser = CreateParser(sql, true);
    QString result;
    result.reserve(sql.size());
    QString token;
    for (int code = parser->GetNext(token); code != lcEnd; code = parser->GetNext(token)) {
        if (token != MacroChar || !parser->IsMacroAllowed(code)) {
            result += token;
            continue;
        }
        QString skipped;
        const QString name = ReadMacroName(*parser, skipped);
        if (name.isEmpty()) {
            result += token;
            result += skipped;
        } else if (const TMacro *macro = FindMacro(name)) {
            // The value goes in as it is and is not searched for further references: a macro with
            // the value "&b" leaves "&b" in the result.
            result += GetMacroText(*macro);
        }
    }
    return result;
}

} // namespace tolvane
