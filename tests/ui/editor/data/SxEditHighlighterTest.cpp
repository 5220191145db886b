/*
 * Checks the highlighter base class through a small concrete scanner, which supplies the token
 * rules while line handling, attributes, change events and storage come from the base. Scanning
 * tests set a line, read the current token and call NextToken until EndOfLine; the range left by
 * one line is put back before the next, which is how an open comment carries over. Other tests
 * follow an attribute change from its setter to the listeners, or from one highlighter to another
 * through Assign or a settings store. The two fixtures keep their state in members, so each test
 * starts with its own listener record or its own store in a temporary directory.
 */
#include "ui/editor/data/SxEditHighlighter.h"

#include "platform/USettingsStore.h"
#include "tests/support/QStringPrinter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Identifiers, the keyword "select", blanks, one-character symbols and {block comments} that
// may span lines (range 1 inside one).
class TTinyHighlighter : public TSxCustomHighlighter
{
public:
    // The numeric values matter twice: they index the table in TokenAttribute, and they appear as
    // the kind in the strings expected from ScanLine, such as 2 for a keyword and 5 for a comment.
    enum TKind { tkNull, tkIdent, tkKey, tkSpace, tkSymbol, tkComment };

    explicit TTinyHighlighter(bool caseSensitive = false)
    {
        FCaseSensitive = caseSensitive;
        Comment = Add("Comment");
        Ident = Add("Identifier");
        Key = Add("Reserved_Word");
        Space = Add("Space");
        Symbol = Add("Symbol");
        // Bold and navy are set inside the constructor and so count as defaults: a fresh instance
        // reports no attribute value as stored.
        Key->SetStyle(fsBold);
        Comment->SetForeground(clNavy);
        HookAttributesChange();
        FDefaultFilter = QStringLiteral("Tiny files (*.tiny)|*.tiny");
    }
    static QString GetLanguageName() { return QStringLiteral("Tiny"); }
    QString LanguageName() const override { return GetLanguageName(); }
    QString SampleSource() const override { return FSample; }
    void SetSampleSource(const QString &value) override { FSample = value; }

    TSxHighlighterAttributes *DefaultAttribute(int index) const override
    {
        switch (index) {
        case daComment:
            return Comment;
        case daIdentifier:
            return Ident;
        case daKeyword:
            return Key;
        case daWhitespace:
            return Space;
        case daSymbol:
            return Symbol;
        default:
            return nullptr;
        }
    }
    // This only reflects the last scan. FKind changes in NextToken, so restoring or resetting the
    // range does not by itself alter the answer.
    bool EndOfLine() const override { return FKind == tkNull; }
    int TokenKind() const override { return FKind; }
    TSxHighlighterAttributes *TokenAttribute() const override
    {
        // Entries follow the order of TKind, so a new kind needs its attribute at the same
        // position here. tkNull maps to a null attribute, which a caller meets at the end of a
        // line.
        TSxHighlighterAttributes *const byKind[] = {nullptr, Ident, Key, Space, Symbol, Comment};
        return byKind[FKind];
    }
    TSxRange CurrentRange() const override { return FInComment ? 1 : 0; }
    // Any value other than 1 means outside a comment.
    void RestoreRange(TSxRange value) override { FInComment = value == 1; }
    void ResetRangeState() override { FInComment = false; }

    void NextToken() override
    {
        FTokenPos = FRun;
        // An open comment takes precedence over the other rules, so text that would otherwise be
        // words or blanks is swallowed until the closing brace. In "still", scanned with range 1,
        // the whole line is one token of kind 5.
        if (FInComment || FLine[FRun] == u'{')
            ScanComment();
        else if (AtLineEnd(FRun))
            FKind = tkNull;
        else if (FLine[FRun] == u' ') {
            while (FLine[FRun] == u' ')
                ++FRun;
            FKind = tkSpace;
        } else if (IsIdentChar(FLine[FRun])) {
            // TokenEquals receives only the keyword, so the start and length of the scanned word
            // have to be in place before it is called. The length keeps "selects", seven
            // characters long, an identifier.
            FToIdent = FLine + FRun;
            while (IsIdentChar(FLine[FRun]))
                ++FRun;
            FStringLen = FRun - FTokenPos;
            FKind = TokenEquals(u"select") ? tkKey : tkIdent;
        } else {
            ++FRun;
            FKind = tkSymbol;
        }
        // The base step runs last, when FTokenPos and FRun already enclose the finished token.
        TSxCustomHighlighter::NextToken();
    }

