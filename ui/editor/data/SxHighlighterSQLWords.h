#pragma once
// The word lists of the SQL highlighter's dialects, kept apart from the scanner because they
// are long. Internal to SxHighlighterSQL.
namespace tolvane::sqlwords {

// The comma-separated words of one dialect (TSQLDialect ordinal) for one token kind, in parts
// that are joined with a comma; an empty list (no part) when the dialect has none of that kind.
struct TSqlWordList
{
    const char *Parts[3] = {};
};

TSqlWordList DialectWords(int dialect, int tokenKind);

} // namespace tolvane::sqlwords
