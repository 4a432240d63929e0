// Batches (EngineReadBatch, BTRBATCH): the records Get Greater gives call
// after call, in one call; the bounds of a batch, the block and buffers it
// leaves, the failures that change nothing, the locks it neither takes nor
// gives back; on the record server one round trip over a link with delay.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <filesystem>
#include <optional>
#include <set>

#include "engine_support.h"
#include "tests/support/delaylink.h"

namespace brq::test {
namespace {

constexpr std::uint16_t kLock = BtrOp::SingleLockNoWait;
constexpr int kRecordLength = 20;

struct Batch {
  int status = -1;
  std::vector<std::string> keys;
  std::vector<std::string> records;
  bool atEnd = false;
  std::uint32_t length = 0;
};

// One batch on `c` from `from` (blank-filled to the key length), room for
// `room` records in a buffer that has more behind it.
Batch ReadBatch(Channel& c, std::string_view from, const std::optional<std::string>& last, std::uint16_t count,
                int room, std::uint16_t operation = BtrOp::GetGreater) {
  c.SetKey(from);
  std::fill(c.data.begin(), c.data.end(), '.');
  Batch b;
  b.length = static_cast<std::uint32_t>(room * c.recordLength);
  std::uint8_t atEnd = 7;
  b.status = BTRBATCH(operation, c.block.data(), c.data.data(), &b.length, c.key.data(), c.keyLength,
                      last ? last->data() : nullptr, static_cast<std::uint8_t>(last ? last->size() : 0), &count, &atEnd);
  if (b.status != 0) return b;
  EXPECT_EQ(b.length, count * c.recordLength);
  EXPECT_EQ(c.data[b.length], '.') << "nothing written past the records given";
  for (int i = 0; i < count; ++i) {
    b.records.emplace_back(reinterpret_cast<const char*>(c.data.data()) + i * c.recordLength, c.recordLength);
    b.keys.push_back(b.records.back().substr(0, c.keyLength));
  }
  EXPECT_EQ(c.Key(), b.keys.back()) << "the key buffer holds the key of the last";
  EXPECT_LE(atEnd, 1);
  b.atEnd = atEnd == 1;
  return b;
}

// What Get Greater gives call after call from `from`, up to `count` records,
// and with `last` up to the first after it.
std::vector<std::string> GetGreaterOneByOne(Channel& c, std::string_view from, const std::optional<std::string>& last,
                                            std::size_t count) {
  std::vector<std::string> keys;
  std::string key(from);
  while (keys.size() < count && c.Op(BtrOp::GetGreater, key) == 0) {
    key = c.Key();
    keys.push_back(key);
    if (last && key.compare(*last) > 0) break;
  }
  return keys;
}

class EngineBatch : public OnBothHomes {
 protected:
  // A file of K010, K020 ... K090, open on a_ and b_.
  void SetUp() override {
    path_ = tree_.Create("BATCH.BTR", kRecordLength, 4);
    ASSERT_EQ(a_.Open(DriveTree::Logical("BATCH.BTR")), 0);
    ASSERT_EQ(b_.Open(DriveTree::Logical("BATCH.BTR")), 0);
    for (int k = 10; k <= 90; k += 10) ASSERT_EQ(a_.Write(BtrOp::Insert, "K0" + std::to_string(k) + " record"), 0);
  }

