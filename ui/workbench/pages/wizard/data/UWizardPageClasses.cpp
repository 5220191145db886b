/*
 * Finds the page form for an item type and a role in two stages: a fixed table of exact pairs,
 * then rules for the roles "Summary" and "Convert". An empty class name is the sign for "no match"
 * that each stage hands on, and WizardPageClass turns the last one into an exception.
 */
#include "ui/workbench/pages/wizard/data/UWizardPageClasses.h"

#include "platform/UException.h"

namespace tolvane {

namespace {

// The pages of this product's source and destination types; an empty name when it has none.
TWizardPageClass ProductPageClass(const QString &itemType, const QString &role)
{
    static const struct
    {
        const char *itemType, *role, *className, *filterList;
    } pages[] = {{"Xml", "Source", "UOpenXmlDlg.TOpenXmlDlg", ""},
                 {"XmlSet", "SourceFirst", "UOpenXmlDlg.TOpenXmlDlg", ""},
                 {"XmlSet", "SourceSet", "UOpenFolderDlg.TOpenFolderDlg", "*.xml;*.*"},
                 {"Table", "Dest", "USetTableDlg.TSetTableDlg", ""}};
    for (const auto &page : pages)
        if (itemType == QLatin1String(page.itemType) && role == QLatin1String(page.role))
            return {QLatin1String(page.className), QLatin1String(page.filterList)};
    return {};
}

// The item type only picks a variant here, so an unknown one still gets a page for both roles. For
// "Convert", "XmlSet" contains "Set" and gives the UOutputAllDlg class, while "Xml" gives
// UOutputDlg.
TWizardPageClass BasePageClass(const QString &itemType, const QString &role)
{
    if (role == QLatin1String("Summary"))
        return {itemType == QLatin1String("Table")
                    ? QStringLiteral("UPreviewSummaryDlg.TPreviewSummaryDlg")
                    : QStringLiteral("USimpleSummaryDlg.TSimpleSummaryDlg"),
                {}};
    if (role == QLatin1String("Convert"))
        return {itemType.contains(QLatin1String("Set")) ? QStringLiteral("UOutputAllDlg.TOutputAllDlg")
                                                        : QStringLiteral("UOutputDlg.TOutputDlg"),
                {}};
    return {};
}

} // namespace

TWizardPageClass WizardPageClass(const QString &itemType, const QString &role)
{
    // The exact table wins. "Table" with "Convert" is not in it and falls through to UOutputDlg;
    // "Xml" with "Dest" is in neither stage and raises the error ending in "Xml/Dest".
    TWizardPageClass page = ProductPageClass(itemType, role);
    if (page.ClassName.isEmpty())
        page = BasePageClass(itemType, role);
    if (page.ClassName.isEmpty())
        throw Exception(QStringLiteral("Error ItemType/DlgType: ") + itemType + u'/' + role);
    return page;
}

} // namespace tolvane
