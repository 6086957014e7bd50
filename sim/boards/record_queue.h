// A board's queue of DEPTH records, oldest first, as the generator's Evan
// unit and the receiver's FIFO keep them: a record that finds the queue
// full is dropped.
#ifndef ZELT_SIM_RECORD_QUEUE_H
#define ZELT_SIM_RECORD_QUEUE_H

#include <array>
#include <cstddef>

namespace zelt::sim {

template <class Record, std::size_t DEPTH>
class RecordQueue {
 public:
  std::size_t size() const { return count_; }
  bool full() const { return count_ == DEPTH; }

  // False, and nothing queued, when the queue is full.
  bool push(const Record &rec) {
    if (full()) return false;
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

 private:
  std::array<Record, DEPTH> ring_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace zelt::sim

#endif
