/*
 * Exercises blob streams that a data set hands out for its fields, covering reading, seeking,
 * writing inside an edit and the cases that are refused. Each test builds its own open two-row
 * table with a recording link attached, then asks it for streams by field name and mode. The
 * streams act on the current record, so the writing tests call Edit or Append first. Inner blocks
 * end a writing stream's life before link events are compared or the record is posted, because
 * closing the stream is part of what is checked.
 */
#include "data/memory/UBlobStream.h"

#include "QStringPrinter.h"
#include "TestMemDataSet.h"

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

struct TBlobTable
{
    // The cursor starts on the first row, whose DATA holds ten bytes. The second row is null in
    // each blob field and otherwise only counts as a record.
    TTestMemDataSet Ds{{{"ID", dtInt32}, {"DATA", dtBlob}, {"NOTE", dtMemo}, {"WIDE", dtWideMemo}},
                       {{Variant(1), Variant(QByteArray("0123456789")), Variant("h\xC3\xA9llo"),
                         Variant(QStringLiteral("h\u00e9llo"))},
                        {Variant(2), Variant(), Variant(), Variant()}}};
    TDataSource Source{&Ds};
    // Declared last, so it is destroyed first, while the source and data set it is attached to
    // still exist.
    TRecordingLink Link;

    TBlobTable()
    {
        Link.SetDataSource(&Source);
        Ds.Open();
    }
    TField *Field(const char *name) { return Ds.FieldByName(QString::fromLatin1(name)); }
    std::unique_ptr<TStream> Stream(const char *name, TBlobStreamMode mode)
    {
        return Ds.CreateBlobStream(Field(name), mode);
    }
};

// Rewinds before reading, so the caller's position does not matter, and leaves the stream wherever
// the read ended.
QByteArray ReadAll(TStream &stream)
{
    QByteArray bytes(int(stream.Size()), '\0');
    stream.SetPosition(0);
    bytes.resize(int(stream.Read(bytes.data(), bytes.size())));
    return bytes;
}

// Reads from the current position and shrinks the array to the count that Read returned. A short
// read gives a shorter array, and a read at or past the end gives an empty one.
QByteArray ReadPiece(TStream &stream, qint64 count)
{
    QByteArray bytes(int(count), '\0');
    bytes.resize(int(stream.Read(bytes.data(), count)));
    return bytes;
}

} // namespace

TEST(TBlobStream, ReadsAndSeeksInPieces)
{
    TBlobTable t;
    auto stream = t.Stream("DATA", bmRead);
    EXPECT_EQ(stream->Size(), 10);
    EXPECT_EQ(ReadPiece(*stream, 4), QByteArray("0123"));
    EXPECT_EQ(ReadPiece(*stream, 4), QByteArray("4567"));
    EXPECT_EQ(ReadPiece(*stream, 4), QByteArray("89")); // stops at the end
    EXPECT_EQ(stream->Position(), 10);
    // Offsets from the end are negative to go back: 10 - 3 = 7.
    EXPECT_EQ(stream->Seek(-3, soEnd), 7);
    EXPECT_EQ(ReadPiece(*stream, 100), QByteArray("789"));
    // The read of 100 delivered three bytes and stopped at 10, so going back 5 lands on 5.
    EXPECT_EQ(stream->Seek(-5, soCurrent), 5);
    EXPECT_EQ(ReadPiece(*stream, 2), QByteArray("56"));
    // Past the end is allowed and reads nothing.
    EXPECT_EQ(stream->Seek(20, soBeginning), 20);
    EXPECT_EQ(ReadPiece(*stream, 4), QByteArray());
    // 20 - 30 is returned as -10, not clamped to 0, and reading there yields nothing.
    EXPECT_EQ(stream->Seek(-30, soCurrent), -10);
    EXPECT_EQ(ReadPiece(*stream, 4), QByteArray());

    // Text BLOBs: a memo holds UTF-8, a wide memo UTF-16.
    EXPECT_EQ(ReadAll(*t.Stream("NOTE", bmRead)), QByteArray("h\xC3\xA9llo"));
    auto wide = t.Stream("WIDE", bmRead);
    // Five UTF-16 units of two bytes each. The same text takes six bytes in NOTE, where the
    // accented letter needs two.
    EXPECT_EQ(wide->Size(), 10);
    const QByteArray utf16 = ReadAll(*wide);
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t *>(utf16.constData()),
                                 utf16.size() / 2),
              QStringLiteral("h\u00e9llo"));
}

