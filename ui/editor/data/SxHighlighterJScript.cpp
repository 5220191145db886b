/*
 * Splits JavaScript text into coloured tokens, one per NextToken call, each running from FTokenPos
 * to FRun in a zero-terminated line. The first character picks the scan, unless FRange says that a
 * block comment is still open, in which case the comment goes on first. Words are classified by a
 * hash whose slot table is built from the keyword list during compilation, so a lookup costs one
 * hash and at most one comparison. FRange is the one piece of scan state that outlives a line;
 * TokenAttribute reads only the kind of the latest token.
 */
#include "ui/editor/data/SxHighlighterJScript.h"

#include "ui/editor/data/SxHighlighterScan.h"

#include <array>

namespace tolvane {

using namespace sxscan;

namespace {

const QString JScriptFilter = QStringLiteral("Javascript Files (*.js)|*.js");

// Pairs a word with the token kind it gets, so that reserved words, event names and predefined
// names can share one table and one lookup.
struct TJSKeyword
{
    const char16_t *Word;
    TtkJSTokenKind Kind;
};

// The order is free, since words are found through SlotTable, but the number of entries must equal
// KeywordCount: a missing entry would leave a null Word, which WordSlot cannot read during
// constant evaluation, so the build stops. Spelling is exact in letter case: "boolean" is a
// reserved word and "Boolean" a separate, non-reserved one. A new word must consist of characters
// that IsJSIdentChar accepts, or the scan would never deliver it whole.
constexpr TJSKeyword Keywords[TSxJScriptSx::KeywordCount] = {
    {u"abstract", jsKey}, {u"boolean", jsKey}, {u"break", jsKey}, {u"byte", jsKey},
    {u"callee", jsKey}, {u"case", jsKey}, {u"catch", jsKey}, {u"char", jsKey}, {u"class", jsKey},
    {u"const", jsKey}, {u"constructor", jsKey}, {u"continue", jsKey}, {u"debugger", jsKey},
    {u"default", jsKey}, {u"delete", jsKey}, {u"do", jsKey}, {u"double", jsKey}, {u"else", jsKey},
    {u"enum", jsKey}, {u"export", jsKey}, {u"extends", jsKey}, {u"false", jsKey}, {u"final", jsKey},
    {u"finally", jsKey}, {u"float", jsKey}, {u"for", jsKey}, {u"function", jsKey}, {u"goto", jsKey},
    {u"if", jsKey}, {u"implements", jsKey}, {u"import", jsKey}, {u"in", jsKey},
    {u"instanceof", jsKey}, {u"int", jsKey}, {u"interface", jsKey}, {u"long", jsKey},
    {u"NaN", jsKey}, {u"native", jsKey}, {u"new", jsKey}, {u"null", jsKey}, {u"package", jsKey},
    {u"private", jsKey}, {u"protected", jsKey}, {u"prototype", jsKey}, {u"public", jsKey},
    {u"return", jsKey}, {u"short", jsKey}, {u"start", jsKey}, {u"static", jsKey}, {u"super", jsKey},
    {u"switch", jsKey}, {u"synchronized", jsKey}, {u"this", jsKey}, {u"throw", jsKey},
    {u"throws", jsKey}, {u"transient", jsKey}, {u"true", jsKey}, {u"try", jsKey},
    {u"typeof", jsKey}, {u"var", jsKey}, {u"void", jsKey}, {u"while", jsKey}, {u"with", jsKey},
    {u"onAbort", jsEvent}, {u"onBlur", jsEvent}, {u"onChange", jsEvent}, {u"onClick", jsEvent},
    {u"onDblClick", jsEvent}, {u"onError", jsEvent}, {u"onFocus", jsEvent}, {u"onKeyDown", jsEvent},
    {u"onKeyPress", jsEvent}, {u"onKeyUp", jsEvent}, {u"onLoad", jsEvent},
    {u"onMouseDown", jsEvent}, {u"onMouseMove", jsEvent}, {u"onMouseOut", jsEvent},
    {u"onMouseOver", jsEvent}, {u"onMouseUp", jsEvent}, {u"onReset", jsEvent},
    {u"onSelect", jsEvent}, {u"onSubmit", jsEvent}, {u"onUnload", jsEvent},
    {u"abs", jsNonReservedKey}, {u"acos", jsNonReservedKey}, {u"action", jsNonReservedKey},
    {u"alert", jsNonReservedKey}, {u"align", jsNonReservedKey}, {u"alinkColor", jsNonReservedKey},
    {u"all", jsNonReservedKey}, {u"All", jsNonReservedKey}, {u"anchor", jsNonReservedKey},
    {u"Anchor", jsNonReservedKey}, {u"anchors", jsNonReservedKey},
    {u"appCodeName", jsNonReservedKey}, {u"Applet", jsNonReservedKey},
    {u"applets", jsNonReservedKey}, {u"appName", jsNonReservedKey},
    {u"appVersion", jsNonReservedKey}, {u"Area", jsNonReservedKey},
    {u"arguments", jsNonReservedKey}, {u"Arguments", jsNonReservedKey},
    {u"Array", jsNonReservedKey}, {u"asin", jsNonReservedKey}, {u"atan", jsNonReservedKey},
    {u"atan2", jsNonReservedKey}, {u"back", jsNonReservedKey}, {u"background", jsNonReservedKey},
    {u"bgColor", jsNonReservedKey}, {u"big", jsNonReservedKey}, {u"blink", jsNonReservedKey},
    {u"blur", jsNonReservedKey}, {u"body", jsNonReservedKey}, {u"bold", jsNonReservedKey},
    {u"Boolean", jsNonReservedKey}, {u"border", jsNonReservedKey}, {u"bottom", jsNonReservedKey},
    {u"Button", jsNonReservedKey}, {u"call", jsNonReservedKey}, {u"caller", jsNonReservedKey},
    {u"captureEvents", jsNonReservedKey}, {u"ceil", jsNonReservedKey},
    {u"charAt", jsNonReservedKey}, {u"charCodeAt", jsNonReservedKey},
    {u"Checkbox", jsNonReservedKey}, {u"checked", jsNonReservedKey}, {u"clear", jsNonReservedKey},
    {u"clearInterval", jsNonReservedKey}, {u"clearTimeout", jsNonReservedKey},
    {u"click", jsNonReservedKey}, {u"close", jsNonReservedKey}, {u"closed", jsNonReservedKey},
    {u"color", jsNonReservedKey}, {u"complete", jsNonReservedKey}, {u"concat", jsNonReservedKey},
    {u"confirm", jsNonReservedKey}, {u"cookie", jsNonReservedKey}, {u"cos", jsNonReservedKey},
    {u"current", jsNonReservedKey}, {u"Date", jsNonReservedKey},
    {u"defaultChecked", jsNonReservedKey}, {u"defaultSelected", jsNonReservedKey},
    {u"defaultStatus", jsNonReservedKey}, {u"defaultValue", jsNonReservedKey},
    {u"description", jsNonReservedKey}, {u"display", jsNonReservedKey},
    {u"document", jsNonReservedKey}, {u"domain", jsNonReservedKey}, {u"E", jsNonReservedKey},
    {u"elements", jsNonReservedKey}, {u"Embed", jsNonReservedKey}, {u"embeds", jsNonReservedKey},
    {u"enabledPlugin", jsNonReservedKey}, {u"encoding", jsNonReservedKey},
    {u"escape", jsNonReservedKey}, {u"eval", jsNonReservedKey}, {u"event", jsNonReservedKey},
    {u"exp", jsNonReservedKey}, {u"fgColor", jsNonReservedKey}, {u"filename", jsNonReservedKey},
    {u"FileUpload", jsNonReservedKey}, {u"find", jsNonReservedKey}, {u"fixed", jsNonReservedKey},
    {u"Float", jsNonReservedKey}, {u"floor", jsNonReservedKey}, {u"focus", jsNonReservedKey},
    {u"fontcolor", jsNonReservedKey}, {u"fontsize", jsNonReservedKey}, {u"form", jsNonReservedKey},
    {u"Form", jsNonReservedKey}, {u"forms", jsNonReservedKey}, {u"forward", jsNonReservedKey},
    {u"Frame", jsNonReservedKey}, {u"frames", jsNonReservedKey},
    {u"fromCharCode", jsNonReservedKey}, {u"Function", jsNonReservedKey},
    {u"getDate", jsNonReservedKey}, {u"getDay", jsNonReservedKey},
    {u"getElementById", jsNonReservedKey}, {u"getFullYear", jsNonReservedKey},
    {u"getHours", jsNonReservedKey}, {u"getMilliseconds", jsNonReservedKey},
    {u"getMinutes", jsNonReservedKey}, {u"getMonth", jsNonReservedKey},
    {u"getSeconds", jsNonReservedKey}, {u"getTime", jsNonReservedKey},
    {u"getTimezoneOffset", jsNonReservedKey}, {u"getUTCDate", jsNonReservedKey},
    {u"getUTCDay", jsNonReservedKey}, {u"getUTCFullYear", jsNonReservedKey},
    {u"getUTCHours", jsNonReservedKey}, {u"getUTCMilliseconds", jsNonReservedKey},
    {u"getUTCMinutes", jsNonReservedKey}, {u"getUTCMonth", jsNonReservedKey},
    {u"getUTCSeconds", jsNonReservedKey}, {u"getYear", jsNonReservedKey},
    {u"Global", jsNonReservedKey}, {u"go", jsNonReservedKey}, {u"handleEvent", jsNonReservedKey},
    {u"hash", jsNonReservedKey}, {u"height", jsNonReservedKey}, {u"Hidden", jsNonReservedKey},
    {u"history", jsNonReservedKey}, {u"History", jsNonReservedKey}, {u"home", jsNonReservedKey},
    {u"host", jsNonReservedKey}, {u"hostname", jsNonReservedKey}, {u"href", jsNonReservedKey},
    {u"hspace", jsNonReservedKey}, {u"Image", jsNonReservedKey}, {u"images", jsNonReservedKey},
    {u"index", jsNonReservedKey}, {u"indexOf", jsNonReservedKey}, {u"Infinity", jsNonReservedKey},
    {u"innerHeight", jsNonReservedKey}, {u"innerWidth", jsNonReservedKey},
    {u"input", jsNonReservedKey}, {u"isFinite", jsNonReservedKey}, {u"isNaN", jsNonReservedKey},
    {u"italics", jsNonReservedKey}, {u"java", jsNonReservedKey}, {u"javaEnabled", jsNonReservedKey},
    {u"join", jsNonReservedKey}, {u"lastIndexOf", jsNonReservedKey},
    {u"lastModified", jsNonReservedKey}, {u"Layer", jsNonReservedKey},
    {u"layers", jsNonReservedKey}, {u"left", jsNonReservedKey}, {u"length", jsNonReservedKey},
    {u"link", jsNonReservedKey}, {u"Link", jsNonReservedKey}, {u"linkColor", jsNonReservedKey},
    {u"links", jsNonReservedKey}, {u"LN10", jsNonReservedKey}, {u"LN2", jsNonReservedKey},
    {u"location", jsNonReservedKey}, {u"Location", jsNonReservedKey},
    {u"locationbar", jsNonReservedKey}, {u"log", jsNonReservedKey}, {u"LOG10E", jsNonReservedKey},
    {u"LOG2E", jsNonReservedKey}, {u"logon", jsNonReservedKey}, {u"lowsrc", jsNonReservedKey},
    {u"match", jsNonReservedKey}, {u"Math", jsNonReservedKey}, {u"max", jsNonReservedKey},
    {u"MAX_VALUE", jsNonReservedKey}, {u"menubar", jsNonReservedKey}, {u"method", jsNonReservedKey},
    {u"MimeType", jsNonReservedKey}, {u"mimeTypes", jsNonReservedKey}, {u"min", jsNonReservedKey},
    {u"MIN_VALUE", jsNonReservedKey}, {u"moveBy", jsNonReservedKey}, {u"moveTo", jsNonReservedKey},
    {u"name", jsNonReservedKey}, {u"navigator", jsNonReservedKey}, {u"Navigator", jsNonReservedKey},
    {u"NEGATIVE_INFINITY", jsNonReservedKey}, {u"netscape", jsNonReservedKey},
    {u"next", jsNonReservedKey}, {u"Null", jsNonReservedKey}, {u"Number", jsNonReservedKey},
    {u"Object", jsNonReservedKey}, {u"open", jsNonReservedKey}, {u"opener", jsNonReservedKey},
    {u"Option", jsNonReservedKey}, {u"options", jsNonReservedKey},
    {u"outerHeight", jsNonReservedKey}, {u"outerWidth", jsNonReservedKey},
    {u"Packages", jsNonReservedKey}, {u"pageX", jsNonReservedKey},
    {u"pageXOffset", jsNonReservedKey}, {u"pageY", jsNonReservedKey},
    {u"pageYOffset", jsNonReservedKey}, {u"parent", jsNonReservedKey}, {u"parse", jsNonReservedKey},
    {u"parseFloat", jsNonReservedKey}, {u"parseInt", jsNonReservedKey},
    {u"Password", jsNonReservedKey}, {u"pathname", jsNonReservedKey},
    {u"personalbar", jsNonReservedKey}, {u"PI", jsNonReservedKey}, {u"platform", jsNonReservedKey},
    {u"Plugin", jsNonReservedKey}, {u"plugins", jsNonReservedKey}, {u"port", jsNonReservedKey},
    {u"POSITIVE_INFINITY", jsNonReservedKey}, {u"pow", jsNonReservedKey},
    {u"previous", jsNonReservedKey}, {u"print", jsNonReservedKey}, {u"prompt", jsNonReservedKey},
    {u"protocol", jsNonReservedKey}, {u"Radio", jsNonReservedKey}, {u"random", jsNonReservedKey},
    {u"referrer", jsNonReservedKey}, {u"refresh", jsNonReservedKey}, {u"RegExp", jsNonReservedKey},
    {u"releaseEvents", jsNonReservedKey}, {u"reload", jsNonReservedKey},
    {u"replace", jsNonReservedKey}, {u"reset", jsNonReservedKey}, {u"Reset", jsNonReservedKey},
    {u"resizeBy", jsNonReservedKey}, {u"resizeTo", jsNonReservedKey},
    {u"reverse", jsNonReservedKey}, {u"right", jsNonReservedKey}, {u"round", jsNonReservedKey},
    {u"routeEvent", jsNonReservedKey}, {u"screen", jsNonReservedKey}, {u"scroll", jsNonReservedKey},
    {u"scrollbars", jsNonReservedKey}, {u"scrollBy", jsNonReservedKey},
    {u"scrollTo", jsNonReservedKey}, {u"search", jsNonReservedKey}, {u"select", jsNonReservedKey},
    {u"Select", jsNonReservedKey}, {u"selected", jsNonReservedKey},
    {u"selectedIndex", jsNonReservedKey}, {u"self", jsNonReservedKey},
    {u"setDate", jsNonReservedKey}, {u"setFullYear", jsNonReservedKey},
    {u"setHours", jsNonReservedKey}, {u"setInterval", jsNonReservedKey},
    {u"setMilliseconds", jsNonReservedKey}, {u"setMinutes", jsNonReservedKey},
    {u"setMonth", jsNonReservedKey}, {u"setSeconds", jsNonReservedKey},
    {u"setTime", jsNonReservedKey}, {u"setTimeout", jsNonReservedKey},
    {u"setUTCDate", jsNonReservedKey}, {u"setUTCFullYear", jsNonReservedKey},
    {u"setUTCHours", jsNonReservedKey}, {u"setUTCMilliseconds", jsNonReservedKey},
    {u"setUTCMinutes", jsNonReservedKey}, {u"setUTCMonth", jsNonReservedKey},
    {u"setUTCSeconds", jsNonReservedKey}, {u"setYear", jsNonReservedKey},
    {u"sin", jsNonReservedKey}, {u"slice", jsNonReservedKey}, {u"small", jsNonReservedKey},
    {u"sort", jsNonReservedKey}, {u"split", jsNonReservedKey}, {u"sqrt", jsNonReservedKey},
    {u"SQRT1_2", jsNonReservedKey}, {u"SQRT2", jsNonReservedKey}, {u"src", jsNonReservedKey},
    {u"status", jsNonReservedKey}, {u"statusbar", jsNonReservedKey}, {u"stop", jsNonReservedKey},
    {u"strike", jsNonReservedKey}, {u"String", jsNonReservedKey}, {u"style", jsNonReservedKey},
    {u"sub", jsNonReservedKey}, {u"submit", jsNonReservedKey}, {u"Submit", jsNonReservedKey},
    {u"substr", jsNonReservedKey}, {u"substring", jsNonReservedKey},
    {u"suffixes", jsNonReservedKey}, {u"sup", jsNonReservedKey}, {u"tags", jsNonReservedKey},
    {u"taint", jsNonReservedKey}, {u"taintEnabled", jsNonReservedKey}, {u"tan", jsNonReservedKey},
    {u"target", jsNonReservedKey}, {u"text", jsNonReservedKey}, {u"Text", jsNonReservedKey},
    {u"Textarea", jsNonReservedKey}, {u"title", jsNonReservedKey},
    {u"toGMTString", jsNonReservedKey}, {u"toLocaleString", jsNonReservedKey},
    {u"toLowerCase", jsNonReservedKey}, {u"toolbar", jsNonReservedKey}, {u"top", jsNonReservedKey},
    {u"toSource", jsNonReservedKey}, {u"toString", jsNonReservedKey},
    {u"toUpperCase", jsNonReservedKey}, {u"toUTCString", jsNonReservedKey},
    {u"type", jsNonReservedKey}, {u"undefined", jsNonReservedKey}, {u"Undefined", jsNonReservedKey},
    {u"unescape", jsNonReservedKey}, {u"untaint", jsNonReservedKey}, {u"unwatch", jsNonReservedKey},
    {u"URL", jsNonReservedKey}, {u"userAgent", jsNonReservedKey}, {u"UTC", jsNonReservedKey},
    {u"value", jsNonReservedKey}, {u"valueOf", jsNonReservedKey}, {u"visibility", jsNonReservedKey},
    {u"vlinkColor", jsNonReservedKey}, {u"vspace", jsNonReservedKey}, {u"watch", jsNonReservedKey},
    {u"width", jsNonReservedKey}, {u"window", jsNonReservedKey}, {u"Window", jsNonReservedKey},
    {u"write", jsNonReservedKey}, {u"writeln", jsNonReservedKey}, {u"zIndex", jsNonReservedKey},
};

// Sets where a word ends in HashKey and which characters can begin one in NextToken. Zero is not
// accepted, so a word stops at the end of the line at the latest.
constexpr bool IsJSIdentChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
        || c == u'_';
}

bool IsHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return IsDigit(c) || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

constexpr quint32 HashStep(quint32 hash, char16_t c)
{
    // Shared by the compile-time and the run-time hash, which must give the same number for the
    // same word. The arithmetic is unsigned and wraps at 32 bits, which is well defined and part
    // of the result. For "do", 100 * 148 = 14800, then 14800 * 751 + 111 * 148 = 11131228.
    return hash * 751 + static_cast<quint32>(c) * 148;
}

// The counterpart of HashKey for the table: it runs to the terminating zero instead of to the
// first character outside a word. Both give the same slot only for words made wholly of identifier
// characters.
constexpr int WordSlot(const char16_t *word)
{
    quint32 hash = 0;
    for (; *word; ++word)
        hash = HashStep(hash, *word);
    return static_cast<int>(hash % TSxJScriptSx::SlotCount);
}

// For each slot the index of the word with that hash, -1 for none; -2 marks two words on one
// slot, which the check below refuses at compile time.
constexpr std::array<qint16, TSxJScriptSx::SlotCount> MakeSlotTable()
{
    std::array<qint16, TSxJScriptSx::SlotCount> table{};
    table.fill(-1);
    for (int i = 0; i < TSxJScriptSx::KeywordCount; ++i) {
        qint16 &slot = table[WordSlot(Keywords[i].Word)];
        // Only a slot still at -1 accepts an index. A second word turns it into -2, and a third
        // leaves it there, so a clash is never hidden by a later entry. The same word listed twice
        // clashes in this way too.
        slot = slot == -1 ? static_cast<qint16>(i) : qint16(-2);
    }
    return table;
}

// Computed by the compiler, so the table costs nothing at start-up, and any change to the words or
// hash factors rebuilds it without hand-kept numbers.
constexpr std::array<qint16, TSxJScriptSx::SlotCount> SlotTable = MakeSlotTable();

constexpr bool EveryWordHasItsOwnSlot()
{
    // Looks up each word again in the finished table. The slot of a listed word cannot be -1, so a
    // negative value here means a clash; the cure is another factor or slot count, not a change to
    // the lookup.
    for (const TJSKeyword &keyword : Keywords)
        if (SlotTable[WordSlot(keyword.Word)] < 0)
            return false;
    return true;
}
static_assert(EveryWordHasItsOwnSlot(), "two keywords share a hash slot");

} // namespace

