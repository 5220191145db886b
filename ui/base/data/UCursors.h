#pragma once
// Cursors by number, as the controls choose them: the standard shapes (negative numbers, Qt's
// own shapes) and the cursors a control installs under numbers of its own, usually loaded from
// the cursor pictures of the program by name ("ROLL", "HORZSPLIT", ...). The screen cursor is
// the one shown over every window of the program while it is not crDefault.
#include <QCursor>
#include <QString>

namespace tolvane {

using TCursor = int;

constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

// The cursor picture of the program with that name ("ROLL", "ROLLUP", "ROLLDOWN",
// "REVERSEDARROW", "HORZSPLIT", "VERTSPLIT", "INDICATORSELECT", "COLUMNNODRAG"); the arrow for
// an unknown name.
QCursor LoadCursorResource(const QString &name);

// The cursor of a number: a standard shape, or one installed with SetCursor; the arrow for a
// number nothing was installed under. For the main thread.
QCursor Cursor(TCursor id);
void SetCursor(TCursor id, const QCursor &cursor);
// Installs the named cursor picture under a number, once.
void InstallCursorResource(TCursor id, const QString &name);

// The screen cursor overrides the cursor of every widget until it is crDefault again.
TCursor ScreenCursor();
void SetScreenCursor(TCursor id);

} // namespace tolvane
