// A board's queue of DEPTH records, oldest first, as the generator's Evan
// unit and the receiver's FIFO keep them: a record that finds the queue
// full is dropped, and counted. Plain data, so it lives in the system's
// memory as it is.
#ifndef ZELT_SIM_RECORD_QUEUE_H
#define ZELT_SIM_RECORD_QUEUE_H

#include <cstddef>
#include <cstdint>

namespace zelt::sim {

template <class Record, std::size_t DEPTH>
class RecordQueue {
 public:
  std::size_t size() const { return count_; }
  bool full() const { return count_ >= DEPTH; }
  std::uint64_t dropped() const { return dropped_; }

  // False, and nothing queued, when the queue is full.
  bool push(const Record &rec) {
    if (full()) {
      ++dropped_;
      return false;
    }
    ring_[(head_ + count_) % DEPTH] = rec;
    ++count_;
    return true;
  }

  // The oldest record, and taking it out; only while size() > 0.
  const Record &front() const { return ring_[head_]; }
  void pop() {
    head_ = (head_ + 1) % DEPTH;
    --count_;
  }

  void clear() { head_ = count_ = 0; }

  // Back within bounds after a process died in the middle of a change.
  void repair() {
    head_ %= DEPTH;
    if (count_ > DEPTH) count_ = DEPTH;
  }

 private:
  Record ring_[DEPTH];
  std::uint32_t head_;
  std::uint32_t count_;
  std::uint64_t dropped_;
};

}  // namespace zelt::sim

#endif
