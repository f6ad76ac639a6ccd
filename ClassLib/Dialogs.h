// MessageDlg: the class library's message box, a modal form of its own so
// that it is drawn in the active style.
#pragma once

#include "UnicodeString.h"

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore };

// A set of buttons: mbOK, or TMsgDlgButtons() << mbYes << mbNo.
class TMsgDlgButtons {
public:
    TMsgDlgButtons() = default;
    TMsgDlgButtons(TMsgDlgBtn button) : Bits(1u << button) {}
    TMsgDlgButtons& operator<<(TMsgDlgBtn button)
    {
        Bits |= 1u << button;
        return *this;
    }
    bool Contains(TMsgDlgBtn button) const { return (Bits >> button) & 1u; }
    bool Empty() const { return Bits == 0; }

private:
    unsigned Bits = 0;
};

// Shows the text with the type's icon and caption and the buttons (OK when
// none is given) over the active window of the program, and returns the
// modal result of the button pressed (mrOk, mrCancel, ...). Closing the box
// gives mrCancel, or the result of its only button. The help context is kept
// for callers that pass one; there is no help to show.
int MessageDlg(const UnicodeString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext);
