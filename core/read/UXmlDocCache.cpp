#include "core/read/UXmlDocCache.h"

#include "common/src/xml/XmlTree.h"
#include "core/base/ULog.h"
#include "platform/UException.h"
#include "platform/UScopeGuard.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <vector>

namespace tolvane {

namespace {

// Parser messages go to the debug log; a file full of them must not flood it.
constexpr int MaxLoggedMessages = 100;

struct TFileStamp
{
    qint64 ModifiedMs = -1;
    qint64 Size = -1;
    bool operator==(const TFileStamp &) const = default;
};

struct TCacheEntry
{
    QString Path;
    TFileStamp Stamp;
    std::shared_ptr<TXmlTree> Document;
};

// In order of first load: the front entry is the oldest.
std::vector<TCacheEntry> &Entries()
{
    static std::vector<TCacheEntry> entries;
    return entries;
}

TFileStamp ReadStamp(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {info.lastModified().toMSecsSinceEpoch(), info.size()};
}

std::unique_ptr<TXmlTree> LoadDocument(const QString &path)
{
    auto document = std::make_unique<TXmlTree>();
    TXmlTree *tree = document.get();
    TLogger &log = TLog::GetGlobalLogger();
    // Importing what was read before a refusal would import part of the file and call it done.
    tree->StopOnRefusal = true;
    int messages = 0;
    tree->OnDebugOut = [&](TxdObject *, TxdDebugLevel level, const QByteArray &text) {
        if (messages < MaxLoggedMessages)
            log.Debug(QStringLiteral("XmlDocCache: %1 [%2] %3")
                          .arg(path, QString::fromLatin1(DebugLevelName(level)),
                               QString::fromUtf8(text)));
        else if (messages == MaxLoggedMessages)
            log.Debug(QStringLiteral("XmlDocCache: %1: further parser messages not logged")
                          .arg(path));
        ++messages;
    };
    {
        const TScopeExit unhook([tree] { tree->OnDebugOut = nullptr; }); // it refers to locals here
        tree->LoadFromFile(path);
    }
    if (!tree->Refusal().isEmpty())
        throw Exception(QString::fromUtf8(tree->Refusal()));
    return document;
}

} // namespace

std::shared_ptr<TXmlTree> TXmlDocCache::GetDocument(const QString &fileName)
{
    // Relative names are made absolute: the same name read from another folder is another file.
    const QString path = QFileInfo(fileName).absoluteFilePath();
    // The stamp is taken before parsing: a change while the file is read shows at the next call.
    const TFileStamp stamp = ReadStamp(path);
    std::vector<TCacheEntry> &entries = Entries();
    auto found = std::find_if(entries.begin(), entries.end(),
                              [&](const TCacheEntry &entry) { return entry.Path == path; });
    if (found == entries.end()) {
        if (int(entries.size()) > MaxDocuments)
            entries.erase(entries.begin());
        std::shared_ptr<TXmlTree> document = LoadDocument(path);
        entries.push_back({path, stamp, document});
        return document;
    }
    if (found->Stamp != stamp) {
        // The old document goes first, so two versions are never held at once; when the new
        // one cannot be loaded the entry goes too, and nothing stale is handed out.
        found->Document.reset();
        {
            const TScopeFail forget([&] { entries.erase(found); });
            found->Document = LoadDocument(path);
        }
        found->Stamp = stamp;
    }
    return found->Document;
}

void TXmlDocCache::Clear()
{
    Entries().clear();
}

} // namespace tolvane
