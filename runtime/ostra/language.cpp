/*
 * Runs a small line-based scripting language: lex() turns source into tokens, Parser builds trees
 * of Stmt and Expr from them, and Interpreter walks those trees. Run() executes statements and
 * registers methods, while Evaluate() computes one expression. Both parse with the same NameTable,
 * so a Frame can find its locals by number; other variables come from the Host. eval() is the
 * centre: it sends calls on to built-ins, script methods or plug-ins and has short ways for
 * longint and text work. Errors travel as ScriptError with the name held in file_, so code that
 * switches files must restore it.
 */
#include "runtime/ostra/language.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <charconv>
#include <deque>
#include <unordered_map>

#include "host/mantlet/memory.h"
#include "runtime/ostra/builtins.h"
#include "runtime/ostra/format.h"
#include "runtime/ostra/host.h"

namespace ostra {

// ---------------------------------------------------------------------------------------------
// Syntax tree

// Operators, resolved when the code is parsed.
enum class Op : uint8_t { None, Or, And, Eq, Ne, Lt, Le, Gt, Ge, Join, Add, Sub, Mul, Div, Mod, Neg, Not };

// The texts stand in the order of Op, whose value is the index, so a new operator needs its text
// at the same place. The order matters elsewhere too: binary() and condition() take the range from
// Eq to Ge as the comparisons.
const char* OpText(Op op) {
  static const char* const texts[] = {"",  "or", "and", "=", "<>", "<", "<=", ">", ">=",
                                      "&", "+",  "-",   "*", "/",  "%", "-", "not"};
  return texts[size_t(op)];
}

// One node of an expression; k decides which of the other fields mean anything. n holds a Number
// and also a BoolLit (0 or 1), and args also carries the arguments of Call and PluginCall.
struct Expr {
  enum K { Number, RealLit, TextLit, BoolLit, Var, Index, Unary, Binary, Call, PluginCall } k;
  int line = 0;
  int64_t n = 0;
  double r = 0;
  std::string s;        // literal text, variable or method name
  std::string plugin;   // PluginCall
  int32_t selector = 0;
  bool bySelector = false;
  // Index: base, index; Unary: operand; Binary: the operands of a chain of one precedence,
  // evaluated left to right without recursion (ops[i] stands between args[i] and args[i + 1]).
  std::vector<std::unique_ptr<Expr>> args;
  // There is one operator fewer than there are operands: `a + b - c` has three args and two ops.
  // Precedences can mix, since chain() continues whatever chain stands on the left: `(a + b) * c`
  // is one node with Add and Mul.
  std::vector<Op> ops;
  Op op = Op::None;     // Unary
  // Var and Call: the name as looked up (lower case) and its number among the names of the
  // interpreter, for frames; interprocess and '$' names are told apart once.
  std::string key;
  int32_t id = -1;
  bool interprocess = false;
  bool dollar = false;
  // The process or interprocess variable this name found last, and for which process (0 for
  // interprocess names). Host variables live as long as the host, so the address stays good;
  // the frame is still asked first, since a local may come to hide the name.
  mutable Variable* hostVar = nullptr;
  // lookup() compares this with the current process, so after setprocess the same node searches
  // for its name again instead of using another process's variable.
  mutable int32_t hostProcess = -1;
};

// value is the condition of If and While, the right side of Assign, the call of ExprStmt and the
// result of Return, where it stays null for a bare 'return'. An 'else if' is held as a single If
// statement in elseBody.
struct Stmt {
  enum K { Assign, ExprStmt, If, While, VarDecl, ArrayDecl, Return } k;
  int line = 0;
  std::unique_ptr<Expr> target, value;
  std::vector<std::unique_ptr<Stmt>> body, elseBody;
  std::vector<std::string> names;  // VarDecl, ArrayDecl (one name)
  std::vector<int32_t> nameIds;    // their numbers among the interpreter's names
  uint8_t type = 0;                // declared type (arrays: the array type)
  int32_t width = 256;             // strings: maximum length + 1
  std::vector<std::unique_ptr<Expr>> dims;
};

// The interpreter's method table points at the Method itself, so the Program that owns it must
// live as long as it can be called. paramIds runs parallel to params, and callMethod() uses one
// index for both.
struct Method {
  std::string name;
  std::string file;
  int line = 0;
  std::vector<std::string> params;
  std::vector<int32_t> paramIds;
  std::vector<std::unique_ptr<Stmt>> body;
};

// The names host code uses, each numbered once (by its lower-case form), so that frames find
// their locals by number.
struct NameTable {
  std::unordered_map<std::string, int32_t> ids;
  // emplace() leaves an existing entry alone and answers it, and the size is taken before the
  // insertion: the first name gets 0, the next new one 1, and a repeat gets its old number.
  // Callers lower the name first, or `Total` and `total` would be two locals.
  int32_t Id(const std::string& lowered) {
    return ids.emplace(lowered, int32_t(ids.size())).first->second;
  }
};

// Methods are kept apart from the top-level statements and registered before those run, so a line
// can call a method that is defined further down.
struct Program {
  std::string file;
  std::vector<std::unique_ptr<Stmt>> body;
  std::vector<std::unique_ptr<Method>> methods;
};

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = char(tolower(static_cast<unsigned char>(c)));
  return s;
}

// ---------------------------------------------------------------------------------------------
// Lexer

struct Token {
  enum K { End, Newline, Int, Real, Text, Ident, Op } k = End;
  std::string s;
  int64_t n = 0;
  double r = 0;
  int line = 0;
};

// '$' and the interprocess mark can start a name but not continue it, as identPart() refuses both:
// `a$b` gives the two names `a` and `$b`. Bytes from 0x80 up count as letters, so names may hold
// accented or multi-byte characters.
bool identStart(unsigned char c) {
  return isalpha(c) || c == '_' || c == '$' || c == kInterprocessMark || c >= 0x80;
}
bool identPart(unsigned char c) {
  return isalnum(c) || c == '_' || (c >= 0x80 && c != kInterprocessMark);
}

// Goes through the source once and closes with an End token, so the result is never empty;
// Parser::peek() relies on that. Blanks and comments leave no token, but the newline after a
// comment does, since a line end closes a statement.
std::vector<Token> lex(const std::string& src, const std::string& file) {
  std::vector<Token> out;
  int line = 1;
  size_t i = 0;
  auto err = [&](const std::string& m) { throw ScriptError{file, line, m}; };
  while (i < src.size()) {
    unsigned char c = src[i];
    if (c == '\n') {
      // The token carries the number of the line it ends, so line goes up afterwards; a parser
      // error found at the line end then names the right line.
      out.push_back({Token::Newline, "", 0, 0, line});
      line++;
      i++;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      i++;
    } else if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
      while (i < src.size() && src[i] != '\n') i++;
    } else if (isdigit(c) ||
               (c == '.' && i + 1 < src.size() && isdigit(static_cast<unsigned char>(src[i + 1])))) {
      // Numbers: 12, 1.5, .5 and 12. (as number texts come from files).
      size_t start = i;
      while (i < src.size() && isdigit(static_cast<unsigned char>(src[i]))) i++;
      bool real = false;
      if (i < src.size() && src[i] == '.') {
        real = true;
        i++;
        while (i < src.size() && isdigit(static_cast<unsigned char>(src[i]))) i++;
      }
      std::string t = src.substr(start, i - start);
      Token tok;
      tok.line = line;
      if (real) {
        tok.k = Token::Real;
        tok.r = strtod(t.c_str(), nullptr);
      } else {
        tok.k = Token::Int;
        // Any number of 18 digits fits an int64_t, so strtoll() below cannot overflow.
        if (t.size() > 18) err("the number " + t + " is too long");
        tok.n = strtoll(t.c_str(), nullptr, 10);
        // An Int token therefore fits a longint, which longintOperand() counts on when it narrows
        // the literal: 2147483647 stays an Int and 2147483648 becomes a Real.
        if (tok.n > 2147483647LL) {
          tok.k = Token::Real;
          tok.r = double(tok.n);
        }
      }
      out.push_back(tok);
    } else if (c == '"') {
      std::string t;
      i++;
      for (;;) {
        if (i >= src.size() || src[i] == '\n') err("expected '\"' to end the text");
        char d = src[i++];
        if (d == '"') break;
        if (d == '\\' && i < src.size()) {
          char e = src[i++];
          if (e == 'n') t += '\n';
          else if (e == 't') t += '\t';
          else if (e == 'r') t += '\r';
          else if (e == '"' || e == '\\') t += e;
          else err(std::string("unknown escape \\") + e + " in a text");
        } else {
          t += d;
        }
      }
      out.push_back({Token::Text, t, 0, 0, line});
    } else if (identStart(c)) {
      size_t start = i++;
      while (i < src.size() && identPart(static_cast<unsigned char>(src[i]))) i++;
      out.push_back({Token::Ident, src.substr(start, i - start), 0, 0, line});
    } else {
      // Two-character operators are looked for first, or `:=` would come out as ':' and '='. Each
      // entry must be two characters long, because compare() looks at two.
      static const char* const two[] = {":=", "<=", ">=", "<>"};
      std::string op;
      for (const char* t : two)
        if (src.compare(i, 2, t) == 0) op = t;
      if (op.empty()) {
        if (!strchr("+-*/%&=<>()[];,.:#", c)) err(std::string("unexpected character '") + char(c) + "'");
        op = std::string(1, char(c));
      }
      i += op.size();
      out.push_back({Token::Op, op, 0, 0, line});
    }
  }
  out.push_back({Token::End, "", 0, 0, line});
  return out;
}

// ---------------------------------------------------------------------------------------------
// Parser

const char* const kKeywords[] = {"if",  "else", "end",  "while", "method", "return",
                                 "var", "array", "and", "or",    "not",    "true", "false"};

// The words are refused as names in any mix of cases. Type words are not among them, which is what
// lets `date(1; 2; 2000)` be read as a call.
bool isKeyword(const std::string& s) {
  std::string l = lower(s);
  for (const char* k : kKeywords)
    if (l == k) return true;
  return false;
}

