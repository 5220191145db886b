/*
 * Shows marked-up text as word-wrapped lines whose links answer to mouse and keyboard. SetCaption
 * parses the text into a node tree, and each paint lays that tree out again into an off-screen
 * image, which is then copied to the widget. The same layout pass records the rectangles in the
 * tree that hit testing, link repaints and the focus mark read, so those are right only after a
 * layout at the current size. The root's starting point is zero during layout and the text's place
 * in the widget afterwards. Pointers to link nodes point into the tree and end with it when a new
 * caption arrives.
 */
#include "ui/widgets/VxLinkLabel.h"

#include "ui/widgets/UVxThemedDrawing.h"

#include <QFocusEvent>
#include <QImage>
#include <QLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QStyleOptionFocusRect>

namespace tolvane {

using namespace LinkLabel;

namespace {

// The layout's canvas over a painter, in the label's font and palette. A disabled label draws
// all of its text, links too, in the palette's disabled text colour.
class TPainterCanvas : public ITextCanvas
{
public:
    TPainterCanvas(QPainter &painter, const QFont &font, const QPalette &palette, bool enabled)
        : FPainter(painter), FFont(font), FPalette(palette), FEnabled(enabled)
    {
    }
    // Starts from the label's own font on each call, so family and size stay while the four styles
    // are replaced, not added to those of the call before.
    void SetFont(TFontStyles styles, TColor color) override
    {
        QFont font = FFont;
        font.setBold(styles.testFlag(fsBold));
        font.setItalic(styles.testFlag(fsItalic));
        font.setUnderline(styles.testFlag(fsUnderline));
        font.setStrikeOut(styles.testFlag(fsStrikeOut));
        FPainter.setFont(font);
        FPainter.setPen(FEnabled ? ToQColor(color, FPalette)
                                 : FPalette.color(QPalette::Disabled, QPalette::WindowText));
    }
    // Measures in the font last set on the painter, so SetFont has to come before it.
    int TextWidth(const QString &text) override
    {
        return FPainter.fontMetrics().horizontalAdvance(text);
    }
    int TextHeight(const QString &text) override
    {
        return FPainter.fontMetrics().size(Qt::TextSingleLine, text).height();
    }
    // The y given is the top of the line, but drawText wants the baseline: with y 20 and an ascent
    // of 12 the text is drawn at 32.
    void TextOut(int x, int y, const QString &text) override
    {
        FPainter.drawText(x, y + FPainter.fontMetrics().ascent(), text);
    }

private:
    QPainter &FPainter;
    QFont FFont;
    // Held by reference, like the painter; a canvas lives no longer than the RenderInto call that
    // makes it.
    const QPalette &FPalette;
    bool FEnabled;
};

TFontStyles StylesOf(const QFont &font)
{
    TFontStyles styles;
    styles.setFlag(fsBold, font.bold());
    styles.setFlag(fsItalic, font.italic());
    styles.setFlag(fsUnderline, font.underline());
    styles.setFlag(fsStrikeOut, font.strikeOut());
    return styles;
}

// A link that wraps has several rectangles, and the result is the box around them: 40 by 16 at
// (80, 0) and 30 by 16 at (0, 16) give 120 by 32 at (0, 0). A link without rectangles gives an
// empty area.
QRect LinkArea(TLinkNode &link)
{
    QRect area;
    const auto rects = link.GetRectEnumerator();
    while (rects->HasNext())
        area |= rects->GetNext();
    return area;
}

} // namespace

TVxCustomLinkLabel::TVxCustomLinkLabel(QWidget *parent)
    : TVxExGraphicControl(parent), FParser(MakeParser()), FRenderer(MakeRenderer())
{
    FParser->SetDynamicNodeHandler(this);
    // There is no tree before the first SetCaption, and AdjustHeight does nothing until then, so
    // this size stands for now.
    resize(160, 17);
    ApplyHeightPolicy();
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Without tracking, moves arrive only while a button is down, and neither the link cursor nor
    // hot links would follow the pointer.
    setMouseTracking(true);
    Loaded();
}

TVxCustomLinkLabel::~TVxCustomLinkLabel() = default;

std::unique_ptr<IParser> TVxCustomLinkLabel::MakeParser()
{
    return std::make_unique<TDefaultParser>();
}

std::unique_ptr<IRenderer> TVxCustomLinkLabel::MakeRenderer()
{
    return std::make_unique<TDefaultRenderer>();
}

void TVxCustomLinkLabel::Loaded()
{
    // mouseMoveEvent sets this cursor again away from links, so a cursor set on the label later
    // lasts only if Loaded is called after it.
    FOriginalCursor = cursor();
}

void TVxCustomLinkLabel::SetCaption(const QString &value)
{
    // An equal caption is skipped only once a tree exists, so a first call with an empty caption
    // still builds one.
    if (value == FCaption && FNodeTree)
        return;
    FCaption = value;
    FText.SetText(value);
    // Cleared before the tree goes, since it points to a node of that tree.
    FActiveLinkNode = nullptr;
    FFocusLink = -1;
    FNodeTree.reset();
    // The counts belong to the node classes, not to one label, so they start over before each
    // parse.
    TLinkNode::ResetCount();
    TDynamicNode::ResetCount();
    FNodeTree = FParser->Parse(FText);
    FNodeTree->Root().SetStyles(StylesOf(font()));
    FNodeTree->Root().SetColor(FontColor());
    setAccessibleName(FNodeTree->Root().CollectText());
    update();
    AdjustHeight();
    // Comes last, so that handlers find the new tree and the adjusted height.
    FireCaptionChanged();
}

void TVxCustomLinkLabel::SetText(const TStringList &value)
{
    FText.Assign(value);
    SetCaption(value.Text());
}

void TVxCustomLinkLabel::SetTransparent(bool value)
{
    if (value == FTransparent)
        return;
    FTransparent = value;
    update();
}

void TVxCustomLinkLabel::SetLayout(TTextLayout value)
{
    if (value == FLayout)
        return;
    FLayout = value;
    // The alignment moves the text without changing its height, so a repaint, which works out the
    // origin anew, is enough.
    update();
}

void TVxCustomLinkLabel::SetLinkColor(TColor value)
{
    if (value == FRenderer->LinkColor())
        return;
    FRenderer->SetLinkColor(value);
    update();
}

void TVxCustomLinkLabel::SetLinkStyle(TFontStyles value)
{
    if (value == FRenderer->LinkStyle())
        return;
    FRenderer->SetLinkStyle(value);
    if (FNodeTree) // the widths of link words change with their style
        HandleFontChanged();
    update();
}

void TVxCustomLinkLabel::SetAutoHeight(bool value)
{
    if (value == FAutoHeight)
        return;
    // Switching off keeps the height reached so far, as AdjustHeight then returns at once.
    FAutoHeight = value;
    ApplyHeightPolicy();
    AdjustHeight();
    update();
}

void TVxCustomLinkLabel::SetMarginWidth(int value)
{
    // The margin is taken off both sides and narrows the wrapping width, so the height is worked
    // out again.
    FMarginWidth = value;
    AdjustHeight();
    update();
}

void TVxCustomLinkLabel::SetMarginHeight(int value)
{
    FMarginHeight = value;
    AdjustHeight();
    update();
}

void TVxCustomLinkLabel::FireCaptionChanged()
{
    emit OnCaptionChanged();
}

void TVxCustomLinkLabel::FireLinkClick(int linkNumber, const QString &linkText,
                                       const QString &linkParam)
{
    emit OnLinkClick(linkNumber, linkText, linkParam);
}

void TVxCustomLinkLabel::FireDynamicTagInit(QString &source, int number)
{
    emit OnDynamicTagInit(source, number);
}

QString TVxCustomLinkLabel::SupplyDynamicSource(TDynamicNode &node)
{
    // Stays empty when no handler fills it in.
    QString source;
    FireDynamicTagInit(source, node.Number());
    return source;
}

void TVxCustomLinkLabel::HandleFontChanged()
{
    TVxExGraphicControl::HandleFontChanged();
    if (!FNodeTree)
        return;
    FNodeTree->Root().SetStyles(StylesOf(font()));
    FNodeTree->Root().SetColor(FontColor());
    const auto strings = FNodeTree->GetTopLevelNodeEnumerator(TNodeClass::Of<TStringNode>());
    // Word widths kept from the old font would wrap the text in the wrong places, so each string
    // node has to measure its words again.
    while (strings->HasNext()) {
        auto *node = static_cast<TStringNode *>(strings->GetNext());
        node->ClearWordInfo();
        node->SetFirstWordWidthRetrieved(false);
    }
    AdjustHeight();
    update();
}

// The text's colour is the palette's window text, which a palette change may set anew. It is
// the colour of the enabled label, whatever the label's state when it is read: it is kept.
TColor TVxCustomLinkLabel::FontColor() const
{
    return FromQColor(palette().color(QPalette::Active, QPalette::WindowText));
}

void TVxCustomLinkLabel::HandleColorChanged()
{
    TVxExGraphicControl::HandleColorChanged();
    // A colour leaves word widths alone, so unlike a font change this needs no new measuring and
    // no new height.
    if (FNodeTree)
        FNodeTree->Root().SetColor(FontColor());
    update();
}

void TVxCustomLinkLabel::HandleTextChanged()
{
    TVxExGraphicControl::HandleTextChanged();
    update();
}

QSize TVxCustomLinkLabel::InnerSize(const QSize &size) const
{
    // The extra 1 makes up for the edge being the last column: a width of 160 without margins
    // gives 161 columns, the last being 160. Margins wider than the label give 1, so the image is
    // never empty: width 10 with margins of 8 would be -5.
    return {std::max(1, size.width() - 2 * FMarginWidth + 1),
            std::max(1, size.height() - 2 * FMarginHeight + 1)};
}

int TVxCustomLinkLabel::RenderInto(QImage &image)
{
    return RenderInto(image, size());
}

// Uses the tree unchecked, so callers return early when there is none.
int TVxCustomLinkLabel::RenderInto(QImage &image, const QSize &size)
{
    const qreal ratio = devicePixelRatioF();
    const QSize inner = InnerSize(size);
    // Sized in device pixels while drawing stays in logical ones: 161 by 18 at a ratio of 2 gives
    // an image of 322 by 36.
    image = QImage(inner * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    TPainterCanvas canvas(painter, font(), palette(), isEnabled());
    FNodeTree->Root().SetStartingPoint(QPoint());
    // The right and bottom edges are the image's last column and row.
    FRenderer->RenderTree(canvas, QRect(QPoint(), QPoint(inner.width() - 1, inner.height() - 1)),
                          *FNodeTree);
    const int textHeight = FRenderer->GetTextHeight();
    // Hit testing and repaints work relative to where the text is shown.
    FNodeTree->Root().SetStartingPoint(TextOrigin(textHeight));
    return textHeight;
}

// With height 100, margin 10 and text 30 high, centred text starts at 10 + (80 - 30) / 2 = 35 and
// bottom text at 90 - 30 = 60. Text too tall for the label starts at the top margin, so its end is
// cut off and not its beginning.
QPoint TVxCustomLinkLabel::TextOrigin(int textHeight) const
{
    const int innerTop = FMarginHeight;
    const int innerBottom = height() - FMarginHeight;
    int y = FMarginHeight;
    if (FLayout == tlCenter)
        y = std::max(FMarginHeight, innerTop + (innerBottom - innerTop - textHeight) / 2);
    else if (FLayout == tlBottom)
        y = std::max(FMarginHeight, innerBottom - textHeight);
    return {FMarginWidth, y};
}

int TVxCustomLinkLabel::NeededHeight()
{
    return heightForWidth(width());
}

int TVxCustomLinkLabel::heightForWidth(int width) const
{
    if (!FNodeTree)
        return height();
    // Laying out records rectangles in the tree; a layout at another width is put back after.
    auto *self = const_cast<TVxCustomLinkLabel *>(this);
    // Only the height is wanted; the picture is thrown away.
    QImage image;
    const int needed = self->RenderInto(image, QSize(width, height())) + 2 * FMarginHeight;
    // Without this second pass, hit testing would use rectangles of a width the label doesn't have
    // until the next paint.
    if (width != this->width())
        self->RenderInto(image);
    return needed;
}

QSize TVxCustomLinkLabel::sizeHint() const
{
    return {160, FAutoHeight ? heightForWidth(width()) : 17};
}

void TVxCustomLinkLabel::AdjustHeight()
{
    if (!FAutoHeight || !FNodeTree)
        return;
    const int needed = NeededHeight();
    // A layout that holds the label sizes it by its height for its width, and is told only
    // when that height changes: resizing against the layout, or telling it of every resize,
    // would make each placement ask for the next, and the window would never be idle.
    if (needed != FAnnouncedHeight) {
        FAnnouncedHeight = needed;
        updateGeometry();
    }
    // The resize leads back here through resizeEvent, and ends there because the height then
    // equals the needed one.
    if (!InLayout() && needed != height())
        resize(width(), needed);
}

void TVxCustomLinkLabel::ApplyHeightPolicy()
{
    // A layout gives an auto-height label the text's height, no more: the whole label is the
    // text, which a click anywhere on it reaches.
    QSizePolicy policy = sizePolicy();
    policy.setVerticalPolicy(FAutoHeight ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    setSizePolicy(policy);
}

bool TVxCustomLinkLabel::InLayout() const
{
    const QWidget *parent = parentWidget();
    return parent && parent->layout() && LayoutHolds(*parent->layout(), this);
}

// Searches nested layouts too, since their widgets are still children of the same parent widget.
// Spacers have neither widget nor layout and are passed over.
bool TVxCustomLinkLabel::LayoutHolds(const QLayout &layout, const QWidget *widget)
{
    for (int i = 0; i < layout.count(); ++i) {
        QLayoutItem *item = layout.itemAt(i);
        if (item->widget() == widget || (item->layout() && LayoutHolds(*item->layout(), widget)))
            return true;
    }
    return false;
}

void TVxCustomLinkLabel::resizeEvent(QResizeEvent *event)
{
    TVxExGraphicControl::resizeEvent(event);
    // A new width wraps the text anew, which may call for another height.
    AdjustHeight();
}

void TVxCustomLinkLabel::paintEvent(QPaintEvent *)
{
    if (!FNodeTree)
        return;
    QPainter painter(this);
    if (!FTransparent)
        DrawThemedBackground(this, painter, rect(), palette().color(backgroundRole()), false);
    QImage image;
    // Has to come before the focus mark, which reads the link rectangles and the starting point
    // set here.
    const int textHeight = RenderInto(image);
    painter.drawImage(TextOrigin(textHeight), image);
    if (!hasFocus())
        return;
    QStyleOptionFocusRect option;
    option.initFrom(this);
    // The mark is the label's only sign of the focus, so it shows however the focus came.
    option.state |= QStyle::State_KeyboardFocusChange;
    const auto links = Links();
    // Falls back to the whole label when no link is focused or the index is past the links of the
    // current caption.
    option.rect = FFocusLink >= 0 && FFocusLink < int(links.size())
                      ? LinkArea(*links[size_t(FFocusLink)])
                            .translated(FNodeTree->Root().StartingPoint())
                            .adjusted(0, 0, 0, -1)
                      : rect();
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

// Undoes the shift to the text's place: a click at (12, 40) with the text starting at (4, 30) is
// (8, 10) in the tree. Needs a tree.
QPoint TVxCustomLinkLabel::RootPoint(const QPoint &clientPoint) const
{
    return clientPoint - FNodeTree->Root().StartingPoint();
}

TLinkNode *TVxCustomLinkLabel::LinkAt(const QPoint &point) const
{
    if (!FNodeTree)
        return nullptr;
    return dynamic_cast<TLinkNode *>(
        FNodeTree->GetNodeAtPointOfClass(RootPoint(point), TNodeClass::Of<TLinkNode>()));
}

// The pointers last only as long as the tree, so the list is fetched for each use and not kept.
std::vector<TLinkNode *> TVxCustomLinkLabel::Links() const
{
    std::vector<TLinkNode *> links;
    if (!FNodeTree)
        return links;
    const auto nodes = FNodeTree->GetTopLevelNodeEnumerator(TNodeClass::Of<TLinkNode>());
    while (nodes->HasNext())
        links.push_back(static_cast<TLinkNode *>(nodes->GetNext()));
    return links;
}

void TVxCustomLinkLabel::RepaintLink(TLinkNode &link)
{
    update(LinkArea(link).translated(FNodeTree->Root().StartingPoint()));
}

// The link must not be null. Repeating the same link and state returns early, so moving the mouse
// within a hot link causes no repaints.
void TVxCustomLinkLabel::ActivateLink(TLinkNode *link, TLinkState state)
{
    if (link == FActiveLinkNode && link->State() == state)
        return;
    // Puts the former link back to normal first, so at most one link is hot or clicked at a time.
    DeactivateLink();
    link->SetState(state);
    FActiveLinkNode = link;
    RepaintLink(*link);
}

void TVxCustomLinkLabel::DeactivateLink()
{
    if (!FActiveLinkNode)
        return;
    FActiveLinkNode->SetState(lsNormal);
    RepaintLink(*FActiveLinkNode);
    FActiveLinkNode = nullptr;
}

void TVxCustomLinkLabel::ClickLink(TLinkNode &link)
{
    FireLinkClick(link.Number(), link.CollectText(), link.Param());
}

void TVxCustomLinkLabel::mousePressEvent(QMouseEvent *event)
{
    if (TLinkNode *link = LinkAt(event->position().toPoint()))
        ActivateLink(link, lsClicked);
}

void TVxCustomLinkLabel::mouseMoveEvent(QMouseEvent *event)
{
    TLinkNode *link = LinkAt(event->position().toPoint());
    // A pressed link keeps its clicked state until the release, so hot tracking pauses meanwhile.
    // The cursor still changes, with or without hot links.
    const bool clicked = FActiveLinkNode && FActiveLinkNode->State() == lsClicked;
    if (link) {
        setCursor(Cursor(FLinkCursor));
        if (FHotLinks && !clicked)
            ActivateLink(link, lsHot);
    } else {
        setCursor(FOriginalCursor);
        if (FHotLinks && !clicked)
            DeactivateLink();
    }
}

void TVxCustomLinkLabel::HandleMouseLeave(QWidget *control)
{
    // Here too a pressed link stays clicked; the release ends that state.
    if (FHotLinks && !(FActiveLinkNode && FActiveLinkNode->State() == lsClicked))
        DeactivateLink();
    TVxExGraphicControl::HandleMouseLeave(control);
}

void TVxCustomLinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (TLinkNode *link = LinkAt(point))
        ClickLink(*link);
    // Runs after the link's handlers. If one of them set a new caption, the active link is already
    // cleared and nothing is left to reset.
    DeactivateLink();
    // Comes in addition to a link click, and only for the left button released within the label,
    // so dragging out cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(point))
        emit OnClick();
}

// Takes the place of the second press, which therefore doesn't mark a link as clicked. A double
// click gives OnClick, OnDblClick, then OnClick again from the second release.
void TVxCustomLinkLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit OnDblClick();
}

void TVxCustomLinkLabel::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    // These keys stay accepted, so Return doesn't go on to the form's default button.
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: {
        const auto links = Links();
        if (FFocusLink >= 0 && FFocusLink < int(links.size()))
            ClickLink(*links[size_t(FFocusLink)]);
        else
            emit OnClick();
        break;
    }
    default:
        TVxExGraphicControl::keyPressEvent(event);
    }
}

