/*
 * Checks the editor's line store: how text is split into lines, loaded, saved, edited, measured
 * and reported to its handlers. Most tests walk a table of cases with a fresh list for each, and
 * SCOPED_TRACE names the failing one. Bytes go in and out through a memory stream or a temporary
 * directory, so a round trip can be compared byte for byte. Several tests read a derived value
 * such as a length or a character index, change the list and read it again, since a stale value
 * would show only then.
 */
#include "ui/editor/data/SxEditTextBuffer.h"

#include "QStringPrinter.h"
#include "data/memory/UDlClasses.h"
#include "platform/UStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tolvane;

namespace {

// A stream over bytes in memory.
class TBytesStream : public TStream
{
public:
    explicit TBytesStream(QByteArray bytes = {}) : Bytes(std::move(bytes)) {}

    qint64 Read(void *buffer, qint64 count) override
    {
        // A request beyond the end is cut to what is left, so a reader gets a short count and then
        // 0. The position must not lie behind the end, or the count would turn negative.
        const qint64 n = std::min(count, Bytes.size() - FPosition);
        memcpy(buffer, Bytes.constData() + FPosition, size_t(n));
        FPosition += n;
        return n;
    }
    qint64 Write(const void *buffer, qint64 count) override
    {
        // Writing overwrites from the position on and grows the array only as far as needed: 5
        // bytes at position 2 of a 4-byte array make it 7 long.
        if (FPosition + count > Bytes.size())
            Bytes.resize(FPosition + count);
        memcpy(Bytes.data() + FPosition, buffer, size_t(count));
        FPosition += count;
        return count;
    }
    qint64 Seek(qint64 offset, TSeekOrigin origin) override
    {
        // Any origin other than the current position or the end counts from 0. The result is not
        // clamped to the size.
        FPosition = offset + (origin == soCurrent ? FPosition : origin == soEnd ? Bytes.size() : 0);
        return FPosition;
    }
    // The position stays where it was, even when the array shrinks below it.
    void SetSize(qint64 size) override { Bytes.resize(size); }

    QByteArray Bytes;

private:
    qint64 FPosition = 0;
};

QStringList LinesOf(const TSxEditStringList &list)
{
    QStringList lines;
    for (int i = 0; i < list.Count(); ++i)
        lines << list.Get(i);
    return lines;
}

// Turns the UTF-8 bytes of a literal into text. The tests write non-ASCII characters as hex
// escapes, and a literal is split after an escape where the next letter would otherwise be read as
// another hex digit.
QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Every notification of a store, in the order it came.
struct TNotificationLog
{
    // The handlers keep the address of this log, so it must stay in place as long as the list can
    // notify. Attaching replaces handlers that were set before, and tests attach it after filling
    // the list to keep the set-up out of the record.
    explicit TNotificationLog(TSxEditStringList &list)
    {
        list.OnChanging = [this](TSxEditStringList &) { Events.push_back("Changing"); };
        list.OnChange = [this](TSxEditStringList &) { Events.push_back("Change"); };
        list.OnCleared = [this](TSxEditStringList &) { Events.push_back("Cleared"); };
        // Builds a handler for one kind of event. The name is a literal, so the captured pointer
        // stays valid. One line inserted at index 2 is recorded as "Inserted 2 1".
        const auto log = [this](const char *name) {
            return [this, name](TSxEditStringList &, int index, int count) {
                Events.push_back(std::string(name) + " " + std::to_string(index) + " "
                                 + std::to_string(count));
            };
        };
        list.OnInserted = log("Inserted");
        list.OnDeleted = log("Deleted");
        list.OnPutted = log("Putted");
    }
    std::vector<std::string> Events;
};

void FillLines(TSxEditStringList &list, int count)
{
    for (int i = 0; i < count; ++i)
        list.Add(QString::number(i));
}

} // namespace

// CR LF is one break, while LF followed by CR is two and leaves an empty line between them. U+2028
// decides the style even when other breaks are more frequent, and a CR LF right after it belongs
// to the same break. A break at the end starts an empty last line, but an empty text has no lines
// at all.
TEST(SxEditStringList, TextSetterSplitsLinesAndChoosesTheBreakStyle)
{
    const struct
    {
        const char *text;
        QStringList lines;
        TSxLineBreakStyle style;
    } cases[] = {
        {"a\r\nb", {"a", "b"}, lbsCRLF},
        {"a\nb\n", {"a", "b", ""}, lbsLF},
        {"a\rb", {"a", "b"}, lbsCR},
        {"a\xE2\x80\xA8" "b\r\nc", {"a", "b", "c"}, lbsLineSeparator},
        {"a\xE2\x80\xA8\r\nb", {"a", "b"}, lbsLineSeparator},
        // A mix of CR and LF is CR LF, whatever the most common break.
        {"a\n\rb", {"a", "", "b"}, lbsCRLF},
        {"a\nb\rc\nd", {"a", "b", "c", "d"}, lbsCRLF},
        {"a\rb\r\nc\r", {"a", "b", "c", ""}, lbsCRLF},
        {"a\r\nb\r\nc\xE2\x80\xA8" "d", {"a", "b", "c", "d"}, lbsLineSeparator},
        {"a\nb\r\nc", {"a", "b", "c"}, lbsCRLF},
        {"", {}, lbsCRLF},
        {"\r\n", {"", ""}, lbsCRLF},
        {"a", {"a"}, lbsCRLF},
        {"a\r\nb\r\n", {"a", "b", ""}, lbsCRLF},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TSxEditStringList list;
        // Starting from CR shows that SetText chooses the style anew: a text without any break
        // ends up with CR LF and does not keep the earlier setting.
        list.SetLineBreakStyle(lbsCR);
        list.SetText(U(c.text));
        EXPECT_EQ(LinesOf(list), c.lines);
        EXPECT_EQ(list.LineBreakStyle(), c.style);
    }
}

