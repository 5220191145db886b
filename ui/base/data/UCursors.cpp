/*
 * Turns cursor numbers into QCursor objects and keeps one program-wide override cursor. A lookup
 * by number tries the fixed table of Qt shapes, then the map of installed cursors, and falls back
 * to the arrow. The map and the current screen cursor are static variables without a lock, so
 * calls belong to the main thread, after the QGuiApplication exists.
 */
#include "ui/base/data/UCursors.h"

#include <QGuiApplication>
#include <QPixmap>

#include <map>

namespace tolvane {

namespace {

struct TStandardCursor
{
    TCursor Id;
    Qt::CursorShape Shape;
};

constexpr TStandardCursor StandardCursors[] = {
    {crDefault, Qt::ArrowCursor},      {crNone, Qt::BlankCursor},
    {crArrow, Qt::ArrowCursor},        {crCross, Qt::CrossCursor},
    {crIBeam, Qt::IBeamCursor},        {crSizeNESW, Qt::SizeBDiagCursor},
    {crSizeNS, Qt::SizeVerCursor},     {crSizeNWSE, Qt::SizeFDiagCursor},
    {crSizeWE, Qt::SizeHorCursor},     {crUpArrow, Qt::UpArrowCursor},
    {crHourGlass, Qt::WaitCursor},     {crDrag, Qt::DragMoveCursor},
    {crNoDrop, Qt::ForbiddenCursor},   {crHSplit, Qt::SplitHCursor},
    {crVSplit, Qt::SplitVCursor},      {crMultiDrag, Qt::DragCopyCursor},
    {crSQLWait, Qt::BusyCursor},       {crNo, Qt::ForbiddenCursor},
    {crAppStart, Qt::BusyCursor},      {crHelp, Qt::WhatsThisCursor},
    {crHandPoint, Qt::PointingHandCursor}, {crSizeAll, Qt::SizeAllCursor},
};

struct TCursorPicture
{
    const char *Name;
    const char *File;
    int HotX;
    int HotY;
};

constexpr TCursorPicture CursorPictures[] = {
    {"ROLL", ":/cursors/roll.png", 7, 7},
    {"ROLLUP", ":/cursors/rollup.png", 7, 4},
    {"ROLLDOWN", ":/cursors/rolldown.png", 7, 4},
    {"REVERSEDARROW", ":/cursors/reversedarrow.png", 10, 0},
    {"HORZSPLIT", ":/cursors/horzsplit.png", 7, 6},
    {"VERTSPLIT", ":/cursors/vertsplit.png", 6, 6},
    {"INDICATORSELECT", ":/cursors/indicatorselect.png", 0, 0},
    {"COLUMNNODRAG", ":/cursors/columnnodrag.png", 6, 6},
};

std::map<TCursor, QCursor> &InstalledCursors()
{
    static std::map<TCursor, QCursor> cursors;
    return cursors;
}

TCursor &CurrentScreenCursor()
{
    static TCursor cursor = crDefault;
    return cursor;
}

} // namespace

QCursor LoadCursorResource(const QString &name)
{
    for (const TCursorPicture &picture : CursorPictures) {
        if (name == QLatin1String(picture.Name))
            return QCursor(QPixmap(QLatin1String(picture.File)), picture.HotX, picture.HotY);
    }
    return QCursor(Qt::ArrowCursor);
}

QCursor Cursor(TCursor id)
{
    // The table is searched before the map, so a cursor installed under one of its numbers, such
    // as -3, is stored but not returned from here.
    for (const TStandardCursor &standard : StandardCursors) {
        if (standard.Id == id)
            return QCursor(standard.Shape);
    }
    const auto found = InstalledCursors().find(id);
    return found != InstalledCursors().end() ? found->second : QCursor(Qt::ArrowCursor);
}

void SetCursor(TCursor id, const QCursor &cursor)
{
    InstalledCursors()[id] = cursor;
}

void InstallCursorResource(TCursor id, const QString &name)
{
    // An existing entry wins, also one put there by SetCursor, so several controls can call this
    // and the picture is loaded once.
    if (!InstalledCursors().contains(id))
        SetCursor(id, LoadCursorResource(name));
}

TCursor ScreenCursor()
{
    return CurrentScreenCursor();
}

void SetScreenCursor(TCursor id)
{
    TCursor &current = CurrentScreenCursor();
    if (current == id)
        return;
    // Qt stacks override cursors. Taking the old one off before setting the next leaves at most
    // one entry from here: crHourGlass to crDrag is one restore and one set, crHourGlass to
    // crDefault just a restore.
    if (current != crDefault)
        QGuiApplication::restoreOverrideCursor();
    current = id;
    if (id != crDefault)
        QGuiApplication::setOverrideCursor(Cursor(id));
}

} // namespace tolvane
