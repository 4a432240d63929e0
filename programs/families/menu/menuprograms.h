#pragma once
// The module menu's program buttons and their group frames: one row each.
// A button is known by its menu code (group letter and two digits); its
// program is "BRQ", the code and "00".
#include <QString>
#include <cstdint>
#include <vector>

namespace brq {

// Which installed system a button needs (PREFIXEN.DAT).
enum class MenuGate { Always, RZQ, WXB, HJQ };

struct MenuFrame {
  const char* name;          // FraNR1 ... FraNR8
  const char16_t* caption;
  int left, top, width, height;  // twips
  std::uint32_t colour;
  const char* firstButton;   // the button a click on the frame focuses
};

struct MenuButton {
  const char* code;          // V01 ... L01
  const char16_t* name;      // the caption's name
  int blanks;                // blanks between the name and the number
  int number;
  int left, top;             // twips
  int frame;                 // index into MenuFrames()
  MenuGate gate;
  const char16_t* prompt;    // the status-line prompt of its GotFocus
};

const std::vector<MenuFrame>& MenuFrames();
// The 28 buttons in the window's order (V01 first).
const std::vector<MenuButton>& MenuButtons();
// "Cmd" and the code.
QString MenuButtonName(const MenuButton& b);
// The caption: the name, the blanks and the number.
QString MenuButtonCaption(const MenuButton& b);
// "BRQ", the code and "00".
QString MenuProgramName(const QString& code);

}  // namespace brq