TEST(SxEditStringList, TextGetterJoinsWithCrLfOutsideStreaming)
{
    TSxEditStringList list;
    list.SetText(QStringLiteral("a\nbc\n"));
    // The text was set with LF, yet Text joins with CR LF. The final break survives because the
    // third line is empty. Reading again after Put shows that the edit reaches a text that was
    // already built once.
    EXPECT_EQ(list.Text(), QStringLiteral("a\r\nbc\r\n"));
    list.Put(0, QStringLiteral("xyz"));
    EXPECT_EQ(list.Text(), QStringLiteral("xyz\r\nbc\r\n"));
    list.Clear();
    EXPECT_EQ(list.Text(), QString());
}

// Bytes that are not strict UTF-8 or whole UTF-16 units fall back to Latin-1, where one byte is
// one character, so any input can be written back unchanged. In that case a leading mark is kept
// as ordinary text. Of two UTF-8 marks, the first is taken as the mark and the second stays in the
// line.
TEST(SxEditStringList, LoadAndSaveGiveTheSameBytes)
{
    const struct
    {
        const char *name;
        // Cases with zero bytes pass their length explicitly, because a QByteArray made from a
        // plain C string stops at the first zero.
        QByteArray bytes;
        TSxTextEncoding encoding;
        // The mixed case has six breaks and therefore seven lines: CR LF, LF, CR, U+2028 with its
        // CR LF, then LF and CR, which count separately.
        int lines;
    } cases[] = {
        {"UTF-8 with mark, LF", QByteArray("\xEF\xBB\xBFselect\n\xC3\xA4;\n"), teUtf8Bom, 3},
        {"UTF-8 without mark, CR LF", QByteArray("select\r\n\xE2\x82\xAC;"), teUtf8, 2},
        {"UTF-16 LE with mark", QByteArray("\xFF\xFE" "a\0\r\0\n\0\xAC\x20", 10), teUtf16LE, 2},
        {"UTF-16 BE with mark", QByteArray("\xFE\xFF\0a\0\n\x20\xAC\0\n", 10), teUtf16BE, 3},
        {"CR breaks", QByteArray("a\rb\r"), teUtf8, 3},
        {"U+2028 breaks", QByteArray("a\xE2\x80\xA8" "b"), teUtf8, 2},
        {"mixed breaks", QByteArray("a\r\nb\nc\rd\xE2\x80\xA8\r\ne\n\r"), teUtf8, 7},
        {"CR LF, then a bare LF at the end", QByteArray("select 1\r\n\n"), teUtf8, 3},
        {"no final break", QByteArray("a\nb"), teUtf8, 2},
        {"empty file", QByteArray(), teUtf8, 0},
        {"only a mark", QByteArray("\xEF\xBB\xBF"), teUtf8Bom, 0},
        {"Latin-1 bytes", QByteArray("caf\xE9\r\n\xFF\x80"), teLatin1, 2},
        {"UTF-8 mark before invalid bytes", QByteArray("\xEF\xBB\xBF" "a\xE9"), teLatin1, 1},
        {"two UTF-8 marks", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "a"), teUtf8Bom, 1},
        {"overlong NUL", QByteArray("a\xC0\x80"), teLatin1, 1},
        {"encoded surrogate", QByteArray("\xED\xA0\x80"), teLatin1, 1},
        {"beyond U+10FFFF", QByteArray("\xF4\x90\x80\x80"), teLatin1, 1},
        {"cut-off sequence", QByteArray("ab\xE2\x82"), teLatin1, 1},
        {"noncharacter and NUL", QByteArray("\xEF\xBF\xBE\0\xF4\x8F\xBF\xBF", 8), teUtf8, 1},
        {"UTF-16 LE, odd byte count", QByteArray("\xFF\xFE" "a\0b"), teLatin1, 1},
        {"UTF-16 BE, odd byte count", QByteArray("\xFE\xFF\0a\0", 5), teLatin1, 1},
        {"UTF-16 LE, unpaired surrogate", QByteArray("\xFF\xFE\x00\xD8" "a\0", 6), teUtf16LE, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TSxEditStringList list;
        TBytesStream in(c.bytes);
        list.LoadFromStream(in);
        EXPECT_EQ(list.Encoding(), c.encoding);
        EXPECT_EQ(list.Count(), c.lines);
        TBytesStream out;
        list.SaveToStream(out);
        // Hex text makes a mismatch readable in the failure message, including zero bytes and
        // invalid sequences.
        EXPECT_EQ(out.Bytes.toHex(' ').toStdString(), c.bytes.toHex(' ').toStdString());
    }
}