// Leaves type untouched when it answers false, so callers may read it only after true.
bool scalarTypeOf(const std::string& word, uint8_t& type) {
  static const std::pair<const char*, uint8_t> kinds[] = {
      {"integer", kTypeInteger}, {"longint", kTypeLongint}, {"real", kTypeReal},
      {"boolean", kTypeBoolean}, {"string", kTypeString},   {"text", kTypeText},
      {"date", kTypeDate},       {"time", kTypeTime},       {"picture", kTypePicture}};
  for (auto& k : kinds)
    if (lower(word) == k.first) {
      type = k.second;
      return true;
    }
  return false;
}

// Answers 0 for a type without an array form. Time is one of these, and statement() turns it away
// before asking.
uint8_t arrayTypeOf(uint8_t scalar) {
  switch (scalar) {
    case kTypeInteger: return kTypeIntegerArray;
    case kTypeLongint: return kTypeLongintArray;
    case kTypeReal: return kTypeRealArray;
    case kTypeBoolean: return kTypeBooleanArray;
    case kTypeString: return kTypeStringArray;
    case kTypeText: return kTypeTextArray;
    case kTypeDate: return kTypeDateArray;
    case kTypePicture: return kTypePictureArray;
  }
  return 0;
}

// Recursive descent with p_ as the cursor and one method for each level of precedence, loosest
// first: or, and, comparison, '&', '+' and '-', '*' '/' '%', unary, index. So `a & b + 1 = c` is
// read as `(a & (b + 1)) = c`. The first error throws and ends the parse.
class Parser {
 public:
  Parser(std::vector<Token> toks, Program& prog, NameTable& names)
      : t_(std::move(toks)), prog_(prog), names_(names) {}

  // Methods are read at this level alone; block() refuses one inside another body, where it mostly
  // means a forgotten 'end'.
  void program() {
    while (peek().k != Token::End) {
      if (skipNewline()) continue;
      if (isWord("method")) {
        method();
        continue;
      }
      prog_.body.push_back(statement());
    }
  }

  // Blank lines may surround the expression, but nothing else may follow it: `1 2` is an error and
  // not 1.
  std::unique_ptr<Expr> expressionOnly() {
    while (skipNewline()) {
    }
    auto e = expr();
    while (skipNewline()) {
    }
    if (peek().k != Token::End) error("expected the end of the expression");
    return e;
  }

 private:
  // A look past the end answers the last token, which lex() makes an End, so callers can look
  // ahead without a bounds check.
  const Token& peek(size_t ahead = 0) const { return t_[std::min(p_ + ahead, t_.size() - 1)]; }
  // Stays on the End token instead of stepping past it. The reference points into t_, which does
  // not change while parsing, so it outlives further calls.
  const Token& next() { return t_[p_ < t_.size() - 1 ? p_++ : p_]; }
  [[noreturn]] void error(const std::string& m) { throw ScriptError{prog_.file, peek().line, m}; }
  bool skipNewline() {
    if (peek().k == Token::Newline) {
      p_++;
      return true;
    }
    return false;
  }
  bool isOp(const char* op, size_t ahead = 0) const {
    return peek(ahead).k == Token::Op && peek(ahead).s == op;
  }
  bool isWord(const char* w) const { return peek().k == Token::Ident && lower(peek().s) == w; }
  void expectOp(const char* op, const std::string& what) {
    if (!isOp(op)) error("expected '" + std::string(op) + "' " + what);
    p_++;
  }
  std::string name(const std::string& what) {
    if (peek().k != Token::Ident || isKeyword(peek().s)) error("expected " + what);
    return next().s;
  }
  void endOfLine() {
    if (peek().k != Token::Newline && peek().k != Token::End)
      error("expected the end of the line");
    skipNewline();
  }

  // Statements up to one of the closing words (not consumed).
  std::vector<std::unique_ptr<Stmt>> block(const char* opener, int line, bool allowElse) {
    std::vector<std::unique_ptr<Stmt>> body;
    for (;;) {
      if (skipNewline()) continue;
      if (peek().k == Token::End)
        throw ScriptError{prog_.file, peek().line,
                          std::string("expected 'end' for the '") + opener + "' of line " +
                              std::to_string(line)};
      // The closing word is left for the caller, which has to tell 'else' from 'end'. Where
      // allowElse is false, as in the body of a while, an 'else' goes on to the error below.
      if (isWord("end") || (allowElse && isWord("else"))) return body;
      if (isWord("else")) error("'else' without 'if'");
      if (isWord("method")) error("expected 'end' before a new method");
      body.push_back(statement());
    }
  }

  // The parameter list may be missing or empty. Each name gets its number here, so callMethod()
  // can fill a frame without comparing texts.
  void method() {
    auto m = std::make_unique<Method>();
    m->line = peek().line;
    m->file = prog_.file;
    next();
    m->name = name("a method name after 'method'");
    if (isOp("(")) {
      next();
      if (!isOp(")")) {
        for (;;) {
          m->params.push_back(name("a parameter name"));
          m->paramIds.push_back(names_.Id(lower(m->params.back())));
          if (isOp(")")) break;
          expectOp(";", "between parameters");
        }
      }
      next();
    }
    endOfLine();
    m->body = block("method", m->line, false);
    next();  // end
    endOfLine();
    prog_.methods.push_back(std::move(m));
  }

  // "<kind>" or "string(N)"; answers the scalar type and sets the width of strings.
  uint8_t kind(int32_t& width) {
    uint8_t type;
    if (peek().k != Token::Ident || !scalarTypeOf(peek().s, type))
      error("expected a type (integer, longint, real, boolean, string, text, date, time, picture)");
    next();
    // The width is the longest length plus one: 256 when no length is given, and 21 for
    // `string(20)`. declare() takes the one off again for a single variable but hands the width
    // unchanged to MakeArray().
    width = 256;
    if (type == kTypeString && isOp("(")) {
      next();
      if (peek().k != Token::Int || peek().n < 1 || peek().n > 255)
        error("expected a string length of 1 to 255");
      width = int32_t(next().n) + 1;
      expectOp(")", "after the string length");
    }
    return type;
  }

  // Reads one statement with its line end and, for a block, its closing 'end'. The keyword forms
  // come first; anything else must be an assignment or a call, and which of them is known only
  // after the left side has been read.
  std::unique_ptr<Stmt> statement() {
    Nest guard(*this);
    auto s = std::make_unique<Stmt>();
    s->line = peek().line;
    if (isWord("if")) {
      next();
      s->k = Stmt::If;
      s->value = expr();
      endOfLine();
      s->body = block("if", s->line, true);
      if (isWord("else")) {
        next();
        if (isWord("if")) {  // else if: the inner if takes the one 'end'
          // The inner statement() consumes the shared 'end' and its line end, so this one returns
          // at once. Each further 'else if' lies one level deeper and counts towards kMaxNesting.
          s->elseBody.push_back(statement());
          return s;
        }
        endOfLine();
        s->elseBody = block("if", s->line, false);
      }
      next();  // end
      endOfLine();
      return s;
    }
    if (isWord("while")) {
      next();
      s->k = Stmt::While;
      s->value = expr();
      endOfLine();
      s->body = block("while", s->line, false);
      next();
      endOfLine();
      return s;
    }
    if (isWord("return")) {
      next();
      s->k = Stmt::Return;
      if (peek().k != Token::Newline && peek().k != Token::End) s->value = expr();
      endOfLine();
      return s;
    }
    if (isWord("var")) {
      next();
      s->k = Stmt::VarDecl;
      for (;;) {
        s->names.push_back(name("a variable name after 'var'"));
        s->nameIds.push_back(names_.Id(lower(s->names.back())));
        if (!isOp(",")) break;
        next();
      }
      expectOp(":", "and a type after the variable name");
      s->type = kind(s->width);
      endOfLine();
      return s;
    }
    if (isWord("array")) {
      next();
      s->k = Stmt::ArrayDecl;
      s->names.push_back(name("an array name after 'array'"));
      s->nameIds.push_back(names_.Id(lower(s->names.back())));
      expectOp(":", "and an element type after the array name");
      uint8_t scalar = kind(s->width);
      if (scalar == kTypeTime) error("there are no time arrays; use a longint array");
      s->type = arrayTypeOf(scalar);
      expectOp("[", "and the element count");
      s->dims.push_back(expr());
      if (isOp(",")) {
        next();
        s->dims.push_back(expr());
      }
      expectOp("]", "after the element count");
      endOfLine();
      return s;
    }
    if (isWord("else") || isWord("end")) error("'" + lower(peek().s) + "' without 'if' or 'while'");
    // '=' is read as a comparison here, so a line `a = 1` becomes a Binary node and is refused
    // below, not taken as an assignment.
    auto e = expr();
    if (isOp(":=")) {
      if (e->k != Expr::Var && e->k != Expr::Index)
        error("expected a variable or an array element before ':='");
      next();
      s->k = Stmt::Assign;
      s->target = std::move(e);
      s->value = expr();
    } else {
      if (e->k == Expr::Var) {  // a method called without parentheses
        // nameOf() filled key when the name was read, so changing the kind is enough for call() to
        // find the method.
        e->k = Expr::Call;
      } else if (e->k != Expr::Call && e->k != Expr::PluginCall) {
        error("expected ':=' or a call");
      }
      s->k = Stmt::ExprStmt;
      s->value = std::move(e);
    }
    endOfLine();
    return s;
  }

  // Settles at parse time what lookup() would otherwise test at each use. It reads the first
  // character, so e.s must not be empty; identifier tokens have at least one.
  void nameOf(Expr& e) {
    e.key = lower(e.s);
    e.id = names_.Id(e.key);
    e.interprocess = static_cast<unsigned char>(e.s[0]) == kInterprocessMark;
    e.dollar = e.s[0] == '$';
  }

  std::unique_ptr<Expr> make(Expr::K k, int line) {
    auto e = std::make_unique<Expr>();
    e->k = k;
    e->line = line;
    return e;
  }

