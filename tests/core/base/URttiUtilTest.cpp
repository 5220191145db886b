/*
 * Checks a registry that creates objects from text names and casts them with readable errors.
 * KeepTestClasses fills the registry through static calls, and each test runs it first, so none
 * depends on another having run before it. MessageOf turns a raised ERttiError into its text,
 * which lets the failure cases compare whole messages.
 */
#include "core/base/URttiUtil.h"

#include "core/base/ULog.h"

#include <QObject>

#include "QStringPrinter.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

class TTestOptions : public TObject
{
};

class TTestDerivedOptions : public TTestOptions
{
};

class TTestOther : public TObject
{
};

class TTestComponent : public QObject
{
public:
    explicit TTestComponent(QObject *owner) : QObject(owner) {}
};

void KeepTestClasses()
{
    TRttiUtil::KeepClass<TTestOptions>(QStringLiteral("UTestOptions.TTestOptions"));
    TRttiUtil::KeepClass<TTestDerivedOptions>(QStringLiteral("UTestDerivedOptions.TTestDerivedOptions"));
    TRttiUtil::KeepClass<TTestOther>(QStringLiteral("UTestOther.TTestOther"));
    TRttiUtil::KeepClass<TTestComponent>(QStringLiteral("UTestComponent.TTestComponent"));
}

// Only ERttiError is caught; another exception leaves the function and fails the test. An action
// that raises nothing gives "no error", which then shows up as a differing text.
template <class F> QString MessageOf(F action)
{
    try {
        action();
    } catch (const ERttiError &error) {
        return error.Message();
    }
    return QStringLiteral("no error");
}

} // namespace

TEST(TRttiUtil, CreatesKnownClassesByTheirExactName)
{
    KeepTestClasses();
    KeepTestClasses(); // again: no effect
    // A second class under a known name does not replace the first.
    TRttiUtil::KeepClass<TTestOther>(QStringLiteral("UTestOptions.TTestOptions"));

    auto first = TRttiUtil::CreateObject(QStringLiteral("UTestOptions.TTestOptions"));
    auto second = TRttiUtil::CreateObject(QStringLiteral("UTestOptions.TTestOptions"));
    ASSERT_NE(dynamic_cast<TTestOptions *>(first.get()), nullptr);
    EXPECT_NE(first.get(), second.get());

    std::unique_ptr<TTestOptions> typed =
        TRttiUtil::CreateTyped<TTestOptions>(QStringLiteral("UTestDerivedOptions.TTestDerivedOptions"));
    EXPECT_NE(dynamic_cast<TTestDerivedOptions *>(typed.get()), nullptr);

    // The component becomes a child of owner, and a QObject deletes its children, so the raw
    // pointer returned below must not be deleted here.
    QObject owner;
    QObject *component = TRttiUtil::CreateComponent(QStringLiteral("UTestComponent.TTestComponent"), &owner);
    EXPECT_EQ(component->parent(), &owner);
    EXPECT_NE(dynamic_cast<TTestComponent *>(component), nullptr);
}

TEST(TRttiUtil, UnknownNamesAreLoggedAndRaised)
{
    KeepTestClasses();
    // Emptied first so that the log search below cannot be met by entries of earlier tests.
    TDebugHelper::ClearLog();
    // Three ways to miss: a name that was not kept, a kept name in lower case, and a class name
    // without the part before its dot.
    const struct { const char *name; } cases[] = {
        {"UNeverKept.TNeverKept"}, {"utestoptions.ttestoptions"}, {"TTestOptions"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString expected = QStringLiteral("Can not find class type: ") + QString::fromUtf8(c.name);
        EXPECT_EQ(MessageOf([&] { TRttiUtil::CreateObject(QString::fromUtf8(c.name)); }), expected);
        EXPECT_TRUE(TDebugHelper::GetLogText().contains(QStringLiteral("\t[error]\t") + expected + u'\n'));
    }
    EXPECT_EQ(MessageOf([] { TRttiUtil::CreateComponent(QStringLiteral("UNeverKept.TNeverKept"), nullptr); }),
              QStringLiteral("Can not find class type: UNeverKept.TNeverKept"));
}

TEST(TRttiUtil, WrongTypeRaisesCastError)
{
    KeepTestClasses();
    // The message names the general base class as the source, then the wanted type, then the
    // object's dynamic type. That is why the TTestOptions pointer below is also reported as
    // TObject.
    EXPECT_EQ(MessageOf([] { TRttiUtil::CreateTyped<TTestOptions>(QStringLiteral("UTestOther.TTestOther")); }),
              QStringLiteral("Cast Error: TObject to TTestOptions, Real type: TTestOther"));
    TTestOptions base;
    EXPECT_EQ(MessageOf([&] { TRttiUtil::CastTo<TTestDerivedOptions>(&base); }),
              QStringLiteral("Cast Error: TObject to TTestDerivedOptions, Real type: TTestOptions"));
    // For the QObject side the source type reads TComponent, while the real type keeps its Qt
    // name.
    QObject plain;
    EXPECT_EQ(MessageOf([&] { TRttiUtil::CastTo<TTestComponent>(&plain); }),
              QStringLiteral("Cast Error: TComponent to TTestComponent, Real type: QObject"));
}
