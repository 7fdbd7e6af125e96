// Host code's hold on forms: OpenForm, AddFormArea, UpdateForm, RunFormEvents, FormAreaHandle,
// FormFocus, FormEditCommand, CloseForm, and ClipboardText. Forms are numbered from 1 per host; rectangles are given as left,
// top, right, bottom.
#include <map>
#include <memory>

#include "host/mantlet/clipboard.h"
#include "host/mantlet/clock.h"
#include "host/mantlet/input.h"
#include "runtime/ostra/builtins.h"
#include "runtime/ostra/forms.h"
#include "runtime/ostra/host.h"

namespace ostra {

namespace {

struct FormTable {
  std::map<int32_t, std::unique_ptr<Form>> forms;
  int32_t next = 1;
};

std::map<Host*, FormTable>& tables() {
  static auto* t = new std::map<Host*, FormTable>;
  return *t;
}

bool integerArg(const std::vector<Value>& args, size_t i, int32_t* out, std::string& error) {
  if (i >= args.size() || !IsNumber(args[i])) {
    error = "argument " + std::to_string(i + 1) + " should be a number";
    return false;
  }
  double d = AsDouble(args[i]);
  if (d < -2147483648.0 || d > 2147483647.0) {
    error = "argument " + std::to_string(i + 1) + " is out of range";
    return false;
  }
  *out = int32_t(d);
  return true;
}

bool textArg(const std::vector<Value>& args, size_t i, std::string* out, std::string& error) {
  if (i >= args.size() || args[i].type != kTypeText) {
    error = "argument " + std::to_string(i + 1) + " should be a text";
    return false;
  }
  *out = args[i].text;
  return true;
}

bool rectArgs(const std::vector<Value>& args, size_t from, ShortRect* r, std::string& error) {
  int32_t v[4];
  for (size_t k = 0; k < 4; ++k) {
    if (!integerArg(args, from + k, &v[k], error)) return false;
    if (v[k] < -32768 || v[k] > 32767) {
      error = "argument " + std::to_string(from + k + 1) + " is out of range";
      return false;
    }
  }
  *r = ShortRect{int16_t(v[1]), int16_t(v[0]), int16_t(v[3]), int16_t(v[2])};
  if (r->bottom <= r->top || r->right <= r->left) {
    error = "the rectangle is empty";
    return false;
  }
  return true;
}

Form* formArg(Host& host, const std::vector<Value>& args, std::string& error) {
  int32_t n;
  if (!integerArg(args, 0, &n, error)) return nullptr;
  auto& forms = tables()[&host].forms;
  auto it = forms.find(n);
  if (it == forms.end()) {
    error = "there is no form " + std::to_string(n);
    return nullptr;
  }
  return it->second.get();
}

bool count(const std::vector<Value>& args, size_t lo, size_t hi, const char* name,
           std::string& error) {
  if (args.size() >= lo && args.size() <= hi) return true;
  error = std::string(name) + " takes " + std::to_string(lo) +
          (lo == hi ? "" : " to " + std::to_string(hi)) + " arguments";
  return false;
}

// OpenForm(title; left; top; right; bottom) -> form number
Value openForm(Host& host, const std::vector<Value>& args, std::string& error) {
  std::string title;
  ShortRect r;
  if (!count(args, 5, 5, "OpenForm", error) || !textArg(args, 0, &title, error) ||
      !rectArgs(args, 1, &r, error))
    return Value();
  auto form = std::make_unique<Form>(host, r, title);
  if (!form->ok()) {
    error = "the form's window could not be made";
    return Value();
  }
  host.NoteNewWindows();  // the form's window is the current process's
  FormTable& t = tables()[&host];
  int32_t n = t.next++;
  t.forms[n] = std::move(form);
  return Value::Longint(n);
}

// AddFormArea(form; plug-in; selector; name; left; top; right; bottom) -> area number from 1
Value addFormArea(Host& host, const std::vector<Value>& args, std::string& error) {
  std::string plugin, name;
  int32_t selector;
  ShortRect r;
  if (!count(args, 8, 8, "AddFormArea", error)) return Value();
  Form* form = formArg(host, args, error);
  if (!form || !textArg(args, 1, &plugin, error) || !integerArg(args, 2, &selector, error) ||
      !textArg(args, 3, &name, error) || !rectArgs(args, 4, &r, error))
    return Value();
  Plugin* p = host.FindPlugin(plugin);
  if (!p) {
    error = "there is no plug-in " + plugin;
    return Value();
  }
  if (name.size() > 255) {
    error = "an area name holds at most 255 characters";
    return Value();
  }
  return Value::Longint(form->AddArea(*p, selector, name, r) + 1);
}

// UpdateForm(form): every area draws.
Value updateForm(Host& host, const std::vector<Value>& args, std::string& error) {
  if (!count(args, 1, 1, "UpdateForm", error)) return Value();
  if (Form* form = formArg(host, args, error)) form->Update();
  return Value();
}

// RunFormEvents(form; most) -> events served
Value runFormEvents(Host& host, const std::vector<Value>& args, std::string& error) {
  int32_t most = 1000;
  if (!count(args, 1, 2, "RunFormEvents", error)) return Value();
  Form* form = formArg(host, args, error);
  if (!form || (args.size() > 1 && !integerArg(args, 1, &most, error))) return Value();
  // The steps that host code queued play out as their ticks come, so a click or a drag given
  // before reaches the areas whole: the form waits while the input script lasts.
  int32_t served = 0;
  for (;;) {
    served += form->RunEvents(most - served);
    if (served >= most || MouseScriptTicksLeft() == 0) break;
    WaitTicks(1);
  }
  return Value::Longint(served);
}

// FormAreaHandle(form; name) -> the area's own handle, 0 when there is no such area
Value formAreaHandle(Host& host, const std::vector<Value>& args, std::string& error) {
  std::string name;
  if (!count(args, 2, 2, "FormAreaHandle", error)) return Value();
  Form* form = formArg(host, args, error);
  if (!form || !textArg(args, 1, &name, error)) return Value();
  int32_t i = form->FindArea(name);
  return Value::Longint(i < 0 ? 0 : form->Area(i).handle);
}

// FormFocus(form) -> the number of the area with the focus, 0 for none
Value formFocus(Host& host, const std::vector<Value>& args, std::string& error) {
  if (!count(args, 1, 1, "FormFocus", error)) return Value();
  Form* form = formArg(host, args, error);
  return form ? Value::Longint(form->Focus() + 1) : Value();
}

// CloseForm(form): every area gets its destruction event, the window goes.
Value closeForm(Host& host, const std::vector<Value>& args, std::string& error) {
  if (!count(args, 1, 1, "CloseForm", error)) return Value();
  if (!formArg(host, args, error)) return Value();
  int32_t n;
  integerArg(args, 0, &n, error);
  tables()[&host].forms.erase(n);
  return Value();
}

// FormEditCommand(form; code): the edit command 30..35 (Undo, Cut, Copy, Paste, Clear, Select
// All) to the area with the focus, as the Edit menu sends it; answers the reply.
Value formEditCommand(Host& host, const std::vector<Value>& args, std::string& error) {
  if (!count(args, 2, 2, "FormEditCommand", error)) return Value();
  Form* form = formArg(host, args, error);
  int32_t code;
  if (!form || !integerArg(args, 1, &code, error)) return Value();
  if (code < 30 || code > 35) {
    error = "argument 2 should be an edit command from 30 to 35";
    return Value();
  }
  return Value::Longint(form->EditCommand(int16_t(code)));
}

// ClipboardText: the clipboard's 'TEXT' entry, empty when it has none.
Value clipboardText(Host&, const std::vector<Value>& args, std::string& error) {
  if (!count(args, 0, 0, "ClipboardText", error)) return Value();
  int32_t size = ReadClipboardData(0, FourCC("TEXT"));
  if (size <= 0) return Value::Text("");
  BlockHandle h = AllocRelocatableBlock(size);
  if (!h) {
    error = "not enough memory for the clipboard's text";
    return Value();
  }
  std::string text;
  if (ReadClipboardData(h, FourCC("TEXT")) == size)
    text.assign(static_cast<const char*>(BlockData(h)), size_t(size));
  FreeRelocatableBlock(h);
  return Value::Text(text);
}

}  // namespace

void RegisterFormBuiltins(std::map<std::string, HostBuiltin>& table) {
  table["openform"] = openForm;
  table["addformarea"] = addFormArea;
  table["updateform"] = updateForm;
  table["runformevents"] = runFormEvents;
  table["formareahandle"] = formAreaHandle;
  table["formfocus"] = formFocus;
  table["closeform"] = closeForm;
  table["formeditcommand"] = formEditCommand;
  table["clipboardtext"] = clipboardText;
}

}  // namespace ostra
