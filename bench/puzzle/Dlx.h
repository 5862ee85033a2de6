#pragma once
// A plain exact-cover solver for the benchmarks' side-by-side figures:
// Knuth's Algorithm X with dancing links, choosing the primary item with the
// fewest remaining options first. Secondary items are kept out of the item
// list, so an option using one still removes the others that use it, but
// they need not be covered. Built once from the DLX1 text of the
// `exact-cover` export; every Solve() leaves the links as it found them.

#include <cstddef>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

class Dlx {
 public:
  explicit Dlx(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line)) throw std::invalid_argument("exact-cover text without an item line");
    std::istringstream items(line);
    std::vector<std::string> names;
    std::size_t primaries = 0;
    bool secondary = false;
    for (std::string name; items >> name;) {
      if (name == "|") {
        secondary = true;
        continue;
      }
      names.push_back(name);
      if (!secondary) ++primaries;
    }
    // Node 0 is the root; nodes 1..items are the item headers.
    const std::size_t headers = names.size();
    Grow(headers + 1);
    for (std::size_t i = 0; i <= headers; ++i) {
      up_[i] = down_[i] = static_cast<int>(i);
      column_[i] = static_cast<int>(i);
    }
    // Primary headers form the circular list through the root.
    for (std::size_t i = 0; i <= primaries; ++i) {
      right_[i] = static_cast<int>(i == primaries ? 0 : i + 1);
      left_[i] = static_cast<int>(i == 0 ? primaries : i - 1);
    }
    for (std::size_t i = primaries + 1; i <= headers; ++i) left_[i] = right_[i] = static_cast<int>(i);
    size_.assign(headers + 1, 0);
    std::map<std::string, int> index;
    for (std::size_t i = 0; i < headers; ++i) index[names[i]] = static_cast<int>(i + 1);

    while (std::getline(in, line)) {
      std::istringstream option(line);
      int first = -1;
      for (std::string name; option >> name;) {
        auto it = index.find(name);
        if (it == index.end()) throw std::invalid_argument("option names an unknown item " + name);
        const int c = it->second;
        const int n = static_cast<int>(left_.size());
        Grow(left_.size() + 1);
        column_[static_cast<std::size_t>(n)] = c;
        row_[static_cast<std::size_t>(n)] = options_;
        up_[static_cast<std::size_t>(n)] = up_[static_cast<std::size_t>(c)];
        down_[static_cast<std::size_t>(n)] = c;
        down_[static_cast<std::size_t>(up_[static_cast<std::size_t>(c)])] = n;
        up_[static_cast<std::size_t>(c)] = n;
        ++size_[static_cast<std::size_t>(c)];
        if (first < 0) {
          first = n;
          left_[static_cast<std::size_t>(n)] = right_[static_cast<std::size_t>(n)] = n;
        } else {
          left_[static_cast<std::size_t>(n)] = left_[static_cast<std::size_t>(first)];
          right_[static_cast<std::size_t>(n)] = first;
          right_[static_cast<std::size_t>(left_[static_cast<std::size_t>(first)])] = n;
          left_[static_cast<std::size_t>(first)] = n;
        }
      }
      if (first >= 0) ++options_;
    }
  }

  // Number of exact covers, counting up to `limit`.
  int Solve(int limit) {
    limit_ = limit;
    found_ = 0;
    Search();
    return found_;
  }

  int Options() const { return options_; }

 private:
  void Grow(std::size_t n) {
    left_.resize(n);
    right_.resize(n);
    up_.resize(n);
    down_.resize(n);
    column_.resize(n);
    row_.resize(n);
  }

  void Cover(int c) {
    right_[static_cast<std::size_t>(left_[U(c)])] = right_[U(c)];
    left_[static_cast<std::size_t>(right_[U(c)])] = left_[U(c)];
    for (int i = down_[U(c)]; i != c; i = down_[U(i)])
      for (int j = right_[U(i)]; j != i; j = right_[U(j)]) {
        up_[static_cast<std::size_t>(down_[U(j)])] = up_[U(j)];
        down_[static_cast<std::size_t>(up_[U(j)])] = down_[U(j)];
        --size_[static_cast<std::size_t>(column_[U(j)])];
      }
  }

  void Uncover(int c) {
    for (int i = up_[U(c)]; i != c; i = up_[U(i)])
      for (int j = left_[U(i)]; j != i; j = left_[U(j)]) {
        ++size_[static_cast<std::size_t>(column_[U(j)])];
        up_[static_cast<std::size_t>(down_[U(j)])] = j;
        down_[static_cast<std::size_t>(up_[U(j)])] = j;
      }
    right_[static_cast<std::size_t>(left_[U(c)])] = c;
    left_[static_cast<std::size_t>(right_[U(c)])] = c;
  }

  // True when the limit is reached (the links are restored either way).
  bool Search() {
    if (right_[0] == 0) return ++found_ >= limit_;
    int best = right_[0];
    for (int c = right_[0]; c != 0; c = right_[U(c)])
      if (size_[U(c)] < size_[U(best)]) best = c;
    if (size_[U(best)] == 0) return false;
    Cover(best);
    bool done = false;
    for (int r = down_[U(best)]; r != best && !done; r = down_[U(r)]) {
      for (int j = right_[U(r)]; j != r; j = right_[U(j)]) Cover(column_[U(j)]);
      done = Search();
      for (int j = left_[U(r)]; j != r; j = left_[U(j)]) Uncover(column_[U(j)]);
    }
    Uncover(best);
    return done;
  }

  static std::size_t U(int i) { return static_cast<std::size_t>(i); }

  std::vector<int> left_, right_, up_, down_, column_, row_, size_;
  int options_ = 0;
  int limit_ = 0;
  int found_ = 0;
};
