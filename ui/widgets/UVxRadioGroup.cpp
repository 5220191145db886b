#include "ui/widgets/UVxRadioGroup.h"

#include "ui/widgets/UVxGraphicUtils.h"
#include "ui/widgets/UVxThemedDrawing.h"

#include <QKeyEvent>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QStylePainter>
#include <QToolTip>

#include <algorithm>

namespace tolvane {

namespace {

unsigned OuterEdge(TEdgeStyle style)
{
    return style == esRaised ? unsigned(BDR_RAISEDOUTER) : style == esLowered ? unsigned(BDR_SUNKENOUTER) : 0u;
}

unsigned InnerEdge(TEdgeStyle style)
{
    return style == esRaised ? unsigned(BDR_RAISEDINNER) : style == esLowered ? unsigned(BDR_SUNKENINNER) : 0u;
}

// The rows a style leaves above the top line of a group frame in the rectangle it is given (some
// keep room there for a title of their own), found by drawing the frame once.
int GroupFrameLineOffset(const QWidget &group, QStyleOptionFrame option)
{
    option.rect.moveTo(0, 0);
    QImage probe(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
    probe.fill(Qt::transparent);
    QPainter painter(&probe);
    group.style()->drawPrimitive(QStyle::PE_FrameGroupBox, &option, &painter, &group);
    painter.end();
    const int x = probe.width() / 2;
    for (int y = 0; y < probe.height(); ++y)
        if (qAlpha(probe.pixel(x, y)) != 0)
            return y;
    return 0;
}

// A radio button of the group. It shows the style's focus mark whenever it has the focus, as the
// group's only sign of where the focus is, also when the focus came by a click or from code.
class TGroupRadioButton : public QRadioButton
{
public:
    using QRadioButton::QRadioButton;

protected:
    // The button fills its cell, and all of the cell takes the click, not only the mark and
    // the text.
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        if (hasFocus())
            option.state |= QStyle::State_KeyboardFocusChange;
        painter.drawControl(QStyle::CE_RadioButton, option);
    }
};

} // namespace

TVxRadioGroup::TVxRadioGroup(QWidget *parent) : TVxExRadioGroup(parent)
{
    setFocusPolicy(Qt::NoFocus); // the buttons take the focus
}

TVxRadioGroup::~TVxRadioGroup() = default;

void TVxRadioGroup::SetCaption(const QString &value)
{
    setTitle(value);
    update();
}

void TVxRadioGroup::SetItems(const QStringList &value)
{
    FItems = value;
    if (FItemIndex >= FItems.size())
        FItemIndex = -1;
    RebuildButtons();
}

void TVxRadioGroup::SetItemIndex(int value)
{
    if (value < -1 || value >= FItems.size())
        value = -1;
    FItemIndex = value;
    ShowItemIndex();
}

void TVxRadioGroup::SetColumns(int value)
{
    value = std::clamp(value, 1, 16);
    if (value == FColumns)
        return;
    FColumns = value;
    ArrangeButtons();
    updateGeometry();
}

void TVxRadioGroup::SetEdgeBorders(TEdgeBorders value)
{
    value &= AllEdgeBorders;
    if (value == FEdgeBorders)
        return;
    FEdgeBorders = value;
    ArrangeButtons();
    update();
}

void TVxRadioGroup::SetEdgeInner(TEdgeStyle value)
{
    if (value == FEdgeInner)
        return;
    FEdgeInner = value;
    update();
}

void TVxRadioGroup::SetEdgeOuter(TEdgeStyle value)
{
    if (value == FEdgeOuter)
        return;
    FEdgeOuter = value;
    update();
}

void TVxRadioGroup::SetCaptionVisible(bool value)
{
    if (value == FCaptionVisible)
        return;
    FCaptionVisible = value;
    ArrangeButtons();
    update();
}

QRadioButton *TVxRadioGroup::Button(int index) const
{
    return index >= 0 && index < int(FButtons.size()) ? FButtons[index] : nullptr;
}

QSize TVxRadioGroup::sizeHint() const
{
    QSize cell(0, 0);
    for (const QRadioButton *button : FButtons)
        cell = cell.expandedTo(button->sizeHint());
    const int rows = std::max(RadioRows(int(FItems.size()), FColumns), 1);
    const QRect area = ButtonArea();
    const QSize margins = size() - area.size();
    return QSize(cell.width() * FColumns, cell.height() * rows) + margins;
}

QSize TVxRadioGroup::minimumSizeHint() const
{
    return sizeHint();
}

void TVxRadioGroup::DoItemHint(int index, QString &hint)
{
    emit OnItemHint(index, hint);
}

bool TVxRadioGroup::HandleHintShow(TVxHintInfo &info)
{
    info.HintStr = toolTip();
    const TVxRadioHit hit = RadioItemAt(int(FItems.size()), FColumns, size(),
                                        mapFromGlobal(info.HintPos));
    if (hit.Index >= 0)
        DoItemHint(hit.Index, info.HintStr);
    // The tip goes when the mouse leaves the cell, so the next item is asked for its own.
    info.HintWindowClass = [this, cell = hit.Cell](const TVxHintInfo &shown) {
        QToolTip::showText(shown.HintPos, shown.HintStr, this, cell);
    };
    return false;
}

void TVxRadioGroup::HandleBoundsChanged()
{
    ArrangeButtons();
}

void TVxRadioGroup::HandleFontChanged()
{
    TVxExRadioGroup::HandleFontChanged();
    ArrangeButtons();
    updateGeometry();
}

bool TVxRadioGroup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return TVxExRadioGroup::eventFilter(watched, event);
    const auto found = std::find(FButtons.begin(), FButtons.end(), watched);
    const int key = static_cast<QKeyEvent *>(event)->key();
    const bool forward = key == Qt::Key_Down || key == Qt::Key_Right;
    const bool backward = key == Qt::Key_Up || key == Qt::Key_Left;
    if (found == FButtons.end() || !(forward || backward))
        return TVxExRadioGroup::eventFilter(watched, event);
    // Arrow keys go round the items in order, each one selecting the item it lands on.
    const int count = int(FButtons.size());
    const int index = (int(found - FButtons.begin()) + (forward ? 1 : count - 1)) % count;
    FButtons[index]->setFocus(Qt::TabFocusReason);
    Choose(index);
    return true;
}