    // Differs from the constructor's "Comment" only in letter case, to show that names are
    // compared without regard to it.
    TSxHighlighterAttributes *AddDuplicate() { return Add("comment"); }

    // Plain pointers to attributes whose ownership went to the base through AddAttribute; they
    // must not be deleted here.
    TSxHighlighterAttributes *Comment, *Ident, *Key, *Space, *Symbol;

private:
    TSxHighlighterAttributes *Add(const char *name)
    {
        return AddAttribute(std::make_unique<TSxHighlighterAttributes>(
            QString::fromUtf8(name), QString::fromUtf8(name) + QStringLiteral(" style")));
    }
    void ScanComment()
    {
        // Without this test an empty line inside a comment would give a comment token of no length
        // again and again, and a loop waiting for EndOfLine would not finish. FInComment is left
        // set, so the range stays 1 for the next line.
        if (AtLineEnd(FRun)) {
            FKind = tkNull;
            return;
        }
        FInComment = true;
        FKind = tkComment;
        // The character is consumed before the flag is updated, so the closing brace belongs to
        // the comment. For "end} selects" the token is "end}" and FRun stops at 4, where the blank
        // begins.
        while (!AtLineEnd(FRun) && FInComment)
            FInComment = FLine[FRun++] != u'}';
    }

    TKind FKind = tkNull;
    bool FInComment = false;
    QString FSample;
};

// The other class, for Assign.
class TOtherHighlighter : public TTinyHighlighter
{
};

// "text@start:kind" for each token of a line, then "|range".
QString ScanLine(TSxCustomHighlighter &highlighter, const QString &line)
{
    QStringList tokens;
    // SetLineText already scans the first token, which is why the loop reads before it advances.
    // The range is not reset here: the line is scanned in whatever state the caller left.
    highlighter.SetLineText(line, 0);
    while (!highlighter.EndOfLine()) {
        tokens << QStringLiteral("%1@%2:%3")
                      .arg(highlighter.TokenText())
                      .arg(highlighter.TokenStart())
                      .arg(highlighter.TokenKind());
        highlighter.NextToken();
    }
    return tokens.join(u' ') + QStringLiteral("|%1").arg(highlighter.CurrentRange());
}

} // namespace

// Follows one comment over several lines: "{open" leaves range 1, the empty line keeps it, and
// "end}" brings it back to 0. The last case shows that a carriage return ends the line, so the "b"
// after it is not scanned.
TEST(SxEditHighlighter, ScansTokensAndCarriesTheRangeBetweenLines)
{
    const struct { const char *line, *expected; } lines[] = {
        {"SeLeCt a1,b", "SeLeCt@0:2  @6:3 a1@7:1 ,@9:4 b@10:1|0"},
        {"", "|0"},
        {"x {open", "x@0:1  @1:3 {open@2:5|1"},
        {"still", "still@0:5|1"},
        {"", "|1"},
        {"end} selects", "end}@0:5  @4:3 selects@5:1|0"},
        {"a\rb", "a@0:1|0"}};
    TTinyHighlighter highlighter;
    highlighter.ResetRangeState();
    TSxRange range = 0;
    for (const auto &c : lines) {
        SCOPED_TRACE(c.line);
        // The range must be restored before the line is set, because setting the line scans its
        // first token and that scan depends on the range.
        highlighter.RestoreRange(range);
        EXPECT_EQ(ScanLine(highlighter, QString::fromUtf8(c.line)), QString::fromUtf8(c.expected));
        range = highlighter.CurrentRange();
    }
}