TSxJScriptSx::TSxJScriptSx()
{
    // The keyword table holds pairs that differ only in case, such as "all" and "All", and
    // mixed-case names such as "onLoad", so letters must be compared as written.
    FCaseSensitive = true;
    const auto add = [this](const char *storageName, const char *friendlyName,
                            TFontStyles style) {
        // The two names may differ: the first is written without blanks, as in "ReservedWord",
        // while the second is the readable form, "Reserved Word". Ownership moves into
        // AddAttribute, and the fields keep plain pointers.
        auto attribute = std::make_unique<TSxHighlighterAttributes>(
            QString::fromLatin1(storageName), QString::fromLatin1(friendlyName));
        attribute->SetStyle(style);
        return AddAttribute(std::move(attribute));
    };
    CommentAttri = add("Comment", "Comment", fsItalic);
    IdentifierAttri = add("Identifier", "Identifier", {});
    KeyAttri = add("ReservedWord", "Reserved Word", fsBold);
    NonReservedKeyAttri = add("NonreservedKeyword", "Non-reserved Keyword", {});
    EventAttri = add("Event", "Event", {});
    NumberAttri = add("Number", "Number", {});
    SpaceAttri = add("Space", "Space", {});
    StringAttri = add("String", "String", {});
    SymbolAttri = add("Symbol", "Symbol", {});
    HookAttributesChange();

    FIdentFuncTable.resize(SlotCount);
    // Gives each slot its classifier once, so that IdentProc can call through the table without
    // testing for an empty slot. KeyWordFunc goes only to slots with a valid index, because it
    // uses that index on Keywords unchecked; all the others get AltFunc.
    for (int slot = 0; slot < SlotCount; ++slot)
        FIdentFuncTable[slot] = SlotTable[slot] < 0 ? &TSxJScriptSx::AltFunc
                                                    : &TSxJScriptSx::KeyWordFunc;
    FDefaultFilter = JScriptFilter;
}