void TVxRadioGroup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (Themed())
        PaintThemed(painter);
    else
        PaintClassic(painter);
}

void TVxRadioGroup::RebuildButtons()
{
    setFocusProxy(nullptr);
    for (QRadioButton *button : FButtons)
        delete button;
    FButtons.clear();
    for (int i = 0; i < FItems.size(); ++i) {
        auto *button = new TGroupRadioButton(FItems[i], this);
        button->setAutoExclusive(false); // the group keeps the selection, so it can refuse one
        button->installEventFilter(this);
        connect(button, &QRadioButton::clicked, this, [this, i] { Choose(i); });
        button->show();
        FButtons.push_back(button);
    }
    ShowItemIndex();
    ArrangeButtons();
    updateGeometry();
}

void TVxRadioGroup::ArrangeButtons()
{
    const QRect area = ButtonArea();
    const int count = int(FButtons.size());
    for (int i = 0; i < count; ++i) {
        const QRect cell = RadioItemCell(i, count, FColumns, area);
        const int height = std::min(FButtons[i]->sizeHint().height(), cell.height());
        FButtons[i]->setGeometry(cell.left(), cell.top() + (cell.height() - height) / 2,
                                 cell.width(), height);
    }
}

void TVxRadioGroup::ShowItemIndex()
{
    for (int i = 0; i < int(FButtons.size()); ++i)
        FButtons[i]->setChecked(i == FItemIndex);
    // Tab enters the group at the selected item.
    const int focusItem = FItemIndex >= 0 ? FItemIndex : 0;
    for (int i = 0; i < int(FButtons.size()); ++i)
        FButtons[i]->setFocusPolicy(i == focusItem ? Qt::StrongFocus : Qt::ClickFocus);
    // Focusing the group focuses that item, as a tab into it would.
    setFocusProxy(Button(focusItem));
}

