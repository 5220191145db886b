// Feeds arbitrary bytes, as a hand-edited INI or session file, through the INI class's readers
// and writers and through the session-file readers that need neither a database nor a session
// factory. Writes take their sections, keys and values from the file itself and are checked:
// every other line stays as it was, and what was written reads back where the INI form can hold
// it (see Representable).
#include "FuzzInputFile.h"
#include "core/model/UConvertTypeOptions.h"
#include "core/model/USourceOptions.h"
#include "core/model/UXmlSourceOptions.h"
#include "core/read/UXmlDocCache.h"
#include "platform/UException.h"
#include "platform/UFileIO.h"
#include "platform/UIniFile.h"
#include "platform/UStringList.h"

#include <QStringDecoder>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tolvane;

namespace {

// Enough names of each kind to reach the interesting lines without turning one input into
// thousands of file rewrites.
constexpr int MaxNames = 4;

[[noreturn]] void Fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "session_files: %s: %s\n", what, qPrintable(detail.left(200)));
    std::abort();
}

void Check(bool condition, const char *what, const QString &detail = QString())
{
    if (!condition)
        Fail(what, detail);
}

// Whether the input is a UTF-16 file (it starts with a UTF-16 byte-order mark): the INI class
// writes such a file back in UTF-16, which holds every text as it is.
bool Utf16Input = false;

// Text as it is written: in a UTF-8 file, what UTF-8 cannot hold (a lone surrogate of a value
// taken from a UTF-16 file) is written as "?". Decoded with ConvertInitialBom, since a value that
// begins with U+FEFF is written and read back with it, where QString::fromUtf8 would drop it as
// a byte-order mark.
QString AsWritten(const QString &text)
{
    if (Utf16Input)
        return text;
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(text.toUtf8());
}

// The file's lines the way the INI class sees them, compared as they will be written.
QStringList Lines(const QString &fileName)
{
    QStringList lines;
    for (const QString &line : DecodeIniLines(ReadFileBytes(fileName)))
        lines.append(AsWritten(line));
    return lines;
}

// What the INI form promises to read back as written: a section line is "[" name "]", so a
// section name holds no "]" and has no blanks at its ends; a key line is name "=" value, so a
// key is not empty, holds no "=", has no blanks at its ends and does not begin with ";" (a
// comment) or "[" (with a "]" further on the line reads as a section header); the value is
// read with the blanks at its ends removed. Line breaks are refused with EIniFileException. A
// name that UTF-8 cannot hold is written otherwise, and not found again under its own form.
bool Representable(const QString &section, const QString &ident, const QString &value)
{
    return section == AsWritten(section) && !section.contains(u']')
           && section == section.trimmed() && ident == AsWritten(ident) && !ident.isEmpty()
           && ident == ident.trimmed() && !ident.contains(u'=') && !ident.startsWith(u';')
           && !ident.startsWith(u'[') && value == value.trimmed();
}

