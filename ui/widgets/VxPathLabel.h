#pragma once
// A label for a text that ends in a path (a file being read, the first file of a folder), whose
// size never follows the path's length, so that a long path cannot widen its window. On one line
// the text is shortened to the label's width as a path is: folders go from the middle and the
// file name stays whole, again at each new width. Word-wrapped, it breaks after a '/' where a
// line is full, or inside a name too long for a line. text() stays the whole text.
#include <QLabel>

class QTextLayout;

namespace tolvane {

class TVxPathLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TVxPathLabel(QWidget *parent = nullptr);

    // The text as painted at the label's present width.
    QString ShownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Where the text is drawn: the contents less the label's margin.
    QRect TextRect() const;
    // Room around the text: the frame, the contents margins and the label's margin.
    QSize Extra() const;
    // The narrowest text width the label asks for: room for the ellipsis.
    int MinimumTextWidth() const;
    // The wrapped text laid out in lines of the width; answers the lines' height.
    int LayOut(QTextLayout &layout, int width) const;
};

} // namespace tolvane
