#include "host/lines/cp437_utf8.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/cp437.h"

namespace host {

namespace {

constexpr std::uint8_t del = 0x7F;
constexpr std::uint8_t first_printable = 0x20;

// Whether a byte is a control that passes as it is.
constexpr bool is_control(std::uint8_t byte) { return byte < first_printable || byte == del; }

// The UTF-8 form of every code page 437 byte, built once.
struct Utf8Forms {
  std::array<std::array<std::uint8_t, 4>, 256> bytes{};
  std::array<std::uint8_t, 256> length{};

  Utf8Forms() {
    for (std::size_t b = 0; b < bytes.size(); ++b) {
      const auto byte = static_cast<std::uint8_t>(b);
      std::string form;
      if (is_control(byte)) {
        form += static_cast<char>(byte);
      } else {
        pc::cp437::append_utf8(form, pc::cp437::to_unicode(byte));
      }
      length[b] = static_cast<std::uint8_t>(form.size());
      for (std::size_t i = 0; i < form.size(); ++i)
        bytes[b][i] = static_cast<std::uint8_t>(form[i]);
    }
  }
};

const Utf8Forms& utf8_forms() {
  static const Utf8Forms forms;
  return forms;
}

// UTF-8 (RFC 3629): continuation bytes are 10xxxxxxb; a lead byte's high bits say how
// many follow, and the shortest form rule gives each length its smallest code point.
constexpr std::uint8_t continuation_mask = 0xC0;
constexpr std::uint8_t continuation_tag = 0x80;
constexpr std::uint8_t continuation_payload = 0x3F;
constexpr int continuation_bits = 6;
constexpr std::uint8_t ascii_limit = 0x80;

struct LeadForm {
  std::uint8_t mask;
  std::uint8_t tag;
  std::uint8_t payload;
  int continuations;
  char32_t minimum;
};
constexpr auto lead_forms = std::to_array<LeadForm>({
    {0xE0, 0xC0, 0x1F, 1, 0x80},     // 110xxxxx
    {0xF0, 0xE0, 0x0F, 2, 0x800},    // 1110xxxx
    {0xF8, 0xF0, 0x07, 3, 0x10000},  // 11110xxx
});
static_assert(lead_forms.size() == 3);

constexpr char32_t max_code_point = 0x10FFFF;
constexpr char32_t surrogate_first = 0xD800;
constexpr char32_t surrogate_last = 0xDFFF;

}  // namespace

void cp437_to_utf8(std::span<const std::uint8_t> cp437, std::vector<std::uint8_t>& out) {
  const auto& forms = utf8_forms();
  // A span at a time: room for the longest forms, each form copied as its four bytes of
  // which its length counts, the rest given back at the end.
  const std::size_t start = out.size();
  out.resize(start + 3 * cp437.size() + 1);
  std::uint8_t* next = out.data() + start;
  for (const std::uint8_t byte : cp437) {
    std::copy_n(forms.bytes[byte].begin(), 4, next);
    next += forms.length[byte];
  }
  out.resize(static_cast<std::size_t>(next - out.data()));
}

void Utf8Decoder::decode(std::span<const std::uint8_t> utf8, std::vector<std::uint8_t>& out) {
  for (const std::uint8_t byte : utf8) {
    if ((byte & continuation_mask) == continuation_tag) {
      if (continuations_ == 0) {
        out.push_back(replacement);  // a continuation with no lead
        continue;
      }
      code_point_ = (code_point_ << continuation_bits) | (byte & continuation_payload);
      if (--continuations_ == 0) finish(out);
      continue;
    }
    if (continuations_ > 0) {
      out.push_back(replacement);  // the sequence was cut short by this byte
      continuations_ = 0;
    }
    if (byte < ascii_limit) {
      out.push_back(byte);
      continue;
    }
    const auto form = std::find_if(lead_forms.begin(), lead_forms.end(),
                                   [&](const LeadForm& f) { return (byte & f.mask) == f.tag; });
    if (form == lead_forms.end()) {
      out.push_back(replacement);  // F8h-FFh never start a sequence
      continue;
    }
    code_point_ = byte & form->payload;
    minimum_ = form->minimum;
    continuations_ = form->continuations;
  }
}

void Utf8Decoder::finish(std::vector<std::uint8_t>& out) {
  const char32_t cp = code_point_;
  const bool valid =
      cp >= minimum_ && cp <= max_code_point && !(cp >= surrogate_first && cp <= surrogate_last);
  const auto byte = valid ? pc::cp437::from_unicode(cp) : std::nullopt;
  out.push_back(byte.value_or(replacement));
}

}  // namespace host
