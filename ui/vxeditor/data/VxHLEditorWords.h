#pragma once
// The keyword texts of the highlighting editor's languages: words separated by blanks.
namespace tolvane::VxHLWords {

extern const char16_t Pascal[];
extern const char16_t Cpp[];
extern const char16_t Sql[];
extern const char16_t Python[];
extern const char16_t Java[];
extern const char16_t JScript[];
extern const char16_t VBKeywords[];
extern const char16_t VBFunctions[];
extern const char16_t HtmlTags[];
extern const char16_t HtmlEntities[];
extern const char16_t PerlKeywords[];
extern const char16_t PerlFunctions[];
extern const char16_t CocoR[];
extern const char16_t Php[];
extern const char16_t NQC[];
extern const char16_t CSharp[];

} // namespace tolvane::VxHLWords
