#include "runtime/ostra/snapshot.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "host/mantlet/graphics_png.h"
#include "host/mantlet/windows.h"

namespace ostra {

std::vector<std::string> SnapshotWindows(const std::string& dir, std::string& error) {
  std::vector<std::string> written;
  error.clear();
  if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
    error = "cannot make " + dir + ": " + std::strerror(errno);
    return written;
  }
  // Windows draw straight onto the screen, so the screen is the picture and each window is the
  // part of it inside its frame, as it shows with whatever lies in front of it.
  DrawingPort screen = DevicePort(MainGraphicsDevice());
  auto save = [&](const ShortRect* r, const std::string& path) {
    LayerError e = r ? SavePortRectAsPng(screen, r, path.c_str()) : SavePortAsPng(screen, path.c_str());
    if (e != kNoErr) {
      error = "cannot save " + path + " (error " + std::to_string(e) + ")";
      return false;
    }
    written.push_back(path);
    return true;
  };
  if (!save(nullptr, dir + "/screen.png")) return written;
  int n = 0;
  for (WindowRef w = FirstWindowInList(); w; w = NextWindowInList(w)) {
    if (!IsWindowVisible(w)) continue;
    ShortRect frame;
    GetWindowStructureRect(w, &frame);
    if (!save(&frame, dir + "/window-" + std::to_string(++n) + ".png")) return written;
  }
  return written;
}

}  // namespace ostra
