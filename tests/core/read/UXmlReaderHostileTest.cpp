// The XML reader on files as they come from outside: values must arrive as the file has them,
// and a file that cannot be read so is refused whole.
#include "core/read/UXmlReader.h"

#include "TestFiles.h"
#include "core/read/UXmlDocCache.h"
#include "platform/UException.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

class TXmlReaderHostileTest : public TTempFolderTest
{
protected:
    void TearDown() override { TXmlDocCache::Clear(); }

    void Open(const QByteArray &xml, const QStringList &selected = {})
    {
        Reader.SetFileName(WriteFile(QStringLiteral("in.xml"), xml));
        Reader.SetDataItem(QStringLiteral("<r>|<rec>"));
        Reader.SetSelectedColumnNames(selected);
        Reader.Open();
    }
    // The first row's value of the named column.
    QString Value(const QString &column)
    {
        for (int i = 0; i < Reader.GetFieldCount(); ++i)
            if (Reader.GetFieldName(i) == column) {
                Reader.GotoIndex(1);
                return Reader.GetValue(i);
            }
        ADD_FAILURE() << "no column " << column.toStdString();
        return {};
    }

    TXmlReader Reader;
};

} // namespace

TEST_F(TXmlReaderHostileTest, ValuesKeepTheirCharactersAndLineBreaks)
{
    const struct
    {
        const char *label;
        QByteArray text;
        const char *value;
    } cases[] = {
        // An LF was read as CR LF: a value the file does not have.
        {"line feeds", "line1\nline2\r\nline3", "line1\nline2\nline3"},
        {"quotes and backslashes", "it's \\ \"q\" :name ?", "it's \\ \"q\" :name ?"},
        {"characters beyond the BMP", "\xF0\x9F\x98\x80 &#x1F600;",
         "\xF0\x9F\x98\x80 \xF0\x9F\x98\x80"},
        {"a lone ampersand", "Tom & Jerry; &amp", "Tom & Jerry; &amp"},
        // Only the text before the first comment, instruction or section was read.
        {"text split by a comment", "a<!-- c -->b", "ab"},
        {"text split by an instruction", "a<?pi x?>b", "ab"},
        {"\"]]>\" written as two sections", "<![CDATA[x]]]]><![CDATA[>y]]>", "x]]>y"},
        {"text and a section", " a <![CDATA[<b> ]]>", "a<b>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        Open("<r><rec><id>1</id><v>" + c.text + "</v></rec></r>");
        EXPECT_EQ(Value(QStringLiteral("v")), QString::fromUtf8(c.value));
        TXmlDocCache::Clear();
    }
}

TEST_F(TXmlReaderHostileTest, FilesWhoseValuesCannotBeReadAsWrittenAreRefused)
{
    const struct
    {
        const char *label;
        QByteArray xml;
        const char *message;
    } cases[] = {
        {"entity of the document", "<!DOCTYPE r [<!ENTITY e \"x\">]><r><rec><v>&e;</v></rec></r>",
         "unresolved reference (\"&e;\")"},
        {"undeclared entity", "<r><rec v=\"&nbsp;\"/></r>", "unresolved reference (\"&nbsp;\")"},
        {"character reference to no character", "<r><rec><v>&#0;</v></rec></r>",
         "unresolved reference (\"&#0;\")"},
        {"NUL", QByteArray("<r><rec><v>a\0b</v></rec></r>", 26), "illegal character (NUL)"},
        {"second root", "<r><rec><v>1</v></rec></r><r><rec><v>2</v></rec></r>",
         "element after the root element"},
        {"text after the root", "<r><rec><v>1</v></rec></r>junk", "text after the root element"},
        {"declaration after the start",
         "<!-- c --><?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
         "<r><rec><v>caf\xC3\xA9</v></rec></r>",
         "misplaced declaration"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        try {
            Open(c.xml);
            ADD_FAILURE() << "opened";
        } catch (const Exception &error) {
            EXPECT_TRUE(error.Message().startsWith(QString::fromUtf8(c.message)))
                << error.Message().toStdString();
        }
        TXmlDocCache::Clear();
    }
}

// Thousands of attributes made finding the selected columns a walk over every column for each
// of them.
TEST_F(TXmlReaderHostileTest, ARecordWithManyAttributesIsRead)
{
    constexpr int Count = 20000;
    QByteArray xml = "<r><rec";
    QStringList selected;
    for (int i = 1; i <= Count; ++i) {
        xml += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
        selected.append(QStringLiteral("A%1").arg(i)); // found without regard to case
    }
    selected.append(QStringLiteral("missing"));
    Open(xml + "/></r>", selected);
    ASSERT_EQ(Reader.GetFieldCount(), Count);
    EXPECT_EQ(Value(QStringLiteral("a20000")), QStringLiteral("20000"));
}
