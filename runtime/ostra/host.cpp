/*
 * Keeps the state that plug-ins and host code share: the loaded plug-ins, variables, database
 * tables and the process each window belongs to. Plug-ins are loaded from a folder, started once,
 * and then entered through CallPlugin, which sets up their resource file and records new windows
 * around the call. Host code runs through the interpreter, with its failures turned into error
 * texts. Loading has to come before starting, and the destructor stops the plug-ins before it
 * frees anything they might still use.
 */
#include "runtime/ostra/host.h"

#include <dlfcn.h>
#include <dirent.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"
#include "host/mantlet/windows.h"
#include "runtime/ostra/builtins.h"
#include "runtime/ostra/charset.h"
#include "runtime/ostra/language.h"

namespace ostra {

namespace {

// The newest host; each one remembers its predecessor in previous_, so hosts can be nested.
Host* gCurrent = nullptr;

// Bytes outside A to Z stay as they are, so accented letters that differ in case give different
// keys.
std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

bool fileExists(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return bool(in);
}

constexpr FourCharCode kCommandsType = FourCC("CMDS");
constexpr int16_t kCommandsId = 128;
constexpr FourCharCode kMapType = FourCC("XRMP");

// The command declarations and the map id of a plug-in's own resource file, which is current.
// False when the file holds no declarations.
bool readOwnResources(Plugin& p, std::string& declarations) {
  // Indexes count from 1, so this is the first map in the file, and its resource id is the number
  // wanted. It is kept even when the file turns out to hold no declarations.
  if (BlockHandle map = FindResourceByIndexCurrentFile(kMapType, 1)) {
    int16_t id = 0;
    GetResourceIdTypeAndName(map, &id, nullptr, nullptr);
    p.mapNumber = id;
    ReleaseResourceMemory(map);
  }
  BlockHandle cmds = FindResourceByIdCurrentFile(kCommandsType, kCommandsId);
  if (!cmds) return false;
  int32_t size = GetRelocatableBlockSize(cmds);
  // The block can move in memory, so it stays locked while its bytes are copied out. The copy
  // makes it possible to release the resource afterwards.
  LockBlock(cmds);
  declarations.assign(static_cast<const char*>(BlockData(cmds)), size_t(size > 0 ? size : 0));
  UnlockBlock(cmds);
  ReleaseResourceMemory(cmds);
  return true;
}

bool readFile(const std::string& path, std::string& out) {
  // Binary mode keeps the bytes unchanged. An empty file succeeds with an empty text; only one
  // that cannot be opened gives false.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

// Runs the code's step; a script's error, or any other failure, becomes the error text.
template <class Step>
bool reportingErrors(const std::string& origin, std::string& error, Step step) {
  try {
    step();
    return true;
  } catch (const ScriptError& e) {
    // A script's error is used as it stands, while other exceptions get the origin put in front.
    error = e.Text();
  } catch (const std::exception& e) {
    error = origin + ": " + e.what();
  }
  return false;
}

}  // namespace

// The pointer leads into the plug-in's own declarations and is good only while that list is
// unchanged. Among commands of the same name the first one wins.
const CommandDecl* Plugin::FindCommand(const std::string& n) const {
  for (const CommandDecl& c : declarations.commands)
    if (strcasecmp(c.name.c_str(), n.c_str()) == 0) return &c;
  return nullptr;
}

Host::Host() {
  previous_ = gCurrent;
  gCurrent = this;
  // The globals hold addresses of this host's members, so the host has to stay at one place in
  // memory while plug-ins can reach them.
  globals.defaultVolumeNumber = &defaultVolumeNumber_;
  globals.defaultFolderId = &defaultFolderId_;
  globals.defaultVolumeRef = &defaultVolumeRef_;
  // The pen patterns: A, B and C are the middle, light and dark grays, then the gray itself.
  GetStandardPattern(2, &patterns_[0]);
  GetStandardPattern(1, &patterns_[1]);
  GetStandardPattern(3, &patterns_[2]);
  GetStandardPattern(2, &patterns_[3]);
  globals.patternA = &patterns_[0];
  globals.patternB = &patterns_[1];
  globals.patternC = &patterns_[2];
  globals.grayPattern = &patterns_[3];
  // This is the address of the list's head cell and not the first window, so a reader sees later
  // changes to the front of the list.
  globals.windowList = const_cast<WindowRef*>(WindowListHeadCell());
  interpreter_ = std::make_unique<Interpreter>(*this);
  print = [](const std::string& line) {
    // Host texts are Mac Roman, so each line is converted before it reaches the terminal, and
    // flushed so that it shows at once.
    std::string u = MacRomanToUtf8(line);
    fwrite(u.data(), 1, u.size(), stdout);
    fputc('\n', stdout);
    fflush(stdout);
  };
}

// The print settings that host_services.cpp keeps for each process.
void EndHostPrintSettings(Host& host);

// The order matters: plug-ins get their stop call while variables, tables, resource files and the
// current host are all still in place. The later steps then take those away.
Host::~Host() {
  StopPlugins();
  EndHostInput(*this);
  EndHostPrintSettings(*this);
  // Variables go before the plug-ins' code does: nothing of theirs is needed to free them.
  processVars_.clear();
  interprocessVars_.clear();
  tables_.reset();
  // Plug-ins go in the reverse of their loading order, each one's resource file before its
  // library.
  for (auto it = plugins_.rbegin(); it != plugins_.rend(); ++it) {
    if ((*it)->resourceFile) CloseResourceFile((*it)->resourceFile);
    if ((*it)->library) dlclose((*it)->library);
  }
  if (ownResources_) CloseResourceFile(ownResources_);
  // If a newer host has become current in the meantime, it stays so.
  if (gCurrent == this) gCurrent = previous_;
}

Host* Host::Current() { return gCurrent; }

std::vector<std::string> Host::VariableNames(bool interprocess) const {
  std::vector<std::string> names;
  if (interprocess) {
    // The interprocess mark is the first byte of the stored name and is left out here;
    // FindInterprocess puts it back.
    for (const auto& [key, v] : interprocessVars_) names.push_back(v->name.substr(1));
  } else if (auto it = processVars_.find(process_); it != processVars_.end()) {
    for (const auto& [key, v] : it->second) names.push_back(v->name);
  }
  return names;
}

// The map is built anew from the window list: known windows keep their process, new ones get the
// current process, and closed ones drop out. If process 2 runs and the list holds an old window of
// process 1 and a new one, they end up with 1 and 2.
void Host::NoteNewWindows() {
  std::map<WindowRef, int32_t> now;
  for (WindowRef w = *WindowListHeadCell(); w; w = NextWindowInList(w)) {
    auto it = windowProcess_.find(w);
    now[w] = it == windowProcess_.end() ? process_ : it->second;
  }
  windowProcess_ = std::move(now);
}

int32_t Host::WindowProcess(WindowRef window) const {
  auto it = windowProcess_.find(window);
  // Zero means that the window has not been recorded.
  return it == windowProcess_.end() ? 0 : it->second;
}

// ---------------------------------------------------------------------------------------------
// Plug-ins

void Host::LoadPlugins(const std::string& dir, const std::vector<std::string>& names,
                       bool includeTest, std::vector<std::string>& problems) {
  std::vector<std::string> wanted = names;
  // With no names given, the folder is searched for them.
  if (wanted.empty()) {
    DIR* d = opendir(dir.c_str());
    if (!d) {
      problems.push_back("cannot read the plug-in folder " + dir);
      return;
    }
    while (dirent* ent = readdir(d)) {
      std::string f = ent->d_name;
      // The length test drops a file called just ".so", which would leave an empty name; "Draw.so"
      // gives "Draw".
      if (f.size() <= 3 || f.compare(f.size() - 3, 3, ".so") != 0) continue;
      std::string n = f.substr(0, f.size() - 3);
      // Test plug-ins are held back only in a folder search; one that is named by the caller loads
      // regardless of includeTest.
      if (!includeTest && n.compare(0, 4, "Test") == 0) continue;
      wanted.push_back(n);
    }
    closedir(d);
    // A folder is read in no particular order, so sorting makes the loading order, and with it the
    // resource chain, the same each time.
    std::sort(wanted.begin(), wanted.end());
  }
  // The host's own file goes first, below the plug-ins' in the chain: a plug-in's lookups start
  // at its own file and go down, so they find the host's resources after their own.
  std::string own = dir + "/Ostra.rsrc";
  ResourceFileRef before = CurrentResourceFile();
  // Done once per host, so a second call to LoadPlugins does not open the file again.
  if (!ownResources_ && fileExists(own)) {
    ResourceFileRef previous = before;
    ResourceFileRef ref = OpenResourceFileAtPath(own.c_str(), kResPermRead);
    if (ref > 0) ownResources_ = ref;
    else problems.push_back("the host's resource file did not open (error " +
                            std::to_string(LastResourceError()) + ")");
    if (previous > 0) SelectResourceFile(previous);
  }
  for (const std::string& n : wanted) {
    // Plug-ins already loaded are skipped, as are names repeated in the list, even in another
    // case.
    if (FindPlugin(n)) continue;
    auto p = std::make_unique<Plugin>();
    p->name = n;
    p->path = dir + "/" + n + ".so";
    // RTLD_NOW makes missing symbols fail here, where they can be reported, and not in the middle
    // of a later call. RTLD_LOCAL keeps one plug-in's symbols from serving the libraries loaded
    // after it.
    p->library = dlopen(p->path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!p->library) {
      const char* why = dlerror();
      problems.push_back("plug-in " + n + " did not load: " + (why ? why : "unknown reason"));
      continue;
    }
    p->entry = reinterpret_cast<OstraPackEntry>(dlsym(p->library, "OstraPack"));
    if (!p->entry) {
      problems.push_back("plug-in " + n + " has no OstraPack entry point");
      // The plug-in is not in plugins_ yet, so the destructor would not close this library.
      dlclose(p->library);
      continue;
    }
    // The plug-in's own resource file, read-only. Opening puts it on top of the chain and makes
    // it current; the file that was current stays so.
    std::string decl, origin = n + ".cmds";
    bool declared = false;
    std::string rsrc = dir + "/" + n + ".rsrc";
    if (fileExists(rsrc)) {
      ResourceFileRef previous = CurrentResourceFile();
      ResourceFileRef ref = OpenResourceFileAtPath(rsrc.c_str(), kResPermRead);
      if (ref > 0) {
        p->resourceFile = ref;
        // This reads the current resource file, so it has to come before the previous file is
        // selected again.
        declared = readOwnResources(*p, decl);
        if (declared) origin = n + ".rsrc 'CMDS' 128";
        if (previous > 0) SelectResourceFile(previous);
      } else {
        problems.push_back("the resource file of plug-in " + n + " did not open (error " +
                           std::to_string(LastResourceError()) + ")");
      }
    }
    // Plug-ins that have no declarations in their resource file yet keep them beside it.
    if (declared || readFile(dir + "/" + n + ".cmds", decl)) {
      std::vector<std::string> errors;
      ParseDeclarations(decl, p->declarations, errors);
      // Errors in the declarations are reported, but the plug-in is still added with what the
      // parser stored.
      for (const std::string& e : errors) problems.push_back(origin + ": " + e);
    }
    plugins_.push_back(std::move(p));
  }
  // With nothing open before, the file on top stays current, as when each file opens.
  ResourceFileRef top;
  // The query fills in a path as well, but only the file reference is used.
  char path[8];
  if (before <= 0 && GetOpenResourceFileInfo(1, &top, path, sizeof path) == kNoErr)
    SelectResourceFile(top);
}

void Host::StartPlugins() {
  for (auto& p : plugins_) {
    if (p->started) continue;
    void* params[8] = {nullptr};
    // The start call hands over the address of the host service, through which the plug-in can
    // call back.
    params[3] = reinterpret_cast<void*>(&OstraHostService);
    ResultCell cell;
    cell.address = nullptr;
    // Set before the call, so that a nested StartPlugins does not start the same plug-in twice.
    p->started = true;
    CallPlugin(*p, kSelectorStart, params, &cell);
  }
}

// Stops in the reverse of the loading order, so a plug-in can still count on those loaded before
// it. Clearing the flag makes a second call, such as the destructor's, do nothing.
void Host::StopPlugins() {
  for (auto it = plugins_.rbegin(); it != plugins_.rend(); ++it) {
    Plugin& p = **it;
    if (!p.started) continue;
    void* params[8] = {nullptr};
    ResultCell cell;
    cell.address = nullptr;
    CallPlugin(p, kSelectorStop, params, &cell);
    p.started = false;
  }
}

Plugin* Host::FindPlugin(const std::string& name) {
  for (auto& p : plugins_)
    if (strcasecmp(p->name.c_str(), name.c_str()) == 0) return p.get();
  return nullptr;
}

void Host::CallPlugin(Plugin& p, int32_t selector, void** params, ResultCell* result) {
  // Each call restores what it found, so calls nested through host services unwind in order.
  ResourceFileRef previous = CurrentResourceFile();
  // The plug-in's own file becomes current so that its resource lookups begin there.
  if (p.resourceFile) SelectResourceFile(p.resourceFile);
  // The stack of running plug-ins has the innermost on top; a nested call pushes and pops its own
  // entry.
  calling_.push_back(&p);
  // The address of p.data is the same at each call, so what the plug-in stores there lasts until
  // its next one.
  p.entry(selector, params, &p.data, result);
  calling_.pop_back();
  // Windows made during the call are credited to the process that is current now.
  NoteNewWindows();
  if (p.resourceFile && previous > 0 && CurrentResourceFile() != previous) SelectResourceFile(previous);
}

// ---------------------------------------------------------------------------------------------
// Variables

Variable* Host::FindVariable(const std::string& name) {
  if (name.empty()) return nullptr;
  std::string key = lowerAscii(name);
  // The name's first byte chooses between the shared variables and those of the current process.
  // The cast matters where char is signed, since bytes above 127 would otherwise compare as
  // negative numbers.
  if (static_cast<unsigned char>(name[0]) == kInterprocessMark) {
    auto it = interprocessVars_.find(key);
    return it == interprocessVars_.end() ? nullptr : it->second.get();
  }
  auto& vars = processVars_[process_];
  auto it = vars.find(key);
  return it == vars.end() ? nullptr : it->second.get();
}

Variable* Host::FindInterprocess(const std::string& nameWithoutMark) {
  return FindVariable(std::string(1, char(kInterprocessMark)) + nameWithoutMark);
}

// An existing variable is returned with its value untouched. The name keeps its first spelling
// while the key is lower case, so "Total" and "TOTAL" are one variable, shown as "Total".
Variable& Host::MakeVariable(const std::string& name) {
  if (Variable* v = FindVariable(name)) return *v;
  std::string key = lowerAscii(name);
  auto& slot = !name.empty() && static_cast<unsigned char>(name[0]) == kInterprocessMark
                   ? interprocessVars_[key]
                   : processVars_[process_][key];
  slot = std::make_unique<Variable>();
  slot->name = name;
  return *slot;
}

// ---------------------------------------------------------------------------------------------
// Tables

Tables* Host::OpenTables(std::string* error) {
  if (!tables_) tables_ = std::make_unique<Tables>(databasePath);
  if (tables_->Open()) {
    // Set at each use, because the current process may have changed since the tables were opened.
    tables_->SetProcess(process_);
    return tables_.get();
  }
  // The text has to be copied out before the reset destroys the object that holds it.
  if (error) *error = tables_->Error();
  tables_.reset();  // the next use tries again
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Host code

bool Host::RunFile(const std::string& path, std::string& error) {
  std::string src;
  if (!readFile(path, src)) {
    error = path + ": cannot read the file";
    return false;
  }
  // The UTF-8 byte order mark is removed before the conversion, so it does not end up as
  // characters at the start of the code.
  if (src.compare(0, 3, "\xEF\xBB\xBF") == 0) src.erase(0, 3);
  return RunCode(Utf8ToMacRoman(src), Utf8ToMacRoman(path), error);
}

bool Host::RunCode(const std::string& code, const std::string& origin, std::string& error) {
  return reportingErrors(origin, error, [&] { interpreter_->Run(code, origin); });
}

bool Host::Evaluate(const std::string& expression, const std::string& origin, Value& out,
                    std::string& error) {
  // The assignment comes only after a successful evaluation, so out keeps its old value when the
  // expression fails.
  return reportingErrors(origin, error, [&] { out = interpreter_->Evaluate(expression, origin); });
}

}  // namespace ostra
