/*
 * Checks when a property object reports its changes and how a persistent object gets its name path
 * and its lifetime from its owner. The recorder turns the callbacks into one string, so a single
 * comparison covers which of them ran and in what order. The ownership test builds a chain of four
 * objects, reads the paths, then deletes the root.
 */
#include "ui/widgets/data/UVxComponent.h"
#include "ui/widgets/data/UVxPersistentProperty.h"

#include "QStringPrinter.h"

#include <QPointer>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// The callbacks hold this recorder's address, so it must not be copied or moved while the property
// can still notify.
struct TRecorder
{
    explicit TRecorder(TVxPersistentProperty &property)
    {
        property.OnChanging = [this](TVxPersistentProperty &) { Events += QStringLiteral("changing;"); };
        property.OnChanged = [this](TVxPersistentProperty &) { Events += QStringLiteral("changed;"); };
        property.OnChangedProperty = [this](TVxPersistentProperty &, const QString &name) {
            Events += name + u';';
        };
    }
    QString Events;
};

} // namespace

TEST(VxPersistentProperty, UpdatesBatchChangeNotifications)
{
    TVxPersistentProperty property(nullptr);
    TRecorder recorder(property);
    property.BeginUpdate();
    // The count goes 1, 2, 1, 0, and only leaving and reaching 0 notifies.
    property.BeginUpdate();
    property.Changed();
    property.ChangedProperty(QStringLiteral("Color")); // not batched
    property.EndUpdate();
    property.EndUpdate();
    EXPECT_EQ(recorder.Events, QStringLiteral("changing;Color;changed;"));

    recorder.Events.clear();
    // Outside an update there is no "changing" first.
    property.Changed();
    EXPECT_EQ(recorder.Events, QStringLiteral("changed;"));
}

TEST(VxPersistentProperty, UnmatchedEndUpdateSilencesTheNextBegin)
{
    TVxPersistentProperty property(nullptr);
    TRecorder recorder(property);
    property.EndUpdate();
    EXPECT_EQ(property.UpdateCount(), -1);
    // This goes from -1 to 0, not to 1, so no batch starts.
    property.BeginUpdate();
    EXPECT_EQ(property.UpdateCount(), 0);
    EXPECT_EQ(recorder.Events, QString());
}

TEST(VxPersistent, NamePathAndOwnership)
{
    auto *form = new TVxComponent;
    form->setObjectName(QStringLiteral("Form1"));
    auto *button = new TVxComponent(form);
    button->setObjectName(QStringLiteral("Button"));
    QPointer<TVxPersistent> glyph = new TVxPersistent(button);
    glyph->setObjectName(QStringLiteral("Glyph"));
    auto *frame = new TVxPersistent(glyph);
    frame->setObjectName(QStringLiteral("Frame"));

    EXPECT_EQ(glyph->GetNamePath(), QStringLiteral("Button.Glyph")); // the owner has an owner
    EXPECT_EQ(frame->GetNamePath(), QStringLiteral("Button.Glyph.Frame"));
    TVxPersistent onForm(form); // the owner has no owner of its own: only the own path
    onForm.setObjectName(QStringLiteral("Font"));
    EXPECT_EQ(onForm.GetNamePath(), QStringLiteral("Font"));
    button->setObjectName(QString()); // an owner without a name path
    EXPECT_EQ(glyph->GetNamePath(), QStringLiteral("Glyph"));
    EXPECT_EQ(glyph->Owner(), button);

    // The form deletes its children, and this one lives on the stack, so it must leave first.
    onForm.setParent(nullptr);
    delete form;
    EXPECT_TRUE(glyph.isNull()); // freed by its component owner
}
