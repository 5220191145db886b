#pragma once
#include <QString>

#include <memory>

namespace tolvane {

class TXmlTree;

// Keeps parsed XML documents for the whole process, so that the source page's previews and the
// import run do not parse the same file again. An entry is keyed by the file's path as given
// (made absolute; case matters) and stamped with the file's modification time in milliseconds
// and its size: a changed stamp parses the file again. Before a new file is added while more
// than MaxDocuments are held, the one loaded first is dropped.
//
// A file is refused when the parser marks the document as broken (data ending before the
// document does, markup that cannot be read, end tags that do not match, bytes not of the
// encoding): GetDocument raises with the parser's message and keeps nothing for that file, so a
// broken file is never imported in part.
class TXmlDocCache
{
public:
    static constexpr int MaxDocuments = 20;

    // The parsed document of the file. Raises when the file cannot be read or is refused; a
    // cached entry whose reload fails is dropped. A reader keeps the document it was given
    // alive while it reads, even when the cache drops or reloads it meanwhile.
    static std::shared_ptr<TXmlTree> GetDocument(const QString &fileName);
    // Frees every cached document.
    static void Clear();
};

} // namespace tolvane
