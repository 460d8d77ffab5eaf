#pragma once

// A dialog that also has an exit form. The back key on the main menu, with no stacked panel
// open, opens the rate dialog and switches it to its exit form through this interface, so the
// panel manager needs no knowledge of the rate dialog's class.
class IExitDialog {
public:
    virtual ~IExitDialog() = default;
    virtual void SetIsExit(bool isExit) = 0;
};