// Enters at the end the focus comes from: of three links, Tab picks 0 and Shift+Tab picks 2. Other
// reasons, such as the window becoming active again, keep the former link while its index is still
// valid.
void TVxCustomLinkLabel::focusInEvent(QFocusEvent *event)
{
    const int count = int(Links().size());
    if (count == 0)
        FFocusLink = -1;
    else if (event->reason() == Qt::BacktabFocusReason)
        FFocusLink = count - 1;
    else if (event->reason() == Qt::TabFocusReason || FFocusLink < 0 || FFocusLink >= count)
        FFocusLink = 0;
    TVxExGraphicControl::focusInEvent(event);
    update();
}

void TVxCustomLinkLabel::focusOutEvent(QFocusEvent *event)
{
    TVxExGraphicControl::focusOutEvent(event);
    update();
}

bool TVxCustomLinkLabel::focusNextPrevChild(bool next)
{
    // Tab walks the links before leaving the label.
    const int count = int(Links().size());
    // With three links and the focus on 1, Tab goes to 2; the next target, 3, is out of range, so
    // the base class moves the focus on. Shift+Tab on 0 gives -1 and leaves likewise.
    const int target = FFocusLink + (next ? 1 : -1);
    if (hasFocus() && FFocusLink >= 0 && target >= 0 && target < count) {
        FFocusLink = target;
        update();
        // Tells Qt that the focus was dealt with, so it stays in this widget.
        return true;
    }
    return TVxExGraphicControl::focusNextPrevChild(next);
}

TVxLinkLabel::TVxLinkLabel(QWidget *parent) : TVxCustomLinkLabel(parent)
{
}

} // namespace tolvane
