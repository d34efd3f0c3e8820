/*
 * Checks three containers: a group of buttons with one pressed at a time, a bounded list of text
 * lines with four flags a line, and a linked list of integers walked by a built-in cursor. Lines
 * and list elements are numbered from 1, which leaves 0 free to mean no selection or not found.
 * The linked list keeps its cursor between a head and a tail that hold no element, and the helpers
 * MakeList and Values fill a list and read it back through that cursor. Much of the testing is
 * about positions just outside the valid range, which must change nothing.
 */
#include "platform/containers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/widgets.h"

namespace {

PictureButton MakeButton(uint32_t id) {
  PictureButton button;
  button.id = id;
  return button;
}

TEST(RadioGroup, SelectingMovesThePressedStateAndTheDisabledFlag) {
  PictureButton seven = MakeButton(7), nine = MakeButton(9), eleven = MakeButton(11);
  RadioGroup group;
  // The group keeps the address, as Find returns this same button later, so a button has to
  // outlive its use through the group.
  group.Add(&seven);
  group.Add(&nine);
  group.Add(&eleven);
  // 0 reports that nothing is selected, so a button with id 0 could not be told apart from that.
  EXPECT_EQ(group.SelectedId(), 0u);

  group.Select(7);
  EXPECT_EQ(seven.state, kButtonPressed);
  // The selected button is disabled while it is pressed, and it is enabled again when the
  // selection moves to another id.
  EXPECT_EQ(seven.enabled, 0);
  group.Select(9);
  EXPECT_EQ(seven.state, kButtonNormal);
  EXPECT_EQ(seven.enabled, 1);
  EXPECT_EQ(nine.state, kButtonPressed);
  EXPECT_EQ(nine.enabled, 0);
  EXPECT_EQ(eleven.state, kButtonNormal);
  EXPECT_EQ(eleven.enabled, 1);
  EXPECT_EQ(group.SelectedId(), 9u);

  group.Select(9);  // again: stays selected
  EXPECT_EQ(nine.state, kButtonPressed);
  EXPECT_EQ(nine.enabled, 0);

  group.Select(5);  // no such button: nothing changes
  EXPECT_EQ(group.SelectedId(), 9u);
  EXPECT_EQ(nine.state, kButtonPressed);
  EXPECT_EQ(nine.enabled, 0);

  EXPECT_EQ(group.Find(11), &eleven);
  EXPECT_EQ(group.Find(5), nullptr);
}

TEST(RadioGroup, HoldsAtMostNineteenButtons) {
  std::vector<PictureButton> buttons;
  // The vector is filled before any address is handed to the group, because a later push_back
  // could reallocate it and leave the group with dangling pointers.
  for (uint32_t id = 1; id <= 20; ++id) buttons.push_back(MakeButton(id));
  RadioGroup group;
  // A null button takes no place: the nineteenth real button still fits below.
  group.Add(nullptr);
  for (PictureButton& button : buttons) group.Add(&button);
  EXPECT_EQ(group.Count(), 19);
  EXPECT_EQ(group.Find(19), &buttons[18]);
  EXPECT_EQ(group.Find(20), nullptr);
  // Button 20 was turned away by the full group, so its id is unknown there and selecting it
  // leaves the button untouched.
  group.Select(20);
  EXPECT_EQ(group.SelectedId(), 0u);
  EXPECT_EQ(buttons[19].state, kButtonNormal);
}

TEST(StringList, AddCutsTextsAndSetsTheDefaultFlags) {
  StringList list;
  // Longer than a line can hold: the first 59 characters are kept and the other 11 are dropped.
  const std::string seventy(70, 'm');
  list.Add(seventy.c_str());
  list.Add("Second");
  // A null text still adds a line, an empty one, so the count rises to 3.
  list.Add(nullptr);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(std::string(list.Line(1)), std::string(59, 'm'));
  EXPECT_STREQ(list.Line(2), "Second");
  EXPECT_STREQ(list.Line(3), "");
  EXPECT_EQ(list.Flag0(2), 1);  // enabled
  EXPECT_EQ(list.Flag1(2), 0);  // not selected
  EXPECT_EQ(list.Flag2(2), 1);  // shown
  EXPECT_EQ(list.Flag3(2), 0);  // no column break

  // 117 more lines would make 120, but the list stops at 100 and ignores the rest.
  for (int i = 3; i < 120; ++i) list.Add("more");
  EXPECT_EQ(list.Count(), 100);
}

TEST(StringList, SelectMovesTheSelectionAndZeroClearsIt) {
  StringList list;
  for (const char* text : {"one", "two", "three", "four"}) list.Add(text);
  list.Select(2, 1);
  EXPECT_EQ(list.Selected(), 2u);
  EXPECT_EQ(list.Flag1(2), 1);

  list.Select(3, 0);
  EXPECT_EQ(list.Flag1(2), 0);
  EXPECT_EQ(list.Flag1(3), 0);
  EXPECT_EQ(list.Selected(), 0u);

  list.Select(4, 1);
  list.Select(1, 1);
  EXPECT_EQ(list.Flag1(4), 0);
  EXPECT_EQ(list.Flag1(1), 1);
  EXPECT_EQ(list.Selected(), 1u);
}

TEST(StringList, PositionsOutsideTheLinesAreIgnored) {
  StringList list;
  list.Add("one");
  list.Add("two");
  list.Select(2, 1);
  // With two lines, 0 lies just before the first and 3 just after the last; the largest value
  // catches a range check that overflows when it adds 1.
  for (uint32_t n : {0u, 3u, 100u, 0xFFFFFFFFu}) {
    list.SetFlag0(n, 0);
    list.Select(n, 1);
    list.SetFlag2(n, 0);
    list.SetFlag3(n, 1);
    EXPECT_EQ(list.Line(n), nullptr) << n;
    EXPECT_EQ(list.Flag0(n), 0) << n;
    EXPECT_EQ(list.Flag1(n), 0) << n;
    EXPECT_EQ(list.Flag2(n), 0) << n;
    EXPECT_EQ(list.Flag3(n), 0) << n;
  }
  // The ignored Select calls must not drop the earlier selection either.
  EXPECT_EQ(list.Selected(), 2u);
  EXPECT_EQ(list.Flag1(2), 1);
  for (uint32_t n : {1u, 2u}) {
    EXPECT_EQ(list.Flag0(n), 1);
    EXPECT_EQ(list.Flag2(n), 1);
    EXPECT_EQ(list.Flag3(n), 0);
  }
}

TEST(StringList, ClearEmptiesTheLinesButKeepsTheSelectedNumber) {
  StringList list;
  list.Add("one");
  list.Add("two");
  list.Select(2, 1);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Line(1), nullptr);
  // The number now refers to no line, so a caller has to check it against Count or select again
  // after Clear.
  EXPECT_EQ(list.Selected(), 2u);
  list.Add("fresh");
  EXPECT_EQ(list.Flag1(1), 0);
  EXPECT_EQ(list.Flag2(1), 1);
}

