#include "ui/editor/data/SxEditTextBuffer.h"

#include "data/memory/UDlClasses.h"
#include "platform/UFileIO.h"
#include "platform/UStream.h"

#include <QByteArrayView>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace tolvane {

namespace {

constexpr char16_t LineSeparator = 0x2028;

bool IsLineBreakChar(char16_t c)
{
    return c <= u'\r' ? (c == u'\r' || c == u'\n') : c == LineSeparator;
}

// Walks the text by the store's rule: a line ends before CR, LF or U+2028, and one U+2028,
// then one CR, then one LF are skipped after it; so CR LF and U+2028 CR LF end one line and
// LF CR ends two. Each line comes with the break that ended it (TSxLineBreakChars, 0 for none).
template <typename F>
void SplitLines(const QString &text, F onLine)
{
    const auto *p = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *const end = p + text.size();
    while (p < end) {
        const char16_t *start = p;
        while (p < end && !IsLineBreakChar(*p))
            ++p;
        const qsizetype length = p - start;
        quint8 lineBreak = 0;
        if (p < end && *p == LineSeparator) {
            ++p;
            lineBreak |= lbcLineSeparator;
        }
        if (p < end && *p == u'\r') {
            ++p;
            lineBreak |= lbcCR;
        }
        if (p < end && *p == u'\n') {
            ++p;
            lineBreak |= lbcLF;
        }
        onLine(start, length, lineBreak);
    }
}

// The style for the breaks a text held (every break's characters or-ed together): U+2028 when
// one was seen, else CR or LF when only that one was, else CR LF (also for no break at all and
// for a mix). Loaded lines keep their own breaks; the style is what new lines get.
TSxLineBreakStyle StyleOfBreaks(quint8 seen)
{
    if (seen & lbcLineSeparator)
        return lbsLineSeparator;
    if (seen == lbcCR)
        return lbsCR;
    if (seen == lbcLF)
        return lbsLF;
    return lbsCRLF;
}

QString BreakText(quint8 lineBreak)
{
    QString text;
    if (lineBreak & lbcLineSeparator)
        text += QChar(LineSeparator);
    if (lineBreak & lbcCR)
        text += u'\r';
    if (lineBreak & lbcLF)
        text += u'\n';
    return text;
}

// The tab stops of the two expanding converters differ only in how the next stop is found.
template <typename NextStop>
QString ExpandTabs(const QString &line, bool &hasTabs, NextStop columnsToStop)
{
    const qsizetype firstTab = line.indexOf(u'\t');
    hasTabs = firstTab >= 0;
    if (!hasTabs)
        return line;
    QString result = line.left(firstTab);
    result.reserve(line.size() + 16);
    for (qsizetype i = firstTab; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u'\t')
            result.append(QString(columnsToStop(int(result.size())), u'\t'));
        else
            result.append(c);
    }
    return result;
}

// The file a name stands for: itself, or where its chain of symbolic links ends (a link to
// a file that does not exist yet included).
QString LinkTarget(const QString &fileName)
{
    QFileInfo info(fileName);
    for (int hops = 0; info.isSymLink() && hops < 40; ++hops)
        info.setFile(info.symLinkTarget());
    return info.filePath();
}

QByteArrayView MarkOf(TSxTextEncoding encoding)
{
    switch (encoding) {
    case teUtf8Bom:
        return "\xEF\xBB\xBF";
    case teUtf16LE:
        return "\xFF\xFE";
    case teUtf16BE:
        return "\xFE\xFF";
    case teUtf8:
    case teLatin1:
        break;
    }
    return {};
}

// Answers false when the bytes are not valid UTF-8; a mark among them is kept as a character.
bool DecodeUtf8Exactly(QByteArrayView bytes, QString &text)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless
                                                       | QStringConverter::Flag::ConvertInitialBom);
    text = decoder.decode(bytes);
    return !decoder.hasError();
}

