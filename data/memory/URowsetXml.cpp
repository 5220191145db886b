/*
 * Carries a data set to and from XML in which a schema part describes the columns and each row is
 * one element holding its values as attributes. Reading takes two steps: ReadRowsetXmlSchema fills
 * the field definitions and stops at the end of the schema, so the same reader can go on to
 * ReadRowsetXmlRows, which appends a record per row. The name pairs from the first step lead the
 * second to columns whose XML name differs from their own. WriteRowsetXml does the reverse in one
 * call, with the data set's service supplying column descriptions and value texts.
 */
#include "data/memory/URowsetXml.h"

#include "data/memory/UDataSetService.h"
#include "data/memory/UDlXml.h"
#include "data/memory/UFieldTypeMap.h"
#include "platform/UBcd.h"
#include "platform/UScopeGuard.h"

#include <QIODevice>
#include <climits>
#include <cmath>
#include <exception>

namespace tolvane {

namespace {

// Being noreturn, it can stand as the last statement of a function that returns a value, as in
// ReadRowsetXmlSchema.
[[noreturn]] void InvalidDocument()
{
    throw XmlException(QStringLiteral("Invalid XML document"));
}

// A row has no children and is written as an empty element, so both node types must count as a
// start.
bool IsStartTag(const XmlTextReader &reader)
{
    return reader.NodeType() == xnElement || reader.NodeType() == xnEmptyElement;
}

// Compares the whole name with its prefix, ignoring case: "s:Schema" matches "S:SCHEMA". The
// prefix is plain text here and is not resolved to its namespace.
bool NameIs(const XmlTextReader &reader, const char *name)
{
    return reader.GetName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// The attributes of the current element with their names in lower case.
std::vector<std::pair<QString, QString>> LowerCaseAttributes(XmlTextReader &reader)
{
    std::vector<std::pair<QString, QString>> attributes;
    for (int i = 0; i < reader.GetAttributeCount(); ++i) {
        // GetName reports the node the reader stands on, so the move has to come before it.
        reader.MoveToAttribute(i);
        attributes.emplace_back(reader.GetName().toLower(), reader.GetAttributeValue(i));
    }
    return attributes;
}

// Schema ----------------------------------------------------------------------------------------

struct TColumnType
{
    bool Fixed = false;
    bool Required = false;
    bool Long = false;
    bool HasMaxLength = false;
    int MaxLength = 0;
    int Precision = 0;
    int Scale = 0;
    QString Type, DbType;
    // These tell a missing attribute from an empty one; DataTypeOf has rows that match only when
    // rs:dbtype is missing.
    bool HasType = false, HasDbType = false;
};

TColumnType ReadColumnType(XmlTextReader &reader)
{
    TColumnType t;
    for (const auto &[name, value] : LowerCaseAttributes(reader)) {
        if (name == u"rs:fixedlength") {
            t.Fixed = StrToBool(value);
        } else if (name == u"rs:maybenull") {
            // The attribute says the opposite of the flag: "false" makes the column required, and
            // a missing attribute leaves it optional.
            t.Required = !StrToBool(value);
        } else if (name == u"dt:maxlength") {
            // Read as a floating-point number so that a length beyond int is clamped instead of
            // refused: 4294967295 becomes 2147483647, a negative length 0. NaN is handled apart
            // because clamp would pass it on to the int conversion, which is undefined for it.
            const double length = StrToFloat(value, RowsetNumberFormat());
            t.MaxLength = std::isnan(length) ? 0 : int(std::clamp(length, 0.0, double(INT_MAX)));
            t.HasMaxLength = true;
        } else if (name == u"rs:precision") {
            t.Precision = StrToInt(value);
        } else if (name == u"rs:scale") {
            t.Scale = StrToInt(value);
        } else if (name == u"dt:type") {
            t.Type = value.toLower();
            t.HasType = true;
        } else if (name == u"rs:dbtype") {
            t.DbType = value.toLower();
            t.HasDbType = true;
        } else if (name == u"rs:long") {
            t.Long = StrToBool(value);
        }
    }
    if (!t.HasType && !t.HasDbType)
        InvalidDocument();
    // A "string" with neither a length nor rs:dbtype thus becomes dtVariant, while one with a
    // length and no rs:dbtype stays dtWideString.
    if (!t.HasMaxLength && !t.HasDbType) {
        t.DbType = QStringLiteral("variant");
        t.HasDbType = true;
    }
    return t;
}

// The data type code of a column type; the first match wins.
quint16 DataTypeOf(const TColumnType &t)
{
    static const struct
    {
        const char *type;
        const char *dbType; // null: no rs:dbtype
        // longCode is taken when rs:long is true. It differs from code only for bin.hex and for
        // the string rows other than variant, which turn into blob and memo types.
        quint16 code, longCode;
    } table[] = {
        {"i8", nullptr, dtInt64, dtInt64},
        {"bin.hex", nullptr, dtBytes, dtBlob},
        {"boolean", nullptr, dtBoolean, dtBoolean},
        {"string", "variant", dtVariant, dtVariant},
        {"string", nullptr, dtWideString, dtWideMemo},
        {"string", "str", dtString, dtMemo},
        {"string", "string", dtString, dtMemo},
        {"i8", "currency", dtCurrency, dtCurrency},
        {"number", "currency", dtCurrency, dtCurrency},
        {"datetime", "variantdate", dtDateTime, dtDateTime},
        {"date", nullptr, dtDate, dtDate},
        {"time", nullptr, dtTime, dtTime},
        {"datetime", "timestamp", dtDateTime, dtDateTime},
        {"number", "decimal", dtCurrency, dtCurrency},
        {"float", nullptr, dtFloat, dtFloat},
        {"extended", nullptr, dtExtended, dtExtended},
        {"uuid", nullptr, dtGuid, dtGuid},
        {"number", "numeric", dtFMTBCD, dtFMTBCD},
        {"r4", nullptr, dtSingle, dtSingle},
        {"i2", nullptr, dtInt16, dtInt16},
        {"ui2", nullptr, dtUInt16, dtUInt16},
        {"i1", nullptr, dtInt8, dtInt8},
        {"ui1", nullptr, dtUInt8, dtUInt8},
        {"int", nullptr, dtInt32, dtInt32},
        {"ui4", nullptr, dtUInt32, dtUInt32},
        {"ui8", nullptr, dtInt64, dtInt64},
    };
    for (const auto &row : table) {
        if (t.Type != QLatin1String(row.type))
            continue;
        // A null dbType demands that rs:dbtype is missing; it is no wildcard. So "number" without
        // rs:dbtype matches no row and ends in the error below.
        const bool dbTypeMatches = row.dbType ? t.HasDbType && t.DbType == QLatin1String(row.dbType)
                                              : !t.HasDbType;
        if (dbTypeMatches)
            return t.Long ? row.longCode : row.code;
    }
    DatabaseError(QStringLiteral("Data type is not supported"));
}

// Types for which AddFieldDef passes dt:maxLength on as the size; the others are defined with size
// 0.
bool TakesSize(TFieldType type)
{
    switch (type) {
    case ftString: case ftBCD: case ftBytes: case ftVarBytes: case ftBlob: case ftMemo:
    case ftFixedChar: case ftWideString: case ftVariant: case ftGuid: case ftTimeStamp:
    case ftFMTBcd: case ftWideMemo:
        return true;
    default:
        return false;
    }
}

// ftBCD and ftFMTBcd are left out because AddFieldDef handles them apart: they take the scale as
// well as the precision.
bool TakesPrecision(TFieldType type)
{
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftDate:
    case ftTime: case ftDateTime: case ftLargeint: case ftTimeStamp: case ftLongWord:
    case ftShortint: case ftByte: case ftExtended: case ftSingle:
        return true;
    default:
        return false;
    }
}

void AddFieldDef(TFieldDefs &defs, const QString &name, const TColumnType &t,
                 const TFieldTypeMap &map)
{
    auto type = TFieldType(map.GetFieldType(DataTypeOf(t)));
    // Long columns get size 0 even where the type takes one, so their dt:maxLength has no effect.
    const int size = TakesSize(type) && !t.Long ? t.MaxLength : 0;
    // The type code does not tell fixed from variable byte columns; rs:fixedlength does, and
    // without it the column becomes variable.
    if (type == ftBytes && !t.Fixed)
        type = ftVarBytes;
    TFieldDef *def = defs.Add(name, type, size, t.Required);
    if (TakesPrecision(type)) {
        def->Precision = t.Precision;
    } else if (type == ftBCD || type == ftFMTBcd) {
        // For these types Size holds the scale and replaces the length given to Add: precision 18
        // and scale 4 give Precision 18 and Size 4.
        def->Precision = t.Precision;
        def->Size = t.Scale;
    }
    if (t.Fixed)
        def->Attributes |= faFixed;
}

void ReadColumn(XmlTextReader &reader, TFieldDefs &defs, const TFieldTypeMap &map,
                TRowsetXmlNames &names)
{
    QString name, columnName;
    bool hasColumnName = false;
    // These attributes must be read before the loop below, since Read moves the reader off this
    // element.
    for (const auto &[attribute, value] : LowerCaseAttributes(reader)) {
        if (attribute == u"name") {
            name = value;
        } else if (attribute == u"rs:name") {
            columnName = value;
            hasColumnName = true;
        }
    }
    // The pair is the column's own name first and its XML name second, the order in which
    // ResolveField uses it. Columns without rs:name need no pair.
    if (hasColumnName)
        names.emplace_back(columnName, name);
    else
        columnName = name;
    // A column without a name could take no values.
    if (columnName.isEmpty())
        InvalidDocument();
    // Skips whatever stands between the column's start tag and its data type element; a document
    // that ends before one is invalid.
    do {
        if (!reader.Read())
            InvalidDocument();
    } while (!IsStartTag(reader) || !NameIs(reader, "S:DATATYPE"));
    AddFieldDef(defs, columnName, ReadColumnType(reader), map);
}

// Values ----------------------------------------------------------------------------------------

int Digits(const QString &text, qsizetype at, int count)
{
    // Takes exactly count ASCII digits; a shorter text or another character makes the document
    // invalid. It checks no ranges, so callers leave a month of 13 to the encoding routines.
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        if (i >= text.size() || text[i] < u'0' || text[i] > u'9')
            InvalidDocument();
        value = value * 10 + (text[i].unicode() - '0');
    }
    return value;
}

// "hh:nn:ss" at a position, with an optional fraction of a second; what follows is ignored.
TDateTime ParseTime(const QString &text, qsizetype at)
{
    if (text.size() - at < 8)
        InvalidDocument();
    const int hour = Digits(text, at, 2), minute = Digits(text, at + 3, 2);
    const int second = Digits(text, at + 6, 2);
    int millisecond = 0;
    qsizetype i = at + 8;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        int digits = 0;
        // The first three digits count and further ones are read but dropped, without rounding:
        // ".1239" gives 123 milliseconds.
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits)
            if (digits < 3)
                millisecond = millisecond * 10 + (text[i].unicode() - '0');
        if (digits == 0)
            InvalidDocument();
        // Brings a short fraction up to thousandths: ".5" leaves 5 after one digit, and two rounds
        // make it 500.
        for (; digits < 3; ++digits)
            millisecond *= 10;
    }
    TDateTime time;
    if (!TryEncodeTime(hour, minute, second, millisecond, time))
        InvalidDocument();
    return time;
}

