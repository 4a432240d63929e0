#pragma once
// Buttons as the windows' design draws them: flat in their own back colour
// (SetBackColour, colours.h), not in the toolkit style's light gradient, with
// a thin frame, the focus frame whenever the button has the focus (however it
// came: a click, Tab, the program), the mnemonic underlined, and a pressed
// button a shade darker with its caption moved down and right by a pixel.
class QWidget;

namespace brq {

// Gives a push button the flat look (does nothing to anything else). Done by
// SetBackColour for every push button it colours.
void UseFlatButtonLook(QWidget* button);

}  // namespace brq
