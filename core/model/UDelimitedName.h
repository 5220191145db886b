#pragma once
#include <QString>

namespace tolvane {

// A name as an SQL delimited identifier: in double quotes, each double quote in it doubled. The
// form keeps any name exactly, its blanks, letter case and quotes included.
QString DelimitedName(const QString &name);
// True when the text is a delimited identifier as a whole; name then holds the name it stands
// for. "T" stands for T, """T""" for "T", and "a""b" for a"b; "a"b" is none.
bool ReadDelimitedName(const QString &text, QString &name);

} // namespace tolvane