// "yyyy-mm-dd", optionally followed by "T" and a time.
TDateTime ParseDateTime(const QString &text)
{
    // A leading "-" marks a year before the common era, which no date here can hold.
    if (text.startsWith(u'-'))
        InvalidDocument();
    const int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    TDateTime date;
    if (!TryEncodeDate(year, month, day, date))
        InvalidDocument();
    // "yyyy-mm-dd" fills positions 0 to 9. Without a "T" right after it the result is the plain
    // date, and the rest of the text is ignored.
    const qsizetype timeAt = 10;
    if (timeAt < text.size() && text[timeAt] == u'T')
        return CombineDateTime(date, ParseTime(text, timeAt + 1));
    return date;
}

// Hexadecimal digits, which may be broken by tabs and line breaks.
QByteArray ParseHex(const QString &text)
{
    QByteArray digits;
    digits.reserve(text.size());
    // Each character is checked here because QByteArray::fromHex silently skips those that are no
    // hex digits, which would shorten a damaged value instead of reporting it. A space counts as
    // damage too.
    for (const QChar c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            continue;
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            InvalidDocument();
        digits += char(c.unicode());
    }
    // An odd count means half a byte is missing; fromHex would accept it.
    if (digits.size() % 2 != 0)
        InvalidDocument();
    return QByteArray::fromHex(digits);
}

