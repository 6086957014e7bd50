/**
 * @file cpp/board.hpp
 * @brief What both boards share in C++: the open node and its register window, and the error of
 * an Open that fails.
 */
#ifndef ZELT_CPP_BOARD_HPP
#define ZELT_CPP_BOARD_HPP

#include <cerrno>
#include <climits>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include <zelt/egapi.h>
#include <zelt/erapi.h>
#include <zelt/open_problem.h>

namespace zelt {

/**
 * @brief An Open that failed: the errno in code(), and in what() the path with the reason that the
 * tools give (zelt_open_problem()), such as the simulator to preload.
 */
class OpenError : public std::system_error {
 public:
  /** @brief The error of an Open of @p path that left @p err. @param err the errno.
   * @param path the node. @param reason why, in words. */
  OpenError(int err, std::string path, const std::string &reason)
      : std::system_error(err, std::generic_category()),
        path_(std::move(path)),
        what_(path_ + ": " + reason) {}
  /** @brief The path and the reason, one line. @return the message. */
  const char *what() const noexcept override { return what_.c_str(); }
  /** @brief The node that did not open. @return its path. */
  const std::string &path() const noexcept { return path_; }

 private:
  std::string path_, what_;
};

/**
 * @brief The simulator to preload for the libzelt.so.1 that this program runs with
 * (zelt_simulator_library()): the one of its prefix, or of its build tree.
 * @return its path, or "libzelt-sim.so" when there is none beside the library.
 */
inline std::string simulator_library() {
  char buf[PATH_MAX];
  return zelt_simulator_library(buf, sizeof buf);
}

/** @cond internal */
namespace detail {

template <class Regs>
struct Kind;
template <>
struct Kind<ZeltEgRegs> {
  static int open(volatile ZeltEgRegs **p, const char *path) { return EvgOpen(p, path); }
  static int close(int fd) { return EvgClose(fd); }
  static constexpr zelt_board_kind kind = ZELT_BOARD_GENERATOR;
};
template <>
struct Kind<ZeltErRegs> {
  static int open(volatile ZeltErRegs **p, const char *path) { return EvrOpen(p, path); }
  static int close(int fd) { return EvrClose(fd); }
  static constexpr zelt_board_kind kind = ZELT_BOARD_RECEIVER;
};

}  // namespace detail
/** @endcond */

/**
 * @brief A board opened by its device node: what zelt::Generator and zelt::Receiver share.
 *
 * It owns the board's descriptor and register window from the constructor (EvgOpen(), EvrOpen())
 * to the destructor or close() (EvgClose(), EvrClose()). It can be moved, which hands the open
 * board over and leaves the source closed, and not copied. An operation on a closed board throws
 * std::logic_error. One board object is not for several threads at once: the operations are
 * read-modify-write sequences on the board's registers (see @ref conventions "Conventions").
 *
 * @tparam Regs ZeltEgRegs or ZeltErRegs.
 */
template <class Regs>
class Board {
 public:
  /**
   * @brief Opens the node and maps the board's register window.
   * @param path the node, for example "/dev/zelt-sim/evr0".
   * @throws OpenError (a std::system_error) with the errno of the Open and the reason the tools
   *         give: a simulated node without the simulator names the simulator to preload.
   */
  explicit Board(std::string path) : path_(std::move(path)) {
    volatile Regs *regs = nullptr;
    fd_ = detail::Kind<Regs>::open(&regs, path_.c_str());
    if (fd_ < 0) {
      const int err = errno;
      char reason[512];
      char sim[PATH_MAX];
      throw OpenError(
          err, path_,
          zelt_open_problem(reason, sizeof reason, detail::Kind<Regs>::kind, path_.c_str(), err,
                            zelt_simulator_library(sim, sizeof sim)));
    }
    regs_ = regs;
  }
  /** @brief Takes the open board of @p other, which is left closed. @param other a board. */
  Board(Board &&other) noexcept
      : path_(other.path_),
        fd_(std::exchange(other.fd_, -1)),
        regs_(std::exchange(other.regs_, nullptr)) {}
  /** @brief Closes this board, then takes the open board of @p other, which is left closed.
   * @param other a board. @return this board. */
  Board &operator=(Board &&other) noexcept {
    if (this != &other) {
      release();
      path_ = other.path_;
      fd_ = std::exchange(other.fd_, -1);
      regs_ = std::exchange(other.regs_, nullptr);
    }
    return *this;
  }
  Board(const Board &) = delete;
  Board &operator=(const Board &) = delete;
  /** @brief Closes the board if it is open; an error of close(2) is not reported. */
  ~Board() { release(); }

  /** @brief Closes the board: releases its window and closes its descriptor. Closing a closed
   * board does nothing.
   * @throws std::system_error with the errno when close(2) failed (the board is closed even so).
   */
  void close() {
    if (fd_ < 0) return;
    regs_ = nullptr;
    if (detail::Kind<Regs>::close(std::exchange(fd_, -1)) < 0)
      throw std::system_error(errno, std::generic_category(), path_);
  }
  /** @brief Whether the board is open. @return false once closed or moved from. */
  bool is_open() const noexcept { return fd_ >= 0; }
  /** @brief The board's descriptor, for the C operations that take it. @return it, or -1. */
  int fd() const noexcept { return fd_; }
  /** @brief The register block, for the C operations. @return it, or nullptr when closed. */
  volatile Regs *regs() const noexcept { return regs_; }
  /** @brief The node the board was opened by. @return its path. */
  const std::string &path() const noexcept { return path_; }

 protected:
  /** @brief The register block, for operation @p op. @param op the method's name, for the
   * message. @return the block. @throws std::logic_error when the board is closed. */
  volatile Regs *p(const char *op) const {
    if (!regs_) throw std::logic_error(std::string(op) + ": the board " + path_ + " is not open");
    return regs_;
  }

 private:
  /** @cond internal */
  void release() noexcept {
    if (fd_ >= 0) detail::Kind<Regs>::close(fd_);
    fd_ = -1;
    regs_ = nullptr;
  }

  std::string path_;
  int fd_ = -1;
  volatile Regs *regs_ = nullptr;
  /** @endcond */
};

}  // namespace zelt

#endif  // ZELT_CPP_BOARD_HPP
