#pragma once
// The screenshot hook of tools/screenshot: when the environment names a PNG
// file in BRQ_SCREENSHOT, a main window that has finished its start-up saves
// itself there and the program ends.
class QWidget;

namespace brq {

// Does nothing unless BRQ_SCREENSHOT is set; otherwise saves `window` as a
// PNG under that (real) path and ends the program (exit status 0 when the
// file was written, 1 when not).
void SaveScreenshotWhenAsked(QWidget* window);

}  // namespace brq
