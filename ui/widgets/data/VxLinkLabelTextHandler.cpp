/*
 * Lays out strings word by word from a running position, wraps them at the right edge and records
 * on each string node the rectangles it covers. Strings are buffered first, because one word can
 * run through several nodes, such as "foo" followed by a bold "bar", and has to wrap as a whole. A
 * blank at either end of a string, or a break, empties the buffer; whoever feeds the handler
 * empties it once more at the end. Positions and rectangles are relative to the root's starting
 * point, which is added for drawing and for the edge test.
 */
#include "ui/widgets/data/VxLinkLabelTextHandler.h"

namespace tolvane::LinkLabel {

namespace {

constexpr QChar Blank = u' ';

QString TrimRight(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == Blank)
        --end;
    return text.left(end);
}

int WordCount(const QString &text)
{
    TWordEnumerator words(text);
    while (words.HasNext())
        words.PopNext();
    return words.Count();
}

} // namespace

TStringElement::TStringElement(TStringNode &node, TFontStyles style, TColor color)
    : FNode(node), FStyle(style), FColor(color)
{
}

bool TStringElement::BeginsWithSpace() const
{
    return FNode.Text().startsWith(Blank);
}

bool TStringElement::EndsWithSpace() const
{
    return FNode.Text().endsWith(Blank);
}

qsizetype TWordEnumerator::WordEnd() const
{
    const qsizetype blank = FText.indexOf(Blank, FPos);
    // A word takes one following blank along, and a further blank is a word of its own: "ab  c"
    // gives "ab ", " " and "c".
    return blank < 0 ? FText.size() : blank + 1;
}

QString TWordEnumerator::PeekNext() const
{
    if (!HasNext())
        throw ETextHandlerError(QStringLiteral("TWordEnumerator.GetNext: No more words to return"));
    return FText.mid(FPos, WordEnd() - FPos);
}

QString TWordEnumerator::PopNext()
{
    QString word = PeekNext();
    FPos += word.size();
    ++FCount;
    return word;
}

void TWordEnumerator::Reset()
{
    FPos = 0;
    FCount = 0;
}

TTextHandler::TTextHandler(ITextCanvas &canvas, const QRect &rect, const TRootNode &root,
                           const QPoint &startPos)
    : FPosX(startPos.x()), FPosY(startPos.y()), FRect(rect), FCanvas(canvas), FRoot(root)
{
    FCanvas.SetFont({}, FRoot.AreaColor());
    FLineHeight = FCanvas.TextHeight(QStringLiteral("Yy"));
}

TTextHandler::~TTextHandler() = default;

void TTextHandler::TextOut(TStringNode &node, TFontStyles styles, TColor color)
{
    auto element = std::make_unique<TStringElement>(node, styles, color);
    // A leading blank ends the word that the buffered strings make up, so they are laid out before
    // this one is queued.
    if (element->BeginsWithSpace())
        EmptyBuffer();
    const bool endsWithSpace = element->EndsWithSpace();
    FList.push_back(std::move(element));
    if (endsWithSpace)
        EmptyBuffer();
}

void TTextHandler::DoLineBreak()
{
    FList.push_back(std::make_unique<TActionElement>(atLineBreak));
    EmptyBuffer();
}

void TTextHandler::DoParagraphBreak()
{
    FList.push_back(std::make_unique<TActionElement>(atParagraphBreak));
    EmptyBuffer();
}

void TTextHandler::AddStartingPosObserver(IStartingPosObserver &observer, TAreaNode &node)
{
    auto *first = static_cast<TStringNode *>(
        node.GetFirstNodeOfClass(TNodeClass::Of<TStringNode>()));
    if (first)
        FObservers.push_back({&observer, &node, first});
}

void TTextHandler::NotifyObservers(const TStringNode &node)
{
    for (size_t i = 0; i < FObservers.size();) {
        if (FObservers[i].FirstString == &node) {
            // Copied before it is erased, and the index stays because the next entry moves into
            // this place. The search goes on, since nested areas can wait for the same first
            // string.
            const TNodeObserver observer = FObservers[i];
            FObservers.erase(FObservers.begin() + static_cast<std::ptrdiff_t>(i));
            observer.Observer->StartingPosUpdated(*observer.AreaNode, Position());
        } else {
            ++i;
        }
    }
}

void TTextHandler::EmptyBuffer()
{
    // The list stays whole until the loop ends, since laying out one string reads those after it.
    for (size_t i = 0; i < FList.size(); ++i) {
        if (const auto *action = dynamic_cast<TActionElement *>(FList[i].get())) {
            FPosX = 0;
            FPosY += action->ActionType() == atLineBreak ? FLineHeight : 2 * FLineHeight;
        } else if (dynamic_cast<TStringElement *>(FList[i].get())) {
            LayOutString(i);
        } else {
            FList.clear();
            throw ETextHandlerError(QStringLiteral(
                "TTextHandler.EmptyBuffer: Unsupported TParentTextElement descendant encountered"));
        }
    }
    FList.clear();
}

