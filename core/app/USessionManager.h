#pragma once
#include "platform/UObject.h"

namespace tolvane {

class TBatchFileCreator;

// The application's one keeper of session files: saving a session from the window and making
// its batch file go through it. It holds the application's batch-file creator, which it does
// not own.
class TSessionManager : public TObject
{
public:
    void SetBatchFileCreator(TBatchFileCreator *creator) { FBatchFileCreator = creator; }
    TBatchFileCreator *BatchFileCreator() const { return FBatchFileCreator; }

private:
    TBatchFileCreator *FBatchFileCreator = nullptr;
};

} // namespace tolvane