// This system writes numbers with a point; a writer that keeps the process's decimal separator
// writes that one: both read.
template <typename T>
T ParseNumber(const QString &text, bool (*tryParse)(const QString &, T &, const TFormatSettings &),
              T (*parse)(const QString &, const TFormatSettings &))
{
    // The process's format is tried first, quietly; only when it fails does the fixed format get
    // the text, and an error of that second parse reaches the caller. With a decimal comma in the
    // process, "1,5" is read by the first attempt and "1.5" is left to the second.
    T value{};
    if (!tryParse(text, value, FormatSettings()))
        value = parse(text, RowsetNumberFormat());
    return value;
}

TBcd ParseBcd(const QString &text, const TFieldDesc *desc)
{
    const TBcd value = ParseNumber<TBcd>(text, TryStrToBcd, StrToBcd);
    const int scale = desc->Scale;
    // Leaves room for at most 34 digits before the point: a Length of 38 with scale 2 gives 36,
    // with scale 10 it stays 38.
    const int precision = std::min(int(desc->Length), scale + 34);
    // A descriptor without a usable precision, such as Length 0, sets no limit, and the value is
    // kept as parsed.
    if (precision < 1 || precision > 64 || scale > precision)
        return value;
    TBcd normalized;
    if (!NormalizeBcd(value, normalized, precision, scale))
        throw EConvertError(QStringLiteral("Value is out of range: %1").arg(text));
    return normalized;
}

