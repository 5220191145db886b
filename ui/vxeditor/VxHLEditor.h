#pragma once
// The memo editor with syntax colouring: its model colours every drawn line from the line's
// tokens and the state the line starts in (VxHLEditorState).
#include "ui/vxeditor/VxEditor.h"
#include "ui/vxeditor/data/VxHLEditorState.h"

namespace tolvane {

// What a host asks of a highlighting editor without knowing its class.
class IVxHLEditor
{
public:
    static constexpr const char *IID = "{E165FE73-AE7E-40A8-AC9B-7FD20D55A15E}";
    virtual ~IVxHLEditor() = default;
    virtual const TVxColors &GetColors() const = 0;
    virtual void SetColors(const TVxColors &value) = 0;
    virtual bool GetSyntaxHighlighting() const = 0;
    virtual void SetSyntaxHighlighting(bool value) = 0;
    virtual TVxHighlighter GetHighlighter() const = 0;
    virtual void SetHighlighter(TVxHighlighter value) = 0;
};

class TVxHLEditor : public TVxEditor, public IVxHLEditor
{
    Q_OBJECT

public:
    explicit TVxHLEditor(QWidget *parent = nullptr);

    TVxHLEditorState &HL() { return static_cast<TVxHLEditorState &>(State()); }
    const TVxHLEditorState &HL() const { return static_cast<const TVxHLEditorState &>(State()); }

    const TVxColors &GetColors() const override { return HL().Colors(); }
    void SetColors(const TVxColors &value) override { HL().SetColors(value); }
    bool GetSyntaxHighlighting() const override { return HL().SyntaxHighlighting(); }
    void SetSyntaxHighlighting(bool value) override { HL().SetSyntaxHighlighting(value); }
    TVxHighlighter GetHighlighter() const override { return HL().Highlighter(); }
    void SetHighlighter(TVxHighlighter value) override { HL().SetHighlighter(value); }
    bool ClassicColors() const { return HL().ClassicColors(); }
    void SetClassicColors(bool value) { HL().SetClassicColors(value); }
    bool LongTokens() const { return HL().LongTokens(); }
    void SetLongTokens(bool value) { HL().SetLongTokens(value); }
    TVxEditorHighlighter *SyntaxHighlighter() const { return HL().SyntaxHighlighter(); }
    void SetSyntaxHighlighter(TVxEditorHighlighter *value) { HL().SetSyntaxHighlighter(value); }
    // The base's properties, and from another highlighting editor its colouring too.
    void Assign(const TVxHLEditor &source);
    // The form has set the properties: the line states are scanned.
    void Loaded() { HL().Loaded(); }
};

} // namespace tolvane