// Every code unit is taken as it is, unpaired surrogates too, so that saving writes the same
// bytes again.
QString DecodeUtf16(QByteArrayView bytes, bool bigEndian)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    if (bigEndian)
        qFromBigEndian<char16_t>(bytes.data(), text.size(), text.data());
    else
        qFromLittleEndian<char16_t>(bytes.data(), text.size(), text.data());
    return text;
}

struct TDecodedText
{
    QString Text;
    TSxTextEncoding Encoding;
};

TDecodedText DecodeLoadedBytes(const QByteArray &bytes)
{
    QString text;
    const QByteArrayView all(bytes);
    if (bytes.startsWith(MarkOf(teUtf8Bom)) && DecodeUtf8Exactly(all.sliced(3), text))
        return {text, teUtf8Bom};
    // An odd number of bytes after a UTF-16 mark cannot be UTF-16: 8-bit text beginning with
    // the characters of the mark.
    for (const TSxTextEncoding utf16 : {teUtf16LE, teUtf16BE}) {
        if (bytes.startsWith(MarkOf(utf16)) && bytes.size() % 2 == 0)
            return {DecodeUtf16(all.sliced(2), utf16 == teUtf16BE), utf16};
    }
    if (DecodeUtf8Exactly(all, text))
        return {text, teUtf8};
    return {QString::fromLatin1(bytes), teLatin1};
}

bool HoldsOnlyLatin1(const QString &text)
{
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0xFF; });
}

[[noreturn]] void CannotEncode(const char *encodingName)
{
    throw ESxEditStringList(QStringLiteral("The text holds characters that cannot be saved as %1")
                                .arg(QLatin1String(encodingName)));
}

QByteArray EncodeText(const QString &text, TSxTextEncoding encoding)
{
    switch (encoding) {
    case teUtf8:
    case teUtf8Bom: {
        QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QByteArray bytes = encoder.encode(text);
        if (encoder.hasError())
            CannotEncode("UTF-8");
        return bytes;
    }
    case teUtf16LE:
    case teUtf16BE: {
        QByteArray bytes(text.size() * 2, Qt::Uninitialized);
        if (encoding == teUtf16BE)
            qToBigEndian<char16_t>(text.utf16(), text.size(), bytes.data());
        else
            qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data());
        return bytes;
    }
    case teLatin1:
        break;
    }
    if (!HoldsOnlyLatin1(text))
        CannotEncode("ISO 8859-1");
    return text.toLatin1();
}

} // namespace

bool EncodingHasMark(TSxTextEncoding encoding)
{
    return !MarkOf(encoding).isEmpty();
}

QString ConvertTabsToSpace(const QString &line, int, bool &hasTabs)
{
    hasTabs = line.contains(u'\t');
    if (!hasTabs)
        return line;
    QString result = line;
    result.replace(u'\t', u' ');
    return result;
}

QString ConvertTabsPow2(const QString &line, int tabWidth, bool &hasTabs)
{
    const int mask = tabWidth - 1;
    return ExpandTabs(line, hasTabs, [=](int produced) { return tabWidth - (produced & mask); });
}

QString ConvertTabsGeneral(const QString &line, int tabWidth, bool &hasTabs)
{
    return ExpandTabs(line, hasTabs, [=](int produced) { return tabWidth - produced % tabWidth; });
}

TSxConvertTabsProc ChooseTabConverter(int tabWidth)
{
    if (tabWidth <= 1)
        return ConvertTabsToSpace;
    if ((tabWidth & (tabWidth - 1)) == 0)
        return ConvertTabsPow2;
    return ConvertTabsGeneral;
}

TSxEditStringList::TSxEditStringList(TExpandWideGlyphs expandWideGlyphs)
    : FTabConverter(ChooseTabConverter(FTabWidth)), FExpandWideGlyphs(std::move(expandWideGlyphs))
{
}

void TSxEditStringList::ListIndexError(int index)
{
    throw ESxEditStringList(QStringLiteral("Invalid stringlist index %1").arg(index));
}