QString TSxJScriptSx::GetLanguageName()
{
    return QStringLiteral("JavaScript");
}

QString TSxJScriptSx::GetFriendlyLanguageName()
{
    return QStringLiteral("JavaScript");
}

TSxHighlighterAttributes *TSxJScriptSx::DefaultAttribute(int index) const
{
    return DefaultAttributeOf(
        {CommentAttri, IdentifierAttri, KeyAttri, StringAttri, SpaceAttri, SymbolAttri}, index);
}

bool TSxJScriptSx::DefaultFilterStored() const
{
    // True only after the filter was changed from the built-in text; the constructor assigns the
    // same constant, so a new object answers false.
    return FDefaultFilter != JScriptFilter;
}

QString TSxJScriptSx::SampleSource() const
{
    // Chosen lines show the different kinds: in "body.onLoad = printNumber;" the tokens include a
    // non-reserved word, a symbol, an event and an identifier, and the "@" line yields an unknown
    // character.
    return QStringLiteral("// Syntax highlighting\r\n"
                          "function printNumber()\r\n"
                          "{\r\n"
                          "  var number = 1234;\r\n"
                          "  var x;\r\n"
                          "  document.write(\"The number is \" + number);\r\n"
                          "  for (var i = 0; i <= number; i++)\r\n"
                          "  {\r\n"
                          "    x++;\r\n"
                          "    x--;\r\n"
                          "    x += 1.0;\r\n"
                          "  }\r\n"
                          "  i += @; // illegal character\r\n"
                          "}\r\n"
                          "body.onLoad = printNumber;");
}

