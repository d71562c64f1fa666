// DOS on INT 21h: display character with the Ctrl-C check and TAB expansion, the input
// status with the same check, write to handle, the break flag, date and time, vectors,
// program execution.
#include "platform/dos.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/host_endpoint.h"
#include "platform/machine.h"
#include "platform/program_runner.h"
#include "tests/support/screen_text.h"
#include "tests/support/virtual_clock.h"

namespace {

using testing_support::row_text;

// A program's handler on some vector: counts calls, records AH, chains to what was there.
class Hook {
 public:
  // The old handler is read in the initialiser list, before the body installs this one. Read
  // afterwards, it would be the hook itself, and the chain would never end.
  Hook(pc::Machine& m, std::uint8_t vector) : m_(m), previous_(m.get_vector(vector)) {
    m.set_vector(vector, pc::InterruptVector::bind<Hook, &Hook::handle>(*this));
  }
  // The call is noted before it is passed on, because the old handler may make calls on the same
  // vector. A write to the console on INT 21h comes back here once for each character, and the
  // outer 40h must stand ahead of those in the list.
  void handle(pc::Regs& regs) {
    functions.push_back(regs.ah());
    characters.push_back(regs.dl());
    // Keeps the row of the latest call only, taken before the old handler acts. It stays -1 if the
    // hook was not called.
    screen_row_at_call = m_.screen().cursor_row();
    previous_(regs);
  }
  std::vector<std::uint8_t> functions;
  std::vector<std::uint8_t> characters;
  int screen_row_at_call = -1;

 private:
  pc::Machine& m_;
  pc::InterruptVector previous_;
};

class Dos : public ::testing::Test {
 protected:
  // Goes through the interrupt vector, not to the DOS object, so a Hook on INT 21h or 23h sees it
  // as it would a program's call. The registers are returned because AL is part of the result.
  pc::Regs display(std::uint8_t character) {
    pc::Regs regs;
    regs.set_ah(pc::dos_fn::display_character);
    regs.set_dl(character);
    m.int86(pc::vec::dos, regs);
    return regs;
  }
  void display(const std::string& text) {
    for (const char c : text) display(static_cast<std::uint8_t>(c));
  }
  // The length travels in 16 bits, so the string must be shorter than 65536 bytes. The buffer only
  // borrows the string's storage: of the returned registers, use AX and the carry flag, not the
  // buffer.
  pc::Regs write_handle(std::uint16_t handle, const std::string& bytes) {
    pc::Regs regs;
    regs.set_ah(pc::dos_fn::write_handle);
    regs.bx = handle;
    regs.cx = static_cast<std::uint16_t>(bytes.size());
    regs.buffer = bytes.data();
    m.int86(pc::vec::dos, regs);
    return regs;
  }
  pc::Regs call(std::uint8_t function, std::uint8_t al = 0) {
    pc::Regs regs;
    regs.set_ah(function);
    regs.set_al(al);
    m.int86(pc::vec::dos, regs);
    return regs;
  }