TEST(SxEditStringList, LoadDecodesByTheMarkAndKeepsTheText)
{
    TSxEditStringList list;
    TBytesStream in(QByteArray("\xFE\xFF\0a\x20\xAC\0\r\0\n\0b", 12));
    list.LoadFromStream(in);
    EXPECT_EQ(LinesOf(list), QStringList({U("a\xE2\x82\xAC"), "b"}));
    EXPECT_EQ(list.LineBreakStyle(), lbsCRLF);

    // Loading a second time into the same list replaces lines and break style together. Byte E9 is
    // no valid UTF-8 before a line feed, so it is read as Latin-1 and becomes U+00E9.
    TBytesStream latin(QByteArray("caf\xE9\n"));
    list.LoadFromStream(latin);
    EXPECT_EQ(LinesOf(list), QStringList({U("caf\xC3\xA9"), ""}));
    EXPECT_EQ(list.LineBreakStyle(), lbsLF);
}

TEST(SxEditStringList, LoadReadsFromTheStreamPosition)
{
    TSxEditStringList list;
    TBytesStream in(QByteArray("skip\xEF\xBB\xBFx"));
    // The mark stands at bytes 4 to 6, so it is recognised only if loading looks at the current
    // position and not at the start of the stream.
    in.SetPosition(4);
    list.LoadFromStream(in);
    EXPECT_EQ(list.Encoding(), teUtf8Bom);
    EXPECT_EQ(LinesOf(list), QStringList({"x"}));
}

// The switch can suppress a mark but does not add one to an encoding that has none: plain UTF-8
// and Latin-1 are written without it even when the switch is on. The LF from SetText is saved as
// LF, although Text would give CR LF.
TEST(SxEditStringList, SaveWithAnEncodingAndTheMarkSwitch)
{
    const struct
    {
        TSxTextEncoding encoding;
        bool writeBOM;
        QByteArray bytes;
    } cases[] = {
        {teUtf8, true, QByteArray("\xC3\xA4\nb")},
        {teUtf8Bom, true, QByteArray("\xEF\xBB\xBF\xC3\xA4\nb")},
        {teUtf8Bom, false, QByteArray("\xC3\xA4\nb")},
        {teUtf16LE, true, QByteArray("\xFF\xFE\xE4\0\n\0b\0", 8)},
        {teUtf16BE, false, QByteArray("\0\xE4\0\n\0b", 6)},
        {teLatin1, true, QByteArray("\xE4\nb")},
    };
    for (const auto &c : cases) {
        // Doubling the encoding and adding the switch gives each pair its own number, so both can
        // be read back from a failure message.
        SCOPED_TRACE(int(c.encoding) * 2 + c.writeBOM);
        TSxEditStringList list;
        list.SetText(U("\xC3\xA4\nb"));
        list.SetWriteBOM(c.writeBOM);
        TBytesStream out;
        list.SaveToStream(out, c.encoding);
        EXPECT_EQ(out.Bytes.toHex(' ').toStdString(), c.bytes.toHex(' ').toStdString());
        EXPECT_FALSE(list.Streaming());
    }
}

// U+20AC lies above the 256 characters of Latin-1, and a lone surrogate has no valid UTF-8 form.
// The save has to fail before the first byte is written, so that the target is not left with half
// a text.
TEST(SxEditStringList, SaveRefusesCharactersTheEncodingCannotHold)
{
    const struct
    {
        QString text;
        TSxTextEncoding encoding;
        const char *message;
    } cases[] = {
        {U("\xE2\x82\xAC"), teLatin1,
         "The text holds characters that cannot be saved as ISO 8859-1"},
        {QString(QChar(0xD800)), teUtf8, "The text holds characters that cannot be saved as UTF-8"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        TSxEditStringList list;
        list.SetText(c.text);
        TBytesStream out;
        try {
            list.SaveToStream(out, c.encoding);
            // Reached only when the save did not throw. The try block is used in place of
            // EXPECT_THROW because the message is compared too.
            ADD_FAILURE() << "no error";
        } catch (const ESxEditStringList &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
        EXPECT_TRUE(out.Bytes.isEmpty());
        EXPECT_FALSE(list.Streaming());
    }
}

TEST(SxEditStringList, FileRoundTripKeepsTheBytesAndAFailedSaveKeepsTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("script.sql"));
    // The literal holds a mark and bare LF breaks, two things that a save through the plain Text
    // getter would lose.
    const QByteArray bytes("\xEF\xBB\xBFselect 1;\nselect 2;\n");
    {
        // The inner scope closes the file, which flushes the bytes to disk before the list opens
        // the same name.
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    TSxEditStringList list;
    list.LoadFromFile(name);
    // The editor's own view of the text joins by CR LF; the file keeps its LF.
    EXPECT_EQ(list.Text(), QStringLiteral("select 1;\r\nselect 2;\r\n"));
    list.SaveToFile(name);
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), bytes);
    }

    list.Put(0, U("\xE2\x82\xAC"));
    // The text now holds a character that Latin-1 lacks. The file must still have its old bytes
    // afterwards, so a refused save may not truncate it first.
    EXPECT_THROW(list.SaveToFile(name, teLatin1), ESxEditStringList);
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
}

