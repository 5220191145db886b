// Weak stand-ins for the parts of the editor that other units define (commands, text changes,
// marks), so that the core's tests link on their own; the real definitions replace them.
#include "ui/editor/data/SxEdit.h"

// At link time a weak definition gives way to a normal one of the same function without a
// duplicate symbol error. The signatures must match the declarations exactly, or the real function
// would not replace it.
#define TOLVANE_STAND_IN __attribute__((weak))

namespace tolvane {

TOLVANE_STAND_IN TCustomSxEdit *TSxEditMark::GetEdit() { return FEdit; }
// These setters only store the value. They do not tell the editor, so a mark changed through them
// causes no repaint.
TOLVANE_STAND_IN void TSxEditMark::SetChar(qint32 value) { FChar = value; }
TOLVANE_STAND_IN void TSxEditMark::SetImageIndex(qint32 value) { FImageIndex = value; }
TOLVANE_STAND_IN void TSxEditMark::SetLine(qint32 value) { FLine = value; }
// The list keeps a plain pointer to its editor and does not own it.
TOLVANE_STAND_IN TSxEditMarkList::TSxEditMarkList(TCustomSxEdit *edit) : FEdit(edit) {}
TOLVANE_STAND_IN TSxEditMarkList::~TSxEditMarkList() = default;
TOLVANE_STAND_IN void TSxEditMarkList::Clear() { FItems.clear(); }
TOLVANE_STAND_IN void TCustomSxEdit::KeyPressW(QChar &) {}
// With this body no command changes the text. A test that types through CommandProcessor passes
// only with the real one linked in.
TOLVANE_STAND_IN void TCustomSxEdit::CommandProcessor(TSxEditorCommand, QChar, void *) {}
TOLVANE_STAND_IN void TCustomSxEdit::ExecuteCommand(TSxEditorCommand, QChar, void *) {}
TOLVANE_STAND_IN void TCustomSxEdit::NotifyHookedCommandHandlers(bool, TSxEditorCommand &, QChar &,
                                                                 void *) {}
TOLVANE_STAND_IN void TCustomSxEdit::DoOnClearBookmark(TSxEditMark *&) {}
TOLVANE_STAND_IN void TCustomSxEdit::DoOnCommandProcessed(TSxEditorCommand, QChar, void *) {}
TOLVANE_STAND_IN void TCustomSxEdit::DoOnPlaceMark(TSxEditMark *&) {}
TOLVANE_STAND_IN void TCustomSxEdit::DoOnProcessCommand(TSxEditorCommand &, QChar &, void *) {}
TOLVANE_STAND_IN TSxReplaceAction TCustomSxEdit::DoOnReplaceText(const QString &, const QString &,
                                                                 int, int)
{
    // Cancel is the answer that replaces nothing.
    return raCancel;
}
TOLVANE_STAND_IN void TCustomSxEdit::FindMatchingBracket() {}
// A default coordinate stands for no partner.
TOLVANE_STAND_IN TBufferCoord TCustomSxEdit::GetMatchingBracket() { return {}; }
TOLVANE_STAND_IN TBufferCoord TCustomSxEdit::GetMatchingBracketEx(const TBufferCoord &) { return {}; }
TOLVANE_STAND_IN void TCustomSxEdit::GotoBookMark(int) {}
TOLVANE_STAND_IN void TCustomSxEdit::GotoLineAndCenter(int) {}
TOLVANE_STAND_IN void TCustomSxEdit::DoOnGutterClick(TMouseButton, int, int) {}

} // namespace tolvane