  // Adds `b` to the chain that `a` is or starts. A chain is evaluated left to right, as the
  // left-leaning tree of its operators would be, so a long flat chain is one node (and
  // neither its evaluation nor its destruction goes down the stack once per operator).
  std::unique_ptr<Expr> chain(Op op, std::unique_ptr<Expr> a, std::unique_ptr<Expr> b) {
    // A Binary on the left is extended whatever its operators are, because it would be evaluated
    // first anyway: `a * b + c` becomes args a, b, c with ops Mul, Add. A Binary on the right
    // stays a node of its own, so `a - (b - c)` keeps its grouping.
    if (a->k != Expr::Binary) {
      auto e = make(Expr::Binary, a->line);
      e->args.push_back(std::move(a));
      a = std::move(e);
    }
    a->ops.push_back(op);
    a->args.push_back(std::move(b));
    return a;
  }

  // Nesting is bounded so that no text, however deep, can exhaust the stack.
  struct Nest {
    Parser& p;
    explicit Nest(Parser& parser) : p(parser) {
      // When this throws, the destructor does not run and the count stays raised, but the parse is
      // over by then. A pair of parentheses uses up two levels, one in expr() and one in unary().
      if (++p.depth_ > kMaxNesting) p.error("expected fewer than 200 levels of nesting");
    }
    ~Nest() { p.depth_--; }
  };
  static constexpr int kMaxNesting = 200;

  std::unique_ptr<Expr> expr() {
    Nest n(*this);
    return orExpr();
  }
  std::unique_ptr<Expr> orExpr() {
    auto a = andExpr();
    while (isWord("or")) {
      next();
      a = chain(Op::Or, std::move(a), andExpr());
    }
    return a;
  }
  std::unique_ptr<Expr> andExpr() {
    auto a = cmpExpr();
    while (isWord("and")) {
      next();
      a = chain(Op::And, std::move(a), cmpExpr());
    }
    return a;
  }
  // Comparisons do not chain: in `a < b < c` the second '<' is left over and the caller reports
  // it. A fresh node is made even when the left side is a chain, so it starts with a single
  // operator, the shape condition() looks for.
  std::unique_ptr<Expr> cmpExpr() {
    auto a = joinExpr();
    static const std::pair<const char*, Op> ops[] = {{"=", Op::Eq}, {"<>", Op::Ne}, {"<", Op::Lt},
                                                     {"<=", Op::Le}, {">", Op::Gt}, {">=", Op::Ge}};
    for (const auto& [text, op] : ops)
      if (isOp(text)) {
        next();
        auto b = joinExpr();
        auto e = make(Expr::Binary, a->line);
        e->ops.push_back(op);
        e->args.push_back(std::move(a));
        e->args.push_back(std::move(b));
        return e;
      }
    return a;
  }
  std::unique_ptr<Expr> joinExpr() {
    auto a = addExpr();
    while (isOp("&")) {
      next();
      a = chain(Op::Join, std::move(a), addExpr());
    }
    return a;
  }
  std::unique_ptr<Expr> addExpr() {
    auto a = mulExpr();
    while (isOp("+") || isOp("-")) {
      Op op = next().s == "+" ? Op::Add : Op::Sub;
      a = chain(op, std::move(a), mulExpr());
    }
    return a;
  }
  std::unique_ptr<Expr> mulExpr() {
    auto a = unary();
    while (isOp("*") || isOp("/") || isOp("%")) {
      const std::string& t = next().s;
      Op op = t == "*" ? Op::Mul : t == "/" ? Op::Div : Op::Mod;
      a = chain(op, std::move(a), unary());
    }
    return a;
  }
  // 'not' binds as tightly as the minus sign: `not a = b` means `(not a) = b`, and negating a
  // comparison takes parentheses.
  std::unique_ptr<Expr> unary() {
    Nest guard(*this);
    if (isOp("-") || isWord("not")) {
      int line = peek().line;
      Op op = peek().k == Token::Op ? Op::Neg : Op::Not;
      next();
      auto e = make(Expr::Unary, line);
      e->op = op;
      e->args.push_back(unary());
      return e;
    }
    return postfix();
  }
  // Each pair of brackets wraps what came before it, so `a[2][3]` is an Index whose first arg is
  // the Index `a[2]`. arrayOf() follows the same shape down to the variable.
  std::unique_ptr<Expr> postfix() {
    auto e = primary();
    while (isOp("[")) {
      next();
      auto idx = make(Expr::Index, e->line);
      idx->args.push_back(std::move(e));
      idx->args.push_back(expr());
      expectOp("]", "after the element number");
      e = std::move(idx);
    }
    return e;
  }
  // Without a '(' the call simply has no arguments, so a plug-in command can be written with or
  // without empty parentheses.
  void arguments(Expr& e) {
    if (!isOp("(")) return;
    next();
    if (isOp(")")) {
      next();
      return;
    }
    for (;;) {
      e.args.push_back(expr());
      if (isOp(")")) break;
      expectOp(";", "or ')' between arguments");
    }
    next();
  }
  std::unique_ptr<Expr> primary() {
    const Token& t = peek();
    int line = t.line;
    switch (t.k) {
      case Token::Int: {
        auto e = make(Expr::Number, line);
        e->n = next().n;
        return e;
      }
      case Token::Real: {
        auto e = make(Expr::RealLit, line);
        e->r = next().r;
        return e;
      }
      case Token::Text: {
        auto e = make(Expr::TextLit, line);
        e->s = next().s;
        return e;
      }
      case Token::Ident: {
        if (isWord("true") || isWord("false")) {
          auto e = make(Expr::BoolLit, line);
          e->n = isWord("true");
          next();
          return e;
        }
        // name() refuses the remaining keywords. A '.' after the name makes a plug-in call and a
        // '(' a call; otherwise the node is a Var, which eval() may still turn into a method call
        // when no variable is found.
        std::string n = name("a value");
        if (isOp(".")) {
          next();
          auto e = make(Expr::PluginCall, line);
          e->plugin = n;
          if (isOp("#")) {
            next();
            if (peek().k != Token::Int) error("expected a selector number after '#'");
            e->bySelector = true;
            e->selector = int32_t(next().n);
          } else {
            // Any identifier is accepted here, keywords included, because after the '.' it can be
            // nothing but a command name.
            if (peek().k != Token::Ident) error("expected a command name after '" + n + ".'");
            e->s = next().s;
          }
          arguments(*e);
          return e;
        }
        if (isOp("(")) {
          auto e = make(Expr::Call, line);
          e->s = n;
          nameOf(*e);
          arguments(*e);
          return e;
        }
        auto e = make(Expr::Var, line);
        e->s = n;
        nameOf(*e);
        return e;
      }
      case Token::Op:
        if (t.s == "(") {
          next();
          auto e = expr();
          expectOp(")", "to close '('");
          return e;
        }
        if (t.s == "[") {
          // [Name] names a table: its name as a text, which every table built-in takes.
          next();
          // A '[' arrives here where a value is expected; after a value, postfix() takes it as an
          // index. The words are joined with one space each, so `[Order Items]` gives the text
          // "Order Items".
          auto e = make(Expr::TextLit, line);
          while (peek().k == Token::Ident) e->s += (e->s.empty() ? "" : " ") + next().s;
          if (e->s.empty()) error("expected a table name after '['");
          expectOp("]", "after the table name");
          return e;
        }
        break;
      default: break;
    }
    if (t.k == Token::Newline || t.k == Token::End) error("expected a value before the end of the line");
    error("expected a value, not '" + t.s + "'");
  }

  std::vector<Token> t_;
  size_t p_ = 0;
  int depth_ = 0;
  Program& prog_;
  NameTable& names_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Frames: the locals of a method call (parameters, '$' names, var declarations in a method)

struct Frame {
  // Names by their number: a short list, with an index once it grows.
  std::vector<std::pair<int32_t, Variable*>> names;
  // Empty until the ninth name arrives. From then on it holds the same names as the list, and
  // set() has to keep the two in step.
  std::unordered_map<int32_t, Variable*> index;
  // A deque, because names and index hold addresses of its elements, and emplace_back() on a deque
  // leaves those valid. Arrays that a caller passed in are listed in names but are not owned here.
  std::deque<Variable> owned;
  bool isMethod = false;
  bool returned = false;
  Value result;

  static constexpr size_t kListed = 8;

