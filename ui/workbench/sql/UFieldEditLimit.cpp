/*
 * Keeps text that is too long for a field out of its line edit by filtering the editor's events.
 * Apply attaches one filter object to an editor; the filter measures each paste or drop before the
 * editor sees it, and either lets the event through or consumes it and shows a hint. Typed
 * characters are left to the editor's own maximum length, whose rejection signal leads to the same
 * hint.
 */
#include "ui/workbench/sql/UFieldEditLimit.h"

#include "platform/dataset/UFields.h"
#include "ui/widgets/ULineEditMenu.h"
#include "ui/workbench/sql/data/UResultGridModel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolTip>

namespace tolvane {

void TFieldEditLimit::Apply(QLineEdit &editor, const TField &field)
{
    if (!dynamic_cast<const TStringField *>(&field))
        return;
    editor.setMaxLength(field.Size());
    // The constructor makes the editor the parent, so the filter is deleted with it and nobody
    // else may delete it.
    auto *limit = new TFieldEditLimit(editor, FieldLimitText(field));
    editor.installEventFilter(limit);
    connect(&editor, &QLineEdit::inputRejected, limit, [limit] { limit->ShowLimit(); });
}

TFieldEditLimit::TFieldEditLimit(QLineEdit &editor, QString limitText)
    : QObject(&editor), FEditor(editor), FLimitText(std::move(limitText))
{
}

bool TFieldEditLimit::Fits(qsizetype length, bool replacesSelection) const
{
    // With a maximum of 10, a text of 8 and 3 characters selected, the room is 2, or 5 when the
    // selection is replaced.
    qsizetype room = FEditor.maxLength() - FEditor.text().size();
    if (replacesSelection)
        room += FEditor.selectedText().size();
    return length <= room;
}

bool TFieldEditLimit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &FEditor || FEditor.isReadOnly())
        return QObject::eventFilter(watched, event);
    // The line edit itself would insert as much of the text as fits and drop the rest.
    QString text;
    bool replacesSelection = false;
    switch (event->type()) {
    case QEvent::KeyPress:
        // Returning false passes the key on, so ordinary typing reaches the editor untouched.
        if (!static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste))
            return false;
        text = QGuiApplication::clipboard()->text();
        replacesSelection = true;
        break;
    case QEvent::MouseButtonRelease:
        // The X11 selection, pasted at the click after the selection is dropped.
        if (static_cast<QMouseEvent *>(event)->button() != Qt::MiddleButton ||
            !QGuiApplication::clipboard()->supportsSelection())
            return false;
        text = QGuiApplication::clipboard()->text(QClipboard::Selection);
        break;
    case QEvent::Drop:
        text = static_cast<QDropEvent *>(event)->mimeData()->text();
        break;
    case QEvent::ContextMenu:
        PopupMenu(static_cast<QContextMenuEvent *>(event)->globalPos());
        // Consuming the event keeps the editor from opening its own menu as well.
        return true;
    default:
        return false;
    }
    if (Fits(text.size(), replacesSelection))
        return false;
    // A refused drop leaves the dragged text where it came from.
    event->setAccepted(event->type() != QEvent::Drop);
    ShowLimit(text.size());
    return true;
}

void TFieldEditLimit::PopupMenu(const QPoint &globalPos)
{
    // The caller owns this menu, and popup returns while it is still open, so it has to delete
    // itself on closing.
    QMenu *menu = FEditor.createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // A hint shown from the entry would go with the menu: the entry is refused beforehand.
    if (QAction *paste = LineEditMenuAction(*menu, "edit-paste", "&Paste");
        paste && !Fits(QGuiApplication::clipboard()->text().size(), true))
        paste->setEnabled(false);
    menu->popup(globalPos);
}

void TFieldEditLimit::ShowLimit(qsizetype refusedLength)
{
    QString message = FLimitText;
    // The default of -1 marks a rejected keystroke, which has no length to report.
    if (refusedLength >= 0)
        message += QStringLiteral(": the %1 characters to paste were not pasted").arg(refusedLength);
    QToolTip::showText(FEditor.mapToGlobal(QPoint(0, FEditor.height())), message, &FEditor);
}

} // namespace tolvane