// Loaded lines keep their own breaks; new lines take the text's style (CR LF for a mix).
TEST(SxEditStringList, EditedLinesKeepTheirBreaksAndNewLinesTakeTheTextsStyle)
{
    const struct { const char *text, *saved; } cases[] = {
        {"a\nb\nc\nd", "a\nB\nc\nnew\nd\nlast"},
        {"a\nb\r\nc\nd", "a\nB\r\nc\nnew\r\nd\r\nlast"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TSxEditStringList list;
        TBytesStream in{QByteArray(c.text)};
        list.LoadFromStream(in);
        list.Put(1, QStringLiteral("B"));
        // In the second case the breaks are mixed, so the text's style is CR LF. B keeps the CR LF
        // of the line it replaces and c keeps its LF. "new" gets CR LF, and so does d, which had
        // no break until "last" was added behind it.
        list.Insert(3, QStringLiteral("new"));
        list.Add(QStringLiteral("last"));
        TBytesStream out;
        list.SaveToStream(out);
        EXPECT_EQ(out.Bytes, QByteArray(c.saved));
    }
}

TEST(SxEditStringList, SaveWritesThroughASymbolicLink)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("script.sql"));
    const QString link = dir.filePath(QStringLiteral("link.sql"));
    const QString dangling = dir.filePath(QStringLiteral("dangling.sql"));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old\n");
    }
    // The link targets are relative names, resolved against the directory of the link. The second
    // one points to a file that does not exist yet, and saving through it has to create that file.
    ASSERT_TRUE(QFile::link(QStringLiteral("script.sql"), link));
    ASSERT_TRUE(QFile::link(QStringLiteral("created.sql"), dangling));
    TSxEditStringList list;
    list.LoadFromFile(link);
    list.Put(0, QStringLiteral("new"));
    list.SaveToFile(link);
    list.SaveToFile(dangling);
    // Both names must still be links. A save that put a new file in place of the given name would
    // turn them into regular files and leave the target with its old content.
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    for (const QString &name : {target, dir.filePath(QStringLiteral("created.sql"))}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(file.readAll(), QByteArray("new\n"));
    }
}

TEST(SxEditStringList, LoadFromAMissingFileRaisesAndKeepsTheLines)
{
    TSxEditStringList list;
    list.SetText(QStringLiteral("keep"));
    // The failure must leave the earlier text in place and must not leave the list in its
    // streaming state.
    EXPECT_THROW(list.LoadFromFile(QStringLiteral("/nonexistent/file.sql")), Exception);
    EXPECT_EQ(LinesOf(list), QStringList({"keep"}));
    EXPECT_FALSE(list.Streaming());
}

TEST(SxEditStringList, StreamingIsSetWhileLoadingAndSavingAndUsesTheBreakStyle)
{
    TSxEditStringList list;
    std::vector<bool> seen;
    list.OnChange = [&seen](TSxEditStringList &sender) { seen.push_back(sender.Streaming()); };
    TBytesStream in(QByteArray("a\rb"));
    list.LoadFromStream(in);
    // One entry means that OnChange came once for the whole load, and its value shows that the
    // list was still streaming at that moment.
    EXPECT_EQ(seen, std::vector<bool>({true}));
    EXPECT_FALSE(list.Streaming());

    list.SetAppendLineBreakAtEnd(true);
    TBytesStream out;
    list.SaveToStream(out);
    // The added break is a CR, the style taken from the loaded text, and not the CR LF that Text
    // uses outside streaming.
    EXPECT_EQ(out.Bytes, QByteArray("a\rb\r"));
    // With the switch on, a final break ends the last line instead of starting an empty one.
    list.SetText(QStringLiteral("a\r"));
    EXPECT_EQ(LinesOf(list), QStringList({"a"}));
}

