#pragma once
// The main window's commands that run an import wizard or the batch-file dialog. Each returns
// when the wizard (or dialog) has closed; errors propagate to the caller's handler.
#include <QString>

namespace tolvane {

// A new import of the convert type ("XmlToTable": one file into one table, from a "File" or a
// "Url"; "XmlSetToTable": the files of a folder, the store type unused).
void RunNewImportWizard(const QString &convertType, const QString &sourceStoreType);
// A saved one-to-one session (".xif"), opened on its summary page, or on its URL page when it
// was read from an address.
void Open1To1Session(const QString &fileName);
// A saved folder session (".xin"), opened on its summary page.
void OpenNTo1Session(const QString &fileName);
// "Create Batch File" without a session file preset.
void CreateBatchFile();

} // namespace tolvane
