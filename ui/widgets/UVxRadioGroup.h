#pragma once
// A radio group whose frame edges and caption can be switched off (leaving only the radio
// buttons), that can be read-only, and that gives each item a hint of its own.
#include "ui/widgets/UVxExRadioGroup.h"
#include "ui/widgets/data/UVxRadioGroupLayout.h"

#include <QStringList>

#include <vector>

class QRadioButton;

namespace tolvane {

class TVxRadioGroup : public TVxExRadioGroup, public IVxDenySubClassing
{
    Q_OBJECT

public:
    explicit TVxRadioGroup(QWidget *parent = nullptr);
    ~TVxRadioGroup() override;

    QString Caption() const { return title(); }
    void SetCaption(const QString &value);
    const QStringList &Items() const { return FItems; }
    void SetItems(const QStringList &value);
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int value);
    int Columns() const { return FColumns; }
    void SetColumns(int value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    TEdgeBorders EdgeBorders() const { return FEdgeBorders; }
    void SetEdgeBorders(TEdgeBorders value);
    TEdgeStyle EdgeInner() const { return FEdgeInner; }
    void SetEdgeInner(TEdgeStyle value);
    TEdgeStyle EdgeOuter() const { return FEdgeOuter; }
    void SetEdgeOuter(TEdgeStyle value);
    bool CaptionVisible() const { return FCaptionVisible; }
    void SetCaptionVisible(bool value);
    // The radio button of an item.
    QRadioButton *Button(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user changed the selection.
    void OnClick();
    // The hint for the item the mouse is over; the handler may change it.
    void OnItemHint(int index, QString &hint);

protected:
    // Whether a click or key may change the selection.
    virtual bool CanModify() const { return !FReadOnly; }
    virtual void DoItemHint(int index, QString &hint);
    bool HandleHintShow(TVxHintInfo &info) override;
    void HandleBoundsChanged() override;
    void HandleFontChanged() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void RebuildButtons();
    void ArrangeButtons();
    void ShowItemIndex();
    // A click or key asks for the item: taken when the group may change.
    void Choose(int index);
    QRect ButtonArea() const;
    bool Themed() const;
    void PaintThemed(QPainter &painter);
    void PaintClassic(QPainter &painter);

    QStringList FItems;
    std::vector<QRadioButton *> FButtons;
    int FItemIndex = -1;
    int FColumns = 1;
    bool FReadOnly = false;
    TEdgeBorders FEdgeBorders = AllEdgeBorders;
    TEdgeStyle FEdgeInner = esRaised;
    TEdgeStyle FEdgeOuter = esLowered;
    bool FCaptionVisible = true;
};

} // namespace tolvane