TSxHighlighterAttributes *TSxJScriptSx::TokenAttribute() const
{
    // Unknown characters borrow the identifier attribute, having none of their own. The end token
    // has no attribute, so callers must be ready for null.
    switch (FTokenID) {
    case jsComment:
        return CommentAttri;
    case jsIdentifier:
    case jsUnknown:
        return IdentifierAttri;
    case jsKey:
        return KeyAttri;
    case jsNumber:
        return NumberAttri;
    case jsSpace:
        return SpaceAttri;
    case jsString:
        return StringAttri;
    case jsSymbol:
        return SymbolAttri;
    case jsNonReservedKey:
        return NonReservedKeyAttri;
    case jsEvent:
        return EventAttri;
    case jsNull:
        break;
    }
    return nullptr;
}

int TSxJScriptSx::HashKey(const QChar *p, int &length)
{
    // Goes on to the first character outside a word and reports the length as a by-product, which
    // spares IdentProc a second pass. Starting on such a character would give length 0 and slot 0;
    // NextToken prevents that by testing the first character. The remainder is taken from an
    // unsigned number, so the slot is never negative.
    quint32 hash = 0;
    const QChar *start = p;
    for (; IsJSIdentChar(p->unicode()); ++p)
        hash = HashStep(hash, p->unicode());
    length = static_cast<int>(p - start);
    return static_cast<int>(hash % SlotCount);
}