// Moves the list's own cursor and leaves it on the tail, so a test that needs the cursor elsewhere
// has to place it again after this call.
std::vector<uintptr_t> Values(LinkedList& list) {
  std::vector<uintptr_t> values;
  for (list.MoveFirst(); !list.IsAtLast(); list.MoveNext()) values.push_back(list.Current());
  return values;
}

// The caller owns the returned list; the tests hand it to a unique_ptr.
LinkedList* MakeList(std::initializer_list<uintptr_t> values) {
  LinkedList* list = new LinkedList;
  for (uintptr_t v : values) list->PushBack(v);
  return list;
}

TEST(LinkedList, PositionsOfTenTwentyThirty) {
  std::unique_ptr<LinkedList> list(MakeList({10, 20, 30}));
  // The new value takes position 2 and pushes 20 to position 3, which is where IndexOf finds it
  // below.
  ASSERT_NE(list->InsertAt(2, 15), nullptr);
  EXPECT_EQ(Values(*list), (std::vector<uintptr_t>{10, 15, 20, 30}));
  EXPECT_EQ(list->At(4), 30u);
  EXPECT_EQ(list->IndexOf(20), 3);
  EXPECT_EQ(list->IndexOf(99), 0);
  EXPECT_EQ(list->RemoveAt(1), 10u);
  EXPECT_EQ(Values(*list), (std::vector<uintptr_t>{15, 20, 30}));
  EXPECT_EQ(list->Count(), 3);

  ASSERT_NE(list->InsertAt(9, 40), nullptr);  // past the end: appended
  ASSERT_NE(list->InsertAt(1, 5), nullptr);
  EXPECT_EQ(Values(*list), (std::vector<uintptr_t>{5, 15, 20, 30, 40}));
  list->SetAt(3, 25);
  EXPECT_EQ(list->Front(), 5u);
  EXPECT_EQ(list->Back(), 40u);
  EXPECT_EQ(list->At(3), 25u);
  EXPECT_EQ(list->PopFront(), 5u);
  EXPECT_EQ(list->Front(), 15u);
  list->PushFront(1);
  EXPECT_EQ(Values(*list), (std::vector<uintptr_t>{1, 15, 25, 30, 40}));
}

