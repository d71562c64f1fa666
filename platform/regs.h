// The register block that interrupt handlers and int86 exchange, and the interrupt vector type.
#pragma once

#include <cstdint>

namespace pc {

struct Regs;

// One entry of the interrupt vector table: the handler an INT instruction or a hardware
// interrupt reaches. An empty vector behaves like a vector pointing at a bare IRET.
class InterruptVector {
 public:
  using PlainHandler = void (*)(Regs&);
  using BoundHandler = void (*)(void* self, Regs&);

  constexpr InterruptVector() = default;
  // Implicit, so that door code installs a handler as `set_vector(0x10, video_hook)`.
  constexpr InterruptVector(PlainHandler handler) : plain_(handler) {}  // NOLINT

  // A vector that calls `(object.*Method)(regs)`: the machine's own BIOS and DOS handlers.
  template <class T, void (T::*Method)(Regs&)>
  static InterruptVector bind(T& object) {
    InterruptVector v;
    v.bound_ = +[](void* self, Regs& r) { (static_cast<T*>(self)->*Method)(r); };
    v.self_ = &object;
    return v;
  }

  explicit operator bool() const { return plain_ != nullptr || bound_ != nullptr; }

  // Calls the handler (chaining to a previous handler is a plain call, as a far call is).
  void operator()(Regs& regs) const {
    if (plain_ != nullptr) {
      plain_(regs);
    } else if (bound_ != nullptr) {
      bound_(self_, regs);
    }
  }

  friend bool operator==(const InterruptVector&, const InterruptVector&) = default;

 private:
  PlainHandler plain_ = nullptr;
  BoundHandler bound_ = nullptr;
  void* self_ = nullptr;
};

namespace flag {
inline constexpr std::uint16_t carry = 0x0001;
inline constexpr std::uint16_t zero = 0x0040;
inline constexpr std::uint16_t interrupt = 0x0200;
}  // namespace flag

// The 8086 general registers as the BIOS and DOS services read and write them, the flags,
// and the two far-pointer arguments that our services take: a buffer (DS:DX of DOS write
// to handle) and an interrupt vector (ES:BX of DOS get/set vector).
struct Regs {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
  std::uint16_t flags = 0;
  const void* buffer = nullptr;
  InterruptVector vector{};

  static constexpr std::uint8_t high(std::uint16_t w) { return static_cast<std::uint8_t>(w >> 8); }
  static constexpr std::uint8_t low(std::uint16_t w) { return static_cast<std::uint8_t>(w & 0xFF); }
  static constexpr std::uint16_t with_high(std::uint16_t w, std::uint8_t b) {
    return static_cast<std::uint16_t>((w & 0x00FF) | (b << 8));
  }
  static constexpr std::uint16_t with_low(std::uint16_t w, std::uint8_t b) {
    return static_cast<std::uint16_t>((w & 0xFF00) | b);
  }

  constexpr std::uint8_t ah() const { return high(ax); }
  constexpr std::uint8_t al() const { return low(ax); }
  constexpr std::uint8_t bh() const { return high(bx); }
  constexpr std::uint8_t bl() const { return low(bx); }
  constexpr std::uint8_t ch() const { return high(cx); }
  constexpr std::uint8_t cl() const { return low(cx); }
  constexpr std::uint8_t dh() const { return high(dx); }
  constexpr std::uint8_t dl() const { return low(dx); }
  constexpr void set_ah(std::uint8_t v) { ax = with_high(ax, v); }
  constexpr void set_al(std::uint8_t v) { ax = with_low(ax, v); }
  constexpr void set_bh(std::uint8_t v) { bx = with_high(bx, v); }
  constexpr void set_bl(std::uint8_t v) { bx = with_low(bx, v); }
  constexpr void set_ch(std::uint8_t v) { cx = with_high(cx, v); }
  constexpr void set_cl(std::uint8_t v) { cx = with_low(cx, v); }
  constexpr void set_dh(std::uint8_t v) { dx = with_high(dx, v); }
  constexpr void set_dl(std::uint8_t v) { dx = with_low(dx, v); }

  constexpr bool carry() const { return (flags & flag::carry) != 0; }
  constexpr bool zero() const { return (flags & flag::zero) != 0; }
  constexpr void set_carry(bool on) { set_flag(flag::carry, on); }
  constexpr void set_zero(bool on) { set_flag(flag::zero, on); }

 private:
  constexpr void set_flag(std::uint16_t mask, bool on) {
    flags = static_cast<std::uint16_t>(on ? (flags | mask) : (flags & ~mask));
  }
};

}  // namespace pc