TEST(SxEditHighlighter, CaseDecidesOnlyTheLookUpNeverTheTokenText)
{
    TTinyHighlighter insensitive;
    EXPECT_EQ(ScanLine(insensitive, QStringLiteral("SELECT")), u"SELECT@0:2|0");
    // With case sensitivity on, "SELECT" drops to an identifier (1) while "select" stays a keyword
    // (2). The token text keeps its original spelling in both modes.
    TTinyHighlighter sensitive(true);
    EXPECT_EQ(ScanLine(sensitive, QStringLiteral("SELECT select")),
              u"SELECT@0:1  @6:3 select@7:2|0");
}

TEST(SxEditHighlighter, SkipToEndOfLineEndsTheScan)
{
    TTinyHighlighter highlighter;
    highlighter.SetLineText(QStringLiteral("a b {c"), 3);
    // Skipping has to scan the remaining tokens and not just jump to the end: the range becomes 1
    // only when "{c" is reached.
    highlighter.SkipToEndOfLine();
    EXPECT_TRUE(highlighter.EndOfLine());
    EXPECT_EQ(highlighter.CurrentRange(), 1);
}

// Fillers stand in front of their wide glyph and belong to its token. In "中 中" the expanded line
// is filler, glyph, blank, filler, glyph, so the blank moves from 1 to 2 and the second glyph from
// 2 to 3. The last case has two fillers before one glyph, and both go into that token's expanded
// text.
TEST(SxEditHighlighter, ExpandedPositionsCountTheFillersOfWideGlyphs)
{
    const QChar filler(SxGlyphFiller);
    const struct
    {
        QString text, expanded;
        // token start, expanded start, expanded text of each token
        std::vector<std::tuple<int, int, QString>> tokens;
    } cases[] = {
        {QStringLiteral("中a"), QString(filler) + QStringLiteral("中a"),
         {{0, 0, QString(filler) + QStringLiteral("中")}, {1, 2, QStringLiteral("a")}}},
        {QStringLiteral("中 中"), QString(filler) + QStringLiteral("中 ") + filler + u'中',
         {{0, 0, QString(filler) + u'中'}, {1, 2, QStringLiteral(" ")},
          {2, 3, QString(filler) + u'中'}}},
        {QStringLiteral("ab 中"), QStringLiteral("ab ") + filler + filler + u'中',
         {{0, 0, QStringLiteral("ab")}, {2, 2, QStringLiteral(" ")},
          {3, 3, QString(filler) + filler + u'中'}}}};
    TTinyHighlighter highlighter;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        highlighter.SetLineWithExpansion(c.text, c.expanded, 0);
        for (const auto &[start, expandedStart, expandedText] : c.tokens) {
            // ASSERT stops the test if the line ends too early, before the token accessors are
            // read without a token.
            ASSERT_FALSE(highlighter.EndOfLine());
            EXPECT_EQ(highlighter.TokenStart(), start);
            EXPECT_EQ(highlighter.ExpandedTokenStart(), expandedStart);
            EXPECT_EQ(highlighter.ExpandedTokenText(), expandedText);
            highlighter.NextToken();
        }
        EXPECT_TRUE(highlighter.EndOfLine());
    }
    // Without an expanded line the expanded position is the token's own.
    highlighter.SetLineText(QStringLiteral("中a"), 0);
    // The highlighter still comes from the loop above, so this also shows that an earlier expanded
    // line has no lasting effect: "a" is at 1, where the first case put it at 2.
    highlighter.NextToken();
    EXPECT_EQ(highlighter.ExpandedTokenStart(), 1);
    EXPECT_EQ(highlighter.ExpandedTokenText(), u"a");
}