// The column's data type, not the class of the field, chooses how the text is parsed. A field
// without a descriptor falls to the default branch, which hands the text to the field unchanged,
// as it does for integers, strings and GUIDs.
void SetFieldValue(TMemDataSet &dataSet, TField *field, const QString &text)
{
    const TFieldDesc *desc = dataSet.GetFieldDesc(field);
    switch (desc ? desc->GetDataType() : dtUnknown) {
    case dtSingle: case dtFloat: case dtExtended:
        field->SetAsFloat(ParseNumber<double>(text, TryStrToFloat, StrToFloat));
        break;
    case dtCurrency: case dtBCD:
        field->SetAsCurrency(ParseNumber<Currency>(text, TryStrToCurr, StrToCurr));
        break;
    case dtFMTBCD:
        field->SetAsVariant(Variant(ParseBcd(text, desc)));
        break;
    // Timestamps take the same way as dates and so keep milliseconds at most, as ParseTime drops
    // finer digits.
    case dtDate: case dtDateTime: case dtSQLTimeStamp:
        field->SetAsDateTime(ParseDateTime(text));
        break;
    case dtTime:
        field->SetAsDateTime(ParseTime(text, 0));
        break;
    case dtBoolean:
        field->SetAsBoolean(StrToBool(text));
        break;
    case dtBytes: case dtVarBytes: case dtExtVarBytes: case dtBlob:
        field->SetAsBytes(ParseHex(text));
        break;
    default:
        field->SetAsString(text);
    }
}

// The field a row attribute names: by a name resolved before, by a field's name, or by the XML
// name of a column named otherwise.
TField *ResolveField(TMemDataSet &dataSet, const QString &name, const TRowsetXmlNames &names,
                     TStringListQ &resolved)
{
    // The list serves all rows of one reading, so the searches below run once for each distinct
    // attribute name.
    if (int index = 0; resolved.Find(name, index))
        return resolved.ObjectAs<TField>(index);
    TField *field = dataSet.FindField(name);
    // Reached with a null field only when no field bears the name itself, so a real field name
    // wins over an XML name. With the pair "Order No" and "c3", the attribute c3 leads to the
    // field "Order No".
    for (auto pair = names.begin(); !field && pair != names.end(); ++pair)
        if (pair->second == name)
            field = dataSet.FindField(pair->first);
    if (!field)
        InvalidDocument();
    // The list does not own the field: the pointer is held without a count.
    resolved.AddObject(name, TListObject(TListObject(), field));
    return field;
}

// Writing ---------------------------------------------------------------------------------------

// Elements around the writer state that the attribute routines fill.
class TRowsetXmlWriter
{
public:
    // InsertPositions has an entry only while a start tag is open: the text length just after the
    // element's name. State is 0 in that time and ContentState afterwards.
    TXmlWriterState State;

