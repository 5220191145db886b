#pragma once
#include "core/app/UConvertSessionObjectFactory.h"

namespace tolvane {

// The session kinds of the Tolvane family: one XML file into a table (".xif") and the XML files
// of a folder into a table (".xin"), and the classes that serve the "Xml" source and the
// "Table" destination.
class TTolvaneSessionObjectFactory : public TConvertSessionObjectFactory
{
    friend class TConvertSessionObjectFactory;

protected:
    TTolvaneSessionObjectFactory();
    void RegisterSessionFileExts() override;
    void RegisterSessionFileSettings() override;
    void RegisterFormClasses() override;
    // Also makes the option classes known for creation by name.
    void RegisterTypeClasses() override;
};

} // namespace tolvane
