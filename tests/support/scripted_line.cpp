#include "tests/support/scripted_line.h"

#include <algorithm>

namespace testing_support {

// The bytes are waiting on the line at once.
void ScriptedLine::deliver(std::string_view bytes) {
  for (const char c : bytes) incoming_.push_back(static_cast<std::uint8_t>(c));
  note_change();
}

// The bytes arrive at `at`.
void ScriptedLine::deliver_at(pc::Nanoseconds at, std::string_view bytes) {
  schedule({at, Kind::bytes, std::string{bytes}});
}

// DCD changes at `at`.
void ScriptedLine::set_carrier_at(pc::Nanoseconds at, bool on) {
  schedule({at, Kind::carrier, {}, on});
}

// CTS changes at `at`.
void ScriptedLine::set_cts_at(pc::Nanoseconds at, bool on) { schedule({at, Kind::cts, {}, on}); }

// The host starts or stops taking output at `at`.
void ScriptedLine::set_back_pressure_at(pc::Nanoseconds at, bool on) {
  schedule({at, Kind::back_pressure, {}, on});
}

// Inserts after every event due at the same time or earlier, keeping the script's order.
void ScriptedLine::schedule(Event event) {
  const auto place = std::upper_bound(events_.begin(), events_.end(), event.at,
                                      [](pc::Nanoseconds at, const Event& e) { return at < e.at; });
  events_.insert(place, std::move(event));
}

// Returns what was sent so far and forgets it.
std::string ScriptedLine::take_sent() {
  std::string out;
  out.swap(sent_);
  return out;
}

// Hands over waiting bytes in order.
std::size_t ScriptedLine::receive(std::span<std::uint8_t> out) {
  const std::size_t n = std::min(out.size(), incoming_.size());
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = incoming_.front();
    incoming_.pop_front();
  }
  return n;
}

// Takes everything unless the host is full; without carrier everything goes nowhere.
std::size_t ScriptedLine::send(std::span<const std::uint8_t> bytes) {
  if (!lines_.dcd) {
    dropped_ += bytes.size();
    return bytes.size();
  }
  if (back_pressure_) return 0;
  sent_.append(bytes.begin(), bytes.end());
  undrained_ = undrained_ || (drains_at_pump_ && !bytes.empty());
  ++sends_;
  largest_send_ = std::max(largest_send_, bytes.size());
  return bytes.size();
}

// Records DTR and, when it changed, when.
void ScriptedLine::set_dtr(bool on) {
  if (on != dtr_) dtr_changes_.push_back({clock_.now(), on});
  dtr_ = on;
}

// Applies every event that is due, in the script's order.
bool ScriptedLine::pump() {
  const auto now = clock_.now();
  if (undrained_) {
    undrained_ = false;
    note_change();
  }
  std::size_t due = 0;
  while (due < events_.size() && events_[due].at <= now) {
    const Event& e = events_[due++];
    switch (e.kind) {
      case Kind::bytes:
        deliver(e.bytes);
        break;
      case Kind::carrier:
        lines_.dcd = e.on;
        break;
      case Kind::cts:
        lines_.cts = e.on;
        break;
      case Kind::back_pressure:
        back_pressure_ = e.on;
        break;
    }
  }
  events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(due));
  if (due > 0) note_change();
  return due > 0;
}

// The earliest event still to come.
std::optional<std::chrono::nanoseconds> ScriptedLine::next_event() const {
  if (events_.empty()) return std::nullopt;
  return events_.front().at;
}

}  // namespace testing_support