  testing_support::VirtualClock clock;
  pc::Machine m{clock};
};

// Takes WithParamInterface rather than TestWithParam, because Dos is already a test fixture and a
// second Test base would make the class ambiguous.
class CtrlCKeys : public Dos, public ::testing::WithParamInterface<std::uint16_t> {};

TEST_P(CtrlCKeys, CallInt23BeforeTheWrite) {
  Hook ctrl_c{m, pc::vec::ctrl_c};
  // The break key waits in front of an ordinary one. Only the first may be taken, and the letter
  // must still be there for the program afterwards.
  m.keys().push(GetParam());
  m.keys().push(0x1E61);
  display('X');
  EXPECT_EQ(ctrl_c.functions.size(), 1u);
  // The handler ran after "^C" CR LF, and the call was carried out after it.
  EXPECT_EQ(ctrl_c.screen_row_at_call, 1);
  // The handler finds the cursor on row 1, so the echo and its line end were already out. The X on
  // the second line shows that the interrupted call was still carried out when the handler
  // returned.
  EXPECT_EQ(row_text(m.screen(), 1), "^C");
  EXPECT_EQ(row_text(m.screen(), 2), "X");
  ASSERT_EQ(m.keys().size(), 1u);
  EXPECT_EQ(m.keys().peek(), 0x1E61);
}

INSTANTIATE_TEST_SUITE_P(Int21, CtrlCKeys,
                         ::testing::Values(std::uint16_t{0x2E03},   // Ctrl-C
                                           std::uint16_t{0x0003},   // 03h with no scan code
                                           std::uint16_t{0x0000}),  // Ctrl-Break
                         [](const auto& p) -> std::string {
                           switch (p.param) {
                             case 0x2E03:
                               return "CtrlC";
                             case 0x0003:
                               return "Char03hNoScanCode";
                             case 0x0000:
                               return "CtrlBreak";
                           }
                           // Reached only by a value added to the list without a name above.
                           // GoogleTest needs unique names of letters and digits, so the number is
                           // used in decimal: 1E61h would become Key7777.
                           std::string name = "Key";
                           name += std::to_string(p.param);
                           return name;
                         });

TEST_F(Dos, OnlyTheFirstWaitingKeyIsExaminedAndOthersStay) {
  Hook ctrl_c{m, pc::vec::ctrl_c};
  m.keys().push(0x1E61);
  m.keys().push(0x2E03);
  // The check looks no further than the letter at the front. The letter is not a break, so it is
  // left in place, and the Ctrl-C behind it has no effect yet.
  display('X');
  EXPECT_TRUE(ctrl_c.functions.empty());
  EXPECT_EQ(row_text(m.screen(), 1), "X");
  EXPECT_EQ(m.keys().size(), 2u);
}

// Function 0Bh: whether a key waits, after the Ctrl-C check of the first key; a Ctrl-C or
// Ctrl-Break there goes to INT 23h and out of the buffer, and the call is re-executed.
struct InputStatusCase {
  const char* name;
  std::vector<std::uint16_t> keys;
  // The AL expected back: FFh when a key waits once the check is over, 00h when none does.
  std::uint8_t al;
  std::size_t breaks;
  std::size_t keys_left;
};

class InputStatus : public Dos, public ::testing::WithParamInterface<InputStatusCase> {};

TEST_P(InputStatus, ChecksCtrlCThenTellsWhetherAKeyWaits) {
  const InputStatusCase& c = GetParam();
  Hook ctrl_c{m, pc::vec::ctrl_c};
  for (const std::uint16_t key : c.keys) m.keys().push(key);
  // With a Ctrl-C before a letter, the first pass removes the Ctrl-C and calls INT 23h. The
  // repeated call then finds the letter, so AL is FFh, with one break and one key left. With the
  // Ctrl-C alone, the repeat finds nothing and AL is 00h.
  const pc::Regs regs = call(pc::dos_fn::input_status);
  EXPECT_EQ(regs.al(), c.al);
  EXPECT_EQ(ctrl_c.functions.size(), c.breaks);
  EXPECT_EQ(m.keys().size(), c.keys_left);
  EXPECT_EQ(row_text(m.screen(), 1), c.breaks == 0 ? "" : "^C");
}

INSTANTIATE_TEST_SUITE_P(
    Int21, InputStatus,
    ::testing::Values(InputStatusCase{"NoKey", {}, 0x00, 0, 0},
                      InputStatusCase{"KeyWaits", {0x1E61}, 0xFF, 0, 1},
                      InputStatusCase{"CtrlCThenAKey", {0x2E03, 0x1E61}, 0xFF, 1, 1},
                      InputStatusCase{"CtrlCAlone", {0x2E03}, 0x00, 1, 0},
                      InputStatusCase{"CtrlBreakKey", {0x0000}, 0x00, 1, 0},
                      InputStatusCase{"CtrlCBehindAKey", {0x1E61, 0x2E03}, 0xFF, 0, 2},
                      // A function key's character is 00h too: only 0000h is Ctrl-Break.
                      InputStatusCase{"FunctionKey", {0x3B00}, 0xFF, 0, 1}),
    [](const auto& p) { return std::string(p.param.name); });

// The host's key that arrives during the check (the keyboard service pumps the host) is
// examined by it: a program that asks DOS never reads that Ctrl-C.
TEST_F(Dos, InputStatusChecksAKeyThatArrivesDuringTheCheck) {
  struct Typist final : pc::HostEndpoint {
    explicit Typist(pc::Machine& machine) : keys(machine.keys()) {}
    bool pump() override {
      // Types a single key however often the machine pumps. Without the flag each pump could add
      // another Ctrl-C, and the counts below would depend on the number of pumps.
      if (typed) return false;
      typed = true;
      return keys.push(0x2E03);
    }
    pc::KeyBuffer& keys;
    bool typed = false;
  } typist{m};
  m.add_endpoint(typist);
  Hook ctrl_c{m, pc::vec::ctrl_c};
  // The buffer is empty when the call starts, so the break can only come from a pump made during
  // it. AL is 00h afterwards because the key was used up by the check.
  const pc::Regs regs = call(pc::dos_fn::input_status);
  // The typist is local to this test while the machine belongs to the fixture and lives longer, so
  // it has to be taken off the list here.
  m.remove_endpoint(typist);
  EXPECT_TRUE(typist.typed);
  EXPECT_EQ(ctrl_c.functions.size(), 1u);
  EXPECT_EQ(regs.al(), 0x00);
  EXPECT_TRUE(m.keys().empty());
}

TEST_F(Dos, WriteToConsoleGoesThroughDisplayCharacterAndStopsAtCtrlZ) {
  Hook dos_filter{m, pc::vec::dos};
  // The literal is split because a hex escape takes every hex digit that follows: written in one
  // piece, the c and d would become part of the Ctrl-Z's number.
  const pc::Regs regs = write_handle(pc::stdout_handle,
                                     "ab\x1a"
                                     "cd");
  EXPECT_FALSE(regs.carry());
  // Counts only the bytes ahead of the Ctrl-Z, not the five that were passed.
  EXPECT_EQ(regs.ax, 2);
  // The 40h call itself, then one 02h per byte before the Ctrl-Z.
  EXPECT_EQ(dos_filter.functions, (std::vector<std::uint8_t>{0x40, 0x02, 0x02}));
  // Entry 0 is the DL of the 40h call itself, which carries no character, so the text starts at
  // entry 1.
  EXPECT_EQ(dos_filter.characters[1], 'a');
  EXPECT_EQ(dos_filter.characters[2], 'b');
  EXPECT_EQ(row_text(m.screen(), 1), "ab");

  // All six bytes count as written, though five of them are the colour sequence and only the E
  // takes a cell. It lands in column 2, straight after the earlier ab.
  EXPECT_EQ(write_handle(pc::stderr_handle, "\x1b[31mE").ax, 6);
  EXPECT_EQ(m.screen().at(0, 2), (pc::Cell{'E', 0x04}));
}

TEST_F(Dos, WriteToConsoleHonoursCtrlCBetweenBytes) {
  Hook ctrl_c{m, pc::vec::ctrl_c};
  m.keys().push(0x2E03);
  // The Ctrl-C is found by the check for the first byte, before the o is drawn. The write then
  // goes on: both bytes appear on the next line and are counted as if nothing had happened.
  EXPECT_EQ(write_handle(pc::stdout_handle, "ok").ax, 2);
  EXPECT_EQ(ctrl_c.functions.size(), 1u);
  EXPECT_EQ(row_text(m.screen(), 1), "^C");
  EXPECT_EQ(row_text(m.screen(), 2), "ok");
}

struct TabCase {
  const char* name;
  std::string output;
  std::string row;  // the cursor's row afterwards, trailing blanks stripped
  int column;
  friend void PrintTo(const TabCase& c, std::ostream* os) { *os << c.name; }
};

class Tabs : public Dos, public ::testing::WithParamInterface<TabCase> {};

TEST_P(Tabs, ExpandToMultiplesOf8) {
  display(GetParam().output);
  // The cursor's row counts from 0 and row_text from 1. Following the cursor lets the line feed
  // case look at the second row, where its X is.
  EXPECT_EQ(row_text(m.screen(), m.screen().cursor_row() + 1), GetParam().row);
  EXPECT_EQ(m.screen().cursor_column(), GetParam().column);
}

// A TAB writes at least one space, up to the next multiple of 8. From column 2 it writes six and
// the letter lands in column 8, leaving the cursor at 9. From column 8, already a stop, it goes on
// to 16. After a backspace the spaces overwrite the c. In the sequence case DOS counts 3 columns
// and writes five spaces, though the cursor was still at 0, so the X lands in column 5.
INSTANTIATE_TEST_SUITE_P(
    Int21, Tabs,
    ::testing::Values(TabCase{"FromColumnZero", "\tX", "        X", 9},
                      TabCase{"FromColumnTwo", "ab\tc", "ab      c", 9},
                      TabCase{"OnATabStop", "12345678\tX", "12345678        X", 17},
                      TabCase{"CarriageReturnResetsTheColumn", "abc\r\tX", "        X", 9},
                      TabCase{"BackspaceStepsBack", "abc\b\tX", "ab      X", 9},
                      TabCase{"LineFeedKeepsTheColumn", "abc\n\tX", "        X", 9},
                      // DOS counts every byte from 20h on: "[1m" of a sequence takes three columns.
                      TabCase{"SequencesCountAsColumns", "\x1b[1m\tX", "     X", 6}),
    [](const auto& p) { return std::string{p.param.name}; });

// AL returns the last character put out, and for a TAB that is one of the spaces it was expanded
// to.
TEST_F(Dos, TabReturnsASpaceInAl) {
  EXPECT_EQ(display('\t').al(), ' ');
  EXPECT_EQ(display('q').al(), 'q');
}

TEST_F(Dos, EveryByteFrom20hOnIsShownAndCountsAColumn) {
  EXPECT_EQ(display(0xC9).al(), 0xC9);
  EXPECT_EQ(display(' ').al(), ' ');
  // The box corner and the space have used columns 0 and 1, and 7Fh takes column 2. The TAB
  // therefore starts from 3 and writes five spaces, which puts the X in column 8. Had 7Fh not been
  // counted, the X would be one column further on.
  display("\x7f\tX");
  EXPECT_EQ(m.screen().at(0, 0).character, 0xC9);
  EXPECT_EQ(m.screen().at(0, 2).character, 0x7F);
  EXPECT_EQ(m.screen().at(0, 8).character, 'X');
}

TEST_F(Dos, PendingBreakWithNoKeyWaitingComesBeforeAPrintableCharacter) {
  Hook ctrl_c{m, pc::vec::ctrl_c};
  display("ab");
  m.ctrl_break();
  ASSERT_TRUE(m.keys().empty());
  const pc::Regs regs = display('c');
  // The AH seen by the INT 23h handler is that of the interrupted call, here 02h.
  EXPECT_EQ(ctrl_c.functions, (std::vector<std::uint8_t>{pc::dos_fn::display_character}));
  EXPECT_EQ(row_text(m.screen(), 1), "ab^C");
  EXPECT_EQ(row_text(m.screen(), 2), "c");
  EXPECT_EQ(regs.al(), 'c');
}

TEST_F(Dos, PendingBreakIsActedOnByTheNextCall) {
  Hook ctrl_c{m, pc::vec::ctrl_c};
  // Only raises the flag. The handler does not run and nothing is shown until the program next
  // calls DOS, and a call that prints nothing, such as reading the time, is enough.
  m.ctrl_break();
  EXPECT_TRUE(m.dos().break_pending());
  EXPECT_TRUE(ctrl_c.functions.empty());
  const pc::Regs time = call(pc::dos_fn::get_time);
  EXPECT_FALSE(m.dos().break_pending());
  EXPECT_EQ(ctrl_c.functions, (std::vector<std::uint8_t>{pc::dos_fn::get_time}));
  EXPECT_EQ(row_text(m.screen(), 1), "^C");
  EXPECT_EQ(m.screen().cursor_row(), 1);
  EXPECT_EQ(time.ch(), 12);  // and the call itself was carried out
  // The first call cleared the flag, so a second one must not report the same break again.
  call(pc::dos_fn::get_time);
  EXPECT_EQ(ctrl_c.functions.size(), 1u);
}

TEST_F(Dos, BreakWithItsKeyInTheBufferIsOneBreak) {
  Hook ctrl_c{m, pc::vec::ctrl_c};
  // One key press shows up twice, as 0000h in the buffer and as the pending flag. Acting on one
  // must clear both. A second break would print another ^C and push the X down to the third row.
  m.keys().push(0x0000);
  m.ctrl_break();
  display('X');
  EXPECT_EQ(ctrl_c.functions.size(), 1u);
  EXPECT_TRUE(m.keys().empty());
  EXPECT_EQ(row_text(m.screen(), 2), "X");
}

TEST_F(Dos, DateAndTimeComeFromTheLocalClock) {
  clock.set_local_time({1999, 12, 31, 0, 23, 59, 58, 50});
  const pc::Regs date = call(pc::dos_fn::get_date);
  EXPECT_EQ(date.cx, 1999);
  EXPECT_EQ(date.dh(), 12);
  EXPECT_EQ(date.dl(), 31);
  EXPECT_EQ(date.al(), 5);  // a Friday
  const pc::Regs time = call(pc::dos_fn::get_time);
  EXPECT_EQ(time.ch(), 23);
  EXPECT_EQ(time.cl(), 59);
  EXPECT_EQ(time.dh(), 58);
  EXPECT_EQ(time.dl(), 50);
  // Two seconds on from 23:59:58.50 crosses midnight, the month and the year at once. DX=0101h is
  // month 1 in DH and day 1 in DL. Weekdays count from Sunday as 0.
  clock.advance(std::chrono::seconds{2});
  const pc::Regs next = call(pc::dos_fn::get_date);
  EXPECT_EQ(next.cx, 2000);
  EXPECT_EQ(next.dx, 0x0101);
  EXPECT_EQ(next.al(), 6);  // a Saturday
}

// Serves only as a handler that can be recognised by comparison. The test does not raise interrupt
// 60h.
void user_handler(pc::Regs& regs) { regs.si = 0x5A5A; }

TEST_F(Dos, SetAndGetVectorRoundTrip) {
  pc::Regs set;
  set.set_ah(pc::dos_fn::set_vector);
  set.set_al(0x60);
  set.vector = user_handler;
  m.int86(pc::vec::dos, set);
  // The vector is read back from the machine and then through DOS, so both must use the same
  // table. The last check reads a vector that was not set through DOS.
  EXPECT_EQ(m.get_vector(0x60), pc::InterruptVector{user_handler});
  const pc::Regs got = call(pc::dos_fn::get_vector, 0x60);
  EXPECT_EQ(got.vector, pc::InterruptVector{user_handler});
  EXPECT_EQ(call(pc::dos_fn::get_vector, pc::vec::video).vector, m.get_vector(pc::vec::video));
}

// An unknown function sets carry and returns error 1, which is DOS's code for an invalid function.
TEST_F(Dos, UnknownFunctionIsInvalid) {
  const pc::Regs regs = call(0x77);
  EXPECT_TRUE(regs.carry());
  EXPECT_EQ(regs.ax, 1);
}

// A file API that takes writes to handle 5 and refuses others with a lock violation.
class FakeFiles final : public pc::DosFiles {
 public:
  pc::DosResult<pc::FileHandle> open(const std::string&, pc::Access, pc::Sharing,
                                     pc::Translation) override {
    return {0, pc::DosError::file_not_found};
  }
  pc::DosResult<pc::FileHandle> create(const std::string&, pc::Sharing, pc::Translation) override {
    return {0, pc::DosError::access_denied};
  }
  pc::DosError close(pc::FileHandle) override { return pc::DosError::none; }
  pc::DosResult<std::size_t> read(pc::FileHandle, std::span<std::uint8_t>) override {
    return {0, pc::DosError::none};
  }
  pc::DosResult<std::size_t> write(pc::FileHandle handle,
                                   std::span<const std::uint8_t> bytes) override {
    // Refuses with an error that differs from the invalid handle DOS reports when it has no files.
    // The test can then tell whose answer reached AX.
    if (handle != 5) return {0, pc::DosError::lock_violation};
    written.append(bytes.begin(), bytes.end());
    return {bytes.size(), pc::DosError::none};
  }
  pc::DosResult<std::uint32_t> seek(pc::FileHandle, std::int64_t, pc::SeekOrigin) override {
    return {0, pc::DosError::none};
  }
  pc::DosResult<std::uint32_t> length(pc::FileHandle) override { return {0, pc::DosError::none}; }
  pc::DosError lock(pc::FileHandle, std::uint32_t, std::uint32_t) override {
    return pc::DosError::none;
  }
  pc::DosError unlock(pc::FileHandle, std::uint32_t, std::uint32_t) override {
    return pc::DosError::none;
  }
  pc::DosError remove(const std::string&) override { return pc::DosError::none; }
  bool exists(const std::string&) override { return false; }
  // Collects the accepted bytes of successive writes in order, as they arrived, so a changed or
  // dropped byte shows.
  std::string written;
};

TEST_F(Dos, WriteToOtherHandlesGoesToTheFiles) {
  // No file API is set yet, so even handle 5 fails. The same handle succeeds below once the files
  // are attached.
  pc::Regs none = write_handle(5, "x");
  EXPECT_TRUE(none.carry());
  EXPECT_EQ(none.ax, static_cast<std::uint16_t>(pc::DosError::invalid_handle));

  FakeFiles files;
  m.dos().set_files(&files);
  const pc::Regs ok = write_handle(5, "a\x1a\tb");  // no Ctrl-Z stop, no TAB expansion
  EXPECT_FALSE(ok.carry());
  EXPECT_EQ(ok.ax, 4);
  EXPECT_EQ(files.written, "a\x1a\tb");
  const pc::Regs refused = write_handle(7, "x");
  EXPECT_TRUE(refused.carry());
  EXPECT_EQ(refused.ax, static_cast<std::uint16_t>(pc::DosError::lock_violation));
  EXPECT_EQ(row_text(m.screen(), 1), "");
}

// Records the order of terminal hand-over and program run.
struct ExecLog final : pc::HostEndpoint, pc::ProgramRunner {
  bool pump() override { return false; }
  void release_terminal() override { events.push_back("release"); }
  void reclaim_terminal() override { events.push_back("reclaim"); }
  std::optional<int> run(const std::string& program,
                         const std::vector<std::string>& arguments) override {
    // Both roles write to one list, which is what makes the order between the terminal's hand-over
    // and the run visible. The first argument must exist, since at throws on an empty list.
    events.push_back("run " + program + " " + arguments.at(0));
    return 3;
  }
  std::vector<std::string> events;
};

TEST_F(Dos, ExecHandsTheTerminalToTheChild) {
  ExecLog log;
  m.add_endpoint(log);
  // Without a runner there is no exit code, and the terminal must not be released either, as the
  // empty list shows.
  EXPECT_EQ(m.dos().exec("shell", {"-c"}), std::nullopt);  // no runner
  EXPECT_TRUE(log.events.empty());
  m.dos().set_program_runner(&log);
  // The child's exit code comes back unchanged. The terminal is given up before the child starts
  // and taken back only after it has ended, so the two do not share it.
  EXPECT_EQ(m.dos().exec("shell", {"-c"}), 3);
  EXPECT_EQ(log.events, (std::vector<std::string>{"release", "run shell -c", "reclaim"}));
  m.remove_endpoint(log);
}

}  // namespace
