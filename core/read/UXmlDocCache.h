#pragma once
#include <QString>

#include <memory>

namespace tolvane {

class TXmlTree;

// Keeps parsed XML documents for the whole process, so that the source page's previews and the
// import run do not parse the same file again. An entry is keyed by the file's path as given
// (made absolute; case matters) and stamped with the file's modification time in milliseconds
// and its size: a changed stamp parses the file again. Before a new file is added while more
// than MaxDocuments are held, the one loaded first is dropped. The documents held also share a
// memory budget (MaxBytes, counted as the bytes each parsed tree holds for nodes and texts):
// the oldest documents go until the others fit in it, so that a few large files cannot hold
// gigabytes. The document loaded last always stays, even when it alone is larger.
//
// Any thread may use the cache: one lock serves every call, and it is held while a file is
// parsed, so a thread that asks for a file another thread is parsing waits for that document.
// Parser messages go to the debug log with the name's control characters written out.
//
// A parse on a thread that holds a cancel request (TCancelScope) ends with EAbort once the
// request is made, keeping nothing.
//
// A file whose tree would take more memory than MaxDocumentMemory() is refused while it is
// parsed, with a message that names the file, its size and the setting: a run never reaches
// rows of a file the machine cannot hold, and never ends by the system killing it for memory.
//
// A file is refused when the parser marks the document as broken (data ending before the
// document does, markup that cannot be read, end tags that do not match, bytes not of the
// encoding): GetDocument raises with the parser's message and keeps nothing for that file, so a
// broken file is never imported in part. A stream that holds no document (no root
// element, an encoding the parser does not read) is handed out without a root, as nothing of it
// can be imported, and its reader says what it is.
class TXmlDocCache
{
public:
    static constexpr int MaxDocuments = 20;
    static constexpr qint64 DefaultMaxBytes = qint64(512) * 1024 * 1024;

    // The parsed document of the file. Raises when the file cannot be read or is refused; a
    // cached entry whose reload fails is dropped. A reader keeps the document it was given
    // alive while it reads, even when the cache drops or reloads it meanwhile.
    static std::shared_ptr<TXmlTree> GetDocument(const QString &fileName);
    // Frees every cached document.
    static void Clear();
    // The memory counted for the documents held, and the budget (DefaultMaxBytes until set).
    static qint64 HeldBytes();
    // The memory one parsed document may take: MaxDocumentMemoryMB in the section [Xml] of
    // config.ini in the program's data folder, else (missing, not above 0, or a config.ini
    // others could have written) half of the machine's memory. Read at every parse.
    static qint64 MaxDocumentMemory();
    static qint64 MaxBytes();
    static void SetMaxBytes(qint64 bytes);
};

} // namespace tolvane
