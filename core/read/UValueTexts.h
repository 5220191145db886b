#pragma once
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

namespace tolvane {

// The first rows of a source: one value text per column, in reader order.
using TSampleRows = QList<QStringList>;

// The first row has the column; the sample analyses look at no column the first row lacks.
bool SampleHasColumn(const TSampleRows &rows, int column);
// The value of the column in the row; empty where a shorter later row has none.
QString SampleValue(const QStringList &row, int column);

// Removes one level of enclosing quotes; a doubled quote inside stands for one. A text that does
// not both start and end with the quote is returned as it is.
QString RemoveEnclosingQuotes(const QString &text, QChar quote);
// A date value as it is read: without surrounding blanks and without one level of enclosing
// double and then single quotes.
QString UnquotedDateValue(const QString &text);

} // namespace tolvane
