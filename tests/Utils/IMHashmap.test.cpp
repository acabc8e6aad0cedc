/*
 * Pins the hash map's hashing, growth, probing and iteration order to exact numbers, so a change
 * of bucket layout fails here even when no key is lost. The hasher tests fix the values that
 * decide home buckets; the map tests build on them and on a table that starts with 16 buckets and
 * doubles on the first insert or operator[] access made with twelve entries held. For the order
 * tests, keys are searched out by home bucket, inserted, and the walk is compared with the
 * expected sequence. The last tests switch to string, pointer and vector types to check equality,
 * copying and rehashing.
 */
#include "IMHashmap.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "IMArray.h"

using tessaryn_indoor::DefaultHasher;
using tessaryn_indoor::Hashmap;
using tessaryn_indoor::string;
using tessaryn_indoor::StringHasher;

typedef Hashmap<int, int, DefaultHasher<int> > IntMap;

namespace {

// The n-th non-negative int key whose hash falls into `bucket` of a 16-bucket map.
int keyWithHome(uint64_t bucket, int n) {
  // The order of the && matters: n drops only on a key with the wanted hash, so n = 1 skips the
  // first match and returns the second. The loop has no end of its own, so bucket must be below
  // 16.
  for (int key = 0;; ++key) {
    if (DefaultHasher<int>::hash(key) % 16 == bucket && n-- == 0) return key;
  }
}

std::vector<int> iterationKeys(const IntMap& map) {
  std::vector<int> keys;
  // A new iterator stands before the first entry, so next() has to succeed before key() is read.
  IntMap::iterator it(&map);
  while (it.next()) keys.push_back(it.key());
  return keys;
}

}  // namespace

// Reference values worked out by hand from the six mixing steps on 64 bits.
struct IntHashCase {
  long key;
  uint64_t hash;
};

TEST(IMHashmapHasher, IntegerKeysMixOn64Bits) {
  const IntHashCase cases[] = {
      {0, 0x1b0c4db8bd927ULL},
      {1, 0x1b0c7044081b6ULL},
      {-1, 0x1b0c74ea2c182ULL},
      {123456789, 0x11288c320962ecdULL},
  };
  for (const IntHashCase& c : cases) {
    // An int key must be widened with its sign: -1 has to hash like the long -1, not like
    // 4294967295.
    EXPECT_EQ(DefaultHasher<int>::hash(static_cast<int>(c.key)), c.hash) << c.key;
    EXPECT_EQ(DefaultHasher<long>::hash(c.key), c.hash) << c.key;
  }
  // A key beyond 32 bits: long long, since long has 32 bits on 32-bit ARM.
  EXPECT_EQ(DefaultHasher<long long>::hash(1LL << 40), 0x34e774b77e3e8c07ULL);
}

TEST(IMHashmapHasher, CharPointerKeysMultiplyBy131) {
  // Each step is h * 131 + byte: 97, then 97 * 131 + 98 = 12805, then 12805 * 131 + 99 = 1677554.
  EXPECT_EQ(StringHasher::hash("abc"), 1677554u);
  EXPECT_EQ(StringHasher::hash(""), 0u);
  // The 32-bit product wraps and the top bit is cleared.
  EXPECT_EQ(StringHasher::hash("zzzzzzzz"), 0x4ea9cf20u);
  EXPECT_EQ(StringHasher::hash(static_cast<const char*>(nullptr)), 0u);
}

TEST(IMHashmapHasher, StringKeysSumShiftedBytes) {
  EXPECT_EQ(StringHasher::hash(string("abc")), 0x636261u);
  // Bytes are added at shifts 0, 8, 16 and 24, then the shift starts again: 'e' (0x65) is added
  // onto 'a' (0x61), which makes the low byte 0xc6.
  EXPECT_EQ(StringHasher::hash(string("abcde")), 0x646362c6u);
  // A high byte in the top position of the word adds a negative amount.
  EXPECT_EQ(StringHasher::hash(string("\x01\x01\x01\x80")), 0xffffffff80010101ULL);
  EXPECT_EQ(StringHasher::hash(string()), 0u);
}

TEST(IMHashmap, FindOnEmptyMapAndDefaultInsert) {
  Hashmap<int, int, DefaultHasher<int> > map(-7);
  EXPECT_EQ(map._find(3), -1);
  EXPECT_EQ(map[3], -7);
  EXPECT_EQ(map.size(), 1u);
  EXPECT_GE(map._find(3), 0);
  map[3] = 9;
  EXPECT_EQ(map[3], 9);
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(map._find(4), -1);
}

