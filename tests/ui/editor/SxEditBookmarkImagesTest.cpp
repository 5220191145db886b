// The bookmark image list the editor refers to: dropped when the list is destroyed.
#include "data/SxEditTestHost.h"
#include "ui/editor/SxEditView.h"

#include "ui/widgets/data/UCustomImageList.h"

#include <gtest/gtest.h>

#include <memory>

namespace tolvane::test {
namespace {

// The model on a test window that, like the widget, knows the image list's class.
class TImagesHost : public TSxEditTestHost
{
protected:
    TFreeNotifier *ImageListNotifier(TCustomImageList *list) const override { return list; }
};

TEST(SxEditBookmarkImages, DestroyedListIsDroppedAndTheGutterRepainted)
{
    TImagesHost edit;
    auto images = std::make_unique<TCustomImageList>(12, 12);
    edit.BookMarkOptions().SetBookmarkImages(images.get());
    edit.Invalidated.clear();
    images.reset();
    EXPECT_EQ(edit.BookMarkOptions().BookmarkImages(), nullptr);
    EXPECT_FALSE(edit.Invalidated.isEmpty());
}

TEST(SxEditBookmarkImages, ReplacedListOrGoneEditorIsNotCalledLater)
{
    auto first = std::make_unique<TCustomImageList>(12, 12);
    TCustomImageList second(12, 12);
    {
        TImagesHost edit;
        edit.BookMarkOptions().SetBookmarkImages(first.get());
        edit.BookMarkOptions().SetBookmarkImages(&second);
        first.reset(); // no longer watched
        EXPECT_EQ(edit.BookMarkOptions().BookmarkImages(), &second);
    } // the editor goes first: the list must not call it when it goes
}

// The widget watches the list itself.
TEST(SxEditBookmarkImages, TheWidgetDropsADestroyedList)
{
    TSxEdit edit;
    auto images = std::make_unique<TCustomImageList>(12, 12);
    edit.BookMarkOptions().SetBookmarkImages(images.get());
    images.reset();
    EXPECT_EQ(edit.BookMarkOptions().BookmarkImages(), nullptr);
}

} // namespace
} // namespace tolvane::test
