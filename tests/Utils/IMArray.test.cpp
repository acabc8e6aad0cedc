/*
 * Pins down how the vector grows, copies, erases and gives up its storage, and how its allocator
 * computes a request. Most tests fill a vector, change it and compare the contents with a
 * std::vector written out by hand. Element lifetimes are checked through a live-instance count
 * shared by every Tracked object, so a test reading that count needs it to start at zero. The last
 * test replaces the allocator's raw allocation hook and looks only at the byte count that reaches
 * it.
 */
#include "IMArray.h"

#include <gtest/gtest.h>

#include <vector>

#include "IMString.h"
#include "CaseName.h"

using tessaryn_indoor::irrAllocator;
using tessaryn_indoor::string;
using tessaryn_indoor::vector;

namespace {

// Counts live instances so tests can see construction and destruction.
struct Tracked {
  static int sLive;
  int value;
  Tracked(int v = 0) : value(v) { ++sLive; }  // NOLINT: implicit for brevity
  // Declaring this also suppresses the implicit move constructor, so moves come through here and
  // are counted too. Assignment creates no instance and leaves the count alone.
  Tracked(const Tracked& o) : value(o.value) { ++sLive; }
  Tracked& operator=(const Tracked& o) = default;
  ~Tracked() { --sLive; }
};
int Tracked::sLive = 0;

template <class V>
std::vector<int> values(const V& v) {
  std::vector<int> out;
  for (unsigned i = 0; i < v.size(); ++i) out.push_back(v[i]);
  return out;
}

}  // namespace

TEST(IMArray, DefaultIsEmptyGeometricAndOwning) {
  vector<int> v;
  EXPECT_EQ(v.data(), nullptr);
  EXPECT_EQ(v.size(), 0u);
  EXPECT_EQ(v.capacity(), 0u);
  EXPECT_EQ(v.growth(), 1u);
  EXPECT_TRUE(v.owns_data());
}

TEST(IMArray, GeometricGrowthSequence) {
  vector<int> v;
  std::vector<unsigned> seen{v.capacity()};
  for (int i = 0; i < 1200; ++i) {
    v.push_back(i);
    if (v.capacity() != seen.back()) seen.push_back(v.capacity());
  }
  // Each step is the old capacity plus one plus some slack: 6 to 13 is 6 + 1 + 6, while from 895
  // the slack falls to a quarter, 895 + 1 + 223 = 1119. The first allocation jumps straight to 6.
  std::vector<unsigned> expected{0, 6, 13, 27, 55, 111, 223, 447, 895, 1119, 1399};
  EXPECT_EQ(seen, expected);
  for (int i = 0; i < 1200; ++i) ASSERT_EQ(v[i], i);
}

TEST(IMArray, ExactGrowthAddsOneSlot) {
  vector<int> v;
  v.set_growth(0);
  for (int i = 0; i < 4; ++i) {
    v.push_back(i);
    EXPECT_EQ(v.capacity(), static_cast<unsigned>(i + 1));
  }
}

// Insert of a value that is itself an element, at several positions, into a
// full and a non-full vector.
struct SelfInsertCase {
  unsigned reserve;  // capacity before the insert (0: exactly full)
  unsigned from;     // index of the element inserted
  unsigned at;       // insert position
};

class IMArraySelfInsert : public ::testing::TestWithParam<SelfInsertCase> {};

TEST_P(IMArraySelfInsert, InsertsTheRightValue) {
  const SelfInsertCase& c = GetParam();
  vector<Tracked> v;
  v.set_growth(0);
  for (int i = 0; i < 4; ++i) v.push_back(Tracked(10 + i));
  // Exact growth leaves capacity 4 for 4 elements, so without this call the insert has to
  // reallocate. With 8 slots there is room to shift the elements in place.
  if (c.reserve) v.set_capacity(c.reserve);
  std::vector<int> expected{10, 11, 12, 13};
  expected.insert(expected.begin() + c.at, 10 + static_cast<int>(c.from));
  v.insert(v[c.from], c.at);
  std::vector<int> got;
  for (unsigned i = 0; i < v.size(); ++i) got.push_back(v[i].value);
  EXPECT_EQ(got, expected);
}

// Both ways of losing the source are covered: the old array being replaced, and the shift moving
// the element. With {8, 3, 1}, element 3 (value 13) lies behind the gap and moves, and the result
// must be 10, 13, 11, 12, 13.
INSTANTIATE_TEST_SUITE_P(Positions, IMArraySelfInsert,
                         ::testing::Values(SelfInsertCase{0, 0, 0}, SelfInsertCase{0, 3, 0},
                                           SelfInsertCase{0, 1, 2}, SelfInsertCase{0, 2, 4},
                                           SelfInsertCase{8, 0, 0}, SelfInsertCase{8, 3, 1},
                                           SelfInsertCase{8, 1, 4}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return imtest::caseName("reserve", c.reserve, "element", c.from, "at", c.at);
                         });