TEST(SxEditHighlighter, AttributesAreSortedByStorageNameAndUnique)
{
    TTinyHighlighter highlighter;
    QStringList names;
    for (int i = 0; i < highlighter.AttributeCount(); ++i)
        names << highlighter.GetAttribute(i)->StorageName();
    EXPECT_EQ(names.join(u','), u"Comment,Identifier,Reserved_Word,Space,Symbol");
    // An index just outside either end gives null and not an error.
    EXPECT_EQ(highlighter.GetAttribute(-1), nullptr);
    EXPECT_EQ(highlighter.GetAttribute(highlighter.AttributeCount()), nullptr);
    try {
        highlighter.AddDuplicate();
        FAIL() << "no error";
    } catch (const EStringListError &error) {
        EXPECT_EQ(error.Message(), u"String list does not allow duplicates");
    }
    // The refused attribute must not stay behind in the list.
    EXPECT_EQ(highlighter.AttributeCount(), 5);
}

TEST(SxEditHighlighter, OnlyValuesChangedAfterConstructionAreStored)
{
    TTinyHighlighter highlighter;
    for (int i = 0; i < highlighter.AttributeCount(); ++i) {
        const TSxHighlighterAttributes *attribute = highlighter.GetAttribute(i);
        SCOPED_TRACE(attribute->StorageName().toStdString());
        EXPECT_FALSE(attribute->IsBackgroundStored() || attribute->IsForegroundStored()
                     || attribute->IsStyleStored());
    }
    // Stored state is tracked for each value separately: a new foreground leaves the bold style
    // and the background unmarked.
    highlighter.Key->SetForeground(clRed);
    EXPECT_TRUE(highlighter.Key->IsForegroundStored());
    EXPECT_FALSE(highlighter.Key->IsStyleStored());
    EXPECT_FALSE(highlighter.Key->IsBackgroundStored());
}

namespace {

class TSxHighlighterNotifyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The listener is registered with an owner and a number besides the callback. Those two
        // identify it on removal, where the callback is passed as null.
        FHighlighter.AddChangeListener(
            {[this](TObject *sender) { Senders.push_back(sender); }, this, 1});
    }
    TTinyHighlighter FHighlighter;
    std::vector<TObject *> Senders;
};

} // namespace

TEST_F(TSxHighlighterNotifyTest, ListenersHearEffectiveChangesWithTheirSender)
{
    // Both calls set what is already there, since a highlighter starts enabled and the keyword
    // starts bold, so no event is due.
    FHighlighter.SetEnabled(true);
    FHighlighter.Key->SetStyle(fsBold);
    EXPECT_TRUE(Senders.empty());
    FHighlighter.SetEnabled(false);
    FHighlighter.Key->SetStyle(fsItalic);
    // A change to the highlighter itself arrives with a null sender, a change to an attribute with
    // that attribute as sender.
    EXPECT_EQ(Senders, (std::vector<TObject *>{nullptr, FHighlighter.Key}));
    FHighlighter.NotifyAttributesChanged(&FHighlighter);
    EXPECT_EQ(Senders.back(), &FHighlighter);
    FHighlighter.RemoveChangeListener({nullptr, this, 1});
    FHighlighter.SetEnabled(true);
    // Still the three events from before the removal, although Enabled did change once more.
    EXPECT_EQ(Senders.size(), 3u);
}

TEST_F(TSxHighlighterNotifyTest, UpdatesAndLoadingDeferToOneNotification)
{
    // Updates nest, so only the outermost EndUpdate notifies. Two attributes changed, yet one
    // event arrives, and its sender is null because it no longer stands for a single attribute.
    FHighlighter.BeginUpdate();
    FHighlighter.BeginUpdate();
    FHighlighter.Key->SetForeground(clRed);
    FHighlighter.Ident->SetForeground(clRed);
    FHighlighter.EndUpdate();
    EXPECT_TRUE(Senders.empty());
    FHighlighter.EndUpdate();
    EXPECT_EQ(Senders, std::vector<TObject *>{nullptr});
    // A pair with no change in between sends nothing, so the count stays at 1.
    FHighlighter.BeginUpdate();
    FHighlighter.EndUpdate();
    EXPECT_EQ(Senders.size(), 1u);

    Senders.clear();
    // Loading holds events back in the same way: the colour change and the disabling are reported
    // together by Loaded.
    FHighlighter.BeginLoading();
    FHighlighter.Key->SetForeground(clBlue);
    FHighlighter.SetEnabled(false);
    EXPECT_TRUE(Senders.empty());
    FHighlighter.Loaded();
    EXPECT_EQ(Senders, std::vector<TObject *>{nullptr});
}

