// A second program holding a record lock, for the lock-conflict tests.
//   brq_lockholder LOGICAL-PATH KEY
// Opens the record file (drives under VENK_DRIVES), reads KEY with the
// single-record lock, writes "LOCKED" (or "FAILED <status>") and a line end
// to standard output, then holds the lock until a line (or the end) arrives
// on standard input, and ends. The tests start it through LockHolder
// (lockholder.h).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/btrcall.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: brq_lockholder LOGICAL-PATH KEY\n");
    return 2;
  }
  std::uint8_t block[128];
  std::memset(block, ' ', sizeof block);
  std::string path(argv[1]);
  path.resize(255, ' ');
  std::uint32_t length = 0;
  int16_t status = BTRCALL(0, block, nullptr, &length, path.data(), 255, 0);
  if (status == 0) {
    std::uint8_t stat[48] = {};
    length = 32;
    std::string blanks(255, ' ');
    status = BTRCALL(15, block, stat, &length, blanks.data(), 255, 0);
    if (status == 0) {
      const unsigned recordLength = stat[0] | (stat[1] << 8);
      const unsigned keyLength = stat[18] | (stat[19] << 8);
      std::vector<std::uint8_t> record(recordLength, ' ');
      std::string key(argv[2]);
      key.resize(keyLength, ' ');
      length = recordLength;
      status = BTRCALL(205, block, record.data(), &length, key.data(), static_cast<uint8_t>(keyLength), 0);
    }
  }
  if (status != 0) {
    std::printf("FAILED %d\n", status);
    return 1;
  }
  std::printf("LOCKED\n");
  std::fflush(stdout);
  char line[16];
  (void)std::fgets(line, sizeof line, stdin);
  return 0;
}
