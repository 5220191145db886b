#pragma once
// The limit of a result-grid cell editor on a text field: the editor takes no more characters
// than the field holds. A paste, middle-button paste or drop that does not fit whole is refused
// rather than cut to fit, and a hint at the editor says why, as it does when a typed character
// finds the editor full; the editor's menu offers no Paste then.
#include <QObject>
#include <QString>

class QLineEdit;

namespace tolvane {

class TField;

class TFieldEditLimit : public QObject
{
    Q_OBJECT

public:
    // Limits the editor to the field's size when the field holds text; nothing otherwise. The
    // limit belongs to the editor and goes with it.
    static void Apply(QLineEdit &editor, const TField &field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TFieldEditLimit(QLineEdit &editor, QString limitText);
    // Whether an insertion of that length fits; the selection makes room when it is replaced.
    bool Fits(qsizetype length, bool replacesSelection) const;
    // The editor's own menu, whose Paste is disabled when the clipboard's text does not fit.
    void PopupMenu(const QPoint &globalPos);
    // Shows the limit at the editor, with the length of a refused insertion when there is one.
    void ShowLimit(qsizetype refusedLength = -1);

    QLineEdit &FEditor;
    // What the field holds at most, as the grid tells it.
    QString FLimitText;
};

} // namespace tolvane