TEST(LinkedList, WalkingWithTheCursor) {
  std::unique_ptr<LinkedList> list(MakeList({1, 2, 3}));
  list->MoveFirst();
  // MoveFirst goes to the first element, while IsAtFirst asks for the head in front of it, so the
  // two do not match in a filled list.
  EXPECT_FALSE(list->IsAtFirst());
  // From element 1 the steps reach 2, 3 and then the tail, which ends a walk.
  for (int i = 0; i < 3; ++i) list->MoveNext();
  EXPECT_TRUE(list->IsAtLast());
  list->MoveNext();  // the tail stays
  EXPECT_TRUE(list->IsAtLast());
  EXPECT_EQ(list->Current(), 0u);
  list->MovePrev();
  EXPECT_EQ(list->Current(), 3u);

  list->MoveLast();
  EXPECT_EQ(list->Current(), 3u);
  for (int i = 0; i < 3; ++i) list->MovePrev();
  EXPECT_TRUE(list->IsAtFirst());
  list->MovePrev();  // the head stays
  EXPECT_TRUE(list->IsAtFirst());
  list->MoveNext();
  EXPECT_EQ(list->Current(), 1u);

  list->MoveTo(2);
  EXPECT_EQ(list->Current(), 2u);
  list->MoveTo(0);  // stays
  EXPECT_EQ(list->Current(), 2u);
  list->MoveTo(7);  // on the tail
  EXPECT_TRUE(list->IsAtLast());
}

// With no elements, a loop from MoveFirst until IsAtLast ends before its body runs, and reads and
// removals give 0. A stored 0 would look the same as nothing.
TEST(LinkedList, AnEmptyListIsAtFirstAndAtLast) {
  LinkedList list;
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_TRUE(list.IsAtFirst());
  EXPECT_TRUE(list.IsAtLast());
  list.MoveFirst();
  EXPECT_EQ(list.Current(), 0u);
  list.MoveLast();
  EXPECT_EQ(list.Current(), 0u);
  EXPECT_EQ(list.Front(), 0u);
  EXPECT_EQ(list.Back(), 0u);
  EXPECT_EQ(list.PopFront(), 0u);
  EXPECT_EQ(list.RemoveCurrent(), 0u);
  EXPECT_EQ(list.Count(), 0);
  ASSERT_NE(list.InsertAt(1, 8), nullptr);
  EXPECT_EQ(Values(list), (std::vector<uintptr_t>{8}));
}

TEST(LinkedList, RemovalsAndTheCursor) {
  LinkedList list;
  list.PushBack(1);
  list.PushBack(2);
  ListNode* last = list.PushBack(3);
  ASSERT_NE(last, nullptr);
  // After the last element stands the tail, which is never removed.
  EXPECT_EQ(list.RemoveAfter(last), 0u);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Back(), 3u);

  // A cursor on the removed node moves to the node after it.
  list.MoveTo(2);
  EXPECT_EQ(list.RemoveCurrent(), 2u);
  EXPECT_EQ(list.Current(), 3u);
  // The cursor has already moved on to 3, so this removes the next element without a MoveNext;
  // calling one in between would skip it.
  EXPECT_EQ(list.RemoveCurrent(), 3u);
  EXPECT_TRUE(list.IsAtLast());
  EXPECT_EQ(list.RemoveCurrent(), 0u);  // on the tail
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(Values(list), (std::vector<uintptr_t>{1}));
}

