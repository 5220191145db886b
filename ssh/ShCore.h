#pragma once
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Small configuration types shared by the SSH client and its connection: ordered lists of
// algorithm names (the order is the preference sent to the server) and the terminal settings
// of a session channel.

namespace tolvane {

// One entry of an algorithm list; subclasses map their value to and from its protocol name.
class TShCollectionItem
{
public:
    virtual ~TShCollectionItem() = default;
    virtual QString GetAsString() const { return {}; }
    virtual void SetAsString(const QString &) {}
    // Copies the value of an item of the same class; other items leave it unchanged.
    virtual void Assign(const TShCollectionItem &) {}
};

// An owned, ordered list of items of one class, with a notification on every change.
class TShCollection
{
public:
    using TItemFactory = std::function<std::unique_ptr<TShCollectionItem>()>;
    using TChangeEvent = std::function<void(TShCollection &sender)>;

    explicit TShCollection(TItemFactory factory) : FFactory(std::move(factory)) {}
    virtual ~TShCollection() = default;
    TShCollection(const TShCollection &) = delete;
    TShCollection &operator=(const TShCollection &) = delete;

    TChangeEvent OnChange;

    int Count() const { return static_cast<int>(FItems.size()); }
    TShCollectionItem &Items(int index) const;
    TShCollectionItem &Add();
    void Delete(int index);
    void Clear();
    // The source's items recreated in order; assigning a list to itself does nothing.
    void Assign(const TShCollection &source);
    // The items' names in order, joined by "," without blanks.
    QString AsString() const;
    // Fires the change notification.
    void Update();

private:
    TItemFactory FFactory;
    std::vector<std::unique_ptr<TShCollectionItem>> FItems;
};

// The terminal of a session channel: size in characters and pixels, and its type.
class TShTerminalInfo
{
public:
    int Cols = 80;
    int Rows = 25;
    int Height = 480;
    int Width = 640;
    QString TerminalType = QStringLiteral("vt100");

    void Assign(const TShTerminalInfo &source) { *this = source; }
    // Whether the type must be stored with the owner's settings: only when not the default.
    bool IsTerminalTypeStored() const { return TerminalType != QLatin1String("vt100"); }
};

} // namespace tolvane