TEST(SxEditHighlighter, AssignTakesStylesFilterAndEnabledButNotOptions)
{
    TTinyHighlighter source;
    source.Key->SetForeground(clRed);
    source.Comment->SetStyle(fsItalic);
    source.SetDefaultFilter(QStringLiteral("*.t"));
    source.SetEnabled(false);
    source.SetSampleSource(QStringLiteral("select"));
    source.Options().Title = QStringLiteral("title");

    TTinyHighlighter same;
    same.Assign(source);
    EXPECT_EQ(same.Key->Foreground(), clRed);
    EXPECT_EQ(same.Comment->Style(), TFontStyles(fsItalic));
    EXPECT_EQ(same.DefaultFilter(), u"*.t");
    EXPECT_FALSE(same.Enabled());
    EXPECT_EQ(same.SampleSource(), u"select");
    EXPECT_EQ(same.Options().Title, QString());

    // TOtherHighlighter adds nothing to its parent, so only the class differs. That is enough to
    // leave the sample source uncopied, while the attribute colours still come across.
    TOtherHighlighter other;
    other.Assign(source);
    EXPECT_EQ(other.Key->Foreground(), clRed);
    EXPECT_EQ(other.SampleSource(), QString());
}

TEST(SxEditHighlighter, AttributeAssignNotifiesOnceWhenSomethingDiffered)
{
    TSxHighlighterAttributes source(QStringLiteral("Source"), QStringLiteral("s"));
    source.SetForeground(clRed);
    source.SetStyle(fsBold | fsUnderline);
    TSxHighlighterAttributes target(QStringLiteral("Target"), QStringLiteral("t"));
    int changes = 0;
    target.OnChange = [&](TObject *sender) {
        EXPECT_EQ(sender, &target);
        ++changes;
    };
    // Name, colour and style all differ, but one event covers them together. The style reads 5 as
    // an integer: bold is 1 and underline is 4. The second Assign finds nothing different and
    // stays silent.
    target.Assign(source);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(target.StorageName(), u"Source");
    EXPECT_EQ(target.StyleAsInteger(), 5);
    target.Assign(source);
    EXPECT_EQ(changes, 1);
}

// The three classes are not complements of each other: a full stop breaks words without being
// white, while "ä" and the delete character are white without breaking words. None of the sampled
// identifier characters falls into another class.
TEST(SxEditHighlighter, CharacterClasses)
{
    TTinyHighlighter highlighter;
    const struct { char16_t c; bool ident, wordBreak, white; } cases[] = {
        {u'a', true, false, false},  {u'_', true, false, false},  {u'7', true, false, false},
        {u' ', false, true, true},   {u'\t', false, true, true},  {u'.', false, true, false},
        {u'@', false, true, false},  {u'`', false, true, false},  {u'~', false, true, false},
        {u'\\', false, true, false}, {u'§', false, true, false},  {u'°', false, true, false},
        {u'´', false, true, false},  {u'ä', false, false, true},  {u'\x7f', false, false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.c));
        EXPECT_EQ(highlighter.IsIdentChar(c.c), c.ident);
        EXPECT_EQ(highlighter.IsWordBreakChar(c.c), c.wordBreak);
        EXPECT_EQ(highlighter.IsWhiteChar(c.c), c.white);
    }
}