TEST(LinkedList, PositionsOutsideTheElementsTouchNoSentinel) {
  std::unique_ptr<LinkedList> list(MakeList({10, 20, 30}));
  // The cursor on an element: position 0 must not act on it.
  list->MoveTo(2);
  // MoveTo(0) leaves the cursor in place, so an access that merely moved and then used the cursor
  // would hit 20 here.
  EXPECT_EQ(list->At(0), 0u);
  list->SetAt(0, 99);
  EXPECT_EQ(list->RemoveAt(0), 0u);
  EXPECT_EQ(list->RemoveAt(-1), 0u);
  EXPECT_EQ(list->InsertAt(0, 99), nullptr);
  EXPECT_EQ(Values(*list), (std::vector<uintptr_t>{10, 20, 30}));

  // Past the end the cursor stands on the tail, whose value stays 0.
  list->SetAt(4, 99);
  EXPECT_EQ(list->At(4), 0u);
  EXPECT_EQ(list->RemoveAt(4), 0u);
  EXPECT_EQ(list->Back(), 30u);
  EXPECT_EQ(list->IndexOf(99), 0);
  EXPECT_EQ(list->Count(), 3);

  // The cursor on the head: nothing is removed or written.
  list->MoveFirst();
  // One step back from the first element is the head, which MoveFirst alone does not reach.
  list->MovePrev();
  ASSERT_TRUE(list->IsAtFirst());
  EXPECT_EQ(list->RemoveCurrent(), 0u);
  list->SetAt(0, 99);
  EXPECT_EQ(list->Current(), 0u);
  EXPECT_EQ(list->Front(), 10u);
  EXPECT_EQ(Values(*list), (std::vector<uintptr_t>{10, 20, 30}));

  // Nothing goes after the tail.
  list->MoveLast();
  list->MoveNext();
  EXPECT_EQ(list->RemoveAfter(nullptr), 0u);
  EXPECT_EQ(list->InsertAfter(nullptr, 5), nullptr);
  EXPECT_EQ(Values(*list), (std::vector<uintptr_t>{10, 20, 30}));
}

TEST(LinkedList, NestedWalksRestoreTheOuterCursor) {
  std::unique_ptr<LinkedList> list(MakeList({1, 2, 3}));
  std::vector<std::pair<uintptr_t, uintptr_t>> pairs;
  // Both loops share the single cursor. Without saving and restoring it, the inner walk would
  // leave it on the tail and the outer loop would end after 3 pairs instead of 9.
  for (list->MoveFirst(); !list->IsAtLast(); list->MoveNext()) {
    uintptr_t outer = list->Current();
    LinkedListState saved;
    list->SaveState(&saved);
    for (list->MoveFirst(); !list->IsAtLast(); list->MoveNext()) {
      pairs.emplace_back(outer, list->Current());
    }
    // Has to run before the outer MoveNext, so that the step starts from the outer element again.
    list->RestoreState(saved);
  }
  EXPECT_EQ(pairs.size(), 9u);
  EXPECT_EQ(pairs.front(), (std::pair<uintptr_t, uintptr_t>{1, 1}));
  EXPECT_EQ(pairs.back(), (std::pair<uintptr_t, uintptr_t>{3, 3}));

  // A record of another list is not taken.
  std::unique_ptr<LinkedList> other(MakeList({7}));
  LinkedListState foreign;
  other->SaveState(&foreign);
  list->MoveTo(2);
  list->RestoreState(foreign);
  EXPECT_EQ(list->Current(), 2u);
  EXPECT_EQ(list->Count(), 3);
}

TEST(LinkedList, ClearEmptiesAndTheListCanBeRefilled) {
  std::unique_ptr<LinkedList> list(MakeList({1, 2, 3, 4}));
  // Puts the cursor on a node that Clear is about to remove; afterwards it must stand on the tail,
  // not on the removed node.
  list->MoveTo(2);
  list->Clear();
  EXPECT_TRUE(list->IsEmpty());
  EXPECT_EQ(list->Front(), 0u);
  EXPECT_TRUE(list->IsAtLast());
  list->PushBack(5);
  list->PushFront(4);
  EXPECT_EQ(Values(*list), (std::vector<uintptr_t>{4, 5}));
  EXPECT_EQ(list->Count(), 2);
}

}  // namespace
