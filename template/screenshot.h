#pragma once
// The screenshot hook of tools/screenshot: when the environment names a PNG
// file in BRQ_SCREENSHOT, a main window that has finished its start-up saves
// itself there and the program ends. The PNG's text "Faces" lists the faces
// the window's fonts are drawn with, a line "<family asked for><TAB><family
// drawn with>" each.
//
// The same call holds the benchmark hook of bench/handover: with BRQ_BENCH
// naming a file, the window's first full paint after start-up is stamped
// there (CLOCK_MONOTONIC), then the button named first in BRQ_BENCH_PRESS is
// pressed (the rest is left to the next program), or the program ends.
class QWidget;

namespace brq {

// Does nothing unless BRQ_SCREENSHOT is set; otherwise saves `window` as a
// PNG under that (real) path and ends the program (exit status 0 when the
// file was written, 1 when not).
void SaveScreenshotWhenAsked(QWidget* window);

// The benchmark hook of bench/serverwait, from the program's start: with
// BRQ_BENCH_WAIT naming a file, the main window's first paint, whatever its
// start-up is doing, is stamped there ("first"), and so is every box the
// program shows ("box"), which is then answered with its button CmdExit, as
// the user would. Does nothing unless BRQ_BENCH_WAIT is set.
void StampFromTheStartWhenAsked();

}  // namespace brq
