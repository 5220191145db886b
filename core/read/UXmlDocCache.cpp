#include "core/read/UXmlDocCache.h"

#include "platform/UCancel.h"

#include "common/src/xml/XmlTree.h"
#include "core/base/ULog.h"
#include "platform/UException.h"
#include "platform/UFileIO.h"
#include "platform/UFolders.h"
#include "platform/UIniFile.h"
#include "platform/UScopeGuard.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace tolvane {

namespace {

// Parser messages go to the debug log; a file full of them must not flood it.
constexpr int MaxLoggedMessages = 100;

struct TCacheEntry
{
    QString Path;
    TFileStamp Stamp;
    std::shared_ptr<TXmlTree> Document;
    qint64 Bytes = 0; // as counted against the budget
};

struct TLoaded
{
    std::shared_ptr<TXmlTree> Document;
    qint64 Bytes = 0;
};

struct TCacheState
{
    // Held for a whole lookup, parsing included: a second thread that asks for the same file
    // meanwhile gets the document the first one parsed instead of parsing it again.
    std::mutex Lock;
    // In order of first load: the front entry is the oldest.
    std::vector<TCacheEntry> Entries;
    qint64 Budget = TXmlDocCache::DefaultMaxBytes;
};

TCacheState &State()
{
    static TCacheState state;
    return state;
}

qint64 SumBytes(const std::vector<TCacheEntry> &entries)
{
    qint64 held = 0;
    for (const TCacheEntry &entry : entries)
        held += entry.Bytes;
    return held;
}

// Drops the oldest entries other than the one kept while more than limit bytes are held. A
// reader that still uses a dropped document keeps it until it is done.
void DropOldest(std::vector<TCacheEntry> &entries, qint64 limit, const QString &kept)
{
    qint64 held = SumBytes(entries);
    for (auto it = entries.begin(); held > limit && it != entries.end();) {
        if (it->Path == kept) {
            ++it;
            continue;
        }
        held -= it->Bytes;
        it = entries.erase(it);
    }
}

constexpr qint64 MegaByte = 1048576;

qint64 MachineMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : qint64(4096) * MegaByte;
}

TLoaded LoadDocument(const QString &path, qint64 fileSize)
{
    auto document = std::make_shared<TXmlTree>();
    TXmlTree *tree = document.get();
    const qint64 maxMemory = TXmlDocCache::MaxDocumentMemory();
    tree->MaxMemory = maxMemory;
    // Told at the end of every element: a hook on every node would keep the parser from
    // packing attributes and texts.
    qint64 elements = 0;
    tree->OnProgress = [&](TXmlTree *, int64_t) {
        // A parse the user cancelled ends here; the document read so far goes with it.
        if ((++elements & 0xFFF) == 0)
            CheckCancelled();
    };
    TLogger &log = TLog::GetGlobalLogger();
    // Importing what was read before a refusal would import part of the file and call it done.
    tree->StopOnRefusal = true;
    tree->RefuseUnresolvedReferences = true;
    // Reading the file has already turned each CR LF into LF (a lone CR stays), as XML reading
    // does; values keep those LF line breaks instead of being turned into CR LF. A Linux
    // program's text keeps LF line breaks; CR LF is the Windows convention.
    tree->RawLineBreaks = true;
    int messages = 0;
    const QString shownPath = EscapeControlChars(path);
    tree->OnDebugOut = [&](TxdObject *, TxdDebugLevel level, const QByteArray &text) {
        // The name, and text of the file that a message quotes, may hold a line feed that
        // would end the log line and start a forged one.
        if (messages < MaxLoggedMessages)
            log.Debug(QStringLiteral("XmlDocCache: %1 [%2] %3")
                          .arg(shownPath, QString::fromLatin1(DebugLevelName(level)),
                               EscapeControlChars(QString::fromUtf8(text))));
        else if (messages == MaxLoggedMessages)
            log.Debug(QStringLiteral("XmlDocCache: %1: further parser messages not logged")
                          .arg(shownPath));
        ++messages;
    };
    {
        // The hooks refer to this function's locals.
        const TScopeExit unhook([tree] {
            tree->OnDebugOut = nullptr;
            tree->OnProgress = nullptr;
        });
        tree->LoadFromFile(path);
    }
    if (tree->MemoryExceeded())
        throw Exception(QStringLiteral("File \"%1\" (%2 bytes) needs more memory than the %3 MB "
                                       "a parsed XML file may take (MaxDocumentMemoryMB in the "
                                       "section [Xml] of config.ini).")
                            .arg(shownPath)
                            .arg(qMax<qint64>(fileSize, 0))
                            .arg(maxMemory / MegaByte));
    // A stream that holds no document (no root element, an encoding not read) is said as such
    // by its reader, the parser's message going to the log; a broken one is refused here.
    if (!tree->Refusal().isEmpty() && (!tree->RefusedAsNoDocument() || tree->GetRoot()))
        throw Exception(QString::fromUtf8(tree->Refusal()));
    // Readers on several threads may read it from now on.
    tree->MarkShared();
    return {document, tree->HeldBytes()};
}

} // namespace

