#pragma once
// The input box's dialog (InputBox.rc): a prompt above a one-line field, OK and Cancel. Macros,
// since the resource compiler reads this file too.

#define INPUT_BOX_DIALOG 200
#define INPUT_BOX_PROMPT 201
#define INPUT_BOX_FIELD 202
