// Host code's hand on the mouse and the keyboard: click, doubleclick, drag, presskey, typetext,
// restinput, waitticks, inputticksleft and resetinput. They append to the runtime's one input
// script, the one tests drive, so a script can work areas, pop-ups and modal dialogs with no
// person there. Points are global. From the first of them the clock is virtual: the script's
// steps then take place exactly as queued, however long host code takes between them.
#include <map>
#include <string>

#include "host/mantlet/clock.h"
#include "host/mantlet/events.h"
#include "host/mantlet/input.h"
#include "runtime/ostra/builtins.h"
#include "runtime/ostra/host.h"

namespace ostra {

namespace {

struct InputState {
  bool madeVirtual = false;  // this host switched the clock; it switches it back at its end
};

std::map<Host*, InputState>& states() {
  static auto* s = new std::map<Host*, InputState>;
  return *s;
}

void takeClock(Host& host) {
  InputState& st = states()[&host];
  if (st.madeVirtual) return;
  UseVirtualEventClock(true);
  st.madeVirtual = true;
}

bool count(const std::vector<Value>& args, size_t lo, size_t hi, const char* name,
           std::string& error) {
  if (args.size() >= lo && args.size() <= hi) return true;
  error = std::string(name) + " takes " + std::to_string(lo) +
          (lo == hi ? "" : " to " + std::to_string(hi)) + " arguments";
  return false;
}

bool numberArg(const std::vector<Value>& args, size_t i, int64_t lo, int64_t hi, int64_t* out,
               std::string& error) {
  if (i >= args.size() || !IsNumber(args[i])) {
    error = "argument " + std::to_string(i + 1) + " should be a number";
    return false;
  }
  double d = AsDouble(args[i]);
  if (!(d >= double(lo) && d <= double(hi))) {
    error = "argument " + std::to_string(i + 1) + " is out of range";
    return false;
  }
  *out = int64_t(d);
  return true;
}

bool pointArgs(const std::vector<Value>& args, size_t from, ShortPoint* p, std::string& error) {
  int64_t h, v;
  if (!numberArg(args, from, -32768, 32767, &h, error) ||
      !numberArg(args, from + 1, -32768, 32767, &v, error))
    return false;
  p->h = int16_t(h);
  p->v = int16_t(v);
  return true;
}

bool ticksArg(const std::vector<Value>& args, size_t i, uint32_t* out, std::string& error) {
  int64_t n;
  // An hour of ticks is more than any gesture needs, and keeps the clock's sums far from wrapping.
  if (!numberArg(args, i, 1, 60 * 60 * 60, &n, error)) return false;
  *out = uint32_t(n);
  return true;
}

std::string lowered(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return s;
}

// Modifiers: the flags as a number, or names in a text ("command", "shift", "option",
// "control", "capslock"), separated by spaces, commas or "+".
bool modifiersArg(const std::vector<Value>& args, size_t i, uint16_t* out, std::string& error) {
  *out = 0;
  if (i >= args.size()) return true;
  if (IsNumber(args[i])) {
    int64_t n;
    if (!numberArg(args, i, 0, 0xFFFF, &n, error)) return false;
    *out = uint16_t(n);
    return true;
  }
  if (args[i].type != kTypeText) {
    error = "argument " + std::to_string(i + 1) + " should be modifier names or flags";
    return false;
  }
  static const std::map<std::string, uint16_t> names = {
      {"command", kModCommand}, {"cmd", kModCommand},     {"shift", kModShift},
      {"option", kModOption},   {"alt", kModOption},      {"control", kModControl},
      {"ctrl", kModControl},    {"capslock", kModCapsLock},
  };
  std::string text = lowered(args[i].text);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of(" ,+", at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    if (!word.empty()) {
      auto it = names.find(word);
      if (it == names.end()) {
        error = "there is no modifier key " + args[i].text.substr(at, end - at);
        return false;
      }
      *out = uint16_t(*out | it->second);
    }
    at = end + 1;
  }
  return true;
}

struct NamedKey {
  const char* name;
  uint8_t charCode;
  uint8_t keyCode;
};

constexpr NamedKey kNamedKeys[] = {
    {"return", 13, 0x24},   {"enter", 3, 0x4C},      {"tab", 9, 0x30},
    {"escape", 27, 0x35},   {"esc", 27, 0x35},       {"backspace", 8, 0x33},
    {"delete", 8, 0x33},    {"forwarddelete", 127, 0x75}, {"space", 32, 0x31},
    {"left", 28, 0x7B},     {"right", 29, 0x7C},     {"up", 30, 0x7E},
    {"down", 31, 0x7D},     {"home", 1, 0x73},       {"end", 4, 0x77},
    {"pageup", 11, 0x74},   {"pagedown", 12, 0x79},  {"help", 5, 0x72},
};

// The key codes of the keyboard's character keys, for the characters they type unshifted.
uint8_t keyCodeOf(uint8_t c) {
  static const char* const rows = "asdfhgzxcv\0bqweryt123465=97-80]ou[ip\0lj'k;\\,/nm.\0 `";
  if (c >= 'A' && c <= 'Z') c = uint8_t(c + 32);
  for (uint8_t k = 0; k <= 50; ++k)
    if (rows[k] && uint8_t(rows[k]) == c) return k;
  for (const NamedKey& n : kNamedKeys)
    if (n.charCode == c) return n.keyCode;
  return 0;
}

// click(h; v) / click(h; v; modifiers) / click(h; v; modifiers; ticks held)
Value click(Host& host, const std::vector<Value>& args, std::string& error) {
  ShortPoint p;
  uint16_t mods;
  uint32_t held = 1;
  if (!count(args, 2, 4, "click", error) || !pointArgs(args, 0, &p, error) ||
      !modifiersArg(args, 2, &mods, error) || (args.size() > 3 && !ticksArg(args, 3, &held, error)))
    return Value();
  takeClock(host);
  ScriptMouseClick(p, held, mods);
  return Value();
}

// press(h; v) / press(h; v; modifiers) / press(h; v; modifiers; ticks): the button goes down at
// the point and stays down for the ticks (1 unless given); no release follows, so a loop that
// tracks the press finds the script used up while the button is held.
Value press(Host& host, const std::vector<Value>& args, std::string& error) {
  ShortPoint p;
  uint16_t mods;
  uint32_t held = 1;
  if (!count(args, 2, 4, "press", error) || !pointArgs(args, 0, &p, error) ||
      !modifiersArg(args, 2, &mods, error) || (args.size() > 3 && !ticksArg(args, 3, &held, error)))
    return Value();
  takeClock(host);
  MouseScriptStep step{};
  step.ticks = held;
  step.where = p;
  step.buttonDown = 1;
  step.modifiers = mods;
  ScriptMousePath(&step, 1);
  return Value();
}

// doubleclick(h; v) / doubleclick(h; v; modifiers): two clicks within the double-click interval.
Value doubleClick(Host& host, const std::vector<Value>& args, std::string& error) {
  ShortPoint p;
  uint16_t mods;
  if (!count(args, 2, 3, "doubleclick", error) || !pointArgs(args, 0, &p, error) ||
      !modifiersArg(args, 2, &mods, error))
    return Value();
  takeClock(host);
  ScriptMouseClick(p, 1, mods);
  ScriptMouseClick(p, 1, mods);
  return Value();
}

// drag(h1; v1; h2; v2) / drag(...; ticks) / drag(...; ticks; modifiers)
Value drag(Host& host, const std::vector<Value>& args, std::string& error) {
  ShortPoint from, to;
  uint32_t ticks = 10;
  uint16_t mods;
  if (!count(args, 4, 6, "drag", error) || !pointArgs(args, 0, &from, error) ||
      !pointArgs(args, 2, &to, error) || (args.size() > 4 && !ticksArg(args, 4, &ticks, error)) ||
      !modifiersArg(args, 5, &mods, error))
    return Value();
  takeClock(host);
  ScriptMouseDrag(from, to, ticks, mods);
  return Value();
}

// presskey(key) / presskey(key; modifiers): a one-character text, a key name, or a character
// code.
Value pressKey(Host& host, const std::vector<Value>& args, std::string& error) {
  uint16_t mods;
  if (!count(args, 1, 2, "presskey", error) || !modifiersArg(args, 1, &mods, error))
    return Value();
  uint8_t ch = 0, code = 0;
  bool found = false;
  if (IsNumber(args[0])) {
    int64_t n;
    if (!numberArg(args, 0, 0, 255, &n, error)) return Value();
    ch = uint8_t(n);
    code = keyCodeOf(ch);
    found = true;
  } else if (args[0].type == kTypeText && args[0].text.size() == 1) {
    ch = uint8_t(args[0].text[0]);
    code = keyCodeOf(ch);
    found = true;
  } else if (args[0].type == kTypeText) {
    std::string name = lowered(args[0].text);
    for (const NamedKey& k : kNamedKeys)
      if (name == k.name) {
        ch = k.charCode;
        code = k.keyCode;
        found = true;
      }
    if (!found) {
      error = "there is no key " + args[0].text;
      return Value();
    }
  }
  if (!found) {
    error = "argument 1 should be a key";
    return Value();
  }
  takeClock(host);
  ScriptKeyPress(ch, code, mods);
  return Value();
}

// typetext(text): a key press for each character, one tick apart.
Value typeText(Host& host, const std::vector<Value>& args, std::string& error) {
  if (!count(args, 1, 1, "typetext", error)) return Value();
  if (args[0].type != kTypeText) {
    error = "argument 1 should be a text";
    return Value();
  }
  takeClock(host);
  for (char c : args[0].text) {
    uint8_t ch = uint8_t(c);
    uint16_t mods = (ch >= 'A' && ch <= 'Z') ? uint16_t(kModShift) : uint16_t(0);
    ScriptKeyPress(ch, keyCodeOf(ch), mods);
  }
  return Value();
}

// restinput(ticks): the mouse rests, button up, before the next step.
Value restInput(Host& host, const std::vector<Value>& args, std::string& error) {
  uint32_t ticks;
  if (!count(args, 1, 1, "restinput", error) || !ticksArg(args, 0, &ticks, error)) return Value();
  takeClock(host);
  ScriptMouseRest(ticks);
  return Value();
}

// waitticks(n): n ticks pass now, so the steps queued for them are due.
Value waitTicks(Host& host, const std::vector<Value>& args, std::string& error) {
  int64_t n;
  if (!count(args, 1, 1, "waitticks", error) || !numberArg(args, 0, 0, 60 * 60 * 60, &n, error))
    return Value();
  takeClock(host);
  if (n > 0) WaitTicks(uint32_t(n));
  return Value();
}

// inputticksleft(): the ticks until the script's last step has passed.
Value inputTicksLeft(Host&, const std::vector<Value>& args, std::string& error) {
  if (!count(args, 0, 0, "inputticksleft", error)) return Value();
  return Value::Longint(MouseScriptTicksLeft());
}

// resetinput(): forgets the steps and the input events still queued.
Value resetInput(Host&, const std::vector<Value>& args, std::string& error) {
  if (!count(args, 0, 0, "resetinput", error)) return Value();
  ResetInputScript();
  return Value();
}

}  // namespace

void EndHostInput(Host& host) {
  auto it = states().find(&host);
  if (it == states().end()) return;
  if (it->second.madeVirtual) {
    ResetInputScript();
    UseVirtualEventClock(false);
  }
  states().erase(it);
}

void RegisterInputBuiltins(std::map<std::string, HostBuiltin>& table) {
  table["click"] = click;
  table["press"] = press;
  table["doubleclick"] = doubleClick;
  table["drag"] = drag;
  table["presskey"] = pressKey;
  table["typetext"] = typeText;
  table["restinput"] = restInput;
  table["waitticks"] = waitTicks;
  table["inputticksleft"] = inputTicksLeft;
  table["resetinput"] = resetInput;
}

}  // namespace ostra