// Serves the slots that hold no keyword: a word that lands there cannot be in the table, so no
// text is compared.
TtkJSTokenKind TSxJScriptSx::AltFunc(int) const
{
    return jsIdentifier;
}

TtkJSTokenKind TSxJScriptSx::KeyWordFunc(int slot) const
{
    // Valid only for a slot whose table entry is an index, which the constructor ensures when it
    // fills FIdentFuncTable.
    const TJSKeyword &keyword = Keywords[SlotTable[slot]];
    // An equal slot is no proof, since countless other words share it; only the text comparison
    // makes a keyword. TokenEquals receives just the keyword, so FToIdent and FStringLen must
    // already describe the current word, as IdentProc arranges.
    return TokenEquals(QStringView(keyword.Word)) ? keyword.Kind : jsIdentifier;
}

void TSxJScriptSx::NextToken()
{
    // Marks the start before anything moves FRun; the scans below only move the end.
    FTokenPos = FRun;
    // An open block comment comes before any look at the character, or a quote or slash inside it
    // would start a token of its own. The zero needs separate treatment here: BlockCommentProc
    // does not step over it, so without this branch the scan would stay at the line end for ever.
    // FRange is left as it is, which keeps the comment open for the next line.
    if (FRange == rsANSI) {
        if (FLine[FRun].unicode() == 0) {
            FTokenID = jsNull;
            ++FRun;
        } else
            BlockCommentProc();
    } else {
        const QChar c = FLine[FRun];
        switch (c.unicode()) {
        case 0:
            FTokenID = jsNull;
            // Leaves FRun one past the zero, so that the end token is delivered once and the
            // position tells that the line is used up.
            ++FRun;
            break;
        case 10:
        case 13:
            FTokenID = jsSpace;
            FRun = SkipLineBreak(FLine, FRun);
            break;
        case u'!': case u'(': case u')': case u',': case u':': case u';': case u'<':
        case u'=': case u'>': case u'?': case u'[': case u']': case u'{': case u'}':
        case u'~':
            // These symbols stand alone: "==" comes out as two tokens of one character, both of
            // the symbol kind and so coloured alike.
            SymbolWithFollowers(u"");
            break;
        case u'"':
        case u'\'':
            StringProc();
            break;
        case u'%':
        case u'*':
            SymbolWithFollowers(u"=");
            break;
        case u'&':
            SymbolWithFollowers(u"&=");
            break;
        case u'+':
            SymbolWithFollowers(u"+=");
            break;
        case u'-':
            // Accepts any one of three followers, giving "--", "-=" or "->" as a single token.
            SymbolWithFollowers(u"-=>");
            break;
        case u'|':
            SymbolWithFollowers(u"|=");
            break;
        case u'.':
            FTokenID = jsSymbol;
            ++FRun;
            // Joins exactly three dots into one token; two dots remain two symbols. The second
            // character ahead is read only if the first is a dot, so the look-ahead stops at the
            // terminating zero.
            if (FLine[FRun] == u'.' && FLine[FRun + 1] == u'.')
                FRun += 2;
            break;
        case u'/':
            SlashProc();
            break;
        default:
            if (c.unicode() <= 32) {
                FTokenID = jsSpace;
                FRun = SkipBlanks(FLine, FRun);
            } else if (IsDigit(c))
                NumberProc();
            else if (IsJSIdentChar(c.unicode()))
                IdentProc();
            else {
                // Takes one character, such as "@", so that the scan moves on whatever the text
                // holds.
                FTokenID = jsUnknown;
                ++FRun;
            }
            break;
        }
    }
    TSxCustomHighlighter::NextToken();
}