// The order is Changing, then the kind with index and count, then Change. Calls that alter nothing
// are silent. Put at Count appends and reports an insertion. Deleting 5 lines from index 8 of 10
// reports the 2 lines really removed. Exchange, PutObject and PutRange have no kind of their own.
TEST(SxEditStringList, EachChangeNotifiesItsKindBeforeOnChange)
{
    using TOperation = std::function<void(TSxEditStringList &)>;
    const struct
    {
        const char *name;
        int lines;
        TOperation operation;
        std::vector<std::string> events;
    } cases[] = {
        {"Add", 2, [](auto &l) { l.Add("x"); }, {"Changing", "Inserted 2 1", "Change"}},
        {"Insert", 2, [](auto &l) { l.Insert(1, "x"); }, {"Changing", "Inserted 1 1", "Change"}},
        {"Put", 2, [](auto &l) { l.Put(1, "x"); }, {"Changing", "Putted 1 1", "Change"}},
        {"Put at Count", 2, [](auto &l) { l.Put(2, "x"); }, {"Changing", "Inserted 2 1", "Change"}},
        {"Put on empty", 0, [](auto &l) { l.Put(0, "x"); }, {"Changing", "Inserted 0 1", "Change"}},
        {"Delete", 2, [](auto &l) { l.Delete(0); }, {"Changing", "Deleted 0 1", "Change"}},
        {"DeleteLineRange past the end", 10, [](auto &l) { l.DeleteLineRange(8, 5); },
         {"Changing", "Deleted 8 2", "Change"}},
        {"DeleteLineRange inside", 10, [](auto &l) { l.DeleteLineRange(2, 3); },
         {"Changing", "Deleted 2 3", "Change"}},
        {"DeleteLineRange of none", 10, [](auto &l) { l.DeleteLineRange(2, 0); }, {}},
        {"InsertBlankLines", 2, [](auto &l) { l.InsertBlankLines(1, 3); },
         {"Changing", "Inserted 1 3", "Change"}},
        {"InsertBlankLines of none", 2, [](auto &l) { l.InsertBlankLines(1, 0); }, {}},
        {"Clear", 2, [](auto &l) { l.Clear(); }, {"Changing", "Cleared", "Change"}},
        {"Clear when empty", 0, [](auto &l) { l.Clear(); }, {}},
        {"Exchange", 2, [](auto &l) { l.Exchange(0, 1); }, {"Changing", "Change"}},
        {"PutObject", 2, [](auto &l) { l.PutObject(1, &l); }, {"Changing", "Change"}},
        {"PutRange", 2, [](auto &l) { l.PutRange(1, 7); }, {"Changing", "Change"}},
        {"Text setter", 2, [](auto &l) { l.SetText("a\nb\nc"); },
         {"Changing", "Cleared", "Inserted 0 3", "Change"}},
        {"Text setter, empty text", 2, [](auto &l) { l.SetText(""); },
         {"Changing", "Cleared", "Change"}},
        {"AddStrings", 2,
         [](auto &l) {
             TSxEditStringList other;
             other.SetText("p\nq");
             l.AddStrings(other);
         },
         {"Changing", "Inserted 2 2", "Change"}},
        {"inside a caller's bracket", 2,
         [](auto &l) {
             // An outer bracket merges the Changing and Change of the calls inside it into one
             // pair, while the insertions and deletions are still reported one by one.
             l.BeginUpdate();
             l.Add("x");
             l.Delete(0);
             l.EndUpdate();
         },
         {"Changing", "Inserted 2 1", "Deleted 0 1", "Change"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TSxEditStringList list;
        FillLines(list, c.lines);
        TNotificationLog log(list);
        c.operation(list);
        EXPECT_EQ(log.Events, c.events);
    }
}

// With three lines, index 3 is already invalid for Delete, Exchange and PutObject, while Put fails
// from 4 on because Put at Count appends. When both indexes of Exchange are bad, the message names
// the first.
TEST(SxEditStringList, BadIndexesRaiseAndChangeNothing)
{
    using TOperation = std::function<void(TSxEditStringList &)>;
    const struct
    {
        const char *name;
        TOperation operation;
        int index;
    } cases[] = {
        {"Insert below", [](auto &l) { l.Insert(-1, "x"); }, -1},
        {"Insert above", [](auto &l) { l.Insert(4, "x"); }, 4},
        {"InsertBlankLines above", [](auto &l) { l.InsertBlankLines(4, 1); }, 4},
        {"DeleteLineRange below", [](auto &l) { l.DeleteLineRange(-1, 1); }, -1},
        {"DeleteLineRange above", [](auto &l) { l.DeleteLineRange(4, 1); }, 4},
        {"Delete at Count", [](auto &l) { l.Delete(3); }, 3},
        {"Delete below", [](auto &l) { l.Delete(-1); }, -1},
        {"Exchange, first", [](auto &l) { l.Exchange(7, 9); }, 7},
        {"Exchange, second", [](auto &l) { l.Exchange(0, 3); }, 3},
        {"PutObject", [](auto &l) { l.PutObject(3, nullptr); }, 3},
        {"PutRange", [](auto &l) { l.PutRange(-1, 0); }, -1},
        {"Put above", [](auto &l) { l.Put(4, "x"); }, 4},
        {"Put below", [](auto &l) { l.Put(-1, "x"); }, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TSxEditStringList list;
        FillLines(list, 3);
        TNotificationLog log(list);
        try {
            c.operation(list);
            ADD_FAILURE() << "no error";
        } catch (const ESxEditStringList &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid stringlist index %1").arg(c.index));
        }
        EXPECT_EQ(LinesOf(list), QStringList({"0", "1", "2"}));
        // An empty log shows that the index is checked before Changing is sent, so handlers do not
        // see the start of a change that will not happen.
        EXPECT_TRUE(log.Events.empty());
    }
}

TEST(SxEditStringList, ReadsOutsideTheLinesAnswerEmptyValues)
{
    TSxEditStringList list;
    FillLines(list, 2);
    list.PutObject(1, &list);
    list.PutRange(1, 5);
    // The two indexes lie directly outside the valid range of 0 to 1. Reads there give empty
    // values, whereas the changing calls raise an error for a bad index.
    for (const int index : {-1, 2}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(list.Get(index), QString());
        EXPECT_EQ(list.GetObject(index), nullptr);
        EXPECT_EQ(list.GetRange(index), 0);
        EXPECT_EQ(list.GetExpandedString(index), QString());
        EXPECT_EQ(list.GetExpandedStringLength(index), 0);
        EXPECT_EQ(list.LineCharIndex(index), 0);
    }
    EXPECT_EQ(list.GetObject(1), &list);
    EXPECT_EQ(list.GetRange(1), 5);
    EXPECT_EQ(list.GetRange(0), UnscannedRange);
}

TEST(SxEditStringList, CapacityGrowsByTheRuleAndRefusesToDropLines)
{
    TSxEditStringList list;
    std::vector<int> capacities;
    for (int i = 0; i < 130; ++i) {
        list.Add(QString());
        // Records a capacity only when it changes, so the list shows the growth steps and not all
        // 130 additions.
        if (capacities.empty() || capacities.back() != list.Capacity())
            capacities.push_back(list.Capacity());
    }
    // Steps are 16 up to 64 and a quarter of the capacity after that, rounded down: 80 + 20 = 100,
    // 100 + 25 = 125, 125 + 31 = 156.
    EXPECT_EQ(capacities, std::vector<int>({16, 32, 48, 64, 80, 100, 125, 156}));

    try {
        // The list holds 130 lines, so 129 would drop one and is refused. Exactly 130 is the
        // smallest capacity allowed.
        list.SetCapacity(129);
        ADD_FAILURE() << "no error";
    } catch (const EListError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Stringlist capacity cannot be smaller than count"));
    }
    list.SetCapacity(130);
    EXPECT_EQ(list.Capacity(), 130);
    EXPECT_EQ(list.Count(), 130);

    TSxEditStringList other;
    FillLines(other, 3);
    list.AddStrings(other);
    // AddStrings makes room for all its lines at once: 133 lines rounded up to a multiple of 16
    // give 144. The quarter step of single additions would have given 162.
    EXPECT_EQ(list.Capacity(), 144);
    list.Clear();
    EXPECT_EQ(list.Capacity(), 0);
}

TEST(SxEditStringList, AddStringsCopiesTextAndObjectsAlsoFromItself)
{
    TSxEditStringList list;
    FillLines(list, 2);
    int tag = 0;
    list.PutObject(1, &tag);
    list.PutRange(1, 9);
    // Source and target are the same list, so the number of lines to copy must be fixed before the
    // list grows, or the copy would chase its own end.
    list.AddStrings(list);
    EXPECT_EQ(LinesOf(list), QStringList({"0", "1", "0", "1"}));
    EXPECT_EQ(list.GetObject(3), &tag);
    // Objects are copied with the text, but the range 9 is not: the copied line counts as
    // unscanned.
    EXPECT_EQ(list.GetRange(3), UnscannedRange);
}

// If an exception left the update bracket open, later changes would stay silent for good. The
// bracket therefore has to close while the exception passes through.
TEST(SxEditStringList, AFailingHandlerLeavesNoBracketOpen)
{
    using TOperation = std::function<void(TSxEditStringList &)>;
    const struct
    {
        const char *name;
        TOperation operation;
    } cases[] = {
        {"AddStrings", [](auto &l) { l.AddStrings(l); }},
        {"InsertBlankLines", [](auto &l) { l.InsertBlankLines(0, 2); }},
        {"Add", [](auto &l) { l.Add("x"); }},
        {"Text setter", [](auto &l) { l.SetText("x"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TSxEditStringList list;
        FillLines(list, 1);
        int changes = 0;
        list.OnChange = [&changes](TSxEditStringList &) { ++changes; };
        list.OnInserted = [](TSxEditStringList &, int, int) { throw Exception("handler failed"); };
        EXPECT_THROW(c.operation(list), Exception);
        // OnChange still arrives once although the handler threw, because closing the bracket
        // sends it.
        EXPECT_EQ(changes, 1);
        list.OnInserted = nullptr;
        // This deletion is reported only if the bracket count is back at zero. The handler is
        // removed first so that it cannot interfere.
        list.Delete(0);
        EXPECT_EQ(changes, 2);
    }
}

// A tab is filled up to the next stop with further tab characters, one per cell. For width 3,
// "\ta\tbc\t" reaches columns 3, 4, 6, 8 and 9. A tab standing on a stop takes the full width, as
// after "abcd" with width 4. Widths of 1 and below turn a tab into one blank.
TEST(SxEditStringList, TabsExpandToTheNextStop)
{
    const struct
    {
        int tabWidth;
        const char *line;
        const char *expanded;
    } cases[] = {
        {4, "a\tb", "a\t\t\tb"},
        {4, "abcd\t", "abcd\t\t\t\t"},
        {1, "a\tb\t", "a b "},
        {0, "\t", " "},
        {3, "\ta\tbc\t", "\t\t\ta\t\tbc\t"},
        {8, "no tabs", "no tabs"},
        {2, "\t\ta", "\t\t\t\ta"},
        {6, "abcdefg\t", "abcdefg\t\t\t\t\t"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.tabWidth) + " " + c.line);
        TSxEditStringList list;
        list.SetTabWidth(c.tabWidth);
        list.Add(QString::fromUtf8(c.line));
        EXPECT_EQ(list.GetExpandedString(0), QString::fromUtf8(c.expanded));
        EXPECT_EQ(list.GetExpandedStringLength(0), int(strlen(c.expanded)));
        // The string is read again after the length, so a length remembered from the first reading
        // must not change the result.
        EXPECT_EQ(list.GetExpandedString(0), QString::fromUtf8(c.expanded));
    }
}

// Widths up to 1 use the blank converter, powers of two from 2 on have their own, and the rest
// take the general one. The comparison is between function addresses, so it checks the choice
// itself and not merely equal output.
TEST(SxEditStringList, TheConverterFitsTheTabWidth)
{
    const struct
    {
        int tabWidth;
        TSxConvertTabsProc converter;
    } cases[] = {
        {-1, ConvertTabsToSpace}, {0, ConvertTabsToSpace}, {1, ConvertTabsToSpace},
        {2, ConvertTabsPow2},     {8, ConvertTabsPow2},    {65536, ConvertTabsPow2},
        {3, ConvertTabsGeneral},  {6, ConvertTabsGeneral}, {100, ConvertTabsGeneral},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tabWidth);
        EXPECT_EQ(ChooseTabConverter(c.tabWidth), c.converter);
    }
    // For powers of two both converters must agree, since the choice between them may not show in
    // the text. The line has a tab at the start, tabs after short and long runs, and two in a row.
    for (const int width : {2, 4, 8, 16}) {
        bool pow2Tabs = false;
        bool generalTabs = false;
        const QString line = QStringLiteral("\tab\tcdefghijklmnopq\t\tr");
        EXPECT_EQ(ConvertTabsPow2(line, width, pow2Tabs),
                  ConvertTabsGeneral(line, width, generalTabs));
        // Both flags start as false, so a true value here was set by the converter on meeting a
        // tab.
        EXPECT_TRUE(pow2Tabs);
        EXPECT_TRUE(generalTabs);
    }
}

// The wide glyphs count in the display length and in the way to the next tab stop.
TEST(SxEditStringList, WideGlyphsCountInTheDisplayLength)
{
    // Every 'W' takes two cells.
    TSxEditStringList list([](const QString &line) {
        // The list takes the number of cells from the length of the returned text, so doubling a
        // character makes it two cells wide.
        QString wide = line;
        return wide.replace(u'W', QStringLiteral("WW"));
    });
    list.SetTabWidth(4);
    list.Add(QStringLiteral("W\tW"));
    list.Add(QStringLiteral("aW\tb\t"));
    // W fills two cells, so the tab needs two more to reach column 4. The string has four
    // characters but the display length is 6, because the second W again counts twice.
    EXPECT_EQ(list.GetExpandedString(0), QStringLiteral("W\t\tW"));
    EXPECT_EQ(list.GetExpandedStringLength(0), 6);
    EXPECT_EQ(list.GetExpandedStringLength(0), 6);
    // "aW" ends at column 3, the first tab takes one cell, b ends at 5 and the last tab runs three
    // cells to 8.
    EXPECT_EQ(list.GetExpandedString(1), QStringLiteral("aW\tb\t\t\t"));
    EXPECT_EQ(list.GetExpandedStringLength(1), 8);
    EXPECT_EQ(list.LengthOfLongestLine(), 8);
    // With tabs of one cell a tab is a blank and a blank is one cell.
    list.SetTabWidth(1);
    EXPECT_EQ(list.GetExpandedString(1), QStringLiteral("aW b "));
    EXPECT_EQ(list.GetExpandedStringLength(1), 6);
}

TEST(SxEditStringList, PutKeepsTheRangeAndRecomputesTheLength)
{
    TSxEditStringList list;
    list.Add(QStringLiteral("x"));
    list.PutRange(0, 42);
    int tag = 0;
    list.PutObject(0, &tag);
    // Reading the length first gives the list a chance to remember 1, which Put then has to
    // discard.
    EXPECT_EQ(list.GetExpandedStringLength(0), 1);
    list.Put(0, QStringLiteral("a\tb"));
    EXPECT_EQ(list.GetRange(0), 42);
    EXPECT_EQ(list.GetObject(0), &tag);
    // With the default tab width of 8 the tab covers seven cells after a, and b makes it 9.
    EXPECT_EQ(list.GetExpandedStringLength(0), 9);
    EXPECT_EQ(list.GetExpandedString(0), QStringLiteral("a\t\t\t\t\t\t\tb"));
}

TEST(SxEditStringList, LongestLineFollowsEveryChange)
{
    bool wide = false;
    // The measuring function reads the flag by reference, so the test can change all widths behind
    // the list's back, as a new font would.
    TSxEditStringList list([&wide](const QString &line) { return wide ? line + line : line; });
    list.SetText(QStringLiteral("ab\nabcd\nwxyz\na"));
    EXPECT_EQ(list.LengthOfLongestLine(), 4);

    // The cached longest line moves with Exchange, without a new scan.
    list.Exchange(1, 3);
    EXPECT_EQ(list.LengthOfLongestLine(), 4);
    // The lines are now abcd, a, wxyz and ab. Two lines share the length 4, so deleting one of
    // them must still leave 4 as the longest.
    list.Exchange(0, 3);
    EXPECT_EQ(list.LengthOfLongestLine(), 4);
    list.Delete(2);
    EXPECT_EQ(LinesOf(list), QStringList({"abcd", "a", "ab"}));
    EXPECT_EQ(list.LengthOfLongestLine(), 4);

    list.Put(1, QStringLiteral("\tq"));
    // The new line takes eight cells for the tab and one for q. With a tab width of 2 it shrinks
    // to 3, and abcd is the longest again.
    EXPECT_EQ(list.LengthOfLongestLine(), 9);
    list.SetTabWidth(2);
    EXPECT_EQ(list.LengthOfLongestLine(), 4);
    // A font change: every length is measured again.
    wide = true;
    // The list cannot notice that the measuring function now answers differently, so remembered
    // lengths must be dropped by this call.
    list.InvalidateExpandedLengths();
    EXPECT_EQ(list.LengthOfLongestLine(), 8);
    list.Clear();
    EXPECT_EQ(list.LengthOfLongestLine(), 0);
}

TEST(SxEditStringList, TheClearedHandlerSeesNoLongestLine)
{
    TSxEditStringList list;
    list.SetText(QStringLiteral("a\nlonger"));
    // Reading the length here lets the list remember 6. Clear must forget it before calling
    // OnCleared, or the handler would be told of a line that is gone.
    ASSERT_EQ(list.LengthOfLongestLine(), 6);
    int seen = -1;
    list.OnCleared = [&seen](TSxEditStringList &sender) { seen = sender.LengthOfLongestLine(); };
    list.Clear();
    EXPECT_EQ(seen, 0);
}

TEST(SxEditStringList, CharIndexesFollowEveryChange)
{
    TSxEditStringList list;
    list.SetText(QStringLiteral("ab\ncde\nf"));
    // The index counts characters before the line without the breaks: 2 + 3 = 5.
    EXPECT_EQ(list.LineCharIndex(2), 5);
    std::vector<int> seen;
    list.OnChange = [&seen](TSxEditStringList &l) { seen.push_back(l.LineCharIndex(2)); };
    list.Put(0, QStringLiteral("abcd"));
    list.Delete(0);
    list.InsertBlankLines(0, 1);
    list.DeleteLineRange(1, 5);
    list.SetText(QStringLiteral("x\r\nyz\r\n"));
    // After Put the sum is 4 + 3 = 7. Delete leaves two lines, so index 2 is outside and gives 0.
    // The blank line makes it 0 + 3, deleting all but the first line gives 0 again, and the new
    // text gives 1 + 2.
    EXPECT_EQ(seen, std::vector<int>({7, 0, 3, 0, 3}));
}

TEST(SxEditStringList, CharIndexesFollowAChangeInsideAnOpenBracket)
{
    struct Case
    {
        const char *change;
        std::function<void(TSxEditStringList &)> apply;
        QString text;
        int secondLineIndex;
    };
    const Case cases[] = {
        {"Put", [](TSxEditStringList &l) { l.Put(0, QStringLiteral("aaaaaaaaaa")); },
         QStringLiteral("aaaaaaaaaa\r\nb"), 10},
        {"Insert", [](TSxEditStringList &l) { l.Insert(0, QStringLiteral("xyz")); },
         QStringLiteral("xyz\r\na\r\nb"), 3},
        {"Delete", [](TSxEditStringList &l) { l.Delete(0); }, QStringLiteral("b"), 0},
    };
    for (const Case &c : cases) {
        TSxEditStringList list;
        list.SetText(QStringLiteral("a\nb"));
        list.BeginUpdate();
        // This reading inside the bracket lets the list remember its indexes. The change that
        // follows must discard them at once, since waiting for EndUpdate would give the old values
        // to a caller still inside the bracket.
        EXPECT_EQ(list.LineCharIndex(1), 1) << c.change;
        c.apply(list);
        EXPECT_EQ(list.Text(), c.text) << c.change;
        EXPECT_EQ(list.LineCharIndex(1), c.secondLineIndex) << c.change;
        list.EndUpdate();
    }
}

TEST(SxEditStringList, ALargeFileLoadsAndSavesWhole)
{
    QByteArray bytes;
    // The growing number shifts the two-byte character along the data, so it meets many different
    // offsets. The final LF adds an empty line, which makes 100001.
    for (int i = 0; i < 100000; ++i)
        bytes += "select col" + QByteArray::number(i) + " from \xC3\xA4\ttable;\n";
    TSxEditStringList list;
    int inserted = 0;
    list.OnInserted = [&inserted](TSxEditStringList &, int, int count) { inserted += count; };
    TBytesStream in(bytes);
    list.LoadFromStream(in);
    EXPECT_EQ(list.Count(), 100001);
    // Capacity equal to the count shows that room was made for the exact number of lines and not
    // by repeated growth steps.
    EXPECT_EQ(list.Capacity(), 100001);
    // The counts are summed, so the test holds whether the lines are reported in one notification
    // or in several.
    EXPECT_EQ(inserted, 100001);
    TBytesStream out;
    list.SaveToStream(out);
    // A plain truth check keeps a failure from printing megabytes of both texts.
    EXPECT_TRUE(out.Bytes == bytes);
}
