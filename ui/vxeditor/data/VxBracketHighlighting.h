#pragma once
// The second editor's bracket highlighting: with the caret on a bracket, or on a word of a
// configured word pair, that item and its partner are coloured and framed.
#include "ui/vxeditor/data/VxEditorCommonState.h"

#include <QStringList>

#include <vector>

namespace tolvane {

class TVxBracketHighlighting
{
public:
    // One highlighted item: 1-based character positions Left..Right on row Top (= Bottom);
    // Left -1 means none.
    struct TItemRect
    {
        int Left = -1, Top = 0, Right = 0, Bottom = 0;
        bool IsSet() const { return Left >= 0; }
        bool operator==(const TItemRect &) const = default;
    };

    explicit TVxBracketHighlighting(TVxCustomEditorBaseState &editor) : FEditor(editor) {}

    // Copies everything but the string characters, the escape and the between option.
    void Assign(const TVxBracketHighlighting &source);

    // True for each character inside a string literal (an opening quote is inside, a closing
    // one is not).
    std::vector<bool> CreateStringMap(const QString &text) const;
    // The partner of a word of the word pairs: direction +1 from an opening word, -1 from a
    // closing one.
    bool FindWordPair(int &direction, const QString &word, bool &caseSensitive, QString &partner) const;
    // Colours the entries of the highlighted items on row y.
    void ApplyBracketAttrs(int y, TLineAttrs &attrs) const;
    // Highlights the item at (x, y) and its partner, if any; the caret decides what stays.
    void Update(int x, int y, bool nested);

    const TItemRect &Start() const { return FStart; }
    const TItemRect &Stop() const { return FStop; }

    bool Active = false;
    TColor FontColor = clNone;
    TColor BorderColor = 0xC0C0C0;
    TColor Color = clNone;
    QStringList WordPairs;
    bool CaseSensitiveWordPairs = true;
    QStringList CommentPairs;
    QString StringChars;
    QString StringEscape = QStringLiteral("''");
    bool ShowBetweenHighlighting = false;

private:
    // A character position while searching across rows.
    struct TCursor
    {
        int Row = 0, Col = 0;
        QString Line;
        std::vector<bool> Strings;
    };
    void Clear();
    bool LoadRow(TCursor &at, int row) const;
    // One character on in the direction, passing over empty rows; false at the text's ends or
    // too far from the start row.
    bool Step(TCursor &at, int direction, int startRow) const;
    bool FindPartner(int x, int y, int direction, const QString &item, const QString &partner,
                     bool exact, bool brackets);
    void FindEnclosing(int x, int y);

    TVxCustomEditorBaseState &FEditor;
    TItemRect FStart, FStop;
};

} // namespace tolvane