void TVxRadioGroup::Choose(int index)
{
    const bool changed = index != FItemIndex && CanModify();
    if (changed)
        FItemIndex = index;
    ShowItemIndex(); // also undoes the button's own toggle when refused
    if (changed)
        emit OnClick();
}

QRect TVxRadioGroup::ButtonArea() const
{
    // Below the caption and the frame's top line, which runs through the caption's middle.
    const bool captionRow = (FCaptionVisible && !title().isEmpty())
                            || (FEdgeBorders & EdgeBorderBit(ebTop));
    const int top = captionRow ? fontMetrics().height() + 4 : 0;
    // A style's group frame keeps the buttons inside where the style itself would. The style
    // places its frame by the group's title, shown or not, so the contents follow the same title.
    if (Themed() && FEdgeBorders) {
        QStyleOptionGroupBox option;
        initStyleOption(&option);
        QRect area = style()
                         ->subControlRect(QStyle::CC_GroupBox, &option,
                                          QStyle::SC_GroupBoxContents, this)
                         .adjusted(6, 0, -4, -2);
        area.setTop(std::max(area.top(), top));
        return area;
    }
    QRect area = rect();
    area.setTop(top);
    area.adjust(FEdgeBorders & EdgeBorderBit(ebLeft) ? 8 : 0, 0,
                FEdgeBorders & EdgeBorderBit(ebRight) ? -4 : 0,
                FEdgeBorders & EdgeBorderBit(ebBottom) ? -4 : 0);
    return area;
}

// The classic style draws the system edge; every other style its own group-box frame.
bool TVxRadioGroup::Themed() const
{
    return IsThemedStyle(*style());
}

void TVxRadioGroup::PaintThemed(QPainter &painter)
{
    const QFontMetrics metrics(font());
    // The frame's top line runs through the middle of the caption.
    const QRect frame = rect().adjusted(0, metrics.height() / 2, 0, 0);
    if (FEdgeBorders) {
        // A missing side is cut off where the style draws it, so it stays invisible.
        const QRect clip = frame.adjusted(FEdgeBorders & EdgeBorderBit(ebLeft) ? 0 : 3,
                                          FEdgeBorders & EdgeBorderBit(ebTop) ? 0 : 3,
                                          FEdgeBorders & EdgeBorderBit(ebRight) ? 0 : -3,
                                          FEdgeBorders & EdgeBorderBit(ebBottom) ? 0 : -3);
        QStyleOptionFrame option;
        option.initFrom(this);
        option.rect = frame;
        option.features = QStyleOptionFrame::None;
        option.lineWidth = 1;
        option.rect.setTop(frame.top() - GroupFrameLineOffset(*this, option));
        painter.save();
        painter.setClipRect(clip);
        style()->drawPrimitive(QStyle::PE_FrameGroupBox, &option, &painter, this);
        painter.restore();
    }
    if (!FCaptionVisible || title().isEmpty())
        return;
    const QRect caption(QPoint(8, 0), QPoint(std::min(metrics.horizontalAdvance(title()) + 8,
                                                      width() - 8) - 1,
                                             metrics.height() - 1));
    QWidget *parent = parentWidget();
    if (!autoFillBackground() && parent)
        DrawThemedBackground(this, painter, caption,
                             parent->palette().color(parent->backgroundRole()), true);
    else
        DrawThemedBackground(this, painter, caption, palette().color(backgroundRole()), false);
    painter.setFont(font());
    style()->drawItemText(&painter, caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                          palette(), isEnabled(), title(), QPalette::WindowText);
}

void TVxRadioGroup::PaintClassic(QPainter &painter)
{
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const int textHeight = metrics.height();
    DrawEdge(painter, QRect(0, textHeight / 2 - 1, width(), height() - textHeight / 2 + 1),
             OuterEdge(FEdgeOuter) | InnerEdge(FEdgeInner), FEdgeBorders, palette());
    if (!FCaptionVisible || title().isEmpty())
        return;
    const int textWidth = metrics.horizontalAdvance(title());
    const int left = layoutDirection() == Qt::RightToLeft ? width() - textWidth - 8 : 8;
    const QRect caption(left, 0, textWidth, textHeight);
    painter.fillRect(caption, palette().color(backgroundRole()));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(caption, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title());
}

} // namespace tolvane