bool HasLineBreak(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

// A write changes one line: it replaces the key's line, inserts it into the section, or
// appends the section with it.
void CheckOneLineWritten(const QStringList &before, const QStringList &after,
                         const QString &section, const QString &line)
{
    const int n = int(before.size());
    if (after.size() == n) {
        int changed = 0;
        for (int i = 0; i < n; ++i)
            if (before[i] != after[i]) {
                Check(after[i] == line, "a write changed another line", before[i]);
                ++changed;
            }
        Check(changed <= 1, "a write changed several lines", line);
    } else if (after.size() == n + 1) {
        int i = 0;
        while (i < n && before[i] == after[i])
            ++i;
        Check(after[i] == line, "a write inserted a line of its own", after[i]);
        for (; i < n; ++i)
            Check(before[i] == after[i + 1], "a write changed a line after the insert", before[i]);
    } else {
        Check(after.size() == n + 2 && after.mid(0, n) == before
                  && after[n] == AsWritten(u'[' + section + u']') && after[n + 1] == line,
              "a write changed the file beyond one section", line);
    }
}

void CheckedWrite(TIniFile &ini, const QString &section, const QString &ident,
                  const QString &value)
{
    if (HasLineBreak(section) || HasLineBreak(ident) || HasLineBreak(value)) {
        const QByteArray bytes = ReadFileBytes(ini.FileName());
        bool refused = false;
        try {
            ini.WriteString(section, ident, value);
        } catch (const EIniFileException &) {
            refused = true;
        }
        Check(refused, "a line break was written", ident);
        Check(ReadFileBytes(ini.FileName()) == bytes, "a refused write changed the file", ident);
        return;
    }
    const QStringList before = Lines(ini.FileName());
    ini.WriteString(section, ident, value);
    CheckOneLineWritten(before, Lines(ini.FileName()), section, AsWritten(ident + u'=' + value));
    if (Representable(section, ident, value)) {
        const QString back = ini.ReadString(section, ident, QStringLiteral("\1missing"));
        Check(back == AsWritten(value), "a written value reads back otherwise", ident);
        Check(ini.ValueExists(section, ident), "a written key does not exist", ident);
    }
}

size_t ReadEverything(const TIniFile &ini, QStringList &sections, QStringList &keys,
                      QStringList &values)
{
    size_t sum = 0;
    TStringList list;
    ini.ReadSections(list);
    for (int i = 0; i < list.Count() && sections.size() < MaxNames; ++i)
        sections.append(list[i]);
    const TMyIniFile session(ini.FileName());
    for (const QString &section : sections) {
        TStringList names;
        ini.ReadSection(section, names);
        TStringList lines;
        ini.ReadSectionValues(section, lines);
        Check(names.Count() == lines.Count(), "keys and values disagree", section);
        sum += size_t(ini.SectionExists(section));
        for (int i = 0; i < names.Count() && i < MaxNames; ++i) {
            const QString value = ini.ReadString(section, names[i], QString());
            Check(session.ReadString(section, names[i]) == value,
                  "the session reader reads a value otherwise", names[i]);
            sum += size_t(value.size()) + size_t(ini.ReadInteger(section, names[i], 0))
                   + size_t(ini.ReadBool(section, names[i], false))
                   + size_t(ini.ValueExists(section, names[i]));
            if (keys.size() < MaxNames)
                keys.append(names[i]);
            if (values.size() < MaxNames)
                values.append(value);
        }
    }
    return sum;
}

// A file source that never goes to the network: a session's SourceUrl fails to download.
class TOfflineXmlSourceOptions : public TXmlSourceOptions
{
    friend class TSourceOptions;

protected:
    TOfflineXmlSourceOptions() = default;
    void Download(const QString &, const QString &) override
    {
        throw Exception(QStringLiteral("offline"));
    }
};

// Saves the way a session does: one update of the file for the model's keys.
void Save(TDataConvertModel &model, const QString &fileName, const QString &section)
{
    TIniFile ini(fileName);
    ini.BeginUpdate();
    model.SaveToFile(ini, section);
    ini.EndUpdate();
}

// What a session saved must load again: a scheduled run has nobody to fix the file.
void LoadAgain(TDataConvertModel &model, const QString &fileName, const QString &section)
{
    try {
        model.LoadFromFile(TMyIniFile(fileName), section);
    } catch (const Exception &error) {
        Fail("a saved session does not load again", error.Message());
    }
}

// The session readers, each saving what it read and loading it again.
size_t ReadSessionFile(const QString &fileName)
{
    size_t sum = 0;
    // Values that a save cannot keep as they are (see AsWritten) may change.
    const QString text = DecodeText(ReadFileBytes(fileName));
    const bool savesAsRead = AsWritten(text) == text;
    const QString section = GetSessionSectionName(fileName);
    sum += size_t(section.size());
    sum += size_t(TConvertTypeOptions::ReadSelectedFileType(fileName).size());
    TConvertTypeOptions storeType;
    storeType.LoadSourceStoreType(fileName);
    sum += size_t(storeType.SourceStoreType().size());
    if (auto options = TConvertTypeOptions::CreateFromSessionFile(fileName)) {
        sum += size_t(options->GetTypesText().size()) + size_t(options->Is1To1())
               + size_t(options->IsNTo1()) + size_t(options->IsNToN());
        // A session saved unchanged loads as the same session, or the window would report
        // changes that nobody made.
        Save(*options, fileName, section);
        TConvertTypeOptions reloaded;
        LoadAgain(reloaded, fileName, section);
        Check(!savesAsRead || options->SameAs(reloaded), "session kind changed by a save",
              options->GetTypesText());
    }
    if (!section.isEmpty()) {
        auto source = TSourceOptions::Create<TOfflineXmlSourceOptions>();
        try {
            source->LoadFromFile(TMyIniFile(fileName), section);
        } catch (const Exception &) {
            return sum; // a value the options refuse, or a download
        }
        sum += size_t(source->DataItem().size()) + size_t(source->Sublevel());
        Save(*source, fileName, section);
        auto reloaded = TSourceOptions::Create<TOfflineXmlSourceOptions>();
        LoadAgain(*reloaded, fileName, section);
        Check(!savesAsRead || source->SameAs(*reloaded), "XML source options changed by a save",
              source->DataItem());
    }
    return sum;
}

void WriteAndCheck(const QString &fileName, const QStringList &sections, const QStringList &keys,
                   const QStringList &values)
{
    TIniFile ini(fileName);
    const QString someValue = values.isEmpty() ? QStringLiteral("v") : values.last();
    for (const QString &section : sections) {
        if (!keys.isEmpty())
            CheckedWrite(ini, section, keys.first(), someValue);
        CheckedWrite(ini, section, QStringLiteral("NewKey"), someValue);
    }
    for (const QString &key : keys)
        CheckedWrite(ini, QStringLiteral("Load"), key, someValue);
    for (const QString &value : values)
        CheckedWrite(ini, QStringLiteral("Added"), QStringLiteral("Value"), value);
    CheckedWrite(ini, QStringLiteral("Added"), QStringLiteral("Value"), someValue + u'\n');

    // Batched writes read back from memory, and once more from the file.
    ini.BeginUpdate();
    ini.WriteInteger(QStringLiteral("Batch"), QStringLiteral("Count"), int(keys.size()));
    for (const QString &section : sections)
        if (Representable(section, QStringLiteral("Flag"), QString())) {
            ini.WriteBool(section, QStringLiteral("Flag"), true);
            Check(ini.ReadBool(section, QStringLiteral("Flag"), false), "batched bool lost", section);
        }
    ini.EndUpdate();
    Check(ini.ReadInteger(QStringLiteral("Batch"), QStringLiteral("Count"), -1) == int(keys.size()),
          "batched integer lost");

    for (const QString &section : sections) {
        if (!keys.isEmpty()) {
            const QStringList before = Lines(fileName);
            ini.DeleteKey(section, keys.first());
            const QStringList after = Lines(fileName);
            Check(after.size() == before.size() || after.size() == before.size() - 1,
                  "a key delete removed more than one line", keys.first());
        }
        const QStringList before = Lines(fileName);
        ini.EraseSection(section);
        const QStringList after = Lines(fileName);
        // What is left is what was there, in the same order.
        int i = 0;
        for (const QString &line : after) {
            while (i < before.size() && before[i] != line)
                ++i;
            Check(i < before.size(), "erasing a section changed another line", line);
            ++i;
        }
        if (!section.contains(u']') && section == section.trimmed()) {
            TStringList left;
            ini.ReadSections(left);
            for (int j = 0; j < left.Count(); ++j)
                Check(QString::compare(left[j], section, Qt::CaseInsensitive) != 0,
                      "an erased section is still there", section);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString fileName = fuzz::WriteInputFile(data, size, QStringLiteral("session.xif"));
    if (fileName.isEmpty())
        return 0;
    TXmlDocCache::Clear();
    Utf16Input = size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE)
                               || (data[0] == 0xFE && data[1] == 0xFF));
    size_t sum = 0;
    try {
        sum += ReadSessionFile(fileName);
    } catch (const Exception &) {
        // a refused file is fine; a crash, a hang or a failed check is not
    }
    // The session readers may have saved into the file: start again from the input.
    if (fuzz::WriteInputFile(data, size, QStringLiteral("session.xif")).isEmpty())
        return 0;
    QStringList sections, keys, values;
    sum += ReadEverything(TIniFile(fileName), sections, keys, values);
    WriteAndCheck(fileName, sections, keys, values);
    return sum == size_t(-1) ? 1 : 0;
}
