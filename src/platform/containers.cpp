/*
 * Keeps the state behind three independent containers: a button group with one pressed button, a
 * fixed array of flagged text lines, and a linked list walked by a cursor. The first two ignore
 * additions once their arrays are full. The list allocates each node and keeps its elements
 * between two sentinels, so linking and unlinking need no special case at the ends. Insertions
 * pass through InsertAfter and removals through RemoveAfter, which keep links, count and cursor in
 * step. Access by position moves the same cursor, so it disturbs a walk in progress unless
 * SaveState and RestoreState surround it.
 */
#include "platform/containers.h"

#include <cstring>

#include "platform/fixed_math.h"
#include "platform/widgets.h"

// ---------------------------------------------------------------------------------------------
// RadioGroup

void RadioGroup::Add(PictureButton* button) {
  if (button == nullptr || count_ >= kMaxButtons) return;
  buttons_[count_++] = button;
}

PictureButton* RadioGroup::Find(uint32_t id) const {
  for (int i = 0; i < count_; ++i) {
    if (buttons_[i]->id == id) return buttons_[i];
  }
  return nullptr;
}

void RadioGroup::Select(uint32_t id) {
  PictureButton* chosen = Find(id);
  if (chosen == nullptr) return;
  // The old button is released before the new one is pressed, so selecting the current button
  // again still leaves it pressed and disabled.
  if (PictureButton* previous = Find(selectedId_)) {
    SetButtonState(previous, kButtonNormal);
    EnableButton(previous);
  }
  SetButtonState(chosen, kButtonPressed);
  DisableButton(chosen);
  selectedId_ = id;
  RedrawActivePanes();
}

// ---------------------------------------------------------------------------------------------
// StringList

void StringList::Add(const char* text) {
  if (count_ >= kMaxLines) return;
  // Clear resets only the count, so a reused slot still holds its former text and flags; all of
  // them are written anew here.
  LineRecord& line = lines_[count_++];
  std::memset(line.text, 0, sizeof line.text);
  // At most 59 characters go into the 60 zeroed bytes, so a longer text still ends in a NUL.
  if (text != nullptr) std::strncpy(line.text, text, kTextSize - 1);
  line.enabled = 1;
  line.selected = 0;
  line.shown = 1;
  line.columnBreak = 0;
}

void StringList::SetFlag0(uint32_t n, uint8_t v) {
  if (LineRecord* line = At(n)) line->enabled = v;
}

void StringList::Select(uint32_t n, uint8_t v) {
  LineRecord* line = At(n);
  if (line == nullptr) return;
  // Clearing comes first so that selecting the same line again keeps its new flag. After Clear the
  // old number may lie past the end; At then gives null and there is nothing to reset.
  if (LineRecord* previous = At(selected_)) previous->selected = 0;
  line->selected = v;
  selected_ = v > 0 ? n : 0;
}

void StringList::SetFlag2(uint32_t n, uint8_t v) {
  if (LineRecord* line = At(n)) line->shown = v;
}

void StringList::SetFlag3(uint32_t n, uint8_t v) {
  if (LineRecord* line = At(n)) line->columnBreak = v;
}

const char* StringList::Line(uint32_t n) const {
  const LineRecord* line = At(n);
  return line != nullptr ? line->text : nullptr;
}

uint8_t StringList::Flag0(uint32_t n) const {
  const LineRecord* line = At(n);
  return line != nullptr ? line->enabled : 0;
}

uint8_t StringList::Flag1(uint32_t n) const {
  const LineRecord* line = At(n);
  return line != nullptr ? line->selected : 0;
}

uint8_t StringList::Flag2(uint32_t n) const {
  const LineRecord* line = At(n);
  return line != nullptr ? line->shown : 0;
}

uint8_t StringList::Flag3(uint32_t n) const {
  const LineRecord* line = At(n);
  return line != nullptr ? line->columnBreak : 0;
}

uint32_t StringList::ShowPopup(int32_t x, int32_t y) const { return ShowPopupMenu(this, x, y); }

// ---------------------------------------------------------------------------------------------
// LinkedList

LinkedList::LinkedList() {
  head_ = static_cast<ListNode*>(AllocZeroed(int32_t(sizeof(ListNode))));
  tail_ = static_cast<ListNode*>(AllocZeroed(int32_t(sizeof(ListNode))));
  if (head_ == nullptr || tail_ == nullptr) {
    // Without both sentinels the list stays empty and refuses every insertion.
    FreeBlock(head_);
    FreeBlock(tail_);
    head_ = tail_ = nullptr;
    return;
  }
  // The outer links lead back to the sentinels themselves, so MoveNext and MovePrev stop at the
  // ends without a test and never reach a null link.
  head_->prev = head_;
  head_->next = tail_;
  tail_->prev = head_;
  tail_->next = tail_;
  cursor_ = head_;
}

LinkedList::~LinkedList() {
  Clear();
  FreeBlock(head_);
  FreeBlock(tail_);
}

