// The writing side of the stream conversion: pieces are written in the order
// they were read, whichever thread converted them. The turn is the number of
// the piece to write next, or stopped once the last piece has been written or
// the run has failed. A thread whose turn is near waits for it awake for a
// moment before it sleeps (awake.hpp): the turn usually comes within a
// write's time.
#ifndef PELMORA_WRITETURN_HPP
#define PELMORA_WRITETURN_HPP

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace pelmora {

class WriteTurn {
 public:
  // Waits until it is the turn of the piece with this number (true) or the
  // run has stopped (false).
  bool await(std::size_t number);
  // After the piece whose turn it was: the turn passes to the next piece, or
  // the run stops (the piece was the last, or its write failed).
  void pass(std::size_t number, bool goOn);
  bool stopped() const;
  // Waits until the run has stopped.
  void awaitStop();

 private:
  static constexpr std::size_t STOPPED = ~std::size_t{0};
  void set(std::size_t turn);
  // Sleeps until the condition (on the turn) holds, counted in sleepers.
  template <class Condition>
  void sleep(std::atomic<int>& sleepers, Condition condition);

  // Set without the mutex; a thread that sleeps looks at it under the mutex,
  // after it has counted itself among the sleepers.
  std::atomic<std::size_t> turn_{0};
  // Those asleep until a turn comes, and those asleep until the run stops
  // (woken by the stop alone, not by every turn that passes).
  std::atomic<int> turnSleepers_{0};
  std::atomic<int> stopSleepers_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
};

}  // namespace pelmora

#endif
