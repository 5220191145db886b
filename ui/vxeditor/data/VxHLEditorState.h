#pragma once
// The highlighting memo editor's model: every drawn line is coloured from its tokens (VxIParser)
// and from a table of the states in which lines start (inside a block comment, a continued
// string, a directive ...), kept up to date as the text changes.
#include "platform/UFreeNotifier.h"
#include "ui/vxeditor/data/VxEditorState.h"
#include "ui/vxeditor/data/VxIParser.h"

#include <QObject>

#include <climits>
#include <vector>

namespace tolvane {

class TVxHLEditorState;

// The state a line starts in: 0 none, 1 brace or HTML comment, 2 block comment, 4 continued
// string, 5 HTML tag, 6 directive or continued preprocessor line, 7 (*$ directive, 255 unknown.
using TLongTokenType = uint8_t;
constexpr TLongTokenType VxLongUnknown = 255;

// An external highlighter the editor hands its lines to (Highlighter = hlSyntaxHighlighter).
class TVxEditorHighlighter : public QObject, public TFreeNotifier
{
    Q_OBJECT

public:
    using QObject::QObject;
    // Colours line index into attrs (entry k: column k - 1) over colBeg..colEnd.
    virtual void ColorLine(TVxHLEditorState &editor, const TVxEditorStrings &lines, TLineAttrs &attrs,
                           TLongTokenType state, int colBeg, int colEnd, int index) = 0;
    // The state after line index, from the state before it.
    virtual void ScanLine(TVxHLEditorState &editor, const TVxEditorStrings &lines, TLongTokenType &state,
                          int index) = 0;
    // Whether a text change of this kind needs the states rescanned.
    virtual bool IsRescanNeeded(TVxHLEditorState &editor, TTextChangeKind kind) = 0;
};

class TVxHLEditorState : public TVxCustomEditorState
{
public:
    // Called with reserved preset to false.
    using TOnReservedWord = std::function<void(const QString &token, bool &reserved)>;

    TVxHLEditorState();
    ~TVxHLEditorState() override;

    TVxHighlighter Highlighter() const { return FHighlighter; }
    void SetHighlighter(TVxHighlighter value);
    const TVxColors &Colors() const { return FColors; }
    TVxColors &ColorsRef() { return FColors; }
    void SetColors(const TVxColors &value);
    // Whether the eight classic entries all hold the classic scheme; true sets them.
    bool ClassicColors() const;
    void SetClassicColors(bool value);
    bool LongTokens() const { return FLongTokens; }
    void SetLongTokens(bool value);
    bool SyntaxHighlighting() const { return FSyntaxHighlighting; }
    void SetSyntaxHighlighting(bool value);
    TVxEditorHighlighter *SyntaxHighlighter() const { return FSyntaxHighlighter; }
    void SetSyntaxHighlighter(TVxEditorHighlighter *value);
    TOnReservedWord OnReservedWord;
    int ProductionsLine = INT_MAX;

    // The form's properties are set: the states are scanned from the first line.
    void Loaded() { RescanLong(0); }
    void Assign(const TVxCustomEditorBaseState &source);
    void FillLineAttrs(int y, int colBeg, int colEnd) override;
    void NotifyTextChange(int x, int y, const QString &text, TTextChangeKind kind) override;
    // Recomputes the line states from fromLine (below 0: all); answers whether one changed.
    bool RescanLong(int fromLine);
    // The state line y starts in, computed when unknown.
    TLongTokenType LineState(int y);
    const std::vector<TLongTokenType> &LongDesc() const { return FLongDesc; }

private:
    enum class TKind { Comment, Number, Strings, Symbol, Reserved, Identifier, Preproc, FunctionCall,
                       Declaration, Statement, PlainText };
    const TVxSymbolColor &Entry(TKind kind) const;
    void Paint(int from, int to, const TVxSymbolColor &color);
    // Scans line index from state, leaving the state after it; notes the CocoR productions line.
    void ScanLine(int index, TLongTokenType &state);
    void ScanLineState(int index, TLongTokenType &state);
    // Where the multi-line token ends on the line being coloured (an index into it).
    int LongTokenEnd() const;
    TKind Classify(const QString &t, const QString &prev, const QString &prev2, bool &inTag);
    TKind GeneralRules(const QString &t, const QString &prev) const;
    bool IsKeyword(const QString &t) const;
    bool IsComment(const QString &t) const;
    bool IsString(const QString &t) const;
    void ColorEntities(const QString &t, int beg);
    void ColorIni();
    void Invalidate();
    // Highlighter follows the (new) external highlighter; the states and the display follow.
    void SyntaxHighlighterChanged();

    TVxIParser Parser;
    TVxHighlighter FHighlighter = TVxHighlighter::hlPascal;
    TVxColors FColors;
    QString FLine;
    int FLineNum = 0;
    TLongTokenType FLong = 0;
    bool FLongTokens = true;
    std::vector<TLongTokenType> FLongDesc;
    bool FSyntaxHighlighting = true;
    TVxEditorHighlighter *FSyntaxHighlighter = nullptr;
};

} // namespace tolvane
