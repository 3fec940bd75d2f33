// A shared object read as a file before it is loaded: whether it is whole (a file cut short
// would fault the process once its missing pages are touched) and the note that names its build.
// Nothing of its code runs here; the file is read, never mapped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace karvellon {

struct ModuleFile {
  std::string error;  // why the file cannot be loaded ("" when it can), without the path
  bool hasNote = false;
  std::string note;  // the description of the note looked for, when there is one
};

// Reads the shared object at `path`: an ELF file of this machine's class and byte order whose
// headers and loaded segments lie within the file, and in it the note of `owner` and `type`.
ModuleFile ReadModuleFile(const std::string& path, std::string_view owner, uint32_t type);

}  // namespace karvellon
