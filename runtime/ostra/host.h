// The host: its plug-ins, its variables per process and interprocess, its services and the
// host code it runs. One host is current at a time (plug-ins reach it through the service
// entry, which carries no context of its own).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/hostglobals.h"
#include "host/mantlet/graphics.h"
#include "host/mantlet/windows.h"
#include "host/ostra.h"
#include "runtime/ostra/declarations.h"
#include "runtime/ostra/tables.h"
#include "runtime/ostra/values.h"

namespace ostra {

class Interpreter;

struct Plugin {
  std::string name;       // file name without .so
  std::string path;
  void* library = nullptr;
  OstraPackEntry entry = nullptr;
  intptr_t data = 0;      // the plug-in's data cell
  int16_t mapNumber = 0;  // host service 23 answers it: the id of the 'XRMP' in its own file
  int16_t resourceFile = 0;  // <Name>.rsrc, open read-only while the plug-in is loaded; 0 none
  Declarations declarations;
  bool started = false;

  const CommandDecl* FindCommand(const std::string& name) const;  // ignoring case
};

// The host service entry that plug-ins receive at start.
extern "C" void OstraHostService(int32_t service, ServiceBlock* block);

// A host service: reads and writes the block; the entry clears nothing beforehand.
typedef void (*HostService)(ServiceBlock* block);

class Host {
 public:
  Host();
  ~Host();  // stops the plug-ins that were started
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  static Host* Current();

  // Options the file and database layers take up.
  std::string databasePath;                           // --db
  std::vector<std::pair<char, std::string>> drives;  // --drive X=DIR

  // --- plug-ins
  // Loads `names` from `dir`, or, when `names` is empty, every *.so there except those whose
  // names start with "Test" (unless includeTest). A plug-in that does not load is described
  // in `problems` by name; the others load all the same.
  void LoadPlugins(const std::string& dir, const std::vector<std::string>& names,
                   bool includeTest, std::vector<std::string>& problems);
  void StartPlugins();  // selector -1, in load order
  void StopPlugins();   // selector -2, in reverse order
  Plugin* FindPlugin(const std::string& name);  // ignoring case
  const std::vector<std::unique_ptr<Plugin>>& Plugins() const { return plugins_; }
  // Calls a plug-in's entry point, keeping track of who is being called. While it runs, its
  // own resource file is the current one, so its resources are found before any other.
  void CallPlugin(Plugin& p, int32_t selector, void** params, ResultCell* result);
  Plugin* CallingPlugin() const { return calling_.empty() ? nullptr : calling_.back(); }

  // --- variables; names are host (Mac Roman) bytes, compared ignoring ASCII case.
  // A name that starts with the interprocess mark (0xD7) is an interprocess variable.
  Variable* FindVariable(const std::string& name);
  Variable& MakeVariable(const std::string& name);
  Variable* FindInterprocess(const std::string& nameWithoutMark);
  int32_t CurrentProcess() const { return process_; }
  void SetCurrentProcess(int32_t n) { process_ = n; }
  // The names of the current process's variables, or of the interprocess ones (without their
  // mark), in name order.
  std::vector<std::string> VariableNames(bool interprocess) const;

  // --- windows and the processes that opened them: a window that appears while a process runs
  // (a plug-in call, a form of host code) is that process's.
  void NoteNewWindows();
  int32_t WindowProcess(WindowRef window) const;  // 0 for a window the host does not know

  // --- tables: opened at first use, from databasePath (in memory when it is empty); null when
  // the database cannot be opened, the reason in *error.
  Tables* OpenTables(std::string* error = nullptr);

  // --- host code. Sources are UTF-8 files or host-byte texts; errors are "file:line: what".
  bool RunFile(const std::string& path, std::string& error);
  bool RunCode(const std::string& code, const std::string& origin, std::string& error);
  bool Evaluate(const std::string& expression, const std::string& origin, Value& out,
                std::string& error);
  // Where print goes: one line of host bytes. The default writes UTF-8 to stdout.
  std::function<void(const std::string&)> print;

  // --- services
  static void RegisterService(int16_t number, HostService service);
  static HostService FindService(int16_t number);

  HostGlobalsTable globals{};
  int32_t mainWindowNumber = 1;
  // An error of host code that a plug-in ran through a service; the statement that called the
  // plug-in fails with it once the plug-in returns.
  std::string pendingError;

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::vector<Plugin*> calling_;
  std::map<int32_t, std::map<std::string, std::unique_ptr<Variable>>> processVars_;
  std::map<std::string, std::unique_ptr<Variable>> interprocessVars_;
  int32_t process_ = 1;
  std::unique_ptr<Interpreter> interpreter_;
  std::unique_ptr<Tables> tables_;
  int16_t defaultVolumeNumber_ = 0;
  int32_t defaultFolderId_ = 0;
  int16_t defaultVolumeRef_ = 0;
  Pattern patterns_[4]{};  // A, B, C and gray, as the globals table hands them out
  Host* previous_ = nullptr;
  std::map<WindowRef, int32_t> windowProcess_;
  int16_t ownResources_ = 0;  // Ostra.rsrc of the plug-in folder, read-only; 0 none
};

constexpr uint8_t kInterprocessMark = 0xD7;  // the host's mark of interprocess names

}  // namespace ostra
