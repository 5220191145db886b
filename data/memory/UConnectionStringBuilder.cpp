/*
 * Converts between texts of the form "Name=Value;Name=Value" and connection settings, which are
 * read and written through two callbacks keyed by parameter codes. Reading splits the text into
 * pairs, then the builder and its optional extension builder take out the pairs they know, from
 * priority 4 down to 0; pairs left over are an error. Writing walks the same parameter table and
 * omits values equal to their defaults. The table has to be filled through AddParam before either
 * direction is of use. SetConnectionString joins both directions and goes back to the former
 * settings when a new text fails.
 */
#include "data/memory/UConnectionStringBuilder.h"

#include "data/memory/UDlAssert.h"
#include "platform/UCleanupLog.h"
#include "platform/UFormatSettings.h"

namespace tolvane {

namespace {

// Changes only a to z, so the result does not depend on a locale; other letters must match exactly
// when names are compared.
QString AsciiUpper(const QString &text)
{
    QString upper = text;
    for (QChar &c : upper)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return upper;
}

// Booleans are not ordinals here, so ConvertVariantToStr refuses one for an integer or enumeration
// parameter.
bool IsOrdinal(const Variant &value)
{
    switch (value.VarType()) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varUInt64:
        return true;
    default:
        return false;
    }
}

// Just after the quote that closes the one at start (a doubled quote stands for one inside), or
// start when none closes it.
qsizetype QuotedEnd(const QString &text, qsizetype start)
{
    // For the text "a""b" with its quotes, starting at 0, the doubled quote at 2 and 3 is skipped
    // and the one at 5 closes, giving 6. Returning start can signal failure because a real end is
    // at least start + 2.
    const QChar quote = text[start];
    for (qsizetype i = start + 1; i < text.size(); ++i) {
        if (text[i] != quote)
            continue;
        if (i + 1 < text.size() && text[i + 1] == quote)
            ++i;
        else
            return i + 1;
    }
    return start;
}

bool IsQuote(QChar c) { return c == u'\'' || c == u'"'; }

// The value after "=" up to the ";" that ends it; position is left on that ";" or at the end.
// A ";" inside quotes, apostrophes or double quotes anywhere in the value, does not end it; a
// quote that nothing closes is an ordinary character. A value that is one double-quoted text
// loses its quotes and has its doubled quotes undoubled.
QString ReadValue(const QString &text, qsizetype &position, const QString &name)
{
    const qsizetype n = text.size();
    qsizetype i = position;
    while (i < n && text[i] != u';' && text[i].isSpace())
        ++i;
    const qsizetype start = i;
    if (i < n && text[i] == u'"') {
        const qsizetype end = QuotedEnd(text, start);
        if (end == start)
            throw EConnectionStringError(
                QStringLiteral("Closing quote missing in connection parameter value: %1").arg(name));
        qsizetype after = end;
        while (after < n && text[after] != u';' && text[after].isSpace())
            ++after;
        if (after == n || text[after] == u';') {
            // Blanks between the closing quote and the ";" are dropped. For "a;b" in quotes at 0,
            // end is 5 and the value is the 3 characters from 1 on, so the ";" inside survives.
            position = after;
            return text.mid(start + 1, end - start - 2)
                .replace(QStringLiteral("\"\""), QStringLiteral("\""));
        }
        // Text after the closing quote: the value is everything as written.
    }
    while (i < n && text[i] != u';') {
        // QuotedEnd returns i for an unclosed quote, which then counts as one ordinary character;
        // otherwise the whole quoted stretch is skipped at once. Quotes passed over in this loop
        // stay in the value.
        const qsizetype end = IsQuote(text[i]) ? QuotedEnd(text, i) : i;
        i = end > i ? end : i + 1;
    }
    position = i;
    return text.mid(start, i - start).trimmed();
}

} // namespace