TEST(SxEditHighlighter, ClassLevelDescriptionsAndRegistration)
{
    TTinyHighlighter tiny;
    EXPECT_EQ(TSxCustomHighlighter::GetLanguageName(), u"<Unknown>");
    // The tiny highlighter overrides LanguageName but gives no friendly name, so the base default
    // shows through.
    EXPECT_EQ(tiny.FriendlyLanguageName(), u"<Unknown>");
    EXPECT_EQ(tiny.Capabilities(), unsigned(hcRegistry));
    // The list is shared by the whole process, so the test measures growth and not an absolute
    // count. Registering the same class twice adds one entry.
    const int before = HighlighterList().Count();
    RegisterHighlighter(SxHighlighterClassOf<TTinyHighlighter>());
    RegisterHighlighter(SxHighlighterClassOf<TTinyHighlighter>());
    // Must hold before going on, since the next line uses the old count as the index of the new
    // entry.
    ASSERT_EQ(HighlighterList().Count(), before + 1);
    const TSxCustomHighlighterClass &registered = HighlighterList()[before];
    EXPECT_EQ(registered.LanguageName(), u"Tiny");
    EXPECT_EQ(registered.Create()->LanguageName(), u"Tiny");
}

namespace {

class TSxHighlighterStoreTest : public testing::Test
{
protected:
    TSettingsStore &Store() { return FStore; }
    QTemporaryDir FDir;
    // Declared after FDir because its initializer needs the path. Members are destroyed in reverse
    // order, so the store goes before its directory is removed.
    TSettingsStore FStore{FDir.filePath(QStringLiteral("registry.ini"))};
};

} // namespace

TEST_F(TSxHighlighterStoreTest, AttributesRoundTripThroughTheRegistry)
{
    TTinyHighlighter saved;
    saved.Key->SetBackground(clYellow);
    saved.Key->SetStyle(fsBold | fsStrikeOut);
    ASSERT_TRUE(saved.SaveToRegistryKey(Store(), QStringLiteral("Software\\Tiny")));
    // Each attribute has a subkey named after its storage name, and the style is stored as an
    // integer: bold 1 plus strike-out 8 gives 9.
    EXPECT_EQ(Store().ReadInteger(QStringLiteral("Software\\Tiny\\Reserved_Word"),
                                  QStringLiteral("Style")),
              9);

    TTinyHighlighter loaded;
    EXPECT_TRUE(loaded.LoadFromRegistryKey(Store(), QStringLiteral("Software\\Tiny")));
    EXPECT_EQ(loaded.Key->Background(), clYellow);
    EXPECT_EQ(loaded.Key->Style(), saved.Key->Style());
    EXPECT_EQ(loaded.Comment->Foreground(), clNavy);

    EXPECT_FALSE(loaded.LoadFromRegistryKey(Store(), QStringLiteral("Software\\Missing")));
    // A missing attribute key fails the load; the others still load, and missing values keep
    // what the attribute had.
    Store().DeleteKey(QStringLiteral("Software\\Tiny\\Comment"));
    Store().DeleteValue(QStringLiteral("Software\\Tiny\\Symbol"), QStringLiteral("Foreground"));
    // "Comment" sorts before "Space", so finding green there shows that loading goes on after the
    // missing key.
    Store().WriteInteger(QStringLiteral("Software\\Tiny\\Space"), QStringLiteral("Foreground"),
                         clGreen);
    TTinyHighlighter partly;
    // The teal set here has to survive the load, because the stored foreground of "Symbol" was
    // deleted above.
    partly.Symbol->SetForeground(clTeal);
    EXPECT_FALSE(partly.LoadFromRegistryKey(Store(), QStringLiteral("Software\\Tiny")));
    EXPECT_EQ(partly.Space->Foreground(), clGreen);
    EXPECT_EQ(partly.Symbol->Foreground(), clTeal);
}

