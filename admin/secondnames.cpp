// A local register found under more than one name, as copy-all and
// remove-copied tell it (admin/secondnames.h).
#include "admin/secondnames.h"

#include <vector>

#include "admin/messages.h"

namespace brq::commands {

// Joins `root` to `second.first` so the first name reads as a full local path; " (a hard link)" is
// added only when `hardLink` is set.
std::string SameAs(const std::string& root, const brq::SecondName& second) {
  return std::string("the same ") + (second.folder ? "folder" : "file") + " as " + brq::Printable(root + second.first) +
         (second.hardLink ? " (a hard link)" : "");
}
// Returns the caller's `otherwise` pointer itself, so it must live as long as the text is used;
// remove-copied passes a literal.
const char* WhatToDo(const brq::SecondName& second, const char* otherwise) {
  return second.hardLink ? "take this name away: the file stays under the other" : otherwise;
}
std::string KeptUnder(const brq::SecondName& second) {
  using Why = brq::SecondName::Why;
  // OnServer is checked first, then NotALink; any other value reads as the first in byte order.
  const char* why = second.why == Why::OnServer   ? "the name the server holds"
                    : second.why == Why::NotALink ? "not a link"
                                                  : "the first in byte order";
  // `first` is printed without `root`, as a name under the drive, e.g. "/D (not a link)".
  return brq::Printable(second.first) + " (" + why + ")";
}

// The other local names get `root` prefixed, while the server's names are printed bare; the count
// comes from `held`, e.g. two give "under 2 names, A, B".
std::string HeldUnderTwo(const std::string& root, const brq::HeldTwice& twice) {
  std::vector<std::string> others, held;
  for (const std::string& other : twice.others) others.push_back(brq::Printable(root + other));
  for (const std::string& name : twice.held) held.push_back(brq::Printable(name));
  return "the same file as " + Listed(others) + ", and the server holds it under " + std::to_string(held.size()) +
         " names, " + Listed(held) + ", registers the programs write apart: compare them (brqadmin export), bring"
         " the records into the one to keep, and take every other name away here and from the programs' disk units";
}

}  // namespace brq::commands