// Adds to pairs without clearing it, so names already there count as duplicates too. A name
// without "=" gets an empty value, empty stretches such as ";;" are skipped, and "=x" is an error.
// Two aliases of one parameter are different names and pass this check.
void SplitConnectionString(const QString &text, TStrValueStringList &pairs)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype nameStart = i;
        while (i < n && text[i] != u';' && text[i] != u'=')
            ++i;
        const QString name = text.mid(nameStart, i - nameStart).trimmed();
        QString value;
        if (i < n && text[i] == u'=') {
            if (name.isEmpty())
                throw EConnectionStringError(QStringLiteral("Connection parameter name missing"));
            ++i;
            value = ReadValue(text, i, name);
        }
        if (i < n)
            ++i; // the ";"
        if (name.isEmpty())
            continue;
        if (pairs.IndexOf(name) >= 0)
            throw EConnectionStringError(
                QStringLiteral("Connection parameter cannot be added twice: %1").arg(name));
        pairs.Add(name, value);
    }
}

// Makes a value survive ReadValue, which would trim outer blanks and stop at a bare ";". For
// example, a;b gains double quotes around it, and a double quote inside is doubled.
QString QuoteConnectionStringValue(const QString &value)
{
    // An apostrophe too: unquoted, it would pair with one in a later value and join the two.
    const bool needsQuotes =
        value.contains(u';') || value.contains(u'=') || value.contains(u'"')
        || value.contains(u'\'')
        || (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!needsQuotes)
        return value;
    QString quoted = value;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// TConnectionStringBuilder ------------------------------------------------------------------------

TConnectionStringBuilder::TConnectionStringBuilder(TSetParamProc setParam, TGetParamProc getParam)
    : FSetParam(std::move(setParam)), FGetParam(std::move(getParam))
{
    Q_ASSERT(FSetParam && FGetParam);
}

TConnectionStringBuilder::~TConnectionStringBuilder() = default;

void TConnectionStringBuilder::AddParam(int priority, const QString &name,
                                        const QString &enumPrefix, const TEnumTypeInfo *enumType,
                                        const Variant &defValue, TVarType valueKind, int keyCode,
                                        const QStringList &aliases)
{
    // The loops that apply and write parameters run from 4 to 0, so a parameter with another
    // priority would never be reached.
    Q_ASSERT(priority >= 0 && priority <= 4);
    auto param = std::make_unique<TConnectionStringParam>();
    param->Rank = quint8(priority);
    param->Name = name;
    param->UpperName = AsciiUpper(name);
    param->Aliases = aliases;
    for (const QString &alias : aliases)
        param->UpperAliases << AsciiUpper(alias);
    param->KeyCode = keyCode;
    param->ValueKind = valueKind;
    param->DefValue = defValue;
    param->NeverWritten = Variant::Null();
    param->EnumType = enumType;
    param->ValuePrefix = enumPrefix;
    // Registering a key code again replaces the earlier entry in place, which also keeps its
    // position in the written order.
    const qsizetype index = IndexOfCode(keyCode);
    if (index >= 0)
        FParams.Replace(index, std::move(param));
    else
        FParams.Add(std::move(param));
}

qsizetype TConnectionStringBuilder::FindParamIndex(int priority, const QString &name) const
{
    const QString upper = AsciiUpper(name);
    for (qsizetype i = 0; i < FParams.Count(); ++i) {
        const TConnectionStringParam &param = *FParams[i];
        if (param.Rank == priority
            && (param.UpperName == upper || param.UpperAliases.contains(upper)))
            return i;
    }
    return -1;
}

qsizetype TConnectionStringBuilder::IndexOfCode(int keyCode) const
{
    for (qsizetype i = FParams.Count() - 1; i >= 0; --i)
        if (FParams[i]->KeyCode == keyCode)
            return i;
    return -1;
}

bool TConnectionStringBuilder::IgnoreParam(int) const { return false; }

Variant TConnectionStringBuilder::GetParamValue(const TConnectionStringParam &param)
{
    return FGetParam(param.KeyCode);
}

void TConnectionStringBuilder::SetParamValue(const TConnectionStringParam &param,
                                             const Variant &value)
{
    FSetParam(param.KeyCode, value);
}

// The value must not be null or empty, so callers filter those first. Text is returned as it
// stands for any kind of parameter, without a check against that kind.
QString TConnectionStringBuilder::ConvertVariantToStr(const TConnectionStringParam &param,
                                                      const Variant &value)
{
    Q_ASSERT(!value.IsEmpty() && !value.IsNull() && value.VarType() != varUnknown);
    if (value.IsStr())
        return value.AsString();
    switch (param.ValueKind) {
    case varInteger:
        if (!IsOrdinal(value))
            throw Exception(QStringLiteral("Could not convert into ordinal value"));
        // Unsigned values take their own path because those above 9223372036854775807 do not fit a
        // signed 64-bit integer.
        return value.VarType() == varUInt64 ? QString::number(value.AsUInt64())
                                            : QString::number(value.AsInt64());
    case varBoolean:
        if (value.VarType() != varBoolean)
            throw Exception(QStringLiteral("Could not convert into boolean value"));
        return BoolToStr(value.AsBoolean());
    case varString:
        return value.AsString();
    case varEnumeration: {
        const qint64 ordinal = IsOrdinal(value) ? value.AsInt64() : -1;
        if (!param.EnumType || ordinal < 0 || ordinal >= qint64(param.EnumType->Names.size()))
            throw Exception(QStringLiteral("Could not convert into enumeration"));
        QString name = param.EnumType->Names[size_t(ordinal)];
        // With the prefix "xy", the name "xyAuto" is written as "Auto"; ConvertStrToVariant tries
        // the prefix again when reading.
        if (!param.ValuePrefix.isEmpty() && name.startsWith(param.ValuePrefix))
            name.remove(0, param.ValuePrefix.size());
        return name;
    }
    default:
        throw EAssertionFailed(
            QStringLiteral("Unknown value kind %1 of the connection parameter %2")
                .arg(param.ValueKind)
                .arg(param.Name));
    }
}

Variant TConnectionStringBuilder::ConvertStrToVariant(const TConnectionStringParam &param,
                                                      const QString &text)
{
    switch (param.ValueKind) {
    case varInteger:
        return Variant(StrToInt(text));
    case varBoolean:
        return Variant(StrToBool(text));
    case varString:
        return Variant(text);
    case varEnumeration: {
        if (param.EnumType) {
            const auto find = [&](const QString &name) -> int {
                const auto &names = param.EnumType->Names;
                for (size_t i = 0; i < names.size(); ++i)
                    if (names[i].compare(name, Qt::CaseInsensitive) == 0)
                        return int(i);
                return -1;
            };
            // The text is tried as a full name first and then with the prefix in front, both
            // without regard to case. A name found neither way raises no error: the parameter's
            // default is returned and then applied.
            int ordinal = find(text);
            if (ordinal < 0 && !param.ValuePrefix.isEmpty())
                ordinal = find(param.ValuePrefix + text);
            if (ordinal >= 0)
                return Variant(ordinal);
        }
        return param.DefValue;
    }
    default:
        throw EAssertionFailed(
            QStringLiteral("Unknown value kind %1 of the connection parameter %2")
                .arg(param.ValueKind)
                .arg(param.Name));
    }
}

// Parameters with a null default are left as they are, so a reset does not clear them.
void TConnectionStringBuilder::SetParamsToDefault()
{
    for (const auto &param : FParams)
        if (!param->DefValue.IsNull())
            SetParamValue(*param, param->DefValue);
}

void TConnectionStringBuilder::ResetAll()
{
    SetParamsToDefault();
    if (FExtStringBuilder)
        FExtStringBuilder->SetParamsToDefault();
}

// Each stage removes the pairs it has handled, so whatever remains at the end is unknown, and the
// first such name is reported. Settings applied before an exception stay applied; undoing them is
// left to SetConnectionString.
void TConnectionStringBuilder::ParseConnectionString(const QString &text)
{
    TStrValueStringList pairs;
    SplitConnectionString(text, pairs);
    ApplyParamsByPriority(pairs);
    // Applying a key may have replaced the extension builder (another provider).
    if (FExtStringBuilder)
        FExtStringBuilder->ApplyParamsByPriority(pairs);
    ApplyParams(pairs);
    if (FExtStringBuilder)
        FExtStringBuilder->ApplyParams(pairs);
    if (pairs.Count() > 0)
        throw EConnectionStringError(
            QStringLiteral("Connection parameter name is unknown: %1").arg(pairs.GetKey(0)));
}

// Settings of higher priority are in place before lower ones arrive, whatever their order in the
// text. A pair is deleted even if IgnoreParam skips it, so an ignored name is accepted without
// effect instead of being reported as unknown. After a deletion i stays put, since the next pair
// has moved into its place.
void TConnectionStringBuilder::ApplyParamsByPriority(TStrValueStringList &pairs)
{
    for (int priority = 4; priority >= 0; --priority) {
        qsizetype i = 0;
        while (i < pairs.Count()) {
            const qsizetype index = FindParamIndex(priority, pairs.GetKey(i));
            if (index < 0) {
                ++i;
                continue;
            }
            const QString value = pairs.GetValue(i);
            pairs.Delete(i);
            const TConnectionStringParam &param = *FParams[index];
            if (!IgnoreParam(param.KeyCode))
                ApplyParam(param, value);
        }
    }
}

// Other failures are wrapped with the parameter's name, text and cause. An EConnectionStringError
// passes unchanged, so its message is not wrapped a second time.
void TConnectionStringBuilder::ApplyParam(const TConnectionStringParam &param, const QString &text)
{
    try {
        SetParamValue(param, ConvertStrToVariant(param, text));
    } catch (const EConnectionStringError &) {
        throw;
    } catch (const std::exception &e) {
        throw EConnectionStringError(QStringLiteral("Invalid connection parameter value:\r\n%1=%2\r\n%3")
                                         .arg(param.Name, text, ErrorMessage(e)));
    }
}

bool TConnectionStringBuilder::ProcessExtParam(const QString &, const QString &) { return false; }

void TConnectionStringBuilder::ApplyParams(TStrValueStringList &pairs)
{
    qsizetype i = 0;
    while (i < pairs.Count()) {
        if (ProcessExtParam(pairs.GetKey(i), pairs.GetValue(i)))
            pairs.Delete(i);
        else
            ++i;
    }
}

// NeverWritten may be a single value or an array of them; the comparison is made on the text form,
// as the string would show it.
bool TConnectionStringBuilder::IsNeverWritten(const TConnectionStringParam &param,
                                              const QString &text)
{
    const Variant &skip = param.NeverWritten;
    if (skip.IsNull() || skip.IsEmpty())
        return false;
    if (!skip.IsArray())
        return ConvertVariantToStr(param, skip) == text;
    for (int i = skip.ArrayLowBound(); i <= skip.ArrayHighBound(); ++i)
        if (ConvertVariantToStr(param, skip.GetElement(i)) == text)
            return true;
    return false;
}

void TConnectionStringBuilder::BuildConnectionString(QString &text,
                                                     const TConnectionStringParam &param)
{
    const Variant value = GetParamValue(param);
    if (value.IsNull() || value.IsEmpty())
        return;
    if (param.ValueKind != varString && value.IsStr() && value.AsString().isEmpty())
        return;
    const QString valueText = ConvertVariantToStr(param, value);
    // A null default means the value is written whatever it is, without asking NeverWritten.
    // Otherwise it must differ from the default as text: with a default of 100, a Max Pool Size of
    // 100 is left out and 50 gives "Max Pool Size=50".
    const bool written = param.DefValue.IsNull()
                         || (valueText != ConvertVariantToStr(param, param.DefValue)
                             && !IsNeverWritten(param, valueText));
    if (!written)
        return;
    if (!text.isEmpty())
        text += u';';
    text += param.Name + u'=' + QuoteConnectionStringValue(valueText);
}

// Writes in the order used for reading, by falling priority and then by place in the table. The
// text may already hold parameters of another builder.
void TConnectionStringBuilder::BuildAllParams(QString &text)
{
    for (int priority = 4; priority >= 0; --priority)
        for (const auto &param : FParams)
            if (param->Rank == priority && !IgnoreParam(param->KeyCode))
                BuildConnectionString(text, *param);
}

QString TConnectionStringBuilder::GetConnectionString()
{
    QString text;
    BuildAllParams(text);
    if (FExtStringBuilder)
        FExtStringBuilder->BuildAllParams(text);
    return text;
}

// The former settings are captured as a string before the reset, since that string is what a
// failed change is restored from. The early return needs an exact match, so a differently spelled
// equivalent is parsed anew.
void TConnectionStringBuilder::SetConnectionString(const QString &text)
{
    const QString previous = GetConnectionString();
    if (text == previous)
        return;
    try {
        ResetAll();
        ParseConnectionString(text);
    } catch (...) {
        // A failure while restoring is only logged. The throw after this block therefore still
        // passes on the first exception, the one that explains what was wrong with the new text.
        try {
            ResetAll();
            ParseConnectionString(previous);
        } catch (...) {
            LogCleanupFailure(QStringLiteral("Restoring the previous connection settings"));
        }
        throw;
    }
}

// Setting the same class again keeps the existing builder. Another class destroys it first and
// builds a new one on the same callbacks; null leaves no extension. Defaults are not applied here.
void TConnectionStringBuilder::SetExtStringBuilderClass(TConnectionStringBuilderClass builderClass)
{
    if (builderClass == FExtStringBuilderClass)
        return;
    FExtStringBuilder.reset();
    FExtStringBuilderClass = builderClass;
    if (builderClass)
        FExtStringBuilder = builderClass(FSetParam, FGetParam);
}

// TDlConnectionStringBuilder ----------------------------------------------------------------------

void TDlConnectionStringBuilder::InitParams()
{
    const QString none;
    // All entries share priority 1, so they are written in the order listed. Aliases matter only
    // for reading: "MaxPoolSize=50" is accepted but written back as "Max Pool Size=50".
    AddParam(1, QStringLiteral("Login Prompt"), none, nullptr, true, varBoolean, cpLoginPrompt,
             {QStringLiteral("LoginPrompt")});
    AddParam(1, QStringLiteral("Pooling"), none, nullptr, false, varBoolean, cpPooling);
    AddParam(1, QStringLiteral("Connection LifeTime"), none, nullptr, 0, varInteger,
             cpConnectionLifetime, {QStringLiteral("ConnectionLifeTime")});
    AddParam(1, QStringLiteral("Max Pool Size"), none, nullptr, 100, varInteger, cpMaxPoolSize,
             {QStringLiteral("MaxPoolSize")});
    AddParam(1, QStringLiteral("Min Pool Size"), none, nullptr, 0, varInteger, cpMinPoolSize,
             {QStringLiteral("MinPoolSize")});
    AddParam(1, QStringLiteral("Validate Connection"), none, nullptr, false, varBoolean,
             cpValidateConnection, {QStringLiteral("ValidateConnection")});
    AddParam(1, QStringLiteral("Persist Security Info"), none, nullptr, Variant::Null(), varString,
             cpPersistSecurityInfo, {QStringLiteral("PersistSecurityInfo")});
}

// Persist Security Info is recognised in a string but neither applied nor written. Its null
// default would otherwise have it written whenever the callback returned a value.
bool TDlConnectionStringBuilder::IgnoreParam(int keyCode) const
{
    return keyCode == cpPersistSecurityInfo;
}

} // namespace tolvane