    // Appends the text as it is; nothing is escaped here.
    void Text(const QString &text) { State.Text.Append(text); }
    // Leaves the start tag open so that attributes can follow. They must be written before the
    // next StartElement, which closes the tag.
    void StartElement(const QString &name)
    {
        CloseStartTag();
        Text(u'<' + name);
        State.InsertPositions.push_back(State.Text.Length());
        State.State = 0;
        FOpen.push_back(name);
        FStartTagOpen = true;
    }
    void EndElement()
    {
        // A start tag still open means the element had no children, so it ends in the short form.
        if (FStartTagOpen) {
            Text(QStringLiteral("/>"));
            State.InsertPositions.pop_back();
        } else {
            Text(QStringLiteral("</") + FOpen.back() + u'>');
        }
        FOpen.pop_back();
        // Right for the parent as well: its own start tag was closed when this child started.
        FStartTagOpen = false;
        State.State = ContentState;
        Text(QStringLiteral("\n"));
    }

private:
    static constexpr quint8 ContentState = 1;
    void CloseStartTag()
    {
        if (!FStartTagOpen)
            return;
        Text(QStringLiteral(">\n"));
        State.InsertPositions.pop_back();
        State.State = ContentState;
        FStartTagOpen = false;
    }
    // Names of the elements not yet ended, innermost last, for their end tags. Each StartElement
    // needs its EndElement.
    std::vector<QString> FOpen;
    bool FStartTagOpen = false;
};

// Narrower than XML itself: a colon is refused, as it would read as a prefix, and so are
// characters beyond 16 bits, whose surrogate halves are no letters.
bool IsXmlName(const QString &name)
{
    if (name.isEmpty() || !(name[0].isLetter() || name[0] == u'_'))
        return false;
    for (const QChar c : name)
        if (!c.isLetterOrNumber() && c != u'_' && c != u'-' && c != u'.')
            return false;
    return true;
}

struct TWrittenColumn
{
    TField *Field;
    const TFieldDesc *Desc;
    QString XmlName; // empty: the descriptor's name
};

