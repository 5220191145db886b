// Feeds arbitrary bytes, as a file, through the XML reader under several record paths, depths
// and sub-record paths taken from the document itself, reading every value of every row, and
// through the root-name sniffing of the file's head.
#include "FuzzInputFile.h"
#include "core/read/UXmlDocCache.h"
#include "core/read/UXmlReader.h"
#include "platform/UException.h"


#include <cstddef>
#include <cstdint>

using namespace tolvane;

namespace {

size_t ReadRows(TXmlReader &reader)
{
    size_t sum = 0;
    reader.GotoIndex(1);
    for (int row = 0; row < reader.GetRowCount() && reader.HasNext(); ++row) {
        for (int i = 0; i < reader.GetFieldCount(); ++i)
            sum += size_t(reader.GetValue(i).size());
        reader.Next();
    }
    return sum;
}

void ReadFile(const QString &fileName, size_t &sum)
{
    TXmlReader reader;
    reader.SetFileName(fileName);
    reader.PrepareRecordPath();
    sum += size_t(reader.RootName().size());
    reader.SetDataItem(QString());
    reader.Open();
    sum += ReadRows(reader);
    reader.SetDataItem(QLatin1Char('<') + reader.RootName() + QLatin1Char('>'));
    reader.CollectRecordNodes();
    for (const QString &child : reader.ChildNames()) {
        reader.SetDataItem(QStringLiteral("<r>|<") + child + QLatin1Char('>'));
        for (int sublevel : {0, 1, 4}) {
            reader.SetSublevel(sublevel);
            reader.SetRecordOn(QString());
            reader.Open();
            sum += ReadRows(reader);
            const QStringList repeated = reader.RepeatedNames();
            if (repeated.size() > 1) {
                reader.SetRecordOn(repeated.at(1));
                reader.SetSelectedColumnNames({repeated.at(1), QStringLiteral("x^1")});
                reader.Open();
                sum += ReadRows(reader);
            }
        }
        break; // the first kind of child is the record a file of a set is read by
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString fileName = fuzz::WriteInputFile(data, size, QStringLiteral("input.xml"));
    if (fileName.isEmpty())
        return 0;
    // Inputs follow each other within one millisecond: the cache must not mistake one for the
    // last.
    TXmlDocCache::Clear();
    size_t sum = 0;
    try {
        ReadFile(fileName, sum);
    } catch (const Exception &) {
        // a refused file is fine; a crash or a hang is not
    }
    return sum == size_t(-1) ? 1 : 0;
}