void TSxEditStringList::CheckIndex(int index) const
{
    if (!InRange(index))
        ListIndexError(index);
}

void TSxEditStringList::Fire(const TStringListChangeEvent &event, int index, int count)
{
    if (event)
        event(*this, index, count);
}

void TSxEditStringList::BeginUpdate()
{
    // Every change runs in a bracket of its own, so dropping the character indexes at every
    // depth keeps them from outliving a change made inside a bracket the caller holds open.
    FCharIndexesValid = false;
    // Counted only after OnChanging returns: a handler that raises leaves no bracket open.
    if (FUpdateCount == 0 && OnChanging)
        OnChanging(*this);
    ++FUpdateCount;
}

void TSxEditStringList::EndUpdate()
{
    Q_ASSERT(FUpdateCount > 0);
    if (FUpdateCount == 0)
        return;
    FCharIndexesValid = false;
    if (--FUpdateCount == 0 && OnChange)
        OnChange(*this);
}

void TSxEditStringList::SetCapacity(int value)
{
    if (value < Count())
        throw EListError(QStringLiteral("Stringlist capacity cannot be smaller than count"));
    if (value == FCapacity)
        return;
    std::vector<TSxEditStringRec> records;
    records.reserve(size_t(value));
    std::move(FList.begin(), FList.end(), std::back_inserter(records));
    FList.swap(records);
    FCapacity = value;
}

void TSxEditStringList::GrowIfFull()
{
    if (Count() == FCapacity)
        SetCapacity(FCapacity + (FCapacity > 64 ? FCapacity / 4 : 16));
}

int TSxEditStringList::LineLength(int index) const
{
    return InRange(index) ? int(FList[size_t(index)].LineText.size()) : 0;
}

QString TSxEditStringList::Get(int index) const
{
    return InRange(index) ? FList[size_t(index)].LineText : QString();
}

void *TSxEditStringList::GetObject(int index) const
{
    return InRange(index) ? FList[size_t(index)].Data : nullptr;
}

TSxEditRange TSxEditStringList::GetRange(int index) const
{
    return InRange(index) ? FList[size_t(index)].Range : 0;
}

void TSxEditStringList::InsertItem(int index, const QString &text)
{
    InBracket([&] {
        GrowIfFull();
        FList.insert(FList.begin() + index, TSxEditStringRec{text});
        FIndexOfLongestLine = -1;
    });
}

int TSxEditStringList::Add(const QString &text)
{
    const int index = Count();
    InBracket([&] {
        InsertItem(index, text);
        Fire(OnInserted, index, 1);
    });
    return index;
}

void TSxEditStringList::Insert(int index, const QString &text)
{
    if (index < 0 || index > Count())
        ListIndexError(index);
    InBracket([&] {
        InsertItem(index, text);
        Fire(OnInserted, index, 1);
    });
}

void TSxEditStringList::AddStrings(const TSxEditStringList &strings)
{
    const int added = strings.Count();
    if (added == 0)
        return;
    FIndexOfLongestLine = -1;
    InBracket([&] {
        const int first = Count();
        if (first + added > FCapacity)
            SetCapacity((first + added + 15) / 16 * 16);
        // By index and with the room reserved: the source may be this list.
        for (int i = 0; i < added; ++i) {
            TSxEditStringRec record{strings.FList[size_t(i)].LineText};
            record.Data = strings.FList[size_t(i)].Data;
            FList.push_back(std::move(record));
        }
        Fire(OnInserted, first, added);
    });
}

void TSxEditStringList::InsertBlankLines(int index, int count)
{
    if (index < 0 || index > Count())
        ListIndexError(index);
    if (count <= 0)
        return;
    InBracket([&] {
        SetCapacity(Count() + count);
        FList.insert(FList.begin() + index, size_t(count), TSxEditStringRec{});
        FIndexOfLongestLine = -1;
        Fire(OnInserted, index, count);
    });
}

