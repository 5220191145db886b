#pragma once
// The rowset XML document: a dataset's columns and records as UTF-8 text. A schema element
// "s:schema" holds one "s:attributetype" element per column, with an "s:datatype" element for
// its type; after it every "z:row" element is one record, whose attributes hold the values of
// the columns by their XML names (a missing attribute is null). Element and attribute names are
// matched without regard to letter case. Numbers use "." as decimal separator whatever the
// locale (FMTBCD values are also read with the locale's separator, as some writers keep it);
// dates are "yyyy-mm-dd", times "hh:nn:ss" with an optional fraction.
#include "platform/UFormatSettings.h"
#include "platform/UStringList.h"

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

class QIODevice;

namespace tolvane {

class TFieldDefs;
class TFieldTypeMap;
class TMemDataSet;
class XmlTextReader;

// The process's format settings with "." as decimal separator, for the numbers of the format.
TFormatSettings RowsetNumberFormat();

// Whether bytes begin like a rowset document: an optional UTF-8 byte-order mark, "<", an
// optional "?", then "xml" in any letter case.
bool IsRowsetXml(const QByteArray &head);
// The same for the start of a stream; its position is kept.
bool IsRowsetXml(QIODevice &stream);

// The columns whose values go by another name in the rows than their own: (column name, XML
// name).
using TRowsetXmlNames = std::vector<std::pair<QString, QString>>;

// A sorted list that compares its texts by their exact code units: the cache of the field
// each attribute name of the rows stands for while rows are read.
class TStringListQ : public TStringList
{
public:
    TStringListQ()
    {
        SetCaseSensitive(true);
        SetSorted(true);
    }
};

// Reads the schema into field definitions (types by the map's field type of each data type
// code) and answers the columns named otherwise in the rows. "Invalid XML document" when the
// schema or a column's type is missing, "Data type is not supported" for an unknown type.
TRowsetXmlNames ReadRowsetXmlSchema(XmlTextReader &reader, TFieldDefs &defs,
                                    const TFieldTypeMap &map);
// Appends and posts a record for every row after the schema; a row that fails is cancelled and
// its error passes on. "Invalid XML document" for a value that names no field or a malformed
// date or time.
void ReadRowsetXmlRows(XmlTextReader &reader, TMemDataSet &dataSet, const TRowsetXmlNames &names);

// The whole document of a dataset's data fields and its visible records, from the first; the
// dataset keeps its position.
QByteArray WriteRowsetXml(TMemDataSet &dataSet);

} // namespace tolvane
