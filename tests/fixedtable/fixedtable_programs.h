#pragma once
// The ten fixed-table programs as test parameters, in menu order.
#include <string>
#include <vector>

#include "programs/families/fixedtable/fixedtablesettings.h"

namespace brq::test {

inline std::vector<std::string> FixedTablePrograms() {
  std::vector<std::string> programs;
  for (const FixedTableSettings& s : FixedTables()) programs.push_back(s.program.toStdString());
  return programs;
}

}  // namespace brq::test
