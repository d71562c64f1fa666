// The UART's byte queue: first in, first out, also across the drop of its read part while
// bytes still wait.
#include "platform/byte_fifo.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

TEST(ByteFifo, KeepsTheOrderAcrossDroppingItsReadPart) {
  pc::ByteFifo fifo;
  std::uint8_t next_in = 0;
  std::uint8_t next_out = 0;
  // Far more bytes than ever wait at once, so that the read part is dropped many times
  // with bytes still waiting behind it.
  for (int round = 0; round < 50; ++round) {
    for (int i = 0; i < 100; ++i) fifo.push(next_in++);
    const std::array<std::uint8_t, 3> run{next_in, static_cast<std::uint8_t>(next_in + 1),
                                          static_cast<std::uint8_t>(next_in + 2)};
    fifo.push(run);
    next_in = static_cast<std::uint8_t>(next_in + run.size());
    for (int i = 0; i < 90; ++i) {
      ASSERT_EQ(fifo.front(), next_out);
      ASSERT_EQ(fifo.pop(), next_out++);
    }
  }
  EXPECT_EQ(fifo.size(), 50u * 13u);
  while (!fifo.empty()) ASSERT_EQ(fifo.pop(), next_out++);
  EXPECT_EQ(next_out, next_in);
  fifo.push(7);
  EXPECT_EQ(fifo.size(), 1u);
  fifo.clear();
  EXPECT_TRUE(fifo.empty());
}

TEST(ByteFifo, ShowsWhatWaitsAndDropsItsFrontInPieces) {
  pc::ByteFifo fifo;
  std::uint8_t next_in = 0;
  std::uint8_t next_out = 0;
  for (int round = 0; round < 40; ++round) {
    for (int i = 0; i < 150; ++i) fifo.push(next_in++);
    // Pieces of a few sizes, each checked against the order before it is dropped.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{64}, std::size_t{70}}) {
      const auto waiting = fifo.waiting();
      ASSERT_EQ(waiting.size(), fifo.size());
      for (std::size_t i = 0; i < piece; ++i) {
        ASSERT_EQ(waiting[i], static_cast<std::uint8_t>(next_out + i));
      }
      fifo.drop(piece);
      next_out = static_cast<std::uint8_t>(next_out + piece);
    }
  }
  EXPECT_EQ(fifo.size(), 40u * 15u);
  fifo.drop(fifo.size());
  EXPECT_TRUE(fifo.empty());
  EXPECT_TRUE(fifo.waiting().empty());
}

}  // namespace
