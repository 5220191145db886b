#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace tolvane {

// A list of entries of texts kept in one value of a session file (the field lists of the
// destinations): the entries joined by "|", the parts of an entry by "*". Any text comes back
// exactly: on writing, a backslash escapes "|" and "*" inside a part, a blank or control
// character at the start of an entry (where reading trims), and a backslash that would
// otherwise be read as an escape; an entry whose last part ends in such a character gets an
// empty part after it, which the readers of these lists, taking the parts they know, ignore.
// Texts without those characters are written as before, and files written before read as
// before unless a backslash in them stands before "|", "*", a backslash, a blank or a control
// character.
QString JoinStoredEntries(const QList<QStringList> &entries);
// The entries of such a text, split at "|" and their parts at the separator ("*", or the ","
// or "#" of older files), each split trimming its whole input of blanks and control
// characters once, as older files were read; a backslash escape never splits.
QList<QStringList> SplitStoredEntries(const QString &text, QChar partSeparator);

} // namespace tolvane
