#pragma once
#include "platform/UMruLists.h"

#include <QString>

#include <memory>

namespace tolvane {

// How the sessions of one convert type are filed: the name of their recent list, the
// open-dialog filter, the default extension without its point, and the section that holds
// their settings.
struct TSessionFileSetting
{
    QString RecentListName;
    QString Filter;
    QString DefaultExt;
    QString Section;
};

// A session that lives in a session file: its file name, how it is filed, and the list of
// recently saved or loaded files of its kind.
class TTaskSession
{
public:
    static constexpr const char *RecentListKeyPrefix = "Software\\Brenvoll\\Tolvane2\\";

    TTaskSession();
    virtual ~TTaskSession();
    TTaskSession(const TTaskSession &) = delete;
    TTaskSession &operator=(const TTaskSession &) = delete;

    void SetFileSetting(const TSessionFileSetting &setting);

    // Copies an existing file to the name + ".bak" (with the file's permissions), writes the
    // settings (WriteToFile), then keeps the name and puts the file at the top of the recent
    // list. Raises when the settings cannot be written, and then keeps the name it had.
    virtual void SaveToFile(const QString &fileName);
    // Keeps the name and puts the file at the top of the recent list; the sessions then read
    // their settings.
    virtual void LoadFromFile(const QString &fileName);
    virtual bool SameAs(const TTaskSession &other) const = 0;
    // Writes the settings into the file without a backup and without touching the recent
    // list.
    virtual void WriteToFile(const QString &fileName) = 0;
    virtual std::unique_ptr<TTaskSession> NewSameTypeSession() const = 0;
    virtual QString GetDescription() const = 0;
    virtual bool IsBlank() const = 0;

    // True without a file name, or when a fresh session loaded from the file differs (or the
    // file cannot be loaded).
    bool IsChanged() const;
    // The file name, else the description.
    QString GetCaption() const;

    const QString &FileName() const { return FFileName; }
    const QString &Filter() const { return FFilter; }
    const QString &DefaultExt() const { return FDefaultExt; }
    // The section of the setting; "Convert" when the setting names none.
    const QString &Section();

protected:
    void AddToRecentList(const QString &fileName);

private:
    // Opens the recent list when it is not open; logs why it cannot be.
    bool OpenRecentList();

    TMruListInfo FRecentListInfo; // the sub-key is empty until a file setting names the list
    TMruListPtr FRecentList;
    QString FFilter;
    QString FDefaultExt;
    QString FSection;
    QString FFileName;
};

} // namespace tolvane