void TSxEditStringList::Delete(int index)
{
    CheckIndex(index);
    InBracket([&] {
        FList.erase(FList.begin() + index);
        FIndexOfLongestLine = -1;
        Fire(OnDeleted, index, 1);
    });
}

void TSxEditStringList::DeleteLineRange(int index, int count)
{
    if (count <= 0)
        return;
    if (index < 0 || index > Count())
        ListIndexError(index);
    count = std::min(count, Count() - index);
    // The whole removal runs in the bracket, so that the cached character indexes are dropped
    // and OnDeleted comes before OnChange also when no line follows the removed ones.
    InBracket([&] {
        FList.erase(FList.begin() + index, FList.begin() + index + count);
        FIndexOfLongestLine = -1;
        Fire(OnDeleted, index, count);
    });
}

void TSxEditStringList::Put(int index, const QString &text)
{
    if ((Count() == 0 && index == 0) || index == Count()) {
        Add(text);
        return;
    }
    if (index < 0 || index > Count())
        ListIndexError(index);
    InBracket([&] {
        FIndexOfLongestLine = -1;
        TSxEditStringRec &record = FList[size_t(index)];
        record.Flags =
            quint8((record.Flags & ~(sfHasTabs | sfHasNoTabs)) | sfExpandedLengthUnknown);
        record.LineText = text;
        Fire(OnPutted, index, 1);
    });
}

void TSxEditStringList::PutObject(int index, void *object)
{
    CheckIndex(index);
    InBracket([&] { FList[size_t(index)].Data = object; });
}

void TSxEditStringList::PutRange(int index, TSxEditRange range)
{
    CheckIndex(index);
    InBracket([&] { FList[size_t(index)].Range = range; });
}

void TSxEditStringList::Exchange(int index1, int index2)
{
    CheckIndex(index1);
    CheckIndex(index2);
    InBracket([&] {
        std::swap(FList[size_t(index1)], FList[size_t(index2)]);
        if (FIndexOfLongestLine == index1)
            FIndexOfLongestLine = index2;
        else if (FIndexOfLongestLine == index2)
            FIndexOfLongestLine = index1;
    });
}

void TSxEditStringList::Clear()
{
    if (Count() > 0) {
        InBracket([&] {
            std::vector<TSxEditStringRec>().swap(FList);
            FCapacity = 0;
            // The handler may ask for the longest line already.
            FIndexOfLongestLine = -1;
            if (OnCleared)
                OnCleared(*this);
        });
    }
    FIndexOfLongestLine = -1;
}

QString TSxEditStringList::ExpandLine(int index)
{
    if (FList[size_t(index)].LineText.isEmpty()) {
        TSxEditStringRec &record = FList[size_t(index)];
        record.ExpandedLength = 0;
        record.Flags = sfHasNoTabs;
        return {};
    }
    const QString &text = FList[size_t(index)].LineText;
    bool hasTabs = false;
    int length = 0;
    QString result;
    if (FExpandWideGlyphs && FTabWidth > 1) {
        result = ExpandTabsInCells(text, hasTabs, length);
    } else {
        result = FTabConverter(text, FTabWidth, hasTabs);
        length = int(FExpandWideGlyphs ? FExpandWideGlyphs(result).size() : result.size());
    }
    TSxEditStringRec &record = FList[size_t(index)];
    record.ExpandedLength = qint32(length);
    record.Flags = hasTabs ? sfHasTabs : sfHasNoTabs;
    return result;
}

// Tabs expanded to stops counted in display cells, as the caret counts them: the text before a
// tab takes the cells of its widened form, so a wide glyph moves the next stop as far as it moves
// the caret. The cells of the whole line come back in cells.
QString TSxEditStringList::ExpandTabsInCells(const QString &line, bool &hasTabs, int &cells) const
{
    QString result;
    result.reserve(line.size() + 16);
    hasTabs = false;
    cells = 0;
    for (qsizetype from = 0;;) {
        const qsizetype tab = line.indexOf(u'\t', from);
        const QString run = line.mid(from, tab < 0 ? -1 : tab - from);
        result += run;
        cells += int(FExpandWideGlyphs(run).size());
        if (tab < 0)
            return result;
        hasTabs = true;
        const int stop = FTabWidth - cells % FTabWidth;
        result += QString(stop, u'\t');
        cells += stop;
        from = tab + 1;
    }
}

