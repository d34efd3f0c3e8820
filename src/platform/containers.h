// Small containers of the mission editor: a radio group of picture buttons, a fixed list of
// short texts with per-line flags (the popup menus), and a doubly linked list of values with a
// cursor (the mission document's units, waypoints and commands). None is used in a flight.
#pragma once

#include <cstddef>
#include <cstdint>

struct PictureButton;

// Keeps one of up to 19 picture buttons selected: the selected one is shown pressed and can't be
// clicked again.
class RadioGroup {
 public:
  static constexpr int kMaxButtons = 19;

  RadioGroup() = default;

  // Appends a button; ignored for null or when the group is full.
  void Add(PictureButton* button);
  // The button with that id, or null.
  PictureButton* Find(uint32_t id) const;
  // Selects the button with that id: the previous one returns to normal and is enabled again,
  // the new one is pressed and disabled, and the active panes are redrawn. An id that no button
  // of the group has changes nothing.
  void Select(uint32_t id);

  uint32_t SelectedId() const { return selectedId_; }
  int Count() const { return count_; }

 private:
  PictureButton* buttons_[kMaxButtons] = {};
  int count_ = 0;
  uint32_t selectedId_ = 0;  // 0 none
};

// Up to 100 lines of at most 59 characters, numbered from 1, each with the flags enabled,
// selected, shown and column break.
class StringList {
 public:
  static constexpr uint16_t kMaxLines = 100;
  static constexpr size_t kTextSize = 60;  // 59 characters and a NUL

  StringList() = default;

  // Empties the list. The selected line number stays as it was.
  void Clear() { count_ = 0; }
  // Appends a line (the text cut to 59 characters) enabled, not selected, shown, without a
  // column break; ignored when 100 lines are held.
  void Add(const char* text);

  // Setters; each is ignored for n outside 1..Count().
  void SetFlag0(uint32_t n, uint8_t v);  // enabled
  // Clears the previously selected line's flag, sets line n's to v; the selection becomes n
  // when v > 0, else none.
  void Select(uint32_t n, uint8_t v);
  void SetFlag2(uint32_t n, uint8_t v);  // shown
  void SetFlag3(uint32_t n, uint8_t v);  // column break

  // Getters; null or 0 for n outside 1..Count().
  const char* Line(uint32_t n) const;
  uint8_t Flag0(uint32_t n) const;  // enabled
  uint8_t Flag1(uint32_t n) const;  // selected
  uint8_t Flag2(uint32_t n) const;  // shown
  uint8_t Flag3(uint32_t n) const;  // column break
  uint16_t Count() const { return count_; }
  uint32_t Selected() const { return selected_; }

  // Shows the list as a popup menu at (x, y) of the current port; the chosen line number or 0.
  uint32_t ShowPopup(int32_t x, int32_t y) const;

 private:
  struct LineRecord {
    char text[kTextSize];
    uint8_t enabled, selected, shown, columnBreak;
  };
  const LineRecord* At(uint32_t n) const { return InRange(n) ? &lines_[n - 1] : nullptr; }
  LineRecord* At(uint32_t n) { return InRange(n) ? &lines_[n - 1] : nullptr; }
  bool InRange(uint32_t n) const { return n >= 1 && n <= count_; }

  LineRecord lines_[kMaxLines] = {};
  uint16_t count_ = 0;
  uint32_t selected_ = 0;  // 0 none
};

// A node of a LinkedList; the two sentinels hold 0.
struct ListNode {
  ListNode* next;
  ListNode* prev;
  uintptr_t value;
};

// Where a list stands (SaveState/RestoreState), so that a list can be walked inside another walk
// of the same list.
struct LinkedListState {
  ListNode* head;
  ListNode* tail;
  ListNode* cursor;
  int32_t count;
};

// A doubly linked list of non-zero values (usually pointers, owned by the list's owner) between a
// head and a tail sentinel, with a cursor that may stand on a sentinel. Positions count from 1.
// The list owns its nodes, not the values.
class LinkedList {
 public:
  LinkedList();
  ~LinkedList();
  LinkedList(const LinkedList&) = delete;
  LinkedList& operator=(const LinkedList&) = delete;

  // A new node after `node` (any node of this list but the tail); the cursor moves to it.
  // Null, and nothing inserted, when memory is short.
  ListNode* InsertAfter(ListNode* node, uintptr_t value);
  // Unlinks and frees the node after `node` and returns its value; a cursor on it moves to the
  // node after it. 0, and nothing changed, when that is a sentinel.
  uintptr_t RemoveAfter(ListNode* node);
  ListNode* PushFront(uintptr_t value);
  ListNode* PushBack(uintptr_t value);

  // For n > 0 the cursor walks from the head n steps, stopping at the tail: it ends on element
  // n, or on the tail when n > Count(). Otherwise it stays where it is.
  void MoveTo(int32_t n);
  // The value becomes element n (appended when n > Count()); ignored for n < 1.
  ListNode* InsertAt(int32_t n, uintptr_t value);
  // MoveTo(n), then element n's value becomes `value`; nothing is written for n outside
  // 1..Count().
  void SetAt(int32_t n, uintptr_t value);
  // Removes the first element and returns its value; 0 when empty.
  uintptr_t PopFront();
  // Removes the element under the cursor (the cursor moves to the next node) and returns its
  // value; 0, and nothing removed, when the cursor is on a sentinel.
  uintptr_t RemoveCurrent();
  // MoveTo(n), then removes element n; 0, and nothing removed, for n outside 1..Count().
  uintptr_t RemoveAt(int32_t n);

  uintptr_t Front() const;    // 0 when empty
  uintptr_t Back() const;     // 0 when empty
  uintptr_t Current() const;  // 0 on a sentinel
  // MoveTo(n) and element n's value; 0 for n outside 1..Count().
  uintptr_t At(int32_t n);
  // The position of the first element holding `value`; 0 when absent.
  int32_t IndexOf(uintptr_t value) const;

  // On the first element, or on the head when empty.
  void MoveFirst();
  // On the last element, or on the tail when empty.
  void MoveLast();
  void MoveNext();  // one step along next (the tail stays)
  void MovePrev();  // one step along previous (the head stays)

  int32_t Count() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }
  // True when the list is empty or the cursor is before the first element (on the head).
  bool IsAtFirst() const;
  // True when the list is empty or the cursor is past the last element (on the tail).
  bool IsAtLast() const;

  // Removes every element.
  void Clear();

  void SaveState(LinkedListState* record) const;
  // Puts the cursor back where it was saved; the count stays the list's own. Ignores a record
  // that was not saved from this list.
  void RestoreState(const LinkedListState& record);

 private:
  bool IsSentinel(const ListNode* node) const { return node == head_ || node == tail_; }
  bool InRange(int32_t n) const { return n >= 1 && n <= count_; }

  ListNode* head_ = nullptr;  // both null only when memory was short at construction
  ListNode* tail_ = nullptr;
  ListNode* cursor_ = nullptr;
  int32_t count_ = 0;
};
