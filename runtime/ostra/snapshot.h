// Pictures of what a script left on the screen: every visible window saved as a PNG file.
#pragma once

#include <string>
#include <vector>

namespace ostra {

// Saves the main screen as DIR/screen.png and each visible window, front to back, as
// DIR/window-N.png (N from 1, its frame included); the folder is made when missing. Answers the files written; on a failure `error` says what and nothing more is
// written.
std::vector<std::string> SnapshotWindows(const std::string& dir, std::string& error);

}  // namespace ostra