// Columns whose names are no XML names go by "c" and their number in the rows.
std::vector<TWrittenColumn> WrittenColumns(TMemDataSet &dataSet)
{
    std::vector<TWrittenColumn> columns;
    for (const auto &field : dataSet.Fields()) {
        // Only stored fields with a descriptor are written, since names, types and values are all
        // taken by way of the descriptor.
        if (field->FieldKind != fkData)
            continue;
        if (const TFieldDesc *desc = dataSet.GetFieldDesc(field.get()))
            columns.push_back({field.get(), desc, QString()});
    }
    // Compares with the names the columns will really bear in the rows, including those given out
    // earlier in the loop below.
    auto taken = [&](const QString &name) {
        for (const TWrittenColumn &c : columns)
            if ((c.XmlName.isEmpty() ? c.Desc->Name : c.XmlName)
                    .compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    for (TWrittenColumn &c : columns) {
        if (IsXmlName(c.Desc->Name))
            continue;
        // Column 3, "Order No", becomes "c3", or "c3_" if another column is called "C3". A clash
        // would put two attributes of one name in a row, and reading would find the real "C3"
        // first.
        QString name = QStringLiteral("c%1").arg(c.Desc->FieldNo);
        while (taken(name))
            name += u'_';
        c.XmlName = name;
    }
    return columns;
}

} // namespace

TFormatSettings RowsetNumberFormat()
{
    // Starts from the process's settings and fixes just the separators, in a copy, so the
    // process's own format stays as it is.
    TFormatSettings settings = FormatSettings();
    settings.DecimalSeparator = u'.';
    settings.ThousandSeparator = u',';
    return settings;
}

// Judges only the opening: "<?xml" and "<xml" pass in any case, with or without a byte order mark,
// while leading blanks do not. It does not look for a schema or rows.
bool IsRowsetXml(const QByteArray &head)
{
    QByteArray text = head;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    if (!text.startsWith('<'))
        return false;
    text.remove(0, text.startsWith("<?") ? 2 : 1);
    return text.left(3).toLower() == "xml";
}

bool IsRowsetXml(QIODevice &stream)
{
    // Peeking leaves the stream's position alone. Eight bytes are the most the test needs: 3 for
    // the byte order mark, 2 for "<?" and 3 for "xml".
    return IsRowsetXml(stream.peek(8));
}

TRowsetXmlNames ReadRowsetXmlSchema(XmlTextReader &reader, TFieldDefs &defs,
                                    const TFieldTypeMap &map)
{
    TRowsetXmlNames names;
    while (reader.Read()) {
        // Returning at the end tag leaves the reader in front of the rows; a document that ends
        // earlier is invalid.
        if (reader.NodeType() == xnEndElement && NameIs(reader, "S:SCHEMA"))
            return names;
        if (IsStartTag(reader) && NameIs(reader, "S:ATTRIBUTETYPE"))
            ReadColumn(reader, defs, map, names);
    }
    InvalidDocument();
}

void ReadRowsetXmlRows(XmlTextReader &reader, TMemDataSet &dataSet, const TRowsetXmlNames &names)
{
    // Lives for this call only, as it holds bare field pointers.
    TStringListQ resolved;
    while (reader.Read()) {
        if (!IsStartTag(reader) || !NameIs(reader, "Z:ROW"))
            continue;
        // Attributes set only the fields they name; the others stay as Append left them.
        dataSet.Append();
        try {
            for (int i = 0; i < reader.GetAttributeCount(); ++i) {
                reader.MoveToAttribute(i);
                TField *field = ResolveField(dataSet, reader.GetName(), names, resolved);
                SetFieldValue(dataSet, field, reader.GetAttributeValue(i));
            }
            dataSet.Post();
        } catch (...) {
            // The first error is kept so that a failing Cancel is merely logged and the caller
            // still learns the cause. Rows posted before it remain in the data set.
            const std::exception_ptr error = std::current_exception();
            try {
                dataSet.Cancel();
            } catch (...) {
                LogCleanupFailure(QStringLiteral("Cancelling a rowset row"));
            }
            std::rethrow_exception(error);
        }
    }
}

QByteArray WriteRowsetXml(TMemDataSet &dataSet)
{
    dataSet.CheckActive();
    // Must pass before the service is dereferenced in the next line.
    dataSet.CheckDataSetService();
    TDataSetService &service = *dataSet.DataSetService();
    const std::vector<TWrittenColumn> columns = WrittenColumns(dataSet);

    TRowsetXmlWriter writer;
    writer.Text(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
    writer.StartElement(QStringLiteral("xml"));
    // Declared on the root while its start tag is still open. Reading compares prefixes as text,
    // so "s" and "z" cannot be changed here alone.
    static const char *const namespaces[][2] = {{"s", "urn:tolvane:rowset:schema"},
                                                {"dt", "urn:tolvane:rowset:datatypes"},
                                                {"rs", "urn:tolvane:rowset"},
                                                {"z", "urn:tolvane:rowset:row"}};
    for (const auto &ns : namespaces)
        WriteXmlAttributeString(writer.State, QStringLiteral("xmlns"), QString::fromLatin1(ns[0]),
                                QString::fromLatin1(ns[1]));
    writer.StartElement(QStringLiteral("s:schema"));
    for (const TWrittenColumn &c : columns) {
        writer.StartElement(QStringLiteral("s:attributetype"));
        // Has to come before the data type element, whose start closes this tag. An empty XmlName
        // means that the column goes by its own name.
        service.WriteFieldXmlAttributes(c.Field, c.Desc, writer.State, c.XmlName);
        writer.StartElement(QStringLiteral("s:datatype"));
        service.WriteFieldXmlDataType(c.Field, c.Desc, writer.State);
        writer.EndElement();
        writer.EndElement();
    }
    writer.EndElement();

    writer.StartElement(QStringLiteral("rs:data"));
    // Taken before the walk moves the cursor, to bring it back afterwards.
    const TBookmark bookmark = dataSet.GetBookmark();
    dataSet.DisableControls();
    // Runs on an exception too, so the controls never stay disabled. The cursor returns before
    // they are enabled, which hides the walk from them.
    TScopeExit restore([&] {
        if (!bookmark.isEmpty() && dataSet.BookmarkValid(bookmark))
            dataSet.GotoBookmark(bookmark);
        dataSet.EnableControls();
    });
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        writer.StartElement(QStringLiteral("z:row"));
        // A null value writes no attribute, which keeps it apart from an empty string, written as
        // an empty attribute.
        for (const TWrittenColumn &c : columns)
            if (!c.Field->IsNull())
                WriteXmlAttribute(writer.State, c.XmlName.isEmpty() ? c.Desc->Name : c.XmlName,
                                  service.GetFieldXmlValue(c.Field, c.Desc));
        writer.EndElement();
    }
    writer.EndElement();
    writer.EndElement();
    // The bytes must be UTF-8 because the declaration at the top says so.
    return writer.State.Text.ToString().toUtf8();
}

} // namespace tolvane