std::shared_ptr<TXmlTree> TXmlDocCache::GetDocument(const QString &fileName)
{
    // Relative names are made absolute: the same name read from another folder is another file.
    const QString path = QFileInfo(fileName).absoluteFilePath();
    // The stamp is taken before parsing: a change while the file is read shows at the next call.
    const TFileStamp stamp = FileStampOf(path);
    TCacheState &state = State();
    const std::lock_guard<std::mutex> guard(state.Lock);
    std::vector<TCacheEntry> &entries = state.Entries;
    auto found = std::find_if(entries.begin(), entries.end(),
                              [&](const TCacheEntry &entry) { return entry.Path == path; });
    if (found == entries.end()) {
        if (int(entries.size()) > MaxDocuments)
            entries.erase(entries.begin());
        // Room is made before parsing as far as the file's size shows, so that the memory the
        // cache holds while parsing stays near the budget too.
        DropOldest(entries, state.Budget - qMax<qint64>(stamp.Size, 0), QString());
        TLoaded loaded = LoadDocument(path, stamp.Size);
        entries.push_back({path, stamp, loaded.Document, loaded.Bytes});
        DropOldest(entries, state.Budget, path);
        return loaded.Document;
    }
    if (found->Stamp != stamp) {
        // The old document goes first, so two versions are never held at once; when the new
        // one cannot be loaded the entry goes too, and nothing stale is handed out.
        found->Document.reset();
        found->Bytes = 0;
        TLoaded loaded;
        {
            const TScopeFail forget([&] { entries.erase(found); });
            loaded = LoadDocument(path, stamp.Size);
        }
        found->Document = loaded.Document;
        found->Bytes = loaded.Bytes;
        found->Stamp = stamp;
        DropOldest(entries, state.Budget, path);
        return loaded.Document;
    }
    return found->Document;
}

void TXmlDocCache::Clear()
{
    TCacheState &state = State();
    const std::lock_guard<std::mutex> guard(state.Lock);
    state.Entries.clear();
}

qint64 TXmlDocCache::HeldBytes()
{
    TCacheState &state = State();
    const std::lock_guard<std::mutex> guard(state.Lock);
    return SumBytes(state.Entries);
}

qint64 TXmlDocCache::MaxBytes()
{
    TCacheState &state = State();
    const std::lock_guard<std::mutex> guard(state.Lock);
    return state.Budget;
}

qint64 TXmlDocCache::MaxDocumentMemory()
{
    try {
        const QString fileName = AppDataFolder() + QStringLiteral("/config.ini");
        // Another user could lift the limit that keeps this user's machine out of its memory.
        if (IsTrustedFile(fileName)) {
            const int megaBytes = TIniFile(fileName).ReadInteger(
                QStringLiteral("Xml"), QStringLiteral("MaxDocumentMemoryMB"), 0);
            if (megaBytes > 0)
                return qint64(megaBytes) * MegaByte;
        }
    } catch (const Exception &) {
        // No data folder: the default serves.
    }
    return MachineMemory() / 2;
}

void TXmlDocCache::SetMaxBytes(qint64 bytes)
{
    TCacheState &state = State();
    const std::lock_guard<std::mutex> guard(state.Lock);
    state.Budget = bytes;
}

} // namespace tolvane