QString TSxEditStringList::GetExpandedString(int index)
{
    if (!InRange(index))
        return {};
    if (FList[size_t(index)].Flags & sfHasNoTabs)
        return FList[size_t(index)].LineText;
    return ExpandLine(index);
}

int TSxEditStringList::GetExpandedStringLength(int index)
{
    if (!InRange(index))
        return 0;
    // The display length, wide glyphs included, whether or not it was known before.
    if (FList[size_t(index)].Flags & sfExpandedLengthUnknown)
        ExpandLine(index);
    return FList[size_t(index)].ExpandedLength;
}

int TSxEditStringList::LengthOfLongestLine()
{
    if (FIndexOfLongestLine < 0) {
        int longest = -1;
        for (int i = 0; i < Count(); ++i) {
            if (FList[size_t(i)].Flags & sfExpandedLengthUnknown)
                ExpandLine(i);
            if (FList[size_t(i)].ExpandedLength > longest) {
                longest = FList[size_t(i)].ExpandedLength;
                FIndexOfLongestLine = i;
            }
        }
    }
    return FIndexOfLongestLine >= 0 ? FList[size_t(FIndexOfLongestLine)].ExpandedLength : 0;
}

void TSxEditStringList::SetTabWidth(int value)
{
    if (value == FTabWidth)
        return;
    FTabWidth = value;
    FTabConverter = ChooseTabConverter(value);
    InvalidateExpandedLengths();
}

void TSxEditStringList::InvalidateExpandedLengths()
{
    // The longest line is forgotten too: its cached length is gone.
    FIndexOfLongestLine = -1;
    for (TSxEditStringRec &record : FList) {
        record.ExpandedLength = -1;
        record.Flags = quint8((record.Flags & ~sfHasNoTabs) | sfExpandedLengthUnknown);
    }
}

void TSxEditStringList::ComputeCharIndexes()
{
    qint32 index = 0;
    for (TSxEditStringRec &record : FList) {
        record.CharIndex = index;
        index += qint32(record.LineText.size());
    }
    FCharIndexesValid = true;
}

int TSxEditStringList::LineCharIndex(int index)
{
    if (!InRange(index))
        return 0;
    if (!FCharIndexesValid)
        ComputeCharIndexes();
    return FList[size_t(index)].CharIndex;
}

QString TSxEditStringList::LineBreak() const
{
    if (!FStreaming)
        return QStringLiteral("\r\n");
    switch (FLineBreakStyle) {
    case lbsLF:
        return QStringLiteral("\n");
    case lbsCR:
        return QStringLiteral("\r");
    case lbsLineSeparator:
        return QString(QChar(LineSeparator));
    case lbsCRLF:
        break;
    }
    return QStringLiteral("\r\n");
}

QString TSxEditStringList::Text()
{
    if (FStreaming)
        return StreamedText();
    const QString separator = LineBreak();
    const int count = Count();
    if (count == 0)
        return QString();
    const QString &last = FList.back().LineText;
    const qsizetype size =
        qsizetype(LineCharIndex(count - 1)) + last.size() + separator.size() * (count - 1);
    QString result(size, Qt::Uninitialized);
    QChar *out = result.data();
    const auto put = [&out](const QString &part) {
        memcpy(out, part.constData(), size_t(part.size()) * sizeof(QChar));
        out += part.size();
    };
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            put(separator);
        put(FList[size_t(i)].LineText);
    }
    return result;
}

