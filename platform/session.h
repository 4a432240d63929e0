#pragma once
// Whether a program can open its windows at all: the graphical session.
#include <QString>

namespace brq {

// What a program says, in one line, when it would draw on X11 or Wayland
// (Linux's default, or what QT_QPA_PLATFORM or a "-platform" argument names)
// and the environment names no display for it (DISPLAY, WAYLAND_DISPLAY);
// empty when it can start, also on a platform that needs no display (such as
// offscreen, which the tests use). Asked before the window toolkit starts,
// which would otherwise end the program with a text of its own.
QString MissingDisplayMessage(int argc, char** argv);

}  // namespace brq
