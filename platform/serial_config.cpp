#include "platform/serial_config.h"

namespace pc {

namespace {
struct TypeName {
  UartType type;
  std::string_view name;
};

constexpr auto type_names = std::to_array<TypeName>({
    {UartType::i8250, "8250"},
    {UartType::ns16450, "16450"},
    {UartType::ns16550a, "16550A"},
});
static_assert(type_names.size() == 3);

// Compares ignoring the case of ASCII letters.
bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}
}  // namespace

// Looks the text up in the table of model names.
std::optional<UartType> parse_uart_type(std::string_view text) {
  if (text.empty()) return default_uart_type;
  for (const TypeName& entry : type_names) {
    if (same_text(text, entry.name)) return entry.type;
  }
  return std::nullopt;
}

// Returns the table's name for the type.
std::string_view uart_type_name(UartType type) {
  for (const TypeName& entry : type_names) {
    if (entry.type == type) return entry.name;
  }
  return {};
}

}  // namespace pc
