// F10, the sysop's chat with a caller on the line: both sides' keys on both screens, Enter
// as a new line, the caller's ESC only echoed, the sysop's ESC ending it; a chat inside the
// chat; the end of the call ending it; the caller's DEL moving back as BS.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serial/sender.h"
#include "sysop/sysop_keys.h"
#include "term/key_input.h"
#include "term/prompts.h"
#include "tests/unit/serial/serial_call.h"
#include "tests/unit/sysop/sysop_call.h"

namespace sysop_test {
namespace {

using testing_support::row_text;

// An ANSI caller's clear: ED, then the cursor home.
const std::string clear = "\x1b[2J\x1b[H";
const std::string chat_note = std::string(message_table(message_index::chat_started)) + "\r\n";
const std::string chat_ended = message_table(message_index::chat_ended);

// A caller on COM1 of a PCBOARD.SYS call, the chat key pressed at the local keyboard.
class Chat : public ::testing::Test {
 protected:
  Chat() {
    set_call(DropFileKind::pcboard);
    call.open();
    call.h.keyboard.press(sysop_key_code::f10);
  }
  // Whether the caller has received `text` last.
  bool caller_got(const std::string& text) { return call.line.sent().ends_with(text); }
  // How often the caller has received `text`.
  std::size_t times_sent(const std::string& text) {
    std::size_t count = 0;
    for (auto at = call.line.sent().find(text); at != std::string::npos;
         at = call.line.sent().find(text, at + 1)) {
      ++count;
    }
    return count;
  }
  std::vector<std::string> rows(int last) {
    std::vector<std::string> out;
    for (int row = 1; row <= last; ++row) out.push_back(row_text(call.h.screen(), row));
    return out;
  }
  serial_test::UartCall call;
};

TEST_F(Chat, BothSidesOnBothScreensUntilTheSysopsEsc) {
  call.line.deliver("hi\r\x1b");
  When sysop_answers(
      call.h.machine, [&] { return caller_got("hi\r\n\x1b"); },
      [&] { call.h.keyboard.type("yo\r"); });
  std::vector<std::string> during;
  When sysop_ends(
      call.h.machine, [&] { return caller_got("yo\r\n"); },
      [&] {
        during = rows(4);
        call.h.keyboard.type("\x1b");
      });

  EXPECT_EQ(door_inkey(), 0);  // the chat ran inside the key poll, which then found nothing

  ASSERT_TRUE(sysop_ends.done());
  EXPECT_EQ(during, (std::vector<std::string>{"Press (ESC) to end chat mode. Sysop chat active.",
                                              "hi", "\u2190yo", ""}));
  EXPECT_EQ(rows(3), (std::vector<std::string>{"", "Sysop chat ended.", ""}));
  EXPECT_EQ(door_comm_drain(), 0);
  EXPECT_EQ(call.line.sent(), clear + chat_note + "hi\r\n\x1b" + "yo\r\n" + clear + chat_ended);
}

// The Backspace key of most terminals sends DEL: it moves back on both screens as BS does,
// never shown as a character.
TEST_F(Chat, TheCallersDelMovesBackAsBackspaceDoes) {
  call.line.deliver("abc\x7f\x08");
  When sysop_ends(
      call.h.machine, [&] { return caller_got("abc\b\b"); }, [&] { call.h.keyboard.type("\x1b"); });
  EXPECT_EQ(door_inkey(), 0);
  ASSERT_TRUE(sysop_ends.done());
  EXPECT_EQ(call.line.sent().find('\x7f'), std::string::npos);
}

TEST_F(Chat, F10InsideTheChatOpensAnotherAndEachEscEndsTheInnermost) {
  When inner(
      call.h.machine, [&] { return caller_got(chat_note); },
      [&] { call.h.keyboard.press(sysop_key_code::f10); });
  When end_inner(
      call.h.machine, [&] { return times_sent(chat_note) == 2; },
      [&] { call.h.keyboard.type("\x1b"); });
  When caller_types(
      call.h.machine, [&] { return caller_got(chat_ended); }, [&] { call.line.deliver("z"); });
  When end_outer(
      call.h.machine, [&] { return caller_got(chat_ended + "z"); },
      [&] { call.h.keyboard.type("\x1b"); });

  EXPECT_EQ(door_inkey(), 0);

  ASSERT_TRUE(end_outer.done());
  EXPECT_EQ(door_comm_drain(), 0);
  EXPECT_EQ(call.line.sent(),
            clear + chat_note + clear + chat_note + clear + chat_ended + "z" + clear + chat_ended);
}

// The caller's carrier drops during the chat: the timer ends the call, the loop returns,
// the screens are not cleared any more, and nothing more goes to the lost caller.
TEST_F(Chat, CarrierLossEndsTheChat) {
  When carrier_drops(
      call.h.machine, [&] { return caller_got(chat_note); }, [&] { call.line.set_carrier(false); });

  EXPECT_EQ(door_inkey(), 0);

  ASSERT_TRUE(carrier_drops.done());
  EXPECT_EQ(door_info.exit_requested, 1);
  EXPECT_EQ(door_info.exit_reason, 1);
  EXPECT_EQ(rows(3), (std::vector<std::string>{"Press (ESC) to end chat mode. Sysop chat active.",
                                               "", "Sysop chat ended."}));
  EXPECT_EQ(call.line.sent(), clear + chat_note);
}

}  // namespace
}  // namespace sysop_test