  // Answers null for a name the frame does not have, which sends lookup() on to the host. The size
  // test must match the one in set(), or a filled list would be searched through an empty index.
  Variable* find(int32_t id) const {
    if (names.size() <= kListed) {
      for (const auto& [n, v] : names)
        if (n == id) return v;
      return nullptr;
    }
    auto it = index.find(id);
    return it == index.end() ? nullptr : it->second;
  }
  // Points a name at a variable and replaces what it pointed at before. The frame does not take
  // ownership of v.
  void set(int32_t id, Variable* v) {
    if (!index.empty()) {
      auto [it, added] = index.emplace(id, v);
      if (!added) {
        it->second = v;
        for (auto& [n, w] : names)
          if (n == id) w = v;
        return;
      }
      names.emplace_back(id, v);
      return;
    }
    for (auto& [n, w] : names)
      if (n == id) {
        w = v;
        return;
      }
    names.emplace_back(id, v);
    // The ninth name copies the whole list into the index; later names go into both at once in the
    // branch above.
    if (names.size() > kListed)
      for (const auto& [n, w] : names) index[n] = w;
  }
  // Does not look for an older variable of that name, which would be hidden by the new one.
  // lookup() and declare() therefore ask find() first.
  Variable& local(const std::string& name, int32_t id) {
    Variable& v = owned.emplace_back();
    v.name = name;
    set(id, &v);
    return v;
  }
};

// Methods the host always has; a script's own method of the same name takes their place.
// Compiler_GRQ: run by the list area before it first shows fields (the arrays it reads are
// made by the host as it loads them). NoteTableChange: run after a record was saved through
// a list area, with the table.
constexpr char kHostMethods[] =
    "method Compiler_GRQ\n"
    "end\n"
    "method NoteTableChange(table)\n"
    "end\n";

// The built-in methods go through Run() like any source. They carry a file name of their own,
// since a second definition counts as an error only within the same file; from another file it
// replaces the first.
Interpreter::Interpreter(Host& host) : host_(host), names_(std::make_unique<NameTable>()) {
  Run(kHostMethods, "the host's methods");
}
// Defined here, where Program and NameTable are complete types, as unique_ptr needs them to be in
// order to delete them.
Interpreter::~Interpreter() = default;

// The message names file_, so that field must be the source of the code now running; Run(),
// Evaluate() and callMethod() set it and put it back.
void Interpreter::fail(int line, const std::string& message) {
  throw ScriptError{file_, line, message};
}
void Interpreter::fail(const Expr& e, const std::string& message) { fail(e.line, message); }

// Parses the whole source before running anything, so a syntax error leaves no line executed. The
// top-level statements run last, in a frame that ends with this call: '$' names made there are
// gone afterwards, while plain names belong to the host.
void Interpreter::Run(const std::string& source, const std::string& file) {
  auto prog = std::make_unique<Program>();
  prog->file = file;
  Parser(lex(source, file), *prog, *names_).program();
  for (auto& m : prog->methods) {
    std::string key = lower(m->name);
    auto it = methods_.find(key);
    if (it != methods_.end() && it->second->file == file)
      throw ScriptError{file, m->line, "method " + m->name + " is defined twice (line " +
                                           std::to_string(it->second->line) + ")"};
    methods_[key] = m.get();
  }
  // Only code that defines methods is kept: the lines plug-ins run through the host, event
  // after event, go once they have run.
  Program* p = prog.get();
  if (!p->methods.empty()) programs_.push_back(std::move(prog));
  // Run() can be entered while other code is running, for instance from a plug-in, so the old name
  // is put back on both ways out.
  std::string saved = file_;
  file_ = file;
  Frame f;
  try {
    exec(p->body, f);
  } catch (...) {
    file_ = saved;
    throw;
  }
  file_ = saved;
}

namespace {

// A source that is one number, optionally negated ("12", "-1.5", ".25"), read as the lexer,
// parser and evaluator would read it; false for anything else. Plug-ins turn number texts
// into values through the host this way, once per value.
bool plainNumber(const std::string& src, Value& out) {
  // src must not be empty, which Evaluate() checks. digits counts what stands before the point, so
  // ".25" has none and passes through real, while "-" alone is refused.
  size_t i = src[0] == '-' ? 1 : 0, start = i, digits = 0;
  while (i < src.size() && isdigit(static_cast<unsigned char>(src[i]))) i++, digits++;
  bool real = i < src.size() && src[i] == '.';
  if (real) {
    i++;
    size_t before = i;
    while (i < src.size() && isdigit(static_cast<unsigned char>(src[i]))) i++;
    if (digits == 0 && i == before) return false;  // "." alone
  }
  // Anything left over sends the text to the parser. So do more than 18 digits before the point,
  // and there an integer meets the lexer's own error.
  if (i != src.size() || (digits == 0 && !real) || digits > 18) return false;
  std::string t = src.substr(start);
  bool negative = start == 1;
  if (real) {
    double r = strtod(t.c_str(), nullptr);
    out = Value::Real(negative ? -r : r);
    return true;
  }
  int64_t n = strtoll(t.c_str(), nullptr, 10);
  // The size is tested before the sign is applied, as happens with a parsed literal: "-2147483648"
  // gives a real and not the smallest longint.
  if (n > 2147483647LL) {
    out = Value::Real(negative ? -double(n) : double(n));
    return true;
  }
  out = Value::Longint(negative ? -n : n);
  return true;
}

}  // namespace

// A plain number needs neither tokens nor a tree. Anything else gets a tree and an empty frame for
// this call alone, so a '$' name used directly in the source finds no variable.
Value Interpreter::Evaluate(const std::string& source, const std::string& file) {
  Value number;
  if (!source.empty() && plainNumber(source, number)) return number;
  Program prog;
  prog.file = file;
  auto e = Parser(lex(source, file), prog, *names_).expressionOnly();
  std::string saved = file_;
  file_ = file;
  Frame f;
  try {
    Value v = eval(*e, f);
    file_ = saved;
    return v;
  } catch (...) {
    file_ = saved;
    throw;
  }
}

// 'return' just sets a flag. Each exec() on the way out sees it and stops, and the while loop
// tests it too, so nested blocks unwind without an exception.
void Interpreter::exec(const std::vector<std::unique_ptr<Stmt>>& body, Frame& f) {
  for (const auto& s : body) {
    execOne(*s, f);
    if (f.returned) return;
  }
}

void Interpreter::execOne(const Stmt& s, Frame& f) {
  switch (s.k) {
    case Stmt::Assign: {
      // A longint variable given longint arithmetic of literals and variables (n := n + 1)
      // takes the result directly; anything else, or a result past the longint range, goes
      // the general way.
      if (s.target->k == Expr::Var) {
        // The variable is not made here. In `x := x + 1` without an x the right side must still
        // fail as unknown below, before assign() would create x.
        Variable* var = lookup(*s.target, f, false);
        int32_t n;
        if (var && var->rec.type == kTypeLongint && longintArithmetic(*s.value, f, n)) {
          var->rec.value.longint = n;
          return;
        }
      }
      Value v = eval(*s.value, f);
      assign(*s.target, v, f);
      return;
    }
    case Stmt::ExprStmt:
      eval(*s.value, f);
      return;
    case Stmt::If:
      exec(condition(*s.value, f, "if") ? s.body : s.elseBody, f);
      return;
    case Stmt::While:
      for (;;) {
        if (!condition(*s.value, f, "while")) return;
        exec(s.body, f);
        if (f.returned) return;
      }
    case Stmt::Return:
      if (!f.isMethod) fail(s.line, "'return' outside a method");
      if (s.value) f.result = eval(*s.value, f);
      f.returned = true;
      return;
    case Stmt::VarDecl:
    case Stmt::ArrayDecl:
      declare(s, f);
      return;
  }
}

// Finds a variable: interprocess names, then the frame's locals, then the current process.
Variable* Interpreter::lookup(const Expr& e, Frame& f, bool create) {
  if (!e.interprocess) {
    if (Variable* v = f.find(e.id)) return v;
    // A '$' name lives in the frame or nowhere; it does not go on to the host.
    if (e.dollar) return create ? &f.local(e.s, e.id) : nullptr;
  }
  int32_t process = e.interprocess ? 0 : host_.CurrentProcess();
  // Interprocess names are filed under 0, which setprocess refuses as a process number, so they
  // stay cached when the process changes. A failed search is not remembered, since the variable
  // may be made later.
  if (e.hostVar && e.hostProcess == process) return e.hostVar;
  Variable* v = host_.FindVariable(e.s);
  if (!v && create) v = &host_.MakeVariable(e.s);
  if (v) {
    e.hostVar = v;
    e.hostProcess = process;
  }
  return v;
}

void Interpreter::declare(const Stmt& s, Frame& f) {
  for (size_t k = 0; k < s.names.size(); k++) {
    const std::string& n = s.names[k];
    // Inside a method a plain name is local as well; at the top level of a file it goes to the
    // host. An interprocess name goes to the host in both places.
    bool local = n[0] == '$' || (f.isMethod && static_cast<unsigned char>(n[0]) != kInterprocessMark);
    Variable* v = nullptr;
    if (local) {
      v = f.find(s.nameIds[k]);
      if (!v) v = &f.local(n, s.nameIds[k]);
    } else {
      v = host_.FindVariable(n);
      if (!v) v = &host_.MakeVariable(n);
    }
    if (s.k == Stmt::VarDecl) {
      // Declaring a variable again with the type it has keeps its value, so a method can declare a
      // parameter without losing the argument.
      if (v->rec.type == s.type) {
        v->declared = true;
        continue;
      }
      if (v->rec.type != kTypeUndefined)
        fail(s.line, "variable " + n + " is already a " + TypeName(v->rec.type));
      InitScalar(*v, s.type);
      if (s.type == kTypeString) v->rec.value.string.maxLength = int16_t(s.width - 1);
      v->declared = true;
      continue;
    }
    // Arrays are made afresh, empty, each time their declaration runs.
    int32_t dims[2] = {0, 0};
    for (size_t i = 0; i < s.dims.size(); i++) {
      Value d = eval(*s.dims[i], f);
      Value c;
      // ConvertValue(), StoreValue(), MakeArray() and their like answer an error text that is
      // empty on success; c may be used only then.
      std::string e = ConvertValue(d, kTypeLongint, c);
      if (!e.empty() || c.num < 0)
        fail(*s.dims[i], "expected an element count of 0 or more");
      dims[i] = c.num;
    }
    // An older array is replaced, and so is a scalar without the declared flag. A declared scalar
    // stands in the way.
    if (v->rec.type != kTypeUndefined && !IsArrayType(v->rec.type) && v->declared)
      fail(s.line, "variable " + n + " is already a " + TypeName(v->rec.type));
    std::string e = s.dims.size() == 2
                        ? MakeArray(*v, kTypeArray2D, dims[0], s.width, s.type, dims[1])
                        : MakeArray(*v, s.type, dims[0], s.width);
    if (!e.empty()) fail(s.line, e);
    v->declared = true;
  }
}

// The element number that `index` gives, for the element expression `e`.
int32_t Interpreter::elementNumber(const Expr& e, const Expr& index, Frame& f) {
  // Literals and variables holding a longint or integer take the short way; the rest is evaluated
  // and converted. The number is not compared with the size of the array here.
  int32_t n;
  if (longintOperand(index, f, n)) return n;
  Value i = eval(index, f);
  Value c;
  if (!ConvertValue(i, kTypeLongint, c).empty()) fail(e, "expected a number as element number");
  return c.num;
}

// Goes down to the variable and back up. For the target `a[2][3]` it is called with `a[2]`: it
// finds `a`, checks that it is two-dimensional and answers row 2. A further index fails, because a
// row is not an array of arrays.
HostArray* Interpreter::arrayOf(const Expr& e, Frame& f) {
  if (e.k == Expr::Var) {
    Variable* v = lookup(e, f, false);
    if (!v) fail(e, "unknown array " + e.s);
    if (!IsArrayType(v->rec.type)) fail(e, e.s + " is not an array");
    return ArrayOfVariable(&v->rec);
  }
  if (e.k == Expr::Index) {
    HostArray* outer = arrayOf(*e.args[0], f);
    if (outer->type != kTypeArray2D) fail(e, "expected an array before '['");
    int32_t index = elementNumber(e, *e.args[1], f);
    outer = arrayOf(*e.args[0], f);  // the index may have run code that moved the block
    HostArray* row = RowOfArray(outer, index);
    if (!row) fail(e, "row " + std::to_string(index) + " is out of range 0.." + std::to_string(outer->count));
    return row;
  }
  fail(e, "expected an array");
}

void Interpreter::assign(const Expr& target, const Value& v, Frame& f) {
  if (target.k == Expr::Var) {
    Variable* var = lookup(target, f, true);
    std::string e = StoreValue(*var, v);
    if (!e.empty()) fail(target, e + " (assigning to " + target.s + ")");
    return;
  }
  // The index comes before the array, because evaluating it may call a method or plug-in that
  // resizes the array, and a pointer fetched earlier would be stale.
  int32_t index = elementNumber(target, *target.args[1], f);
  HostArray* a = arrayOf(*target.args[0], f);
  std::string e = WriteElement(a, index, v);
  if (!e.empty()) fail(target, e);
}

namespace {

// Answers -1, 0 or 1. ok turns false when the two have no common order: different types that are
// not both numbers, or a type without a case below. Two longints are compared as integers, other
// pairs of numbers as doubles.
int compareValues(const Value& a, const Value& b, bool& ok) {
  ok = true;
  if (IsNumber(a) && IsNumber(b)) {
    if (a.type == kTypeLongint && b.type == kTypeLongint) return (a.num > b.num) - (a.num < b.num);
    double x = AsDouble(a), y = AsDouble(b);
    return (x > y) - (x < y);
  }
  if (a.type != b.type) {
    ok = false;
    return 0;
  }
  switch (a.type) {
    case kTypeText: return a.text.compare(b.text) < 0 ? -1 : a.text == b.text ? 0 : 1;
    case kTypeBoolean:
    case kTypeTime: return (a.num > b.num) - (a.num < b.num);
    case kTypeDate: {
      int64_t x = DayNumber(a.date), y = DayNumber(b.date);
      bool an = a.date.year == 0 && a.date.month == 0 && a.date.day == 0;
      bool bn = b.date.year == 0 && b.date.month == 0 && b.date.day == 0;
      // The null date 0.0.0 comes before every other date and equals itself: with a null and b
      // set, an is 1 and bn is 0, which gives -1.
      if (an || bn) return bn - an;
      return (x > y) - (x < y);
    }
  }
  ok = false;
  return 0;
}

}  // namespace

// Goes from the special cases to the general one. A pair of longints must be caught before the
// real arithmetic at the end so that `2 + 3` stays a longint; division is kept out of that case,
// so `7 / 2` gives 3.5.
Value Interpreter::binary(const Expr& e, Op op, const Value& a, const Value& b) {
  if (op == Op::Join) {
    Value v = Value::Text(DefaultText(a));
    AppendDefaultText(v.text, b);
    return v;
  }
  if (op == Op::And || op == Op::Or) {
    if (a.type != kTypeBoolean || b.type != kTypeBoolean)
      fail(e, std::string("expected booleans on both sides of '") + OpText(op) + "'");
    return Value::Boolean(op == Op::And ? (a.num && b.num) : (a.num || b.num));
  }
  if (op >= Op::Eq && op <= Op::Ge) {
    bool ok;
    int c = compareValues(a, b, ok);
    // Booleans can be equal or different but have no order, so '<' and its like are refused here
    // although compareValues() could rank them.
    if (!ok || ((a.type == kTypeBoolean) && op != Op::Eq && op != Op::Ne))
      fail(e, std::string("cannot compare a ") + TypeName(a.type) + " with a " + TypeName(b.type));
    bool r = false;
    switch (op) {
      case Op::Eq: r = c == 0; break;
      case Op::Ne: r = c != 0; break;
      case Op::Lt: r = c < 0; break;
      case Op::Le: r = c <= 0; break;
      case Op::Gt: r = c > 0; break;
      default: r = c >= 0; break;
    }
    return Value::Boolean(r);
  }
  // Arithmetic.
  bool plusMinus = op == Op::Add || op == Op::Sub;
  if (a.type == kTypeLongint && b.type == kTypeLongint && op != Op::Div) {
    // Sums and products of two 32-bit values cannot overflow 64 bits. '%' takes the sign of its
    // left operand: -7 % 3 gives -1.
    int64_t x = a.num, y = b.num;
    switch (op) {
      case Op::Add: return Value::Longint(x + y);
      case Op::Sub: return Value::Longint(x - y);
      case Op::Mul: return Value::Longint(x * y);
      default:
        if (y == 0) fail(e, "division by zero");
        return Value::Longint(x % y);
    }
  }
  if (a.type == kTypeDate && IsNumber(b) && plusMinus) {
    // Dates move by whole days, so a fraction is rounded, halves away from zero: adding 1.5 moves
    // the date by 2 days. The date has to be on the left; `1 + d` ends in the error further down.
    int64_t days = int64_t(std::llround(AsDouble(b)));
    return Value::Date(DateOfDayNumber(DayNumber(a.date) + (op == Op::Add ? days : -days)));
  }
  if (a.type == kTypeDate && b.type == kTypeDate && op == Op::Sub)
    return Value::Longint(DayNumber(a.date) - DayNumber(b.date));
  if ((a.type == kTypeTime && (IsNumber(b) || b.type == kTypeTime)) && plusMinus) {
    // A number counts as seconds. The difference of two times is a time again, unlike that of two
    // dates, which is a longint number of days.
    int64_t x = a.num, y = b.type == kTypeTime ? b.num : std::llround(AsDouble(b));
    int64_t r = op == Op::Add ? x + y : x - y;
    if (r < INT32_MIN || r > INT32_MAX) fail(e, "the time is out of range");
    return Value::Time(int32_t(r));
  }
  if (!IsNumber(a) || !IsNumber(b))
    fail(e, std::string("cannot use '") + OpText(op) + "' on a " + TypeName(a.type) + " and a " +
                TypeName(b.type) + (op == Op::Add && a.type == kTypeText ? " (texts join with '&')" : ""));
  double x = AsDouble(a), y = AsDouble(b);
  switch (op) {
    case Op::Add: return Value::Real(x + y);
    case Op::Sub: return Value::Real(x - y);
    case Op::Mul: return Value::Real(x * y);
    default: break;
  }
  if (y == 0) fail(e, "division by zero");
  if (op == Op::Div) return Value::Real(x / y);
  return Value::Real(std::fmod(x, y));
}

// The condition of an 'if' or 'while'. A comparison of two longint operands is made in place.
bool Interpreter::condition(const Expr& e, Frame& f, const char* after) {
  if (e.k == Expr::Binary && e.ops.size() == 1 && e.ops[0] >= Op::Eq && e.ops[0] <= Op::Ge) {
    int32_t x, y;
    // Reading these operands runs no script code, so when the second is no longint the whole
    // condition can be evaluated afresh below.
    if (longintOperand(*e.args[0], f, x) && longintOperand(*e.args[1], f, y)) {
      switch (e.ops[0]) {
        case Op::Eq: return x == y;
        case Op::Ne: return x != y;
        case Op::Lt: return x < y;
        case Op::Le: return x <= y;
        case Op::Gt: return x > y;
        default: return x >= y;
      }
    }
  }
  Value c = eval(e, f);
  if (c.type != kTypeBoolean) fail(e, std::string("expected a boolean condition after '") + after + "'");
  return c.num != 0;
}

// Longint arithmetic (+, -, *, %) of longint operands, left to right as binary() computes it;
// false, with nothing evaluated that has an effect, when the expression is anything else or a
// step leaves the longint range or divides by zero.
bool Interpreter::longintArithmetic(const Expr& e, Frame& f, int32_t& out) {
  // A lone literal or variable counts as arithmetic without any step, so `n := m` takes the short
  // way too.
  if (e.k != Expr::Binary) return longintOperand(e, f, out);
  int32_t a;
  if (!longintOperand(*e.args[0], f, a)) return false;
  for (size_t i = 0; i < e.ops.size(); i++) {
    int32_t y;
    Op op = e.ops[i];
    // One '/', '&', comparison or logical operator anywhere in the chain gives up the short way,
    // even after earlier steps worked; out is not written before the end.
    if ((op != Op::Add && op != Op::Sub && op != Op::Mul && op != Op::Mod) ||
        !longintOperand(*e.args[i + 1], f, y))
      return false;
    int64_t x = a, r;
    if (op == Op::Add) r = x + y;
    else if (op == Op::Sub) r = x - y;
    else if (op == Op::Mul) r = x * y;
    else if (y == 0) return false;
    else r = x % y;
    // With n at 2147483647, `n := n + 1` stops here. The general way then computes the sum as a
    // real and leaves it to StoreValue().
    if (r < INT32_MIN || r > INT32_MAX) return false;
    a = int32_t(r);
  }
  out = a;
  return true;
}

// A longint literal or a variable that holds a longint or an integer, read in place.
bool Interpreter::longintOperand(const Expr& e, Frame& f, int32_t& out) {
  if (e.k == Expr::Number) {
    out = int32_t(e.n);  // literals past the longint range are reals
    return true;
  }
  if (e.k != Expr::Var) return false;
  // The variable is not made and no method is called, so a bare name that stands for a method
  // answers false and is left to eval().
  Variable* v = lookup(e, f, false);
  if (!v) return false;
  if (v->rec.type == kTypeLongint) {
    out = v->rec.value.longint;
    return true;
  }
  if (v->rec.type == kTypeInteger) {
    out = v->rec.value.integer;
    return true;
  }
  return false;
}

// `a op y` for a longint `a`, as binary() computes it, without making a value of `y`.
void Interpreter::longintInPlace(const Expr& e, Op op, Value& a, int32_t y) {
  int64_t x = a.num, r = 0;
  switch (op) {
    case Op::Add: r = x + y; break;
    case Op::Sub: r = x - y; break;
    case Op::Mul: r = x * y; break;
    case Op::Mod:
      if (y == 0) fail(e, "division by zero");
      r = x % y;
      break;
    // eval() keeps '/', '&', 'and' and 'or' away, so the six comparisons remain. The value turns
    // into a boolean and the chain goes on with it: in `i < n and ok` the 'and' finds a boolean on
    // its left.
    default: {
      bool b = op == Op::Eq ? x == y : op == Op::Ne ? x != y : op == Op::Lt ? x < y
             : op == Op::Le ? x <= y : op == Op::Gt ? x > y : x >= y;
      a.type = kTypeBoolean;
      a.num = b ? 1 : 0;
      return;
    }
  }
  // The chain continues with a real from here and does not turn back: 2147483647 + 1 - 1 gives the
  // real 2147483647.
  if (r < INT32_MIN || r > INT32_MAX) {
    a.type = kTypeReal;
    a.real = double(r);
  } else {
    a.num = int32_t(r);
  }
}

// Appends the text of operand `e` to `out`: literals and variables are read where they are,
// without a copy of their own.
void Interpreter::appendOperand(std::string& out, const Expr& e, Frame& f) {
  if (e.k == Expr::TextLit) {
    out += e.s;
    return;
  }
  if (e.k == Expr::Var) {
    Variable* v = lookup(e, f, false);
    if (v) {
      const VariableRecord& r = v->rec;
      if (r.type == kTypeText) {
        // Takes the smaller of the recorded length and the size of the block, so nothing beyond
        // the block is read when the two disagree. A plug-in can be given the address of this
        // record and may change either.
        int32_t length = std::min<int32_t>(r.value.text.length, GetRelocatableBlockSize(r.value.text.handle));
        if (length > 0) out.append(static_cast<const char*>(BlockData(r.value.text.handle)), size_t(length));
        return;
      }
      if (r.type == kTypeLongint) {
        // The longest longint, -2147483648, takes 11 characters.
        char buf[16];
        auto res = std::to_chars(buf, buf + sizeof buf, r.value.longint);
        out.append(buf, res.ptr);
        return;
      }
    }
  }
  // Unknown and undefined variables end up here too, so eval() raises its usual error or calls the
  // method of that name.
  AppendDefaultText(out, eval(e, f));
}

Value Interpreter::eval(const Expr& e, Frame& f) {
  // Evaluation goes down the stack for operands, elements and calls; how deep is bounded, so
  // no code, however it nests and recurses, can exhaust the stack.
  struct Deeper {
    int& depth;
    explicit Deeper(int& d) : depth(d) { ++depth; }
    ~Deeper() { --depth; }
  } deeper(evalDepth_);
  // The level was already counted above, and because that object is complete, its destructor takes
  // the level back when fail() throws.
  if (evalDepth_ > kMaxEvalDepth)
    fail(e, "expressions and calls nest too deeply (" + std::to_string(kMaxEvalDepth) + " levels)");
  switch (e.k) {
    case Expr::Number: return Value::Longint(e.n);
    case Expr::RealLit: return Value::Real(e.r);
    case Expr::TextLit: return Value::Text(e.s);
    case Expr::BoolLit: return Value::Boolean(e.n != 0);
    case Expr::Var: {
      Variable* v = lookup(e, f, false);
      if (!v) {
        // A bare name inside an expression can call a script method but not a built-in: without a
        // variable or method named `process`, `x := process` fails where `x := process()` works.
        if (methods_.count(e.key)) return call(e, f);
        fail(e, "unknown variable " + e.s);
      }
      if (v->rec.type == kTypeUndefined) fail(e, "variable " + e.s + " has no value");
      return LoadValue(*v);
    }
    case Expr::Index: {
      int32_t index = elementNumber(e, *e.args[1], f);
      HostArray* a = arrayOf(*e.args[0], f);
      if (a->type == kTypeArray2D) fail(e, "a two-dimensional array needs a second index");
      Value out;
      std::string err = ReadElement(a, index, out);
      if (!err.empty()) fail(e, err);
      if (out.type == kTypePicture && out.picture) {
        // The element keeps its picture; the value gets its own copy.
        BlockHandle h = out.picture;
        if (DuplicateBlock(&h) == kNoErr) {
          out.picture = h;
          out.owner = std::make_shared<OwnedBlock>(h);
        }
      }
      return out;
    }
    case Expr::Unary: {
      Value v = eval(*e.args[0], f);
      if (e.op == Op::Not) {
        if (v.type != kTypeBoolean) fail(e, "expected a boolean after 'not'");
        return Value::Boolean(!v.num);
      }
      // Widened before the sign is changed, because the smallest longint has no positive
      // counterpart in 32 bits.
      if (v.type == kTypeLongint) return Value::Longint(-int64_t(v.num));
      if (v.type == kTypeReal) return Value::Real(-v.real);
      if (v.type == kTypeTime) return Value::Time(-v.num);
      fail(e, std::string("cannot negate a ") + TypeName(v.type));
    }
    case Expr::Binary: {
      // Left to right along the chain; 'and' and 'or' skip what cannot change their result.
      Value a = eval(*e.args[0], f);
      for (size_t i = 0; i < e.ops.size(); i++) {
        Op op = e.ops[i];
        const Expr& operand = *e.args[i + 1];
        // Skipping passes over one operand and does not end the chain: in `false and x or y`, x is
        // skipped and y is still evaluated. A skipped operand is not checked either, so `false and
        // 5` is false while `true and 5` is an error.
        if ((op == Op::And && a.type == kTypeBoolean && !a.num) ||
            (op == Op::Or && a.type == kTypeBoolean && a.num))
          continue;
        if (op == Op::Join) {
          // binary() makes the first text; after that each part is appended to the same string, so
          // a long join does not copy what it has so far. In `1 & "a" & "b"` the first '&' makes
          // "1a" and the second appends "b".
          if (a.type != kTypeText) {
            Value b = eval(operand, f);
            a = binary(e, op, a, b);
          } else {
            appendOperand(a.text, operand, f);
          }
          continue;
        }
        int32_t y;
        if (a.type == kTypeLongint && op != Op::Div && op != Op::And && op != Op::Or &&
            longintOperand(operand, f, y)) {
          longintInPlace(e, op, a, y);
          continue;
        }
        Value b = eval(operand, f);
        a = binary(e, op, a, b);
      }
      return a;
    }
    case Expr::Call: return call(e, f);
    case Expr::PluginCall: return callPlugin(e, f);
  }
  fail(e, "cannot evaluate this");
}

// Built-ins are tried first, so a call does not reach a script method that has the name of a
// built-in.
Value Interpreter::call(const Expr& e, Frame& f) {
  bool found = false;
  Value v = callBuiltin(e, f, found);
  if (found) return v;
  auto it = methods_.find(e.key);
  if (it == methods_.end()) fail(e, "unknown method " + e.s);
  return callMethod(*it->second, e, f);
}

Value Interpreter::callMethod(const Method& m, const Expr& e, Frame& f) {
  if (e.args.size() > m.params.size())
    fail(e, "method " + m.name + " takes " + std::to_string(m.params.size()) + " parameters, not " +
                std::to_string(e.args.size()));
  // depth_ counts method calls, while kMaxEvalDepth bounds the levels of eval(); whichever is
  // reached first stops the recursion.
  if (depth_ >= 200) fail(e, "methods nest too deeply (200 calls)");
  Frame inner;
  inner.isMethod = true;
  for (size_t i = 0; i < e.args.size(); i++) {
    const Expr& a = *e.args[i];
    // Arrays pass as themselves, so a method can fill one.
    if (a.k == Expr::Var) {
      Variable* v = lookup(a, f, false);
      if (v && IsArrayType(v->rec.type)) {
        // The parameter becomes another name for the caller's variable. This goes for a bare array
        // name; any other argument is evaluated and stored in a local of its own.
        inner.set(m.paramIds[i], v);
        continue;
      }
    }
    // Evaluated in the caller's frame and while file_ still names the caller's file, so an error
    // in an argument points at the call.
    Value val = eval(a, f);
    Variable& p = inner.local(m.params[i], m.paramIds[i]);
    if (val.type != kTypeUndefined) {
      std::string err = StoreValue(p, val);
      if (!err.empty()) fail(a, err);
    }
  }
  // A parameter without an argument still gets a local; otherwise its name would fall through to a
  // host variable of the same name.
  for (size_t i = e.args.size(); i < m.params.size(); i++) inner.local(m.params[i], m.paramIds[i]);
  std::string saved = file_;
  file_ = m.file;
  depth_++;
  try {
    exec(m.body, inner);
  } catch (...) {
    depth_--;
    file_ = saved;
    throw;
  }
  depth_--;
  file_ = saved;
  return inner.result;
}

// Each branch evaluates its own arguments, because size and resize need the array itself and not a
// value. found is cleared at the very end, when the tables and the functions added by the host do
// not know the name either; call() then turns to the methods.
Value Interpreter::callBuiltin(const Expr& e, Frame& f, bool& found) {
  const std::string& n = e.key;
  found = true;
  auto argc = [&](size_t lo, size_t hi) {
    if (e.args.size() < lo || e.args.size() > hi)
      fail(e, e.s + " takes " + (lo == hi ? std::to_string(lo) : std::to_string(lo) + " to " + std::to_string(hi)) +
                  " arguments");
  };
  auto number = [&](size_t i, uint8_t type = kTypeLongint) {
    Value v = eval(*e.args[i], f), c;
    std::string err = ConvertValue(v, type, c);
    if (!err.empty()) fail(*e.args[i], err);
    return c;
  };
  if (n == "print") {
    std::string line;
    for (auto& a : e.args) line += DefaultText(eval(*a, f));
    host_.print(line);
    return Value();
  }
  if (n == "size") {
    argc(1, 1);
    return Value::Longint(arrayOf(*e.args[0], f)->count);
  }
  if (n == "resize") {
    argc(2, 2);
    // The count is evaluated before the array is fetched, since an expression in it could move the
    // array.
    int32_t count = number(1).num;
    std::string err = ResizeArray(arrayOf(*e.args[0], f), count);
    if (!err.empty()) fail(e, err);
    return Value();
  }
  if (n == "setprocess") {
    argc(1, 1);
    int32_t p = number(0).num;
    if (p < 1) fail(e, "process numbers start at 1");
    host_.SetCurrentProcess(p);
    return Value();
  }
  if (n == "process") {
    argc(0, 0);
    return Value::Longint(host_.CurrentProcess());
  }
  if (n == "date") {
    argc(3, 3);
    DateValue d{int16_t(number(0, kTypeInteger).num), int16_t(number(1, kTypeInteger).num),
                int16_t(number(2, kTypeInteger).num)};
    // 0.0.0 is let through although the calendar has no such day: it is the null date that
    // compareValues() sorts first.
    if (!(d.day == 0 && d.month == 0 && d.year == 0) && !IsValidDate(d))
      fail(e, "there is no date " + std::to_string(d.day) + "." + std::to_string(d.month) + "." +
                  std::to_string(d.year));
    return Value::Date(d);
  }
  if (n == "time") {
    argc(3, 3);
    // Kept in 64 bits until the range has been tested. `time(1; 2; 3)` gives 3600 + 120 + 3 = 3723
    // seconds.
    int64_t s = int64_t(number(0).num) * 3600 + int64_t(number(1).num) * 60 + number(2).num;
    if (s < INT32_MIN || s > INT32_MAX) fail(e, "the time is out of range");
    return Value::Time(int32_t(s));
  }
  if (n == "format") {
    argc(2, 2);
    Value v = eval(*e.args[0], f);
    Value fmt = eval(*e.args[1], f);
    std::string out;
    if (IsNumber(v)) {
      if (fmt.type != kTypeText) fail(*e.args[1], "expected a format text for a number");
      out = FormatNumber(AsDouble(v), fmt.text);
    } else if (v.type == kTypeDate || v.type == kTypeTime) {
      Value c;
      if (!ConvertValue(fmt, kTypeLongint, c).empty())
        fail(*e.args[1], "expected a format number for a date or time");
      bool ok = v.type == kTypeDate ? FormatDate(v.date, c.num, out) : FormatTime(v.num, c.num, out);
      if (!ok) fail(*e.args[1], "there is no format " + std::to_string(c.num));
    } else {
      fail(*e.args[0], std::string("cannot format a ") + TypeName(v.type));
    }
    return Value::Text(out);
  }
  Value v;
  if (tableBuiltin(n, e, f, v)) return v;
  // An added function gets its arguments already evaluated, from left to right. Their count is not
  // checked here, and a problem comes back through error.
  if (HostBuiltin added = FindHostBuiltin(n)) {
    std::vector<Value> args;
    for (auto& a : e.args) args.push_back(eval(*a, f));
    std::string error;
    v = added(host_, args, error);
    if (!error.empty()) fail(e, error);
    return v;
  }
  found = false;
  return Value();
}

// The built-ins on tables and records. Tables and fields are named by number or by name.
bool Interpreter::tableBuiltin(const std::string& n, const Expr& e, Frame& f, Value& out) {
  static const char* const kNames[] = {
      "newtable", "newfield",  "newrecord",  "saverecord", "selectall",      "selectwhere",
      "firstrecord", "nextrecord", "endofselection", "countselection", "getfield", "setfield"};
  // The name is compared before OpenTables() is called, so scripts that use no table function
  // neither open the tables nor fail because of them.
  bool ours = false;
  for (const char* k : kNames) ours = ours || n == k;
  if (!ours) return false;
  std::string why;
  Tables* tables = host_.OpenTables(&why);
  if (!tables) fail(e, why);
  auto argc = [&](size_t lo, size_t hi) {
    if (e.args.size() < lo || e.args.size() > hi)
      fail(e, e.s + " takes " + (lo == hi ? std::to_string(lo) : std::to_string(lo) + " to " + std::to_string(hi)) +
                  " arguments");
  };
  auto text = [&](size_t i) {
    Value v = eval(*e.args[i], f);
    if (v.type != kTypeText) fail(*e.args[i], std::string("expected a text, not a ") + TypeName(v.type));
    return v.text;
  };
  auto check = [&](int16_t error) {
    if (error != kTableNoError) fail(e, tables->Error());
  };
  // A table by number or name; a name that is not defined is an error.
  auto table = [&](size_t i) -> int16_t {
    Value v = eval(*e.args[i], f);
    if (v.type == kTypeText) {
      int16_t t = tables->FindTable(v.text);
      // FindTable() answers 0 for an unknown name; that is free as a signal because table numbers
      // start at 1.
      if (!t) fail(*e.args[i], "there is no table " + v.text);
      return t;
    }
    Value c;
    if (!ConvertValue(v, kTypeInteger, c).empty()) fail(*e.args[i], "expected a table number or name");
    if (c.num < 1 || c.num > tables->CountTables()) fail(*e.args[i], "there is no table " + std::to_string(c.num));
    return int16_t(c.num);
  };
  // A field name has a meaning only within its table, so callers work out t before they ask for
  // the field.
  auto field = [&](int16_t t, size_t i) -> int16_t {
    Value v = eval(*e.args[i], f);
    if (v.type == kTypeText) {
      int16_t k = tables->FindField(t, v.text);
      if (!k) fail(*e.args[i], "table " + tables->TableName(t) + " has no field " + v.text);
      return k;
    }
    Value c;
    if (!ConvertValue(v, kTypeInteger, c).empty()) fail(*e.args[i], "expected a field number or name");
    return int16_t(c.num);
  };
  // argc() is the first step in each branch, since the helpers above index e.args without a check
  // of their own.
  if (n == "newtable") {
    argc(1, 1);
    int16_t number;
    check(tables->DefineTable(text(0), number));
    out = Value::Longint(number);
  } else if (n == "newfield") {
    argc(3, 4);
    int16_t t = table(0);
    std::string name = text(1);
    std::string typeName = text(2);
    int16_t type;
    if (!FieldTypeOfName(typeName, type))
      fail(*e.args[2], "there is no field type " + typeName +
                           " (alpha, text, real, integer, longint, date, time, boolean, picture)");
    // Handed to DefineField() for the other types as well; a script can choose a length for alpha
    // fields alone.
    int16_t length = kMaxAlphaLength;
    if (e.args.size() == 4) {
      if (type != kFieldAlpha) fail(*e.args[3], "only alpha fields take a length");
      Value v = eval(*e.args[3], f), c;
      if (!ConvertValue(v, kTypeInteger, c).empty()) fail(*e.args[3], "expected a field length");
      length = int16_t(c.num);
    }
    int16_t number;
    check(tables->DefineField(t, name, type, length, number));
    out = Value::Longint(number);
  } else if (n == "newrecord") {
    argc(1, 1);
    check(tables->CreateRecord(table(0)));
  } else if (n == "saverecord") {
    argc(1, 1);
    check(tables->SaveRecord(table(0)));
  } else if (n == "selectall") {
    argc(1, 1);
    int32_t count;
    check(tables->SelectAll(table(0), count));
    out = Value::Longint(count);
  } else if (n == "selectwhere") {
    argc(4, 4);
    int16_t t = table(0);
    int16_t k = field(t, 1);
    std::string op = text(2);
    Value v = eval(*e.args[3], f);
    int32_t count;
    check(tables->SelectWhere(t, k, op, v, count));
    out = Value::Longint(count);
  } else if (n == "firstrecord") {
    argc(1, 1);
    check(tables->FirstRecord(table(0)));
  } else if (n == "nextrecord") {
    argc(1, 1);
    check(tables->NextRecord(table(0)));
  } else if (n == "endofselection") {
    argc(1, 1);
    bool atEnd;
    check(tables->AtEnd(table(0), atEnd));
    out = Value::Boolean(atEnd);
  } else if (n == "countselection") {
    argc(1, 1);
    int32_t count;
    check(tables->CountSelected(table(0), count));
    out = Value::Longint(count);
  } else if (n == "getfield") {
    argc(2, 2);
    int16_t t = table(0);
    check(tables->GetField(t, field(t, 1), out));
  } else {  // setfield
    argc(3, 3);
    int16_t t = table(0);
    int16_t k = field(t, 1);
    Value v = eval(*e.args[2], f);
    check(tables->SetField(t, k, v));
  }
  // Functions without a result, such as saverecord, leave out as it came, so the script gets a
  // default Value.
  return true;
}

// ---------------------------------------------------------------------------------------------
// Plug-in calls

namespace {

// Storage for one argument passed by value, and what to free after the call.
struct ArgCell {
  // The plug-in gets the address of the union, which is also the address of whichever member the
  // parameter's type uses.
  union {
    int16_t i16;
    int32_t i32;
    double real;
    uint8_t b;
    DateValue date;
    TextValue text;
    BlockHandle picture;
    uint8_t str[256];
  } u;
  uint8_t type = 0;
  // The block the host made for this argument, kept apart because the plug-in may put another
  // handle into the cell.
  BlockHandle original = 0;
  ArgCell() { memset(&u, 0, sizeof u); }
  // type is set for texts and pictures alone, the two kinds with a block, so other cells free
  // nothing. If the plug-in exchanged the handle, the first block and the new one are both freed.
  ~ArgCell() {
    if (type == kTypeText || type == kTypePicture) {
      BlockHandle now = type == kTypeText ? u.text.handle : u.picture;
      if (original && original != now) FreeRelocatableBlock(original);
      FreeRelocatableBlock(now);
    }
  }
  // A copy would free the same blocks a second time.
  ArgCell(const ArgCell&) = delete;
  ArgCell& operator=(const ArgCell&) = delete;
};

// The address a plug-in gets for a variable's own storage.
void* storageOf(Variable& v) {
  // The plug-in reads and writes the variable directly through this address and nothing is copied
  // back afterwards, so the variable must have its right type before the call.
  VariableRecord& r = v.rec;
  switch (r.type) {
    case kTypeReal: return &r.value.real;
    case kTypeInteger: return &r.value.integer;
    case kTypeLongint:
    case kTypeTime: return &r.value.longint;
    case kTypeBoolean: return &r.value.boolean;
    case kTypeDate: return &r.value.date;
    case kTypeText: return &r.value.text;
    case kTypeString: return r.value.string.chars;
    case kTypePicture: return &r.value.picture;
  }
  return &r;  // arrays: the HostArray; undefined: the record
}

}  // namespace

Value Interpreter::callPlugin(const Expr& e, Frame& f) {
  Plugin* p = host_.FindPlugin(e.plugin);
  if (!p) fail(e, "unknown plug-in " + e.plugin);
  const CommandDecl* c = nullptr;
  // Given a selector, c stays null, and callCommand() then has no declaration to check the
  // arguments against and no result to fetch.
  if (!e.bySelector) {
    c = p->FindCommand(e.s);
    if (!c) fail(e, "plug-in " + p->name + " has no command " + e.s);
  }
  return callCommand(*p, c, e, f);
}

Value Interpreter::callCommand(Plugin& p, const CommandDecl* c, const Expr& e, Frame& f) {
  std::string what = c ? p.name + "." + c->name : p.name + ".#" + std::to_string(e.selector);
  size_t declared = c ? c->params.size() : e.args.size();
  if (e.args.size() > declared)
    fail(e, what + " takes " + std::to_string(declared) + " parameters, not " +
                std::to_string(e.args.size()));
  // Slots without an argument stay null: those of optional parameters left out, and the spare ones
  // at the end. Two declared parameters give eight slots, six give ten.
  std::vector<void*> params(std::max<size_t>(declared, 4) + 4, nullptr);
  // Deques, so that addresses already placed in params stay good while more cells are added. They
  // live until this function ends, which is after the plug-in call, and clean up when an argument
  // fails halfway.
  std::deque<ArgCell> cells;
  std::deque<Variable> temps;

  // Converts a value to the type wanted, puts it into a new cell and answers the address. What the
  // plug-in writes there is lost with the cell.
  auto byValue = [&](const Value& v, uint8_t type, const Expr& a, const std::string& pname) -> void* {
    ArgCell& cell = cells.emplace_back();
    Value cv;
    std::string err = ConvertValue(v, type, cv);
    if (!err.empty()) fail(a, err + " (parameter " + pname + " of " + what + ")");
    switch (type) {
      case kTypeInteger: cell.u.i16 = int16_t(cv.num); break;
      case kTypeLongint:
      case kTypeTime: cell.u.i32 = cv.num; break;
      case kTypeReal: cell.u.real = cv.real; break;
      case kTypeBoolean: cell.u.b = cv.num ? 1 : 0; break;
      case kTypeDate: cell.u.date = cv.date; break;
      case kTypeString:
        // The length is kept in the first byte, which cannot tell more than 255: "abc" is stored
        // as 3, 'a', 'b', 'c'.
        if (cv.text.size() > 255)
          fail(a, "a string parameter holds at most 255 characters (parameter " + pname + " of " + what + ")");
        cell.u.str[0] = uint8_t(cv.text.size());
        memcpy(cell.u.str + 1, cv.text.data(), cv.text.size());
        break;
      case kTypeText:
        // The length goes into an int16_t, whose largest value is 32767.
        if (cv.text.size() > 32767) fail(a, "a text holds at most 32,767 characters");
        cell.type = kTypeText;
        cell.u.text.length = int16_t(cv.text.size());
        cell.u.text.handle = cell.original = NewTextBlock(cv.text);
        if (!cell.original) fail(a, "out of memory");
        break;
      case kTypePicture:
        cell.type = kTypePicture;
        if (cv.picture) {
          // The plug-in gets a duplicate, so changing it leaves the script's own picture as it
          // was.
          BlockHandle h = cv.picture;
          if (DuplicateBlock(&h) != kNoErr) fail(a, "out of memory");
          cell.u.picture = cell.original = h;
        }
        break;
    }
    return &cell.u;
  };

  for (size_t i = 0; i < e.args.size(); i++) {
    const Expr& a = *e.args[i];
    if (!c) {
      // By selector: a variable passes its own storage, anything else a value of its own kind.
      if (a.k == Expr::Var) {
        Variable* v = lookup(a, f, false);
        if (v && v->rec.type != kTypeUndefined) {
          params[i] = storageOf(*v);
          continue;
        }
      }
      Value v = eval(a, f);
      if (v.type == kTypeUndefined) fail(a, "the value is undefined");
      params[i] = byValue(v, v.type, a, std::to_string(i + 1));
      continue;
    }
    const ParameterDecl& pd = c->params[i];
    // These parameters need an address that outlasts the call. Variable and Array get the whole
    // record, type included; the other in-out kinds get the bare storage for their type.
    bool byRef = pd.inOut || pd.kind == Kind::Variable || pd.kind == Kind::Array;
    if (!byRef) {
      params[i] = byValue(eval(a, f), TypeOfKind(pd.kind), a, pd.name);
      continue;
    }
    if (a.k != Expr::Var) {
      if (pd.kind == Kind::Variable && !pd.inOut) {
        // Gives the plug-in a record to work on when the argument is an expression; anything
        // written to it is dropped after the call.
        Variable& t = temps.emplace_back();
        std::string err = StoreValue(t, eval(a, f));
        if (!err.empty()) fail(a, err);
        params[i] = &t.rec;
        continue;
      }
      fail(a, "parameter " + pd.name + " of " + what + " needs a variable");
    }
    // An unknown name is made on the spot, so a command can fill a variable the script has not
    // used before. An array has to exist already.
    Variable* v = lookup(a, f, pd.kind != Kind::Array);
    if (!v) fail(a, "unknown array " + a.s);
    if (pd.kind == Kind::Variable) {
      params[i] = &v->rec;
      continue;
    }
    if (pd.kind == Kind::Array) {
      if (!IsArrayType(v->rec.type))
        fail(a, "parameter " + pd.name + " of " + what + " needs an array; " + a.s + " is a " +
                    TypeName(v->rec.type));
      params[i] = &v->rec;
      continue;
    }
    uint8_t want = TypeOfKind(pd.kind);
    // Gives the variable the declared type first, so that storageOf() answers the matching member
    // and not the record.
    if (v->rec.type == kTypeUndefined) InitScalar(*v, want);
    if (v->rec.type != want)
      fail(a, "parameter " + pd.name + " of " + what + " needs a " + TypeName(want) +
                  " variable; " + a.s + " is a " + TypeName(v->rec.type));
    params[i] = storageOf(*v);
  }
  if (c)
    for (size_t i = e.args.size(); i < c->params.size(); i++)
      if (!c->params[i].optional)
        fail(e, what + " needs parameter " + c->params[i].name);

  // The result cell, prepared for the declared result.
  ResultCell cell;
  cell.address = nullptr;
  uint8_t str[256] = {0};
  TextValue text{0, 0};
  DateValue date{0, 0, 0};
  double real = 0;
  // Strings, texts, dates and reals are written through address. The small kinds come back in
  // cell.value and a picture in cell.handle, so they need no storage here.
  if (c && c->hasResult) {
    switch (c->result) {
      case Kind::String: cell.address = str; break;
      case Kind::Text:
        text.handle = NewTextBlock("");
        cell.address = &text;
        break;
      case Kind::Date: cell.address = &date; break;
      case Kind::Real: cell.address = &real; break;
      default: break;
    }
  }
  // The plug-in may exchange the text's block for one of its own; the first handle is remembered
  // so that both can be freed.
  BlockHandle presetText = text.handle;
  int32_t selector = c ? c->selector : e.selector;
  host_.pendingError.clear();  // what a raw call outside host code left is not ours
  host_.CallPlugin(p, selector, params.data(), &cell);
  // An error from host code run during the call waits as a text and becomes a ScriptError only
  // after the plug-in has returned. The text blocks are freed by hand first, because fail() throws
  // and no object owns them.
  if (!host_.pendingError.empty()) {
    std::string err = host_.pendingError;
    host_.pendingError.clear();
    if (presetText) {
      if (text.handle != presetText) FreeRelocatableBlock(presetText);
      FreeRelocatableBlock(text.handle);
    }
    fail(e, "in host code run by " + what + ": " + err);
  }
  if (!c || !c->hasResult) return Value();
  switch (c->result) {
    // Just the low 16 bits count, read with their sign: a cell value of 65535 gives -1.
    case Kind::Integer: return Value::Longint(int16_t(uint32_t(cell.value) & 0xFFFF));
    case Kind::Longint: return Value::Longint(cell.value);
    case Kind::Time: return Value::Time(cell.value);
    case Kind::Boolean: return Value::Boolean(cell.value != 0);
    case Kind::Real: return Value::Real(real);
    case Kind::Date: return Value::Date(date);
    // The first byte gives the length, at most 255, so the text stays within the 256 bytes. It
    // starts as 0, so a plug-in that writes nothing gives an empty text.
    case Kind::String: return Value::Text(std::string(reinterpret_cast<char*>(str + 1), str[0]));
    case Kind::Text: {
      // The result's block is the host's now.
      Value v = Value::Text(TextOfBlock(text.handle, text.length));
      if (text.handle != presetText) FreeRelocatableBlock(presetText);
      FreeRelocatableBlock(text.handle);
      return v;
    }
    case Kind::Picture: {
      Value v;
      v.type = kTypePicture;
      // With no handle, or one that is not a valid block, the script gets a picture value that
      // holds no picture. A valid block passes to the value through owner.
      if (cell.handle && IsValidBlock(cell.handle)) {
        v.picture = cell.handle;
        v.owner = std::make_shared<OwnedBlock>(cell.handle);
      }
      return v;
    }
    default: return Value();
  }
}

}  // namespace ostra