// A one-character symbol that takes one following character of the given ones.
void TSxJScriptSx::SymbolWithFollowers(const char16_t *followers)
{
    FTokenID = jsSymbol;
    ++FRun;
    // The string is a set of choices, not a sequence: at most one follower is taken. With "&=" as
    // the set, "&&=" becomes "&&" and then "=". An empty set ends the loop at once and leaves the
    // single character.
    for (const char16_t *f = followers; *f; ++f) {
        if (FLine[FRun] == *f) {
            ++FRun;
            return;
        }
    }
}

void TSxJScriptSx::IdentProc()
{
    // Both word fields must be filled before the classifier runs, because it is passed only the
    // slot. FRun moves last, by the length that HashKey found, which is at least 1 here.
    FToIdent = FLine + FRun;
    const int slot = HashKey(FToIdent, FStringLen);
    FTokenID = (this->*FIdentFuncTable[slot])(slot);
    FRun += FStringLen;
}

// Digits and "."; hexadecimal digits only after a leading "0x".
void TSxJScriptSx::NumberProc()
{
    FTokenID = jsNumber;
    // Kept to recognise the "0x" prefix, whose x is valid only directly after the first character.
    const int start = FRun;
    bool hex = false;
    ++FRun;
    for (;;) {
        const QChar c = FLine[FRun];
        if (c == u'.') {
            // A dot followed by another dot is left to the symbol scan, so "1..2" starts with the
            // number "1", while "1.0" is taken whole.
            if (FLine[FRun + 1] == u'.')
                break;
        } else if (c == u'x' || c == u'X') {
            // Three conditions make the x part of the number: it is the second character, the
            // first is 0, and a hexadecimal digit follows. So "0x1F" is one token of four
            // characters, but "0xg" gives the number "0" and the identifier "xg". From then on
            // letters a to f count as digits.
            if (FRun != start + 1 || FLine[start] != u'0' || !IsHexDigit(FLine[FRun + 1]))
                break;
            hex = true;
        } else if (!IsDigit(c) && !(hex && IsHexDigit(c)))
            break;
        ++FRun;
    }
}