TEST(IMHashmap, ThirteenthKeyDoublesBuckets) {
  IntMap map;
  for (int i = 0; i < 12; ++i) map[i] = i;
  EXPECT_EQ(map.bucket_count(), 16u);
  map[12] = 12;
  EXPECT_EQ(map.bucket_count(), 32u);
  EXPECT_EQ(map.size(), 13u);
  for (int i = 0; i <= 12; ++i) EXPECT_EQ(map.value_at(map._find(i)), i);
}

TEST(IMHashmap, PresentKeyLookupInFullMapStillDoubles) {
  IntMap map;
  for (int i = 0; i < 12; ++i) map[i] = i * 10;
  // Even a read through operator[] takes the insert path, so with 12 entries held the table grows
  // although 5 is present. Bucket numbers taken before such a read no longer hold; _find works on
  // a const map and leaves the table as it is.
  EXPECT_EQ(map[5], 50);
  EXPECT_EQ(map.bucket_count(), 32u);
  EXPECT_EQ(map.size(), 12u);
}

TEST(IMHashmap, HashAnswersTooFullBeforeProbing) {
  IntMap map;
  for (int i = 0; i < 11; ++i) map[i] = i;
  size_t index = 99;
  EXPECT_EQ(map._hash(3, &index), 0);
  EXPECT_EQ(static_cast<long>(index), map._find(3));
  // A result of 0 covers both a present key and a free slot for a new one; only bucket_used(index)
  // tells them apart.
  EXPECT_EQ(map._hash(100, &index), 0);
  EXPECT_FALSE(map.bucket_used(index));
  map[11] = 11;
  EXPECT_EQ(map._hash(3, &index), -2);  // even for a present key
  EXPECT_EQ(map.bucket_count(), 16u);
}

TEST(IMHashmap, GrowthKeepsEveryKey) {
  IntMap map;
  for (int i = -500; i < 500; ++i) map[i * 7] = i;
  EXPECT_EQ(map.size(), 1000u);
  EXPECT_EQ(map.bucket_count(), 2048u);  // 1000 <= 3/4 of 2048, > 3/4 of 1024
  for (int i = -500; i < 500; ++i) ASSERT_EQ(map.value_at(map._find(i * 7)), i);
  EXPECT_EQ(map._find(1), -1);
}

TEST(IMHashmap, ClearKeepsBucketsAndEmpties) {
  IntMap map;
  for (int i = 0; i < 20; ++i) map[i] = i;
  map.clear();
  EXPECT_EQ(map.size(), 0u);
  EXPECT_EQ(map.bucket_count(), 32u);
  EXPECT_EQ(map._find(3), -1);
  EXPECT_TRUE(iterationKeys(map).empty());
  EXPECT_EQ(map[3], 0);  // the old value is overwritten by the default
}

// Keys placed by their home bucket in a 16-bucket map, and the order (as
// indices into homes) in which iteration must visit them.
struct OrderCase {
  const char* name;
  std::vector<uint64_t> homes;
  std::vector<int> order;
};

class IMHashmapOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(IMHashmapOrder, VisitsClustersWhole) {
  const OrderCase& c = GetParam();
  IntMap map;
  std::vector<int> keys;
  std::map<uint64_t, int> used;
  // The counter per home makes repeated homes yield different keys: homes {15, 15} ask for match 0
  // and then match 1 of bucket 15.
  for (uint64_t home : c.homes) keys.push_back(keyWithHome(home, used[home]++));
  for (int key : keys) map[key] = 1;
  // The homes were worked out modulo 16, so the expected order means nothing once the table has
  // grown.
  ASSERT_EQ(map.bucket_count(), 16u);
  std::vector<int> expected;
  for (int i : c.order) expected.push_back(keys[i]);
  EXPECT_EQ(iterationKeys(map), expected);
}