// Widens the last word of a string by the first words of the strings that follow, until a blank, a
// break or a second word ends the joined word. For "foo" followed by "bar baz" the width becomes
// that of "foo" plus that of "bar ", and the second string is marked so that its first word is not
// counted again.
void TTextHandler::AddJoinedWords(size_t index, TWordInfo &info)
{
    const auto &own = static_cast<const TStringElement &>(*FList[index]);
    bool blankBefore = own.EndsWithSpace();
    for (size_t next = index + 1; next < FList.size(); ++next) {
        const auto *element = dynamic_cast<const TStringElement *>(FList[next].get());
        if (!element || blankBefore || element->BeginsWithSpace())
            break;
        TWordEnumerator words(element->Node().Text());
        if (!words.HasNext())
            continue;
        const QString word = words.PopNext();
        FCanvas.SetFont(element->Style(), element->Color());
        info.Width += FCanvas.TextWidth(word);
        element->Node().SetFirstWordWidthRetrieved(true);
        if (words.HasNext())
            break; // the joined word ends inside this element
        blankBefore = element->EndsWithSpace();
        if (next + 1 == FList.size()) {
            info.LastWordEndsWithSpace = word.endsWith(Blank);
            info.SpaceWidth = FCanvas.TextWidth(QString(Blank));
        }
    }
    // Measuring changed the canvas font, and the caller goes on to draw this string.
    FCanvas.SetFont(own.Style(), own.Color());
}

TWordInfo TTextHandler::WordInfo(size_t index, int wordIndex, const QString &word, bool isLast)
{
    TStringNode &node = static_cast<TStringElement &>(*FList[index]).Node();
    // A node laid out again reuses its stored widths. They are appended in word order, so the
    // index finds the right word.
    if (wordIndex < node.WordInfoCount())
        return node.GetWordInfo(wordIndex);
    TWordInfo info;
    info.Width = wordIndex == 0 && node.FirstWordWidthRetrieved() ? 0 : FCanvas.TextWidth(word);
    info.LastWordEndsWithSpace = word.endsWith(Blank);
    info.SpaceWidth = FCanvas.TextWidth(QString(Blank));
    if (isLast)
        AddJoinedWords(index, info);
    node.AddWordInfo(info);
    return info;
}

void TTextHandler::DrawLine(TStringNode &node, const QString &text, const QString &untrimmed)
{
    const QPoint root = FRoot.StartingPoint();
    FCanvas.TextOut(FPosX + root.x(), FPosY + root.y(), text);
    // The rectangle keeps the width of trailing blanks, which the drawn text has lost at a wrap.
    node.AddRect(QRect(QPoint(FPosX, FPosY),
                       QPoint(FPosX + FCanvas.TextWidth(untrimmed), FPosY + FLineHeight)));
}

void TTextHandler::LayOutString(size_t index)
{
    const auto &element = static_cast<const TStringElement &>(*FList[index]);
    TStringNode &node = element.Node();
    NotifyObservers(node);
    FCanvas.SetFont(element.Style(), element.Color());
    node.ClearRects();
    QString lineText;
    int lineWidth = 0;
    const int wordCount = WordCount(node.Text());
    TWordEnumerator words(node.Text());
    while (words.HasNext()) {
        const QString word = words.PopNext();
        const int n = words.Count();
        const TWordInfo info = WordInfo(index, n - 1, word, n == wordCount);
        // This word was already tested against the edge together with the string before it, so it
        // must not be torn off here.
        const bool countedBefore = n == 1 && node.FirstWordWidthRetrieved();
        lineWidth += info.Width;
        // A trailing blank may hang over the edge. With 10 per character, a start at 0 and the
        // edge at 100, "aaaa bbbb cc" reaches 100 less 10 at the second word, which stays; the
        // third makes 120 and wraps, leaving a line width of 20.
        const int measured = lineWidth - (info.LastWordEndsWithSpace ? info.SpaceWidth : 0);
        // A word too wide for a whole line stays at the line's start, as wrapping it would only
        // leave an empty line.
        const bool atLineStart = lineText.isEmpty() && FPosX == 0;
        if (measured + FPosX + FRoot.StartingPoint().x() >= FRect.right() && word != Blank
            && !atLineStart && !countedBefore) {
            DrawLine(node, TrimRight(lineText), lineText);
            lineText.clear();
            FPosX = 0;
            lineWidth = info.Width;
            FPosY += FLineHeight;
        } else if (countedBefore && n < wordCount) {
            // The stored width of this word is 0, so its real width is added here for the edge
            // test of the words after it.
            lineWidth += FCanvas.TextWidth(word);
        }
        lineText += word;
    }
    if (words.Count() > 0) {
        DrawLine(node, lineText, lineText);
        FPosX += FCanvas.TextWidth(lineText);
    }
}

} // namespace tolvane::LinkLabel
