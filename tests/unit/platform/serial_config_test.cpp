// OMPAIR_UART_TYPE's values.
#include "platform/serial_config.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

using pc::UartType;

// Checks that text naming a UART model parses to that model, that any other text in the table
// gives nullopt, and that a parsed model's own name parses back to it.
struct TypeCase {
  const char* text;
  std::optional<UartType> type;
  friend void PrintTo(const TypeCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

class UartTypeText : public testing::TestWithParam<TypeCase> {};

TEST_P(UartTypeText, ParsesToTheModel) {
  EXPECT_EQ(pc::parse_uart_type(GetParam().text), GetParam().type);
  if (GetParam().type) {
    EXPECT_EQ(pc::parse_uart_type(pc::uart_type_name(*GetParam().type)), GetParam().type);
  }
}

INSTANTIATE_TEST_SUITE_P(
    SerialConfig, UartTypeText,
    testing::Values(TypeCase{"8250", UartType::i8250}, TypeCase{"16450", UartType::ns16450},
                    TypeCase{"16550A", UartType::ns16550a}, TypeCase{"16550a", UartType::ns16550a},
                    TypeCase{"", UartType::ns16550a}, TypeCase{"16550", std::nullopt},
                    TypeCase{"8250 ", std::nullopt}, TypeCase{"uart", std::nullopt}),
    [](const auto& p) {
      // Test names may hold only letters, digits and underscores, so the space is replaced and
      // empty text gets a word. "8250 " becomes T8250_, which also keeps it distinct from T8250.
      std::string name = "T";
      name += p.param.text[0] == '\0' ? "Empty" : p.param.text;
      for (char& c : name) {
        if (c == ' ') c = '_';
      }
      return name;
    });

}  // namespace
