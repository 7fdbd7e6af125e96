// Host code: the lexer, parser and tree-walking interpreter. Sources are host (Mac Roman)
// bytes; LANGUAGE.md beside this file describes the language.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/ostra/values.h"

namespace ostra {

// Declares the interpreter that parses host code and walks the resulting tree, with the error type
// it throws. Run and Evaluate are the public entries, and the private methods split the walk into
// statements, expressions and calls, handing the current Frame along by reference. Programs, the
// method table and the current file name live in the Interpreter itself, so they outlast any one
// Frame.
class Host;
struct Plugin;
struct CommandDecl;
struct Expr;
struct Stmt;
struct Method;
struct Program;
struct Frame;
struct NameTable;
// The fixed underlying type makes Op complete here, so binary can take it by value before its
// enumerators are known.
enum class Op : uint8_t;

struct ScriptError {
  std::string file;
  int line = 0;
  std::string message;
  std::string Text() const { return file + ":" + std::to_string(line) + ": " + message; }
};

class Interpreter {
 public:
  explicit Interpreter(Host& host);
  // Must be defined where Program and NameTable are complete, since the unique_ptr members delete
  // them.
  ~Interpreter();
  // Parse and run a program; errors are thrown as ScriptError.
  void Run(const std::string& source, const std::string& file);
  Value Evaluate(const std::string& source, const std::string& file);

 private:
  friend struct Frame;
  void exec(const std::vector<std::unique_ptr<Stmt>>& body, Frame& f);
  void execOne(const Stmt& s, Frame& f);
  Value eval(const Expr& e, Frame& f);
  Value call(const Expr& e, Frame& f);
  Value callMethod(const Method& m, const Expr& e, Frame& f);
  Value callBuiltin(const Expr& e, Frame& f, bool& found);
  bool tableBuiltin(const std::string& name, const Expr& e, Frame& f, Value& out);
  Value callPlugin(const Expr& e, Frame& f);
  Value callCommand(Plugin& p, const CommandDecl* c, const Expr& e, Frame& f);
  Variable* lookup(const Expr& name, Frame& f, bool create);
  HostArray* arrayOf(const Expr& e, Frame& f);
  int32_t elementNumber(const Expr& e, const Expr& index, Frame& f);
  // Both overloads must leave by throwing; returning from a noreturn function is undefined
  // behaviour.
  [[noreturn]] void fail(const Expr& e, const std::string& message);
  [[noreturn]] void fail(int line, const std::string& message);
  void declare(const Stmt& s, Frame& f);
  void assign(const Expr& target, const Value& v, Frame& f);
  Value binary(const Expr& e, Op op, const Value& a, const Value& b);
  void appendOperand(std::string& out, const Expr& e, Frame& f);
  bool longintOperand(const Expr& e, Frame& f, int32_t& out);
  bool longintArithmetic(const Expr& e, Frame& f, int32_t& out);
  bool condition(const Expr& e, Frame& f, const char* after);
  void longintInPlace(const Expr& e, Op op, Value& a, int32_t y);

  // Not owned: the Host must outlive the interpreter.
  Host& host_;
  std::vector<std::unique_ptr<Program>> programs_;  // kept: methods point into them
  // Non-owning pointers, valid only while the owning entry in programs_ stays alive.
  std::map<std::string, const Method*> methods_;
  std::unique_ptr<NameTable> names_;
  std::string file_;  // file of the code being run, for errors
  int depth_ = 0;
  int evalDepth_ = 0;
  static constexpr int kMaxEvalDepth = 3000;
};

}  // namespace ostra