QString TSxEditStringList::StreamedText()
{
    const QString separator = LineBreak();
    const auto breakOf = [&separator](const TSxEditStringRec &line) {
        return line.Break != 0 ? BreakText(line.Break) : separator;
    };
    const int count = Count();
    if (count == 0)
        return FAppendLineBreakAtEnd ? separator : QString();
    QString result;
    result.reserve(qsizetype(LineCharIndex(count - 1)) + FList.back().LineText.size() +
                   3 * count);
    for (int i = 0; i < count; ++i) {
        const TSxEditStringRec &line = FList[size_t(i)];
        result += line.LineText;
        if (i < count - 1 || FAppendLineBreakAtEnd)
            result += breakOf(line);
    }
    return result;
}

void TSxEditStringList::SetText(const QString &text)
{
    quint8 seen = 0;
    InBracket([&] {
        Clear();
        const bool extraLine =
            !FAppendLineBreakAtEnd && !text.isEmpty() && IsLineBreakChar(text.back().unicode());
        // One pass to count, so that the array is allocated once, and one to fill it.
        qsizetype lines = extraLine ? 1 : 0;
        SplitLines(text, [&lines](const char16_t *, qsizetype, quint8) { ++lines; });
        SetCapacity(int(lines));
        SplitLines(text, [this, &seen](const char16_t *start, qsizetype length,
                                       quint8 lineBreak) {
            const auto *chars = reinterpret_cast<const QChar *>(start);
            TSxEditStringRec line{QString(chars, length)};
            line.Break = lineBreak;
            FList.push_back(std::move(line));
            seen |= lineBreak;
        });
        if (extraLine)
            FList.push_back(TSxEditStringRec{});
        if (Count() > 0)
            Fire(OnInserted, 0, Count());
    });
    FLineBreakStyle = StyleOfBreaks(seen);
}

void TSxEditStringList::LoadFromBytes(const QByteArray &bytes)
{
    FStreaming = true;
    TScopeExit done([this] { FStreaming = false; });
    TDecodedText decoded = DecodeLoadedBytes(bytes);
    FEncoding = decoded.Encoding;
    SetText(decoded.Text);
}

void TSxEditStringList::LoadFromStream(TStream &stream)
{
    QByteArray bytes(std::max<qint64>(stream.Size() - stream.Position(), 0), Qt::Uninitialized);
    qint64 filled = 0;
    while (filled < bytes.size()) {
        const qint64 read = stream.Read(bytes.data() + filled, bytes.size() - filled);
        if (read <= 0)
            break;
        filled += read;
    }
    bytes.truncate(filled);
    LoadFromBytes(bytes);
}

void TSxEditStringList::LoadFromFile(const QString &fileName)
{
    LoadFromBytes(ReadFileBytes(fileName));
}

QByteArray TSxEditStringList::SavedBytes(TSxTextEncoding encoding)
{
    FStreaming = true;
    TScopeExit done([this] { FStreaming = false; });
    QByteArray bytes = EncodeText(Text(), encoding);
    if (FWriteBOM)
        bytes.prepend(MarkOf(encoding));
    return bytes;
}

bool TSxEditStringList::CanSave(TSxTextEncoding encoding) const
{
    return encoding != teLatin1 ||
           std::all_of(FList.cbegin(), FList.cend(), [](const auto &line) {
               return HoldsOnlyLatin1(line.LineText);
           });
}

void TSxEditStringList::SaveToStream(TStream &stream)
{
    SaveToStream(stream, FEncoding);
}

void TSxEditStringList::SaveToStream(TStream &stream, TSxTextEncoding encoding)
{
    const QByteArray bytes = SavedBytes(encoding);
    if (stream.Write(bytes.constData(), bytes.size()) != bytes.size())
        throw EInOutError(EIO);
}

void TSxEditStringList::SaveToFile(const QString &fileName)
{
    SaveToFile(fileName, FEncoding);
}

void TSxEditStringList::SaveToFile(const QString &fileName, TSxTextEncoding encoding)
{
    // Through a temporary file: a failed save leaves the old file as it was. A name that is a
    // symbolic link saves the file it points to and keeps the link.
    WriteFileAtomic(LinkTarget(fileName), SavedBytes(encoding));
}

} // namespace tolvane
