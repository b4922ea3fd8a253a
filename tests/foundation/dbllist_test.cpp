/*
 * Drives a doubly linked list that keeps copies of its entry bodies and one cursor. Each test
 * fills lists with short texts, moves the cursor, and then compares the whole order with one
 * literal such as "zab". That comparison goes through a helper which also checks the links and the
 * count, so every order check doubles as a structure check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/dbllist.h"

namespace {

// The size includes the terminator, so a stored body can be read back as a C string.
void add(DBLLIST& list, const char* text, char where) {
  size_t n = strlen(text) + 1;
  if (where == 'h') list.add_head(text, unsigned(n));
  if (where == 't') list.add_tail(text, unsigned(n));
  if (where == 'c') list.add_current(text, unsigned(n));
}

// Walks head to tail and back, checking the links mirror each other.
std::string contents(DBLLIST& list) {
  // Follows the links directly instead of using goto_head and next, so checking a list leaves its
  // cursor where the test put it.
  std::vector<std::string> forward;
  for (DBLENTRY* e = list.head; e; e = e->next) forward.push_back(static_cast<char*>(e->body));
  std::vector<std::string> backward;
  for (DBLENTRY* e = list.tail; e; e = e->prev) backward.insert(backward.begin(), static_cast<char*>(e->body));
  EXPECT_EQ(forward, backward);
  EXPECT_EQ(int(forward.size()), list.count());
  if (list.head) {
    EXPECT_EQ(list.head->prev, nullptr);
  }
  if (list.tail) {
    EXPECT_EQ(list.tail->next, nullptr);
  }
  std::string s;
  for (auto& f : forward) s += f;
  return s;
}

const char* current(DBLLIST& list) { return static_cast<const char*>(list.get_current()); }

TEST(DblList, AddingAtTheEndsMovesTheCursorOnlyInAnEmptyList) {
  DBLLIST list;
  add(list, "a", 't');
  EXPECT_EQ(list.head, list.tail);
  EXPECT_STREQ(current(list), "a");
  add(list, "b", 't');
  add(list, "z", 'h');
  EXPECT_STREQ(current(list), "a");
  EXPECT_EQ(contents(list), "zab");
}

TEST(DblList, AddCurrentInsertsBeforeTheCursorOrAppendsWhenItIsGone) {
  DBLLIST list;
  add(list, "b", 'c');  // empty list
  EXPECT_STREQ(current(list), "b");
  add(list, "a", 'c');  // cursor on the head: new head
  EXPECT_EQ(contents(list), "ab");
  EXPECT_STREQ(static_cast<char*>(list.head->body), "a");
  EXPECT_STREQ(current(list), "b");
  list.goto_tail();
  // With no current entry, add_current has nothing to insert before. The new entry goes behind
  // "b", and the cursor comes back on "b", not on "c".
  EXPECT_EQ(list.next(), nullptr);  // walked off the end
  add(list, "c", 'c');
  EXPECT_EQ(contents(list), "abc");
  EXPECT_STREQ(current(list), "b") << "cursor stays on the former tail";
}

TEST(DblList, DeleteLeavesNoCurrentEntry) {
  DBLLIST list;
  add(list, "a", 't');
  add(list, "b", 't');
  add(list, "c", 't');
  list.goto_head();
  // The cursor stands on "b" here. Every delete drops the cursor, so it has to be placed again
  // before the next one; without that, delete_entry returns 0.
  list.next();
  EXPECT_EQ(list.delete_entry(), 1);
  EXPECT_EQ(list.get_current(), nullptr);
  EXPECT_EQ(contents(list), "ac");
  list.goto_tail();
  list.delete_entry();
  EXPECT_EQ(contents(list), "a");
  list.goto_head();
  EXPECT_EQ(list.delete_entry(), 1);
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.tail, nullptr);
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.delete_entry(), 0);
  EXPECT_EQ(list.goto_head(), nullptr);
  EXPECT_EQ(list.goto_tail(), nullptr);
}

TEST(DblList, WalkingPastEitherEndLosesTheCursor) {
  DBLLIST list;
  add(list, "a", 't');
  add(list, "b", 't');
  list.goto_tail();
  EXPECT_EQ(list.next(), nullptr);
  // Once the cursor is lost, neither direction brings it back: prev does not step onto the tail.
  // Only placing it again with goto_head or goto_tail does.
  EXPECT_EQ(list.next(), nullptr);
  EXPECT_EQ(list.prev(), nullptr);
  list.goto_head();
  EXPECT_EQ(list.prev(), nullptr);
  EXPECT_EQ(list.get_current(), nullptr);
}

TEST(DblList, BodiesAreCopiesThatCanBeChangedInPlace) {
  DBLLIST list;
  char data[] = "abc";
  list.add_tail(data, 4);
  data[0] = 'X';
  char* body = static_cast<char*>(list.get_current());
  EXPECT_STREQ(body, "abc");
  body[0] = 'Q';
  EXPECT_STREQ(static_cast<char*>(list.goto_head()), "Qbc");
  EXPECT_STREQ(data, "Xbc");
}

TEST(DblList, AddListAndMoveEntry) {
  DBLLIST a, b, empty;
  add(a, "1", 't');
  add(b, "2", 't');
  add(b, "3", 't');
  a.add_list(&empty);
  EXPECT_EQ(contents(a), "1");
  // The entries move rather than being copied: the source ends up empty and without a cursor,
  // while the receiver's cursor stays on "1".
  a.add_list(&b);
  EXPECT_EQ(contents(a), "123");
  EXPECT_EQ(contents(b), "");
  EXPECT_EQ(b.current, nullptr);
  EXPECT_STREQ(current(a), "1");

  a.goto_head();
  // The argument is the source: its current entry goes to the tail of the receiver. Moving "1" and
  // later "3" therefore makes "13".
  b.move_entry(&a);
  EXPECT_EQ(contents(a), "23");
  EXPECT_EQ(contents(b), "1");
  EXPECT_EQ(a.get_current(), nullptr);
  EXPECT_EQ(b.get_current(), nullptr) << "destination cursor unchanged";
  a.goto_tail();
  b.move_entry(&a);
  EXPECT_EQ(contents(a), "2");
  EXPECT_EQ(contents(b), "13");
  b.move_entry(&a);  // no current entry: nothing happens
  EXPECT_EQ(contents(b), "13");

  DBLLIST fresh;
  fresh.add_list(&b);
  EXPECT_EQ(contents(fresh), "13");
}

}  // namespace
