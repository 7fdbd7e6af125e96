// What plug-in tests drive the host with.
//
//   testkit::TestHost host({"Linkwell"});          // loads and starts these plug-ins
//   ASSERT_EQ(host.Problems(), "");
//   EXPECT_EQ(host.Run("print(Linkwell.Version)"), "");
//   EXPECT_EQ(host.Output(), "Linkwell v2.6\n");
//
// Plug-ins come from $OSTRA_PLUGIN_DIR (ctest sets it). Texts in this interface are UTF-8 and
// converted to and from the host's Mac Roman, except in the functions that say Raw. One host
// is current at a time; the destructor stops its plug-ins.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/ostra.h"

namespace ostra {
class Host;
struct Plugin;
struct Variable;
}  // namespace ostra

namespace testkit {

// The plug-in folder of the build: $OSTRA_PLUGIN_DIR.
std::string PluginDir();
// A file of the source tree: $OSTRA_SOURCE_DIR/relative.
std::string SourcePath(const std::string& relative);

class TestHost {
 public:
  // Loads the named plug-ins (any name, "Test..." ones too) and starts them. With no names,
  // loads the whole folder except the "Test..." plug-ins.
  explicit TestHost(std::initializer_list<std::string> plugins = {});
  explicit TestHost(const std::vector<std::string>& plugins);
  ~TestHost();
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  // Load problems, one a line; "" when every plug-in loaded.
  std::string Problems() const;
  ostra::Host& host() { return *host_; }
  ostra::Plugin* Plugin(const std::string& name);

  // --- host code
  // Runs host code; answers "" or the error ("test:3: what was expected").
  std::string Run(const std::string& code);
  // Runs a script file (UTF-8) as the ostra program would.
  std::string RunFile(const std::string& path);
  // Evaluates an expression into its default text; errors come back as "error: ...".
  std::string Eval(const std::string& expression);
  // What print wrote since the last ClearOutput, one "\n" after each line.
  std::string Output() const;
  void ClearOutput();

  // --- variables by name (a leading "◊" names an interprocess variable)
  uint8_t TypeOf(const std::string& name);  // 5 when there is no such variable
  bool Exists(const std::string& name);
  // The variable's own record (a HostArray for arrays); null when there is none.
  VariableRecord* Record(const std::string& name);
  HostArray* Array(const std::string& name);

  void SetInteger(const std::string& name, int16_t v);
  void SetLongint(const std::string& name, int32_t v);
  void SetReal(const std::string& name, double v);
  void SetBoolean(const std::string& name, bool v);
  void SetText(const std::string& name, const std::string& v);
  void SetTextRaw(const std::string& name, const std::string& hostBytes);
  void SetString(const std::string& name, const std::string& v);
  void SetDate(const std::string& name, DateValue v);
  void SetTime(const std::string& name, int32_t seconds);
  void SetPicture(const std::string& name, const std::string& bytes);  // bytes as given

  // Getters answer 0, "" or the null date for a missing or differently typed variable;
  // GetInteger and GetLongint both read integer and longint variables.
  int16_t GetInteger(const std::string& name);
  int32_t GetLongint(const std::string& name);
  double GetReal(const std::string& name);
  bool GetBoolean(const std::string& name);
  std::string GetText(const std::string& name);     // texts and strings
  std::string GetTextRaw(const std::string& name);
  DateValue GetDate(const std::string& name);
  int32_t GetTime(const std::string& name);
  std::string GetPicture(const std::string& name);  // the picture block's bytes

  // Arrays: elements 1..n (element 0 empty). String arrays take a width (length byte included).
  void SetIntegerArray(const std::string& name, const std::vector<int16_t>& v);
  void SetLongintArray(const std::string& name, const std::vector<int32_t>& v);
  void SetRealArray(const std::string& name, const std::vector<double>& v);
  void SetBooleanArray(const std::string& name, const std::vector<bool>& v);
  void SetTextArray(const std::string& name, const std::vector<std::string>& v);
  void SetStringArray(const std::string& name, const std::vector<std::string>& v,
                      int32_t width = 256);
  void SetDateArray(const std::string& name, const std::vector<DateValue>& v);
  void SetPictureArray(const std::string& name, const std::vector<std::string>& v);
  std::vector<int16_t> GetIntegerArray(const std::string& name);
  std::vector<int32_t> GetLongintArray(const std::string& name);
  std::vector<double> GetRealArray(const std::string& name);
  std::vector<bool> GetBooleanArray(const std::string& name);
  std::vector<std::string> GetTextArray(const std::string& name);  // texts and strings
  std::vector<DateValue> GetDateArray(const std::string& name);
  std::vector<std::string> GetPictureArray(const std::string& name);

  // --- processes
  void SetProcess(int32_t n);
  int32_t Process() const;

  // --- the contract, raw
  // Calls a plug-in's entry point directly, as the host does (the call is tracked, so services
  // know their caller). Answers false when no such plug-in is loaded.
  bool Call(const std::string& plugin, int32_t selector, std::vector<void*> params,
            ResultCell* result);
  intptr_t* DataCell(const std::string& plugin);
  // Calls a host service as a plug-in would (from outside any plug-in).
  void Service(int16_t number, ServiceBlock* block);

  // --- drives
  // Maps a new, empty temporary folder as drive `letter` (a fixed drive) and answers its Linux
  // path, "" when that fails. With the host the drive is unmapped and the folder removed with
  // all it holds; a letter mapped before is left unmapped then.
  std::string MapTempDrive(char letter);

  // --- the clock
  // Switches the platform layer to its virtual clock and advances it; false when the layer
  // has no virtual clock to drive.
  bool UseVirtualClock(bool on);
  bool AdvanceTicks(uint32_t ticks);

 private:
  void start(const std::vector<std::string>& plugins);
  ostra::Variable& make(const std::string& name);
  std::unique_ptr<ostra::Host> host_;
  std::vector<std::string> problems_;
  std::string output_;
  std::vector<std::pair<char, std::string>> tempDrives_;
};

// A new text of the platform layer holding `hostBytes` (for raw calls); the caller frees it.
TextValue MakeText(const std::string& hostBytes);
std::string TextBytes(const TextValue& t);
// A PascalString from bytes (cut at 255).
void SetPascal(uint8_t* p, const std::string& bytes);
std::string PascalBytes(const uint8_t* p);

}  // namespace testkit
