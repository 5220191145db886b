/*
 * Holds the settings for reading an XML file, moves them to and from an ini section, and hands
 * them to the reader. Loading goes through SetDataItem and SetSublevel, so stored values get the
 * same name proposal and range limit as values set by code. ConfigDataReader passes on the plain
 * settings first and then settles the record path, which an N-to-N set may take from the file
 * itself.
 */
#include "core/model/UXmlSourceOptions.h"

#include "core/base/URttiUtil.h"
#include "core/model/USourceSetOptions.h"
#include "common/src/xml/XmlTree.h"
#include "core/read/UXmlReader.h"
#include "platform/UIniFile.h"

#include <algorithm>

namespace tolvane {

namespace {

const QString DataItemKey = QStringLiteral("DataItem");
const QString OldDataItemKey = QStringLiteral("RecordTag");
const QString SublevelKey = QStringLiteral("Sublevel");
const QString RecordOnKey = QStringLiteral("RecordOn");

// Gives the text between the first "<" and the next ">" after it, so "<row>" becomes "row"; text
// without such a pair comes back unchanged.
QString BracketedName(const QString &text)
{
    const qsizetype open = text.indexOf(u'<');
    const qsizetype close = open < 0 ? -1 : text.indexOf(u'>', open + 1);
    return close < 0 ? text : text.mid(open + 1, close - open - 1);
}

} // namespace

// Any depth of 1 or less flattens the same (no level below a record's own), and no document is
// nested deeper than the parser takes.
const int TXmlSourceOptions::MaxSublevel = TXmlTree::MaxDepth;

TXmlSourceOptions::TXmlSourceOptions() = default;

TXmlSourceOptions::~TXmlSourceOptions() = default;

void TXmlSourceOptions::SaveToFile(TIniFile &ini, const QString &section)
{
    TFileSourceOptions::SaveToFile(ini, section);
    ini.WriteString(section, DataItemKey, FDataItem);
    ini.WriteInteger(section, SublevelKey, FSublevel);
    ini.WriteString(section, RecordOnKey, FRecordOn);
}

void TXmlSourceOptions::LoadFromFile(const TMyIniFile &ini, const QString &section)
{
    TFileSourceOptions::LoadFromFile(ini, section);
    QString dataItem = ini.ReadString(section, DataItemKey);
    if (dataItem.isEmpty()) {
        // Older sessions name only the record element.
        const QString recordTag = ini.ReadString(section, OldDataItemKey);
        // The old tag "row" becomes the path "|row", with an empty part before the bar.
        if (!recordTag.isEmpty())
            dataItem = u'|' + recordTag;
    }
    SetDataItem(dataItem);
    SetSublevel(ini.ReadInteger(section, SublevelKey, 1));
    FRecordOn = ini.ReadString(section, RecordOnKey);
}

bool TXmlSourceOptions::SameAs(const TDataConvertModel &other) const
{
    // Expects other to be XML options too. The const_cast only lets CastTo take the pointer;
    // nothing is changed through it.
    const auto &options =
        *TRttiUtil::CastTo<TXmlSourceOptions>(const_cast<TDataConvertModel *>(&other));
    if (FDataItem != options.FDataItem || FSublevel != options.FSublevel
        || FRecordOn != options.FRecordOn)
        return false;
    return TFileSourceOptions::SameAs(other);
}

void TXmlSourceOptions::SetSublevel(int levels)
{
    FSublevel = std::clamp(levels, 0, MaxSublevel);
}

std::unique_ptr<TDataReader> TXmlSourceOptions::CreateDataReader()
{
    return std::make_unique<TXmlReader>();
}

TXmlReader &TXmlSourceOptions::XmlReader() const
{
    return *TRttiUtil::CastTo<TXmlReader>(&DataReader());
}

void TXmlSourceOptions::ConfigDataReader()
{
    TFileSourceOptions::ConfigDataReader();
    TXmlReader &reader = XmlReader();
    reader.SetFileName(FSourceFile);
    reader.SetSublevel(FSublevel);
    reader.SetRecordOn(FRecordOn);
    reader.SetSelectedColumnNames(FSelectedColumnNames);
    // TryDataItem is asked only for an N-to-N set. When it accepts the stored path, or for another
    // set type, FDataItem is used as it stands.
    if (FSetType == QLatin1String(SetTypeNToN) && !reader.TryDataItem(FDataItem)) {
        // Each file of such a set may have its own layout: its records are taken to be the
        // root's first kind of child element.
        reader.PrepareRecordPath();
        QString path = u'<' + reader.RootName() + u'>';
        reader.SetDataItem(path);
        // A stored path that names just the root keeps the root as the record. Otherwise root
        // "list" with first child "item" gives "<list>|<item>".
        if (path != FDataItem) {
            reader.CollectRecordNodes();
            if (!reader.ChildNames().isEmpty())
                path += QStringLiteral("|<") + reader.ChildNames().first() + u'>';
        }
        reader.SetDataItem(path);
    } else {
        reader.SetDataItem(FDataItem);
    }
    // Named after the reader's path, which may differ from FDataItem; the stored path stays as it
    // was for the next file.
    if (!reader.DataItem().isEmpty())
        FProposedDestName = GetContainerName(reader.DataItem());
}

QStringList TXmlSourceOptions::SampleKey() const
{
    QStringList key = TFileSourceOptions::SampleKey();
    // An empty key from the base class stays empty, without the XML parts.
    if (!key.isEmpty())
        key << FDataItem << QString::number(FSublevel) << FRecordOn
            << FSelectedColumnNames.join(u'\n');
    return key;
}

int TXmlSourceOptions::IndexOfColumn(const QString &name) const
{
    return IndexOfXmlColumn(FOriginColumnNames, name);
}

void TXmlSourceOptions::SetDataItem(const QString &path)
{
    FDataItem = path;
    // An empty path keeps the name proposed earlier.
    if (!path.isEmpty())
        FProposedDestName = GetContainerName(path);
}

QString TXmlSourceOptions::GetContainerName(const QString &path)
{
    QString result = path;
    if (path.contains(u'|')) {
        // The text before the first place where the last part follows a "|": a last part that
        // also stands earlier in the path ("<r>|<a>|<a>") ends the head there.
        const QString last = path.mid(path.lastIndexOf(u'|') + 1);
        // For "<a>|<b>|<c>" the last part is "<c>" and the head "<a>|<b>", whose own last part
        // "<b>" is the container.
        const QString head = path.left(path.indexOf(u'|' + last));
        if (head.contains(u'|'))
            result = head.mid(head.lastIndexOf(u'|') + 1);
    }
    // With two parts the head has no bar, so result is still the whole path and its first
    // bracketed name is taken: "<a>|<b>" gives "a".
    if (result.contains(u'<') && result.contains(u'>'))
        result = BracketedName(result);
    return result;
}

} // namespace tolvane