  DriveTree tree_;
  std::string path_;
  Channel a_, b_;
};

TEST_P(EngineBatch, GivesWhatGetGreaterGivesCallAfterCallWithinItsBounds) {
  struct Case {
    const char* from;
    std::optional<std::string> last;
    std::uint16_t count;
    int room;  // records the buffer holds
    std::vector<std::string> keys;
    bool atEnd;
  } cases[] = {
      {"", std::nullopt, 3, 10, {"K010", "K020", "K030"}, false},
      {"K080", std::nullopt, 5, 10, {"K090"}, true},
      {"K065", std::nullopt, 3, 10, {"K070", "K080", "K090"}, true},
      {"", std::nullopt, 9, 10, {"K010", "K020", "K030", "K040", "K050", "K060", "K070", "K080", "K090"}, true},
      {"K030", std::nullopt, 10, 2, {"K040", "K050"}, false},
      {"K030", std::nullopt, 0, 10, {"K040"}, false},
      // Up to the last key, and the first record after it.
      {"", std::string("K030"), 10, 10, {"K010", "K020", "K030", "K040"}, false},
      {"K050", std::string("K050"), 10, 10, {"K060"}, false},
      {"K070", std::string("K999"), 10, 10, {"K080", "K090"}, true},
      {"", std::string("K035"), 2, 10, {"K010", "K020"}, false},
      // A key that begins with the whole of a shorter last key comes after it.
      {"", std::string("K03"), 10, 10, {"K010", "K020", "K030"}, false},
      {"", std::string(""), 10, 10, {"K010"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("from '") + c.from + "' last '" + c.last.value_or("(none)") + "' count " +
                 std::to_string(c.count) + " room " + std::to_string(c.room));
    const Batch b = ReadBatch(a_, c.from, c.last, c.count, c.room);
    ASSERT_EQ(b.status, 0);
    EXPECT_EQ(b.keys, c.keys);
    EXPECT_EQ(b.atEnd, c.atEnd);
    EXPECT_EQ(b.keys, GetGreaterOneByOne(b_, c.from, c.last, c.keys.size()));
    for (const std::string& r : b.records) EXPECT_EQ(r, r.substr(0, 4) + std::string(" record").append(9, ' '));
  }
  EXPECT_EQ(ReadBatch(a_, "K090", std::nullopt, 5, 10).status, BtrStatus::EndOfFile);
}

TEST_P(EngineBatch, OnAFileWithDuplicatesGivesTheFirstRecordOfEachKey) {
  const std::string path = tree_.Create("DUPS.BTR", kRecordLength, 4, true);
  Channel d, one;
  ASSERT_EQ(d.Open(DriveTree::Logical("DUPS.BTR")), 0);
  ASSERT_EQ(one.Open(DriveTree::Logical("DUPS.BTR")), 0);
  for (const char* r : {"D002 c", "D001 a", "D002 d", "D001 b", "D003 e", "D003 f"})
    ASSERT_EQ(d.Write(BtrOp::Insert, r), 0);
  for (std::uint16_t count : {1, 2, 3, 10}) {
    SCOPED_TRACE("count " + std::to_string(count));
    const Batch b = ReadBatch(d, "", std::nullopt, count, 10);
    ASSERT_EQ(b.status, 0);
    std::vector<std::string> heads;
    for (const std::string& r : b.records) heads.push_back(r.substr(0, 6));
    const std::vector<std::string> firsts = {"D001 a", "D002 c", "D003 e"};
    EXPECT_EQ(heads, std::vector<std::string>(firsts.begin(), firsts.begin() + std::min<std::size_t>(count, 3)));
    EXPECT_EQ(b.keys, GetGreaterOneByOne(one, "", std::nullopt, count));
    EXPECT_EQ(b.atEnd, count >= 3);
  }
}

TEST_P(EngineBatch, LeavesTheLastRecordCurrentAsAfterItsLastRead) {
  const Batch b = ReadBatch(a_, "K020", std::nullopt, 3, 10);
  ASSERT_EQ(b.keys, (std::vector<std::string>{"K030", "K040", "K050"}));
  // An update acts on the current record: the batch's last.
  a_.SetRecord("K050 changed");
  std::uint32_t length = kRecordLength;
  ASSERT_EQ(BTRCALL(BtrOp::Update, a_.block.data(), a_.data.data(), &length, a_.key.data(), 4, 0), 0);
  ASSERT_EQ(b_.Op(BtrOp::GetEqual, "K050"), 0);
  EXPECT_EQ(b_.Record().substr(0, 12), "K050 changed");
  ASSERT_EQ(b_.Op(BtrOp::GetEqual, "K040"), 0);
  EXPECT_EQ(b_.Record().substr(0, 11), "K040 record");
}

TEST_P(EngineBatch, FailuresGiveTheirStatusAndChangeNothing) {
  struct Case {
    const char* name;
    std::uint16_t operation;
    std::uint32_t room;      // bytes
    std::uint8_t keyLength;
    std::function<void()> before;
    int expected;
  };
  const auto nothing = [] {};
  const Case cases[] = {
      {"no record after the key", BtrOp::GetGreater, 200, 4, [&] { a_.SetKey("K090"); }, BtrStatus::EndOfFile},
      {"get equal", BtrOp::GetEqual, 200, 4, nothing, BtrStatus::InvalidOperation},
      {"a locked get greater", BtrOp::GetGreater + kLock, 200, 4, nothing, BtrStatus::InvalidOperation},
      {"step next", BtrOp::StepNext, 200, 4, nothing, BtrStatus::InvalidOperation},
      {"room for less than a record", BtrOp::GetGreater, 19, 4, nothing, BtrStatus::DataBufferTooShort},
      {"a short key buffer", BtrOp::GetGreater, 200, 3, nothing, BtrStatus::KeyBufferTooShort},
      {"block of a closed handle", BtrOp::GetGreater, 200, 4, [&] { ASSERT_EQ(a_.Plain(BtrOp::Close), 0); },
       BtrStatus::FileNotOpen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    a_ = Channel{};
    ASSERT_EQ(a_.Open(DriveTree::Logical("BATCH.BTR")), 0);
    ASSERT_EQ(a_.Op(BtrOp::GetEqual, "K020"), 0);
    a_.SetKey("K030");
    c.before();
    const auto block = a_.block;
    const auto data = a_.data;
    const auto key = a_.key;
    std::uint32_t length = c.room;
    std::uint16_t count = 5;
    std::uint8_t atEnd = 7;
    EXPECT_EQ(BTRBATCH(c.operation, a_.block.data(), a_.data.data(), &length, a_.key.data(), c.keyLength, nullptr, 0,
                       &count, &atEnd),
              c.expected);
    EXPECT_EQ(a_.block, block);
    EXPECT_EQ(a_.data, data);
    EXPECT_EQ(a_.key, key);
    EXPECT_EQ(length, c.room);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(atEnd, 7);
    if (c.expected == BtrStatus::FileNotOpen) continue;
    // The current record is still the one read before (K020).
    a_.SetRecord("K020 still current");
    length = kRecordLength;
    ASSERT_EQ(BTRCALL(BtrOp::Update, a_.block.data(), a_.data.data(), &length, a_.key.data(), 4, 0), 0);
    ASSERT_EQ(b_.Op(BtrOp::GetEqual, "K020"), 0);
    EXPECT_EQ(b_.Record().substr(0, 18), "K020 still current");
  }
}

// A record another handle holds locked is given as stored, and its lock
// stays the other's; a lock the handle holds itself stays too.
TEST_P(EngineBatch, TakesNoLockWaitsForNoneAndGivesNoneBack) {
  ASSERT_EQ(b_.Op(BtrOp::GetEqual + kLock, "K020"), 0);
  ASSERT_EQ(a_.Op(BtrOp::GetEqual + kLock, "K030"), 0);
  const Batch batch = ReadBatch(a_, "", std::nullopt, 5, 10);
  ASSERT_EQ(batch.status, 0);
  EXPECT_EQ(batch.keys, (std::vector<std::string>{"K010", "K020", "K030", "K040", "K050"}));
  EXPECT_EQ(b_.Op(BtrOp::GetEqual + kLock, "K030"), BtrStatus::RecordLocked) << "a's lock stays a's";
  Channel c;
  ASSERT_EQ(c.Open(DriveTree::Logical("BATCH.BTR")), 0);
  EXPECT_EQ(c.Op(BtrOp::GetEqual + kLock, "K020"), BtrStatus::RecordLocked) << "b's lock stays b's";
  EXPECT_EQ(c.Op(BtrOp::GetEqual + kLock, "K040"), 0) << "the batch locked nothing";
}

TEST_P(EngineBatch, InsideATransactionSeesItsOwnWritesAndOthersDoNot) {
  ASSERT_EQ(a_.Plain(BtrOp::BeginTransaction), 0);
  ASSERT_EQ(a_.Write(BtrOp::Insert, "K015 inside"), 0);
  EXPECT_EQ(ReadBatch(a_, "", std::nullopt, 3, 10).keys, (std::vector<std::string>{"K010", "K015", "K020"}));
  EXPECT_EQ(ReadBatch(b_, "", std::nullopt, 3, 10).keys, (std::vector<std::string>{"K010", "K020", "K030"}));
  ASSERT_EQ(a_.Plain(BtrOp::AbortTransaction), 0);
}

BRQ_ON_BOTH_HOMES(EngineBatch);

// Over a link that adds half a millisecond each way, as a network would: a
// batch is one round trip, however many records it gives, where Get Greater
// is one a record.
TEST(EngineBatchOverTheLink, ABatchIsOneRoundTripWhereGetGreaterIsOneARecord) {
  DelayLink link(PrivateRecordServer::Get().SocketFolder(), std::chrono::microseconds(500));
  std::string error;
  ASSERT_TRUE(link.Start(error)) << error;
  DriveTree tree(Home::Server);
  tree.Create("LINK.BTR", kRecordLength, 4);
  SetRecordServer(link.Setting(tree.database()));
  Channel c;
  ASSERT_EQ(c.Open(DriveTree::Logical("LINK.BTR")), 0);
  std::vector<std::string> inserted;
  ASSERT_EQ(c.Plain(BtrOp::BeginTransaction), 0);
  for (int i = 0; i < 300; ++i) {
    char record[16];
    std::snprintf(record, sizeof record, "R%03d linked", i);
    ASSERT_EQ(c.Write(BtrOp::Insert, record), 0);
    inserted.push_back(std::string(record, 4));
  }
  ASSERT_EQ(c.Plain(BtrOp::EndTransaction), 0);
  ReadBatch(c, "", std::nullopt, 1, 1);  // the batch statement is made ready on the connection

  std::vector<std::uint8_t> buffer(300 * kRecordLength + 1);
  c.data.swap(buffer);
  std::uint64_t before = ServerExchanges();
  const Batch all = ReadBatch(c, "", std::nullopt, 300, 300);
  EXPECT_EQ(ServerExchanges() - before, 1u);
  EXPECT_EQ(all.keys, inserted);
  EXPECT_TRUE(all.atEnd);
  c.data.swap(buffer);

  ASSERT_EQ(c.Op(BtrOp::GetGreater, "R299"), BtrStatus::EndOfFile);  // its statement made ready too
  before = ServerExchanges();
  EXPECT_EQ(GetGreaterOneByOne(c, "", std::nullopt, 1000), inserted);
  EXPECT_EQ(ServerExchanges() - before, 301u) << "one a record, and the one that finds the end";
}

// The sockets this process has open to the private record server.
std::set<int> ServerSockets() {
  const std::string folder = PrivateRecordServer::Get().SocketFolder() + "/";
  std::set<int> fds;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    sockaddr_un peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 && peer.sun_family == AF_UNIX &&
        std::string_view(peer.sun_path).starts_with(folder)) {
      fds.insert(fd);
    }
  }
  return fds;
}

// On the server a walk is read ahead: once a batch goes on from the one
// before, the next is asked for at once and taken by the walk's next batch,
// as the records stood when the server read it (a change made after that
// is seen by a later read, or by a locked read before a write); any other
// call on the handle drops it, and inside a transaction nothing is sent
// ahead.
TEST(EngineBatchOnTheServer, AWalkIsReadAheadAndAnyOtherCallDropsWhatWasRead) {
  DriveTree tree(Home::Server);
  tree.Create("AHEAD.BTR", kRecordLength, 4);
  Channel walker, other;
  const std::set<int> known = ServerSockets();
  ASSERT_EQ(walker.Open(DriveTree::Logical("AHEAD.BTR")), 0);
  std::vector<int> walkerSockets;
  for (int fd : ServerSockets()) {
    if (!known.count(fd)) walkerSockets.push_back(fd);
  }
  ASSERT_EQ(walkerSockets.size(), 1u) << "the walker's handle has a connection of its own";
  // The server has run what the walker sent it last: its answer is there to take.
  auto answered = [fd = walkerSockets.front()] {
    pollfd p{fd, POLLIN, 0};
    int ready;
    while ((ready = ::poll(&p, 1, kHangBoundMs)) < 0 && errno == EINTR) {
    }
    return ready == 1;
  };
  ASSERT_EQ(other.Open(DriveTree::Logical("AHEAD.BTR")), 0);
  auto key = [](int n) {
    char k[8];
    std::snprintf(k, sizeof k, "K%03d", n);
    return std::string(k);
  };
  for (int n = 0; n < 30; ++n) ASSERT_EQ(walker.Write(BtrOp::Insert, key(n) + " as made"), 0);
  auto change = [&](int n) {
    ASSERT_EQ(other.Op(BtrOp::GetEqual + kLock, key(n)), 0);
    ASSERT_EQ(other.Write(BtrOp::Update, key(n) + " changed"), 0);
  };
  auto recordOf = [&](const Batch& b, int n) {
    for (const std::string& r : b.records) {
      if (r.starts_with(key(n))) return r.substr(5, 8);
    }
    return std::string("(not in the batch)");
  };

  ASSERT_EQ(ReadBatch(walker, "", std::nullopt, 5, 10).keys.back(), key(4));  // a first batch sends nothing ahead
  std::uint64_t before = ServerExchanges();
  ASSERT_EQ(ReadBatch(walker, key(4), std::nullopt, 5, 10).keys.back(), key(9));
  EXPECT_EQ(ServerExchanges() - before, 2u) << "the batch, and the next one sent ahead";
  // A change made once the server has read the batch sent ahead.
  ASSERT_TRUE(answered()) << "no answer to the batch sent ahead";
  change(12);
  before = ServerExchanges();
  const Batch third = ReadBatch(walker, key(9), std::nullopt, 5, 10);
  EXPECT_EQ(ServerExchanges() - before, 1u) << "taken from what was sent ahead, the next one sent";
  EXPECT_EQ(third.keys, (std::vector<std::string>{key(10), key(11), key(12), key(13), key(14)}));
  EXPECT_EQ(recordOf(third, 12), "as made ") << "as it stood when the server read its batch";
  ASSERT_EQ(walker.Op(BtrOp::GetEqual + kLock, key(12)), 0);
  EXPECT_EQ(walker.Record().substr(5, 8), "changed ") << "a locked read before a write sees the change";
  ASSERT_EQ(walker.Plain(BtrOp::Unlock), 0);

  // The call between dropped the batch sent ahead: the next is read afresh.
  change(17);
  const Batch fourth = ReadBatch(walker, key(14), std::nullopt, 5, 10);
  EXPECT_EQ(fourth.keys.front(), key(15));
  EXPECT_EQ(recordOf(fourth, 17), "changed ");
  // A walk left half way: the handle goes on with other calls as ever.
  ASSERT_EQ(ReadBatch(walker, key(19), std::nullopt, 5, 10).keys.back(), key(24));
  ASSERT_EQ(walker.Op(BtrOp::GetEqual, key(3)), 0);
  EXPECT_EQ(walker.Record().substr(0, 12), key(3) + " as made");
  EXPECT_EQ(StatOf(walker), (Counts{30, 30}));

  // Inside a transaction nothing is sent ahead.
  ASSERT_EQ(walker.Plain(BtrOp::BeginTransaction), 0);
  ASSERT_EQ(ReadBatch(walker, "", std::nullopt, 5, 10).keys.back(), key(4));
  before = ServerExchanges();
  ASSERT_EQ(ReadBatch(walker, key(4), std::nullopt, 5, 10).keys.back(), key(9));
  EXPECT_EQ(ServerExchanges() - before, 1u);
  ASSERT_EQ(walker.Plain(BtrOp::EndTransaction), 0);
}

}  // namespace
}  // namespace brq::test
