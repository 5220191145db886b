#pragma once
// Walks all controllers of a session: the whole session into the views, all views into the
// session, or every check, in the order the controllers were added.
#include <vector>

namespace tolvane {

class TDataConvertController;

class TConvertSessionFormMapper
{
public:
    // Not owned.
    void AddController(TDataConvertController &controller) { FControllers.push_back(&controller); }
    void LoadAllControllers();
    void SaveAllControllers();
    // False at the first controller whose checks fail; that check has told the user.
    bool ValidateAllControllers();

private:
    std::vector<TDataConvertController *> FControllers;
};

} // namespace tolvane