TEST(IMArray, InsertInMiddleAndErase) {
  vector<int> v;
  for (int i = 0; i < 5; ++i) v.push_back(i);
  v.insert(42, 2);
  EXPECT_EQ(values(v), (std::vector<int>{0, 1, 42, 2, 3, 4}));
  v.erase(0);
  // After erase(0) the contents are 1, 42, 2, 3, 4; this removes two elements starting at index 2,
  // leaving 1, 42, 4.
  v.erase(2, 2);
  EXPECT_EQ(values(v), (std::vector<int>{1, 42, 4}));
  v.erase(7);  // past the end: nothing
  // A count running past the end is cut to what remains, so only 42 and 4 go.
  v.erase(1, 100);
  EXPECT_EQ(values(v), (std::vector<int>{1}));
}

TEST(IMArray, ElementsAreDestroyedExactlyOnce) {
  ASSERT_EQ(Tracked::sLive, 0);
  {
    vector<Tracked> v;
    for (int i = 0; i < 40; ++i) v.insert(Tracked(i), static_cast<unsigned>(i / 2));
    v.erase(3);
    // Of the 39 elements left, 29 must be destroyed here. A leaked element would leave the count
    // too high, a double destruction too low.
    v.set_capacity(10);
    EXPECT_EQ(v.size(), 10u);
    EXPECT_EQ(Tracked::sLive, 10);
    vector<Tracked> copy(v);
    EXPECT_EQ(Tracked::sLive, 20);
    copy.clear();
    EXPECT_EQ(Tracked::sLive, 10);
  }
  EXPECT_EQ(Tracked::sLive, 0);
}

TEST(IMArray, SetCapacityKeepsPrefix) {
  vector<int> v;
  for (int i = 0; i < 10; ++i) v.push_back(i);
  v.set_capacity(20);
  EXPECT_EQ(v.capacity(), 20u);
  EXPECT_EQ(v.size(), 10u);
  v.set_capacity(3);
  EXPECT_EQ(values(v), (std::vector<int>{0, 1, 2}));
  // Capacity zero releases the array altogether, returning the vector to a null data pointer.
  v.set_capacity(0);
  EXPECT_EQ(v.data(), nullptr);
  EXPECT_EQ(v.size(), 0u);
}

TEST(IMArray, CopyAssignmentTakesGrowthAndOwnsCopy) {
  vector<string> a;
  a.set_growth(0);
  a.push_back("one");
  a.push_back("two");
  vector<string> b;
  b.push_back("old");
  b = a;
  EXPECT_EQ(b.growth(), 0u);
  EXPECT_EQ(b.capacity(), a.capacity());
  ASSERT_EQ(b.size(), 2u);
  EXPECT_TRUE(b[1] == "two");
  // Different addresses show that each string was copied, not shared.
  EXPECT_NE(b[0].c_str(), a[0].c_str());
  vector<string>& same = b;
  b = same;  // self-assignment keeps the contents
  EXPECT_TRUE(b[0] == "one");
}

TEST(IMArray, NestedVectorsCopyDeeply) {
  vector<vector<int> > outer;
  vector<int> inner;
  inner.push_back(7);
  // Ten elements outgrow the first capacity of 6, so the inner vectors are also carried across a
  // reallocation.
  for (int i = 0; i < 10; ++i) outer.push_back(inner);
  outer[0][0] = 8;
  EXPECT_EQ(outer[1][0], 7);
  EXPECT_EQ(outer[0][0], 8);
}

TEST(IMArray, NotOwningLeavesArrayToTaker) {
  int* taken = nullptr;
  {
    vector<int> v;
    v.push_back(5);
    taken = v.pointer();
    // Must come before the scope ends: the destructor then leaves the array alone, and taken stays
    // readable until it is deleted by hand.
    v.set_owns_data(false);
  }
  EXPECT_EQ(taken[0], 5);
  ::operator delete(taken);
}

TEST(IMArray, ResizeValueInitialisesNewElements) {
  vector<int> v;
  v.resize(4);
  EXPECT_EQ(values(v), (std::vector<int>{0, 0, 0, 0}));
  v.resize(1);
  EXPECT_EQ(v.size(), 1u);
}

namespace {

// Records the byte count asked for instead of allocating.
template <class T>
class RecordingAllocator : public irrAllocator<T> {
 public:
  size_t lastRequest = 0;

 protected:
  // Returning null keeps the huge request below from reaching the real heap; the tests never use
  // the returned pointer.
  void* internal_new(size_t bytes) override {
    lastRequest = bytes;
    return nullptr;
  }
  void internal_delete(void*) override {}
};

}  // namespace

TEST(IMAllocator, OverflowingCountAsksForLargestSize) {
  RecordingAllocator<int> alloc;
  irrAllocator<int>& base = alloc;
  base.allocate(10);
  EXPECT_EQ(alloc.lastRequest, 10 * sizeof(int));
  // With a 4-byte int the plain product would wrap to SIZE_MAX - 3, so seeing exactly SIZE_MAX
  // shows that the overflow was noticed and not passed on as a wrapped size.
  base.allocate(SIZE_MAX / 2);
  EXPECT_EQ(alloc.lastRequest, SIZE_MAX);
}