// The walk begins after the first gap. In LongWrap the three keys of home 14 fill buckets 14, 15
// and 0, so the key in bucket 2 comes first and the wrapped cluster follows whole: 3, 0, 1, 2.
INSTANTIATE_TEST_SUITE_P(
    Layouts, IMHashmapOrder,
    ::testing::Values(OrderCase{"Apart", {7, 3}, {1, 0}},
                      // 15 and its overflow into bucket 0 form one cluster.
                      OrderCase{"WrappedCluster", {15, 15}, {0, 1}},
                      // Bucket 0 starts no cluster of its own once another follows a gap.
                      OrderCase{"ZeroVisitedLast", {0, 5}, {1, 0}}, OrderCase{"OnlyZero", {0}, {0}},
                      OrderCase{"LongWrap", {14, 14, 14, 2}, {3, 0, 1, 2}},
                      OrderCase{"FullFirstHalf", {0, 0, 0, 0, 9}, {4, 0, 1, 2, 3}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

TEST(IMHashmap, IteratorCopiesKeyAndValue) {
  Hashmap<int, string, DefaultHasher<int> > map;
  map[1] = "one";
  Hashmap<int, string, DefaultHasher<int> >::iterator it(&map);
  ASSERT_TRUE(it.next());
  map[1] = "changed";
  EXPECT_TRUE(it.value() == "one");
  EXPECT_EQ(it.key(), 1);
  EXPECT_FALSE(it.next());
  EXPECT_FALSE(it.next());  // stays at its end
}

TEST(IMHashmap, IterationVisitsEveryKeyOnce) {
  Hashmap<long, int, DefaultHasher<long> > map;
  // The largest key is 299 * 1000003 = 299000897, which still fits a 32-bit long.
  for (long i = 0; i < 300; ++i) map[i * 1000003L] = static_cast<int>(i);
  std::multiset<long> seen;
  Hashmap<long, int, DefaultHasher<long> >::iterator it(&map);
  while (it.next()) {
    seen.insert(it.key());
    EXPECT_EQ(it.key(), it.value() * 1000003L);
  }
  EXPECT_EQ(seen.size(), 300u);
  EXPECT_EQ(std::set<long>(seen.begin(), seen.end()).size(), 300u);
}

TEST(IMHashmap, EmptyMapIteratorIsAtEnd) {
  IntMap map;
  IntMap::iterator it(&map);
  EXPECT_FALSE(it.next());
}

TEST(IMHashmap, StringKeysCompareByText) {
  Hashmap<string, long, StringHasher> map;
  map[string("shop")] = 3;
  map["area"] = 2;
  EXPECT_EQ(map[string("shop")], 3);
  EXPECT_EQ(map.value_at(map._find("area")), 2);
  EXPECT_EQ(map._find("are"), -1);
  EXPECT_EQ(map.find_value("are"), nullptr);
  ASSERT_NE(map.find_value("shop"), nullptr);
  EXPECT_EQ(*map.find_value("shop"), 3);
  EXPECT_EQ(map.size(), 2u);
}

TEST(IMHashmap, CharPointerKeysStoreThePointer) {
  Hashmap<const char*, int, StringHasher> map;
  const char* key = "F1-0001";
  map[key] = 5;
  // A separate array has another address than key, so only a comparison by text can find the
  // entry.
  char probe[] = "F1-0001";
  long bucket = map._find(probe);
  ASSERT_GE(bucket, 0);
  // EXPECT_EQ compares the addresses of const char* values, so this shows which pointer is stored.
  // The map keeps no copy of the characters, so they must outlive the entry.
  EXPECT_EQ(map.key_at(bucket), key);
  EXPECT_EQ(map.value_at(bucket), 5);
  map[probe] = 6;  // same text: overwrites, keeps the first pointer
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(map.key_at(bucket), key);
}

TEST(IMHashmap, CopyIsDeepAndIteratesAlike) {
  Hashmap<string, string, StringHasher> map;
  for (int i = 0; i < 40; ++i) map[string(std::to_string(i).c_str())] = "v";
  Hashmap<string, string, StringHasher> copy(map);
  // The 40 entries sit below three quarters of 64 buckets, so this write does not grow map, and
  // both tables keep the same bucket order for the walk below.
  map[string("7")] = "changed";
  EXPECT_TRUE(copy.value_at(copy._find("7")) == "v");
  Hashmap<string, string, StringHasher>::iterator a(&map), b(&copy);
  while (a.next()) {
    ASSERT_TRUE(b.next());
    EXPECT_TRUE(a.key() == b.key());
  }
  EXPECT_FALSE(b.next());
}

TEST(IMHashmap, VectorValuesSurviveRehash) {
  Hashmap<int, tessaryn_indoor::vector<string>, DefaultHasher<int> > map;
  // The keys outgrow 16 and then 32 buckets on the way, so vectors that already hold a string are
  // carried over to a larger table more than once.
  for (int i = 0; i < 50; ++i) map[i].push_back(string(std::to_string(i).c_str()));
  for (int i = 0; i < 50; ++i) {
    const tessaryn_indoor::vector<string>& v = map.value_at(map._find(i));
    ASSERT_EQ(v.size(), 1u);
    EXPECT_TRUE(v[0] == std::to_string(i).c_str());
  }
}