TEST(TBlobStream, WritesTruncatesAndSizesInPlace)
{
    TBlobTable t;
    t.Ds.Edit();
    // Cleared after Edit, so that the comparison further down sees only what the stream itself
    // reports.
    t.Link.Events.clear();
    {
        auto stream = t.Stream("DATA", bmWrite);
        EXPECT_EQ(stream->Size(), 0); // writing empties the value at once
        EXPECT_TRUE(t.Field("DATA")->IsNull());
        EXPECT_EQ(stream->Write("ab", 2), 2);
        EXPECT_EQ(stream->Write("cd", 2), 2);
        EXPECT_EQ(stream->Position(), 4);
        // Neither the emptying nor the two writes notify the link while the stream is open.
        EXPECT_TRUE(t.Link.Events.empty());
    }
    // Closing a stream that changed the value tells the links.
    EXPECT_EQ(t.Link.Events, (std::vector<std::string>{"field DATA"}));
    EXPECT_TRUE(t.Field("DATA")->Modified);
    EXPECT_EQ(t.Field("DATA")->GetAsBytes(), QByteArray("abcd"));

    const struct
    {
        const char *step;
        std::function<void(TStream &)> action;
        const char *value; // null: the field is null
    } steps[] = {
        {"read-write keeps the value and writes from the start",
         [](TStream &s) { s.Write("XY", 2); }, "XYcd"},
        {"writing past the end grows it", [](TStream &s) { s.Seek(0, soEnd); s.Write("ef", 2); },
         "XYcdef"},
        {"size cuts it", [](TStream &s) { s.SetSize(3); }, "XYc"},
        {"truncation cuts at the position",
         [](TStream &s) { s.Seek(1, soBeginning); static_cast<TBlobStream &>(s).Truncate(); }, "X"},
        {"truncation at 0 makes it null", [](TStream &s) { static_cast<TBlobStream &>(s).Truncate(); },
         nullptr},
    };
    // The steps build on each other, each starting from the value the last one left: abcd, XYcd,
    // XYcdef, XYc, X, null. Each gets a new stream at position 0, which is why the final Truncate,
    // with no seek before it, cuts everything.
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        {
            auto stream = t.Stream("DATA", bmReadWrite);
            s.action(*stream);
        }
        if (s.value)
            EXPECT_EQ(t.Field("DATA")->GetAsBytes(), QByteArray(s.value));
        else
            EXPECT_TRUE(t.Field("DATA")->IsNull());
    }

    // A cancelled edit gets the value back; a posted one keeps it.
    t.Ds.Cancel();
    EXPECT_EQ(t.Field("DATA")->GetAsBytes(), QByteArray("0123456789"));
    t.Ds.Edit();
    {
        auto stream = t.Stream("NOTE", bmWrite);
        stream->Write("new", 3);
    }
    t.Ds.Post();
    EXPECT_EQ(t.Field("NOTE")->AsString(), QStringLiteral("new"));

    // A new record takes its value through a stream too.
    t.Ds.Append();
    t.Field("ID")->SetAsInteger(3);
    {
        auto stream = t.Stream("WIDE", bmWrite);
        const QString text = QStringLiteral("wide \u263a");
        // Write counts bytes while QString counts UTF-16 units, hence the doubling: six units make
        // 12 bytes.
        stream->Write(text.utf16(), text.size() * 2);
    }
    t.Ds.Post();
    EXPECT_EQ(t.Field("WIDE")->AsString(), QStringLiteral("wide \u263a"));
    EXPECT_EQ(t.Ds.RecordCount(), 3);
}

TEST(TBlobStream, RefusesToWriteOutsideAnEditAndWithoutARecord)
{
    TBlobTable t;
    // The data set is not in edit mode either, yet writing NOTE reports the read-only field, so
    // that check comes before the one on the state.
    t.Field("NOTE")->ReadOnly = true;
    const struct
    {
        const char *field;
        TBlobStreamMode mode;
        const char *error;
    } cases[] = {
        {"DATA", bmRead, "no error"},
        {"DATA", bmWrite, "Test: Dataset not in edit or insert mode"},
        {"DATA", bmReadWrite, "Test: Dataset not in edit or insert mode"},
        {"NOTE", bmWrite, "Test: Field 'NOTE' cannot be modified"},
        {"NOTE", bmRead, "no error"},
        {"ID", bmRead, "Invalid class typecast"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(ErrorOf([&] { t.Stream(c.field, c.mode); }), QString::fromLatin1(c.error));
    }
    // A field already changed in this edit is not checked again.
    t.Field("DATA")->Modified = true;
    // Edit was never called, and this same request was refused in the table above. The Modified
    // flag alone lets it through.
    EXPECT_EQ(ErrorOf([&] { t.Stream("DATA", bmReadWrite); }), QStringLiteral("no error"));

    // Without a current record the stream reads and writes nothing.
    t.Ds.SetFilter(QStringLiteral("ID > 5"));
    // The highest ID is 2, so the filter hides both rows and leaves an open data set with no
    // current record.
    t.Ds.SetFiltered(true);
    ASSERT_TRUE(t.Ds.IsEmpty());
    auto stream = t.Stream("DATA", bmRead);
    EXPECT_FALSE(static_cast<TBlobStream &>(*stream).Opened());
    char buffer[4];
    EXPECT_EQ(stream->Read(buffer, 4), 0);
    // Without a record, Write returns 0 instead of raising, even though the stream was opened for
    // reading.
    EXPECT_EQ(stream->Write("ab", 2), 0);
    EXPECT_EQ(stream->Size(), 0);
}
