// Feeds bytes, as the settings store's file, through every reader of the store, then writes
// values back and checks what the file keeps: a value written reads back as it was, and writing
// a value again as it was read changes no other value. The store's names and values come from
// the file itself, so the writes meet whatever the file holds.
#include "FuzzInputFile.h"
#include "platform/UException.h"
#include "platform/USettingsStore.h"

#include <QList>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tolvane;

namespace {

// Enough keys and values to reach the interesting lines without thousands of file rewrites.
constexpr int MaxNames = 6;

[[noreturn]] void Fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "settings_store: %s: %s\n", what, qPrintable(detail.left(200)));
    std::abort();
}

struct TValue
{
    QString Key, Name;
    TRegDataType Type;
    QString Text;
    int Number;
};

// The keys below the key, depth first, with the values of each.
void ReadKey(const TSettingsStore &store, const QString &key, QList<TValue> &values, int depth)
{
    if (depth > 4)
        return;
    const QStringList names = store.GetValueNames(key);
    for (int i = 0; i < names.size() && i < MaxNames; ++i)
        values.append({key, names[i], store.GetDataType(key, names[i]),
                       store.ReadString(key, names[i], QStringLiteral("\1none")),
                       store.ReadInteger(key, names[i], -7)});
    const QStringList keys = store.GetKeyNames(key);
    for (int i = 0; i < keys.size() && i < MaxNames; ++i) {
        const QString sub = key.isEmpty() ? keys[i] : key + u'\\' + keys[i];
        if (!store.KeyExists(sub))
            Fail("a listed key does not exist", sub);
        ReadKey(store, sub, values, depth + 1);
    }
}

// What UTF-8 holds: a lone surrogate is written as "?".
bool Storable(const QString &text)
{
    return QString::fromUtf8(text.toUtf8()) == text;
}

void CheckValues(const TSettingsStore &store, const QList<TValue> &values, const char *what)
{
    for (const TValue &value : values) {
        if (store.GetDataType(value.Key, value.Name) != value.Type
            || store.ReadString(value.Key, value.Name, QStringLiteral("\1none")) != value.Text
            || store.ReadInteger(value.Key, value.Name, -7) != value.Number)
            Fail(what, value.Key + u'/' + value.Name);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString fileName = fuzz::WriteInputFile(data, size, QStringLiteral("registry.ini"));
    if (fileName.isEmpty())
        return 0;
    TSettingsStore store(fileName);
    try {
        QList<TValue> values;
        ReadKey(store, QString(), values, 0);
        // The first value found is written back as it was read: nothing may read otherwise,
        // even when the file held it in a form the store would not write.
        bool storable = true;
        for (const TValue &value : values)
            storable = storable && Storable(value.Key) && Storable(value.Name)
                       && Storable(value.Text);
        if (!values.isEmpty() && storable) {
            const TValue &first = values.first();
            if (first.Type == rdString)
                store.WriteString(first.Key, first.Name, first.Text);
            else
                store.WriteInteger(first.Key, first.Name, first.Number);
            CheckValues(store, values, "a value written back as read changed a value");
            // Every text of the file as a new value's key, name and text.
            for (const TValue &value : values) {
                const QString key = QStringLiteral("Fuzz\\") + value.Name;
                store.WriteString(key, value.Text, value.Text);
                if (store.ReadString(key, value.Text, QStringLiteral("\1none")) != value.Text)
                    Fail("a written value reads back otherwise", value.Text);
            }
        }
        store.DeleteKey(QStringLiteral("Fuzz"));
        if (store.KeyExists(QStringLiteral("Fuzz")))
            Fail("a deleted key exists", QString());
    } catch (const Exception &) {
        // a store that cannot be written is fine; a crash or a failed check is not
    }
    return 0;
}
