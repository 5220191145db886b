#pragma once
// A command shared by the controls that show it, with the picture of its action list and the
// group it belongs to. Its links hear of a new image index or group index before the action
// takes it, so a link can tell whether its control still showed the old one.
#include <QAction>

#include <vector>

namespace tolvane {

class TCustomImageList;

class TCustomActionLink
{
public:
    virtual ~TCustomActionLink() = default;
    virtual void SetGroupIndex(int value) = 0;
    virtual void SetImageIndex(int value) = 0;
};

class TCustomAction : public QAction
{
public:
    using QAction::QAction;
    ~TCustomAction() override;

    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int value);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int value);
    // The images of the action list the action belongs to.
    TCustomImageList *Images() const { return FImages; }
    void SetImages(TCustomImageList *value) { FImages = value; }

    void RegisterLink(TCustomActionLink *link);
    void UnRegisterLink(TCustomActionLink *link);

private:
    int FImageIndex = -1;
    int FGroupIndex = 0;
    TCustomImageList *FImages = nullptr;
    std::vector<TCustomActionLink *> FLinks;
};

} // namespace tolvane
