// The ostra program: runs a script of host code with the plug-ins of a folder.
//
//   ostra SCRIPT.ost [--plugins DIR] [--plugin NAME]... [--db FILE] [--drive X=DIR]...
//                    [--snapshot DIR]
//   ostra --commands [PLUGIN] [--plugins DIR]
//
// --snapshot DIR saves the screen and every window the script leaves open as PNG files in DIR.
// --drive X=DIR makes the folder DIR the drive X: of host code's Windows paths. File dialogs
// ask on the terminal (stderr, then a path read from stdin; an empty line cancels), and so do
// alerts (an item number; an empty line answers item 1).
// The plug-in folder is --plugins, else $OSTRA_PLUGIN_DIR, else ../plugins beside the program.
// Plug-ins whose names start with "Test" load only when named with --plugin.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/mantlet/dialogs.h"
#include "host/mantlet/filedialogs.h"
#include "host/mantlet/files.h"
#include "host/mantlet/input.h"
#include "host/mantlet/windows.h"
#include "host/win32/winsock.h"
#include "runtime/ostra/charset.h"
#include "runtime/ostra/host.h"
#include "runtime/ostra/snapshot.h"
#include "runtime/ostra/terminal_dialogs.h"

namespace {

// A loop that waited for input no one gives was answered as cancelled: say so.
// With --snapshot, a modal loop that the script leaves waiting is pictured before it is
// cancelled, so that what it showed (a pop-up menu, a dialog) can be seen: DIR/waiting-N/.
std::string gSnapshotDir;
int gWaitingSnapshots = 0;

void noteCancelledLoop(const char* message) {
  fprintf(stderr, "ostra: %s\n", message);
  if (gSnapshotDir.empty()) return;
  std::string error;
  mkdir(gSnapshotDir.c_str(), 0777);   // the folder of the final pictures, made when missing
  ostra::SnapshotWindows(gSnapshotDir + "/waiting-" + std::to_string(++gWaitingSnapshots), error);
  if (!error.empty()) fprintf(stderr, "ostra: %s\n", error.c_str());
}

int usage() {
  fprintf(stderr,
          "usage: ostra SCRIPT.ost [--plugins DIR] [--plugin NAME]... [--db FILE] "
          "[--drive X=DIR]... [--snapshot DIR]\n"
          "       ostra --commands [PLUGIN] [--plugins DIR]\n");
  return 2;
}

std::string defaultPluginDir() {
  if (const char* env = getenv("OSTRA_PLUGIN_DIR"); env && *env) return env;
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "plugins";
  std::string exe(buf, size_t(n));
  std::string dir = exe.substr(0, exe.find_last_of('/'));
  return dir + "/../plugins";
}

void listCommands(const ostra::Plugin& p) {
  printf("%s\n", p.name.c_str());
  for (const auto& c : p.declarations.commands) printf("  %s\n", ostra::DescribeCommand(c).c_str());
  for (const auto& a : p.declarations.areas) printf("  area %d %s\n", a.selector, a.name.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::string script, pluginDir, commandsOf, snapshotDir;
  bool listing = false;
  std::vector<std::string> names;
  ostra::Host host;
  // Scripts resolve names as the machine does; tests resolve through the runtime's own table.
  winsock::WinSockUseSystemResolver(true);
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    if (a == "--plugins") {
      if (!value(pluginDir)) return usage();
    } else if (a == "--plugin") {
      std::string n;
      if (!value(n)) return usage();
      names.push_back(n);
    } else if (a == "--db") {
      if (!value(host.databasePath)) return usage();
    } else if (a == "--drive") {
      std::string d;
      if (!value(d) || d.size() < 3 || d[1] != '=' || !isalpha(static_cast<unsigned char>(d[0]))) {
        fprintf(stderr, "ostra: --drive takes X=DIR\n");
        return 2;
      }
      host.drives.push_back({char(toupper(static_cast<unsigned char>(d[0]))), d.substr(2)});
    } else if (a == "--snapshot") {
      if (!value(snapshotDir)) return usage();
    } else if (a == "--commands") {
      listing = true;
      if (i + 1 < argc && argv[i + 1][0] != '-') commandsOf = argv[++i];
    } else if (a == "--help" || a == "-h") {
      usage();
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      fprintf(stderr, "ostra: unknown option %s\n", a.c_str());
      return usage();
    } else if (script.empty()) {
      script = a;
    } else {
      return usage();
    }
  }
  if (!listing && script.empty()) return usage();
  if (pluginDir.empty()) pluginDir = defaultPluginDir();

  for (const auto& [letter, dir] : host.drives) {
    char full[PATH_MAX];
    LayerError e = realpath(dir.c_str(), full) ? MapDrive(letter, full, kDriveFixed, false) : LayerError(kErrNotFound);
    if (e != kNoErr) {
      std::string why = e == kErrNotFound ? "no such folder" : "error " + std::to_string(e);
      fprintf(stderr, "ostra: cannot map drive %c: to %s (%s)\n", letter, dir.c_str(), why.c_str());
      return 2;
    }
  }
  // Relative Windows paths and the default volume and folder start where the program was
  // started, when a drive holds that folder (C: is the root unless mapped otherwise).
  if (char cwd[PATH_MAX]; getcwd(cwd, sizeof cwd)) {
    char win[1024];
    if (WindowsPathOfLinuxPath(cwd, win, sizeof win) > 0) SetCurrentWindowsFolder(win);
  }
  // Dialogs that no script answers ask on the terminal.
  SetFileDialogFallback(&ostra::AskFileDialogOnTerminal);
  SetAlertFallback(&ostra::AskAlertOnTerminal);
  // No person holds the mouse: a modal loop that waits for input the script does not give is
  // answered as cancelled.
  SetScriptExhaustedCancels(true);
  SetScriptExhaustedHandler(&noteCancelledLoop);
  gSnapshotDir = snapshotDir;

  // Listing one plug-in's commands loads that one alone, whatever its name.
  if (listing && !commandsOf.empty() && names.empty()) names.push_back(commandsOf);
  std::vector<std::string> problems;
  host.LoadPlugins(pluginDir, names, false, problems);
  for (const std::string& p : problems) fprintf(stderr, "ostra: %s\n", p.c_str());

  if (listing) {
    if (!commandsOf.empty()) {
      const ostra::Plugin* p = host.FindPlugin(commandsOf);
      if (!p) {
        fprintf(stderr, "ostra: unknown plug-in %s\n", commandsOf.c_str());
        return 1;
      }
      listCommands(*p);
    } else {
      for (const auto& p : host.Plugins()) listCommands(*p);
    }
    return 0;
  }

  // The program's own main window, hidden: what plug-ins take for the host's top-level window
  // (the owner and caption of their message boxes).
  // Making it leaves the drawing port where it was.
  ShortRect mainBounds{40, 40, 340, 540};
  const uint8_t mainTitle[] = "\x05Ostra";
  DrawingPort port = GetCurrentDrawingPort();
  if (WindowRef main = NewColorWindow(&mainBounds, mainTitle, false, kWindowDocument,
                                      kWindowInFront, false, 0))
    host.mainWindowNumber = int32_t(NativeHandleOfWindow(main));
  // With no port before, drawing goes to the screen, whose coordinates are global.
  SetCurrentDrawingPort(IsValidDrawingPort(port) ? port : DevicePort(MainGraphicsDevice()));

  host.StartPlugins();
  std::string error;
  bool ok = host.RunFile(script, error);
  // Before the plug-ins stop, while their windows still show what the script left.
  std::string snapshotError;
  if (!snapshotDir.empty()) ostra::SnapshotWindows(snapshotDir, snapshotError);
  host.StopPlugins();
  if (!snapshotError.empty()) {
    fprintf(stderr, "ostra: %s\n", snapshotError.c_str());
    if (ok) return 1;
  }
  if (!ok) {
    fprintf(stderr, "%s\n", ostra::MacRomanToUtf8(error).c_str());
    return 1;
  }
  return 0;
}