ListNode* LinkedList::InsertAfter(ListNode* node, uintptr_t value) {
  // The tail is refused because a node behind it would lie outside the list.
  if (node == nullptr || head_ == nullptr || node == tail_) return nullptr;
  ListNode* created = static_cast<ListNode*>(AllocZeroed(int32_t(sizeof(ListNode))));
  if (created == nullptr) return nullptr;
  created->value = value;
  created->prev = node;
  created->next = node->next;
  // The old neighbour is reached through node->next, so this must come before that link changes;
  // otherwise the new node would become its own predecessor.
  node->next->prev = created;
  node->next = created;
  cursor_ = created;
  ++count_;
  return created;
}

uintptr_t LinkedList::RemoveAfter(ListNode* node) {
  if (node == nullptr || head_ == nullptr) return 0;
  ListNode* removed = node->next;
  // This covers the empty list, the last element and the tail, whose next is itself, so a sentinel
  // is never unlinked or freed here.
  if (IsSentinel(removed)) return 0;
  removed->prev->next = removed->next;
  removed->next->prev = removed->prev;
  // The cursor has to leave the node, and the value has to be read, before the block is freed.
  if (cursor_ == removed) cursor_ = removed->next;
  --count_;
  uintptr_t value = removed->value;
  FreeBlock(removed);
  return value;
}

ListNode* LinkedList::PushFront(uintptr_t value) { return InsertAfter(head_, value); }

ListNode* LinkedList::PushBack(uintptr_t value) {
  return tail_ != nullptr ? InsertAfter(tail_->prev, value) : nullptr;
}

void LinkedList::MoveTo(int32_t n) {
  if (n <= 0 || head_ == nullptr) return;
  cursor_ = head_;
  // With 3 elements, n = 2 ends on the second, and n = 9 stops on the tail after 4 steps.
  for (int32_t i = 0; i < n && cursor_ != tail_; ++i) cursor_ = cursor_->next;
}

ListNode* LinkedList::InsertAt(int32_t n, uintptr_t value) {
  if (n < 1 || head_ == nullptr) return nullptr;
  MoveTo(n);
  // Inserting behind the cursor's predecessor puts the value in front of element n. With 3
  // elements, n = 2 links it between the first and second; n = 9 leaves the cursor on the tail, so
  // it follows the third.
  return InsertAfter(cursor_->prev, value);
}

void LinkedList::SetAt(int32_t n, uintptr_t value) {
  MoveTo(n);
  // The range test keeps the write off the sentinels and off whatever element the cursor was left
  // on when n is below 1.
  if (InRange(n)) cursor_->value = value;
}

uintptr_t LinkedList::PopFront() { return RemoveAfter(head_); }

uintptr_t LinkedList::RemoveCurrent() {
  if (cursor_ == nullptr || IsSentinel(cursor_)) return 0;
  return RemoveAfter(cursor_->prev);
}

uintptr_t LinkedList::RemoveAt(int32_t n) {
  MoveTo(n);
  return InRange(n) ? RemoveCurrent() : 0;
}

uintptr_t LinkedList::Front() const { return count_ > 0 ? head_->next->value : 0; }

uintptr_t LinkedList::Back() const { return count_ > 0 ? tail_->prev->value : 0; }

uintptr_t LinkedList::Current() const {
  return cursor_ != nullptr && !IsSentinel(cursor_) ? cursor_->value : 0;
}

uintptr_t LinkedList::At(int32_t n) {
  MoveTo(n);
  return InRange(n) ? cursor_->value : 0;
}

int32_t LinkedList::IndexOf(uintptr_t value) const {
  if (head_ == nullptr) return 0;
  int32_t position = 1;
  // Compares along the links without touching the cursor, so it can be called during a walk.
  for (const ListNode* node = head_->next; node != tail_; node = node->next, ++position) {
    if (node->value == value) return position;
  }
  return 0;
}

void LinkedList::MoveFirst() {
  if (head_ != nullptr) cursor_ = count_ > 0 ? head_->next : head_;
}

void LinkedList::MoveLast() {
  if (tail_ != nullptr) cursor_ = count_ > 0 ? tail_->prev : tail_;
}

void LinkedList::MoveNext() {
  if (cursor_ != nullptr) cursor_ = cursor_->next;
}

void LinkedList::MovePrev() {
  if (cursor_ != nullptr) cursor_ = cursor_->prev;
}

bool LinkedList::IsAtFirst() const { return count_ == 0 || cursor_ == head_; }

// The cursor has to be past the last element, not on it, so a loop of MoveFirst, Current and
// MoveNext that ends here also visits the last one.
bool LinkedList::IsAtLast() const { return count_ == 0 || cursor_ == tail_; }

void LinkedList::Clear() {
  if (head_ == nullptr) return;
  while (head_->next != tail_) PopFront();
}

void LinkedList::SaveState(LinkedListState* record) const {
  if (record == nullptr) return;
  record->head = head_;
  record->tail = tail_;
  record->cursor = cursor_;
  record->count = count_;
}

void LinkedList::RestoreState(const LinkedListState& record) {
  // The saved pointer is taken as it is, so its node must still be in the list: removing that
  // element between save and restore would leave the cursor on freed memory.
  if (head_ == nullptr || record.head != head_ || record.tail != tail_) return;
  // The count is the list's own: a walk does not change it, and a stale copy would not match
  // the nodes.
  cursor_ = record.cursor;
}