// One comma-separated string holds it all. The third field has the style letters, the fourth and
// fifth choose the default foreground and background, the sixth and seventh are colour indexes. In
// the first case 4 gives navy and 14 gives aqua; in the third the default background makes the
// empty last field acceptable. Index 16, a missing field or a non-numeric index fails and leaves
// the attribute as created.
TEST_F(TSxHighlighterStoreTest, ColorSettingsInTheOldLayout)
{
    const struct
    {
        const char *value;
        bool loaded;
        TColor foreground, background;
        int style;
    } cases[] = {
        {"x,y,BU,0,0,4,14", true, clNavy, clAqua, fsBold | fsUnderline},
        {"x,y,I,1,1,4,14", true, clWindowText, clWindow, fsItalic},
        {",,,0,1,9,", true, clRed, clWindow, 0},
        {"x,y,B,0,0,16,1", false, clNone, clNone, 0},
        {"x,y,B,0,0,4", false, clNone, clNone, 0},
        {"x,y,B,0,0,z,1", false, clNone, clNone, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        Store().WriteString(QStringLiteral("Old"), QStringLiteral("Keyword"),
                            QString::fromUtf8(c.value));
        TSxHighlighterAttributes attribute(QStringLiteral("Keyword"), QStringLiteral("k"));
        EXPECT_EQ(attribute.LoadFromColorSettings(Store(), QStringLiteral("Old"),
                                                  QStringLiteral("Keyword"), true),
                  c.loaded);
        EXPECT_EQ(attribute.Foreground(), c.foreground);
        EXPECT_EQ(attribute.Background(), c.background);
        EXPECT_EQ(attribute.StyleAsInteger(), c.style);
    }
    TSxHighlighterAttributes attribute(QStringLiteral("Keyword"), QStringLiteral("k"));
    EXPECT_FALSE(attribute.LoadFromColorSettings(Store(), QStringLiteral("Old"),
                                                 QStringLiteral("Missing"), true));
}

// Here the attribute has its own key with one value for each setting. A colour may be an index
// under the plain name, or a colour name or hex value under the name ending in "New".
TEST_F(TSxHighlighterStoreTest, ColorSettingsInTheNewLayout)
{
    const QString key = QStringLiteral("New\\Comment");
    const auto write = [&](const char *name, const char *value) {
        Store().WriteString(key, QString::fromUtf8(name), QString::fromUtf8(value));
    };
    Store().WriteInteger(key, QStringLiteral("Foreground Color"), 12);
    write("Background Color New", "clInfoBk");
    write("Bold", "True");
    write("Italic", "false");
    write("Underline", "0");
    write("Default Foreground", "FALSE");
    TSxHighlighterAttributes attribute(QStringLiteral("Comment"), QStringLiteral("c"));
    // "Default Background" is missing: nothing changes.
    EXPECT_FALSE(attribute.LoadFromColorSettings(Store(), QStringLiteral("New"),
                                                 QStringLiteral("Comment"), false));
    // The stored index 12 was usable, yet the foreground is untouched: a failed load does not
    // apply part of the settings.
    EXPECT_EQ(attribute.Foreground(), clNone);

    write("Default Background", "0");
    EXPECT_TRUE(attribute.LoadFromColorSettings(Store(), QStringLiteral("New"),
                                                QStringLiteral("Comment"), false));
    // Index 12 gives blue. Flags are read without regard to case, and both "false" and "0" switch
    // a setting off, so bold is the only style left.
    EXPECT_EQ(attribute.Foreground(), clBlue);
    EXPECT_EQ(attribute.Background(), clInfoBk);
    EXPECT_EQ(attribute.Style(), TFontStyles(fsBold));

    // "yes" counts as true, so the background becomes the window default even though clInfoBk is
    // still stored.
    write("Default Background", "yes");
    Store().DeleteValue(key, QStringLiteral("Foreground Color"));
    // The hex value holds blue, green and red from high to low byte, so $0000FF is red.
    write("Foreground Color New", "$0000FF");
    EXPECT_TRUE(attribute.LoadFromColorSettings(Store(), QStringLiteral("New"),
                                                QStringLiteral("Comment"), false));
    EXPECT_EQ(attribute.Foreground(), clRed);
    EXPECT_EQ(attribute.Background(), clWindow);

    // A colour that cannot be read fails the load, and the red from the previous load stays.
    write("Foreground Color New", "no colour");
    EXPECT_FALSE(attribute.LoadFromColorSettings(Store(), QStringLiteral("New"),
                                                 QStringLiteral("Comment"), false));
    EXPECT_EQ(attribute.Foreground(), clRed);
}
