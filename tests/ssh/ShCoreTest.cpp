/*
 * Checks the item collection behind the algorithm lists and the terminal settings, without any
 * connection. The collection creates its items through the factory passed to its constructor, so a
 * small item type holding only a name is enough to exercise joining, copying, deleting, change
 * notices and range errors. The terminal test starts from the defaults and copies changed values
 * over them.
 */
#include "ssh/ShCore.h"
#include "ssh/ShSSHUtil.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace tolvane {

namespace {

// An item whose value is its name, standing for the algorithm items.
class TNameItem : public TShCollectionItem
{
public:
    QString GetAsString() const override { return FName; }
    // Stored trimmed and in lower case, so " AES256-CBC " reads back as "aes256-cbc".
    void SetAsString(const QString &text) override { FName = text.trimmed().toLower(); }
    void Assign(const TShCollectionItem &source) override
    {
        // An item of another type fails the cast and leaves the name as it was.
        if (const auto *item = dynamic_cast<const TNameItem *>(&source))
            FName = item->FName;
    }

private:
    QString FName;
};

std::unique_ptr<TShCollection> MakeList(const QStringList &names)
{
    auto list = std::make_unique<TShCollection>([] { return std::make_unique<TNameItem>(); });
    for (const QString &name : names)
        list->Add().SetAsString(name);
    return list;
}

} // namespace

TEST(ShCollectionTest, AsStringJoinsTheNamesInOrderWithoutBlanks)
{
    const struct { QStringList names; const char *expected; } cases[] = {
        {{"blowfish-cbc", "cast128-cbc", "aes128-cbc", "3des-cbc"},
         "blowfish-cbc,cast128-cbc,aes128-cbc,3des-cbc"},
        {{"3des-cbc"}, "3des-cbc"},
        {{}, ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(MakeList(c.names)->AsString(), QString::fromLatin1(c.expected));
    }
}

TEST(ShCollectionTest, AssigningReplacesTheItemsAndTellsTheOwner)
{
    const auto client = MakeList({"aes128-cbc", "3des-cbc"});
    const auto info = MakeList({"ssh-rsa"});
    int changes = 0;
    info->OnChange = [&](TShCollection &) { ++changes; };
    info->Assign(*client);
    info->Assign(*client); // again: still one copy of each item
    EXPECT_EQ(info->AsString(), QStringLiteral("aes128-cbc,3des-cbc"));
    EXPECT_EQ(changes, 2);
    // Self-assignment must not clear the list before copying from it. Together with the Delete
    // below it adds just one notice, taking changes from 2 to 3.
    info->Assign(*info);
    EXPECT_EQ(info->AsString(), QStringLiteral("aes128-cbc,3des-cbc"));
    // The copy is its own: changing the source leaves it alone.
    client->Items(0).SetAsString(QStringLiteral(" AES256-CBC "));
    EXPECT_EQ(client->AsString(), QStringLiteral("aes256-cbc,3des-cbc"));
    EXPECT_EQ(info->AsString(), QStringLiteral("aes128-cbc,3des-cbc"));
    info->Delete(0);
    EXPECT_EQ(info->AsString(), QStringLiteral("3des-cbc"));
    EXPECT_EQ(changes, 3);
    // One item is left, so index 1 is just past the end and -1 just before the start.
    EXPECT_THROW(info->Items(1), EShError);
    EXPECT_THROW(info->Delete(-1), EShError);
}

TEST(ShTerminalInfoTest, DefaultsAndCopies)
{
    TShTerminalInfo info;
    EXPECT_EQ(info.Cols, 80);
    EXPECT_EQ(info.Rows, 25);
    EXPECT_EQ(info.Width, 640);
    EXPECT_EQ(info.Height, 480);
    EXPECT_EQ(info.TerminalType, QStringLiteral("vt100"));
    EXPECT_FALSE(info.IsTerminalTypeStored());
    TShTerminalInfo other;
    other.Cols = 132;
    other.TerminalType = QStringLiteral("xterm");
    // Assign carries the type over, and xterm differs from the default vt100, so the stored flag
    // turns true.
    info.Assign(other);
    EXPECT_EQ(info.Cols, 132);
    EXPECT_TRUE(info.IsTerminalTypeStored());
}

} // namespace tolvane
