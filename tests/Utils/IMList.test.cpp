/*
 * Tests a linked list that hands out node pointers from push_back and takes them back as positions
 * in erase and insert_after. The fixture stores 1, 2, 3 and keeps the three nodes. After an erase
 * the pointer to the removed node may only be compared, not followed.
 */
#include "IMList.h"

#include <gtest/gtest.h>

#include <vector>

using tessaryn_indoor::list;
using tessaryn_indoor::node;

namespace {

std::vector<int> values(const list<int>& l) {
  std::vector<int> out;
  for (node<int>* n = l.head(); n != nullptr; n = n->next) out.push_back(n->value);
  return out;
}

class IMListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 1; i <= 3; ++i) nodes.push_back(ring.push_back(i));
  }
  list<int> ring;
  std::vector<node<int>*> nodes;
};

}  // namespace

TEST_F(IMListTest, EraseSecondReturnsFirst) {
  // erase returns the node before the removed one, or the new head if the head was removed.
  EXPECT_EQ(ring.erase(nodes[1]), nodes[0]);
  EXPECT_EQ(values(ring), (std::vector<int>{1, 3}));
  EXPECT_EQ(ring.size(), 2u);
}

TEST_F(IMListTest, EraseHeadReturnsNewHead) {
  EXPECT_EQ(ring.erase(nodes[0]), nodes[1]);
  EXPECT_EQ(ring.head(), nodes[1]);
  EXPECT_EQ(ring.size(), 2u);
}

TEST_F(IMListTest, EraseLastReturnsPredecessor) {
  EXPECT_EQ(ring.erase(nodes[2]), nodes[1]);
  EXPECT_EQ(nodes[1]->next, nullptr);
}

TEST_F(IMListTest, EraseForeignNodeChangesNothing) {
  list<int> other;
  node<int>* foreign = other.push_back(9);
  // Null means the node was not found in this list.
  EXPECT_EQ(ring.erase(foreign), nullptr);
  EXPECT_EQ(ring.erase(nullptr), nullptr);
  EXPECT_EQ(ring.size(), 3u);
  EXPECT_EQ(values(ring), (std::vector<int>{1, 2, 3}));
}

TEST_F(IMListTest, EraseOnlyNodeLeavesEmptyList) {
  list<int> one;
  node<int>* n = one.push_back(1);
  // Null here is the new, empty head and not a failure, so only the size tells the two apart.
  EXPECT_EQ(one.erase(n), nullptr);
  EXPECT_EQ(one.size(), 0u);
  EXPECT_EQ(one.head(), nullptr);
  EXPECT_EQ(one.erase(n), nullptr);  // empty list
}

TEST_F(IMListTest, InsertAfterAndFront) {
  ring.insert_after(nodes[0], 7);
  ring.push_front(0);
  EXPECT_EQ(values(ring), (std::vector<int>{0, 1, 7, 2, 3}));
  EXPECT_EQ(ring.size(), 5u);
}

TEST_F(IMListTest, CopyIsIndependent) {
  list<int> copy(ring);
  // The copy has its own nodes, so its head must be used and not nodes[0].
  copy.erase(copy.head());
  EXPECT_EQ(values(copy), (std::vector<int>{2, 3}));
  EXPECT_EQ(values(ring), (std::vector<int>{1, 2, 3}));
}
