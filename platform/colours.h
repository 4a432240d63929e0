#pragma once
// Colours are &HBBGGRR numbers as the system writes them; sizes are twips.
#include <QColor>
#include <cstdint>

class QWidget;

namespace brq {

QColor VbColour(std::uint32_t bbggrr);
// Back colour of a widget (window, label, button, field). A push button is
// drawn flat in it (buttonstyle.h).
void SetBackColour(QWidget* w, std::uint32_t bbggrr);
void SetForeColour(QWidget* w, std::uint32_t bbggrr);
std::uint32_t BackColourOf(const QWidget* w);
std::uint32_t ForeColourOf(const QWidget* w);

// Twips to pixels at the screen's logical dpi (1440 twips an inch) and the windows' scale (workstation.h).
int TwipsToPixels(int twips);
int PixelsToTwips(int pixels);

// The system's colours.
namespace colour {
constexpr std::uint32_t LightGreen = 0xC0FFC0;
constexpr std::uint32_t LightRed = 0xC0C0FF;
constexpr std::uint32_t LightYellow = 0xC0FFFF;
constexpr std::uint32_t Yellow = 0xFFFF;
constexpr std::uint32_t White = 0xFFFFFF;
constexpr std::uint32_t Black = 0x000000;
constexpr std::uint32_t Grey = 0x959595;         // disabled buttons
constexpr std::uint32_t LightGrey = 0xD3D3D3;    // disabled fields
constexpr std::uint32_t Navy = 0x800000;         // status-line text
constexpr std::uint32_t WindowGrey = 0xC0C0C0;   // main window, box bottom bar design colour
constexpr std::uint32_t Green = 0x8000;
constexpr std::uint32_t Red = 0xC0;
constexpr std::uint32_t BoxBack = 0xE7F8F8;      // MSFORM
constexpr std::uint32_t Teal = 0x808000;         // frames of the exit and edit buttons
constexpr std::uint32_t PanelGrey = 0xE0E0E0;    // panels, read-only value boxes
constexpr std::uint32_t NoteGrey = 0x808080;     // notes, captions of lesser weight, rules
constexpr std::uint32_t DarkGrey = 0x404040;     // column heads, captions, value text
constexpr std::uint32_t Purple = 0x800080;       // title bands
constexpr std::uint32_t Blue = 0xC00000;         // notes that ask for attention, the calendar frame
constexpr std::uint32_t DarkBlue = 0x400000;     // notes of the register windows
constexpr std::uint32_t ButtonBlue = 0xEBEDCD;   // buttons that start another program or page
}  // namespace colour

}  // namespace brq
