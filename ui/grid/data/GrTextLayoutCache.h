#pragma once
// Laid-out texts of a single line, kept between paints: a grid draws the same cell texts again
// at every paint, and laying out a text costs far more than drawing it.
#include <QFont>
#include <QHash>
#include <QSizeF>
#include <QStaticText>
#include <QString>

class QPainter;
class QRect;

namespace tolvane {

class TTextLayoutCache
{
public:
    // Draws text as QPainter::drawText(rect, alignment | Qt::TextSingleLine, text) does, with a
    // layout kept from an earlier paint, and returns true. Returns false and draws nothing
    // where Qt's own layout is needed: a text wider or higher than the rectangle (Qt clips
    // it), an empty text or one with trailing blanks, control or format characters, a painter
    // set to right-to-left, a decorated font.
    bool Draw(QPainter &painter, const QRect &rect, Qt::Alignment alignment,
              const QString &text);

private:
    // Texts of one font on devices of one resolution are kept, up to this many; another
    // font, another resolution or one more text starts afresh.
    static constexpr qsizetype MaxTexts = 2048;

    struct TLaidText
    {
        QStaticText Text;
        QSizeF Size;
    };

    const TLaidText &Layout(const QFont &font, int dpi, const QString &text);

    QFont FFont;
    int FDpi = 0;
    QHash<QString, TLaidText> FTexts;
};

} // namespace tolvane
