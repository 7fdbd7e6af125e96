// rescomp: compiles resource sources (FORMAT.md) into a resource file, or lists one.
//
//   rescomp -o OUTPUT [--depfile FILE] SOURCE...
//   rescomp --dump FILE
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"
#include "tools/rescomp/charset.h"
#include "tools/rescomp/source.h"

namespace {

using rescomp::Compilation;
using rescomp::CompiledResource;
using rescomp::TypeText;

int Usage() {
  std::fprintf(stderr,
               "usage: rescomp -o OUTPUT [--depfile FILE] SOURCE...\n"
               "       rescomp --dump FILE\n");
  return 2;
}

// Tests the bits in table order and puts a space before each name but the first, so kResLocked |
// kResPreload gives "locked preload" and no set bits give an empty string.
std::string AttributeText(int16_t a) {
  static const struct {
    int16_t bit;
    const char* name;
  } names[] = {{kResSysHeap, "sysheap"},     {kResPurgeable, "purgeable"}, {kResLocked, "locked"},
               {kResProtected, "protected"}, {kResPreload, "preload"},     {kResChanged, "changed"}};
  std::string out;
  for (const auto& n : names) {
    if (a & n.bit) out += std::string(out.empty() ? "" : " ") + n.name;
  }
  return out;
}

std::string Quote(const std::string& host) {
  std::string out = "\"";
  for (char c : rescomp::HostToUtf8(host)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise be
      // negative, compare below 0x20 and be escaped instead of passed through.
      out += c;
    } else if (uint8_t(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", uint8_t(c));
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Lists the file in two passes over its types, because the summary line with the total is printed
// before the first resource line. The calls ending in CurrentFile depend on the open just before
// them having made this file the current one.
int Dump(const char* path) {
  ResourceFileRef file = OpenResourceFileAtPath(path, kResPermRead);
  if (file < 0) {
    std::fprintf(stderr, "rescomp: %s: not a readable resource file (error %d)\n", path,
                 LastResourceError());
    return 1;
  }
  int16_t types = CountResourceTypesCurrentFile();
  int total = 0;
  // Type and resource indexes start at 1, so both loops include their upper bound.
  for (int16_t t = 1; t <= types; ++t) {
    FourCharCode type = 0;
    GetResourceTypeByIndexCurrentFile(&type, t);
    total += CountResourcesCurrentFile(type);
  }
  std::printf("%s: %d types, %d resources, map attributes 0x%02x\n", path, types, total,
              GetResourceFileAttributes(file));
  for (int16_t t = 1; t <= types; ++t) {
    FourCharCode type = 0;
    GetResourceTypeByIndexCurrentFile(&type, t);
    int16_t count = CountResourcesCurrentFile(type);
    for (int16_t i = 1; i <= count; ++i) {
      BlockHandle h = FindResourceByIndexCurrentFile(type, i);
      if (!h) {
        std::fprintf(stderr, "rescomp: %s: resource %d of '%s' cannot be read (error %d)\n", path,
                     i, TypeText(type).c_str(), LastResourceError());
        return 1;
      }
      int16_t id = 0;
      uint8_t name[256];
      GetResourceIdTypeAndName(h, &id, nullptr, name);
      std::string line = "'" + TypeText(type) + "' " + std::to_string(id);
      // The name is a Pascal string: name[0] holds its length and the characters follow without a
      // terminator. A length of 0 means no name, and nothing is printed for it.
      if (name[0]) line += " " + Quote(std::string(name + 1, name + 1 + name[0]));
      line += " " + std::to_string(GetRelocatableBlockSize(h)) + " bytes";
      std::string attributes = AttributeText(GetResourceAttributes(h));
      if (!attributes.empty()) line += " " + attributes;
      std::printf("%s\n", line.c_str());
      ReleaseResourceMemory(h);
    }
  }
  CloseResourceFile(file);
  return 0;
}

// Writes a single make rule, "output: input input", so that a build reruns the compiler when a
// source or an included file changes.
bool WriteDepfile(const std::string& path, const std::string& output,
                  const std::vector<std::string>& inputs) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  auto escaped = [](const std::string& s) {
    std::string out;
    for (char c : s) {
      if (c == ' ' || c == '\\' || c == '#') out += '\\';
      out += c;
    }
    return out;
  };
  std::fprintf(f, "%s:", escaped(output).c_str());
  for (const auto& in : inputs) std::fprintf(f, " %s", escaped(in).c_str());
  std::fprintf(f, "\n");
  // Buffered text may reach the disk only at the close, so the result of fclose decides success.
  return std::fclose(f) == 0;
}

// Writes the resources into a new file at `path`; false with a message on failure.
bool WriteResources(const std::string& path, const std::vector<CompiledResource>& resources) {
  // A temporary file left by an interrupted run is removed, so the new file does not start from
  // its contents.
  unlink(path.c_str());
  LayerError e = CreateResourceFileAtPath(path.c_str());
  // A failed create is turned into the reference -1, so one test below covers both the create and
  // the open.
  ResourceFileRef file = e == kNoErr ? OpenResourceFileAtPath(path.c_str(), kResPermReadWrite) : -1;
  if (file < 0) {
    std::fprintf(stderr, "rescomp: %s: cannot be created (error %d)\n", path.c_str(),
                 LastResourceError());
    return false;
  }
  for (const auto& r : resources) {
    BlockHandle h = AllocRelocatableBlock(int32_t(r.bytes.size()));
    if (!h) {
      std::fprintf(stderr, "%s:%d: out of memory\n", r.file.c_str(), r.line);
      return false;
    }
    // A resource with no items has an empty payload and still gets a block of size 0; only the
    // copy is skipped.
    if (!r.bytes.empty()) std::memcpy(BlockData(h), r.bytes.data(), r.bytes.size());
    uint8_t name[256] = {0};
    if (r.hasName) {
      // The reader rejects names over 255 characters, and this code relies on that: the length
      // must fit one byte and the text must fit the 255 bytes after it. Unnamed resources keep the
      // zeroed buffer, which is an empty Pascal string.
      name[0] = uint8_t(r.name.size());
      std::memcpy(name + 1, r.name.data(), r.name.size());
    }
    AddResourceToCurrentFile(h, r.type, r.id, name);
    // Attributes are set only once the resource has been added without error, and the check below
    // then covers both steps.
    if (LastResourceError() == kNoErr && r.attributes) SetResourceAttributes(h, r.attributes);
    if (LastResourceError() != kNoErr) {
      std::fprintf(stderr, "%s:%d: cannot be added (error %d)\n", r.file.c_str(), r.line,
                   LastResourceError());
      return false;
    }
    ReleaseResourceMemory(h);
  }
  CloseResourceFile(file);
  // Closing can itself report an error, such as a file that is too large, so the result is checked
  // here before the caller renames the file into place.
  if (LastResourceError() != kNoErr) {
    std::fprintf(stderr, "rescomp: %s: cannot be written (error %d)%s\n", path.c_str(),
                 LastResourceError(),
                 LastResourceError() == kErrResTooLarge ? ": too large for a resource file" : "");
    return false;
  }
  return true;
}

// Reads all sources into one Compilation, checks for duplicates across them, and writes output
// only if no error was collected. One run therefore reports the faults of every source. Returns 0
// on success and 1 on any failure.
int Compile(const std::string& output, const std::string& depfile,
            const std::vector<std::string>& sources) {
  Compilation c;
  for (const auto& s : sources) rescomp::CompileSource(s, &c);
  // Keyed by type and id together, so 'STR ' 1 and 'TEXT' 1 can coexist. The pointers into
  // c.resources stay valid because the loop appends only to c.errors.
  std::map<std::pair<uint32_t, int16_t>, const CompiledResource*> seen;
  for (const auto& r : c.resources) {
    // emplace keeps the existing entry when the key is taken, so a third definition is also
    // reported against the first one.
    auto [it, fresh] = seen.emplace(std::make_pair(r.type, r.id), &r);
    if (!fresh) {
      c.errors.push_back(r.file + ":" + std::to_string(r.line) + ": '" + TypeText(r.type) + "' " +
                         std::to_string(r.id) + " is already defined at " + it->second->file +
                         ":" + std::to_string(it->second->line));
    }
  }
  for (const auto& e : c.errors) std::fprintf(stderr, "%s\n", e.c_str());
  if (!c.errors.empty()) return 1;

  // Written beside the output first, so a failed build leaves no half file under its name.
  std::string temp = output + ".tmp";
  if (!WriteResources(temp, c.resources)) {
    unlink(temp.c_str());
    return 1;
  }
  // The temporary name differs from the output only by its suffix, so both lie in the same folder
  // and the rename replaces the old output in one step.
  if (std::rename(temp.c_str(), output.c_str()) != 0) {
    std::perror(("rescomp: " + output).c_str());
    unlink(temp.c_str());
    return 1;
  }
  // Runs after the rename, so if the depfile cannot be written the exit status is 1 although the
  // new output is already in place.
  if (!depfile.empty() && !WriteDepfile(depfile, output, c.inputs)) {
    std::fprintf(stderr, "rescomp: %s: cannot be written\n", depfile.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

// Exit status 2 stands for a wrong command line, while 1 is left to failures in Dump and Compile.
int main(int argc, char** argv) {
  std::string output, depfile;
  std::vector<std::string> sources;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--dump") {
      // --dump must be followed by exactly one argument, the last one: with i at 1, argc has to be
      // 3.
      if (i + 2 != argc) return Usage();
      return Dump(argv[i + 1]);
    }
    if (a == "-o" || a == "--depfile") {
      // Steps onto the option's value, so the value is taken as it stands, even if it begins with
      // a dash.
      if (++i >= argc) return Usage();
      (a == "-o" ? output : depfile) = argv[i];
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else {
      sources.push_back(a);
    }
  }
  if (output.empty() || sources.empty()) return Usage();
  return Compile(output, depfile, sources);
}