void TSxJScriptSx::StringProc()
{
    FTokenID = jsString;
    const QChar quote = FLine[FRun];
    // Three equal quotes are taken together as the opening, so """a" is one token of five
    // characters. With only two the jump is skipped and the loop below stops at the second, giving
    // the empty string as a token of two characters.
    if (FLine[FRun + 1] == quote && FLine[FRun + 2] == quote)
        FRun += 2;
    ++FRun;
    // Only the kind of quote that opened the string can close it, and not when a backslash stands
    // directly before it: "a\"b" is one token of six characters. FRun is already past the opening
    // quote, so looking one character back stays inside the token.
    while (!IsLineEnd(FLine[FRun]) && !(FLine[FRun] == quote && FLine[FRun - 1] != u'\\'))
        ++FRun;
    // Takes the closing quote into the token; an unclosed string stops before the line end, which
    // is left for the next call.
    if (!IsLineEnd(FLine[FRun]))
        ++FRun;
}

void TSxJScriptSx::SlashProc()
{
    const QChar next = FLine[FRun + 1];
    if (next == u'/') {
        FTokenID = jsComment;
        FRun = SkipToLineEnd(FLine, FRun);
    } else if (next == u'*') {
        FRange = rsANSI;
        FRun += 2;
        BlockCommentProc();
    } else {
        FTokenID = jsSymbol;
        // Takes "/=" as one symbol of two characters; any other slash is a symbol by itself.
        FRun += next == u'=' ? 2 : 1;
    }
}

void TSxJScriptSx::BlockCommentProc()
{
    // Only the zero ends the scan: a line break kept in the text belongs to the comment, so
    // that a continued comment always takes at least one character.
    FTokenID = jsComment;
    while (FLine[FRun].unicode() != 0) {
        if (FLine[FRun] == u'*' && FLine[FRun + 1] == u'/') {
            // Ends the comment state, so the next NextToken call goes back to choosing by
            // character. If the loop runs out at the zero instead, the range is not touched and
            // the following line begins inside the comment.
            FRange = rsUnknown;
            FRun += 2;
            return;
        }
        ++FRun;
    }
}

} // namespace tolvane
