/*
 * Separates a telnet client's byte stream into door data and negotiation, and escapes the door's
 * output. decode feeds each byte to a state machine whose state outlasts the call, and negotiate
 * answers option requests from per-side state that start has primed with the offers. start belongs
 * before the first decode, since otherwise the client's agreement to an offer would look like a
 * new request.
 */
#include "host/lines/telnet.h"

namespace host {

namespace {

// The options this server does on its own side, and agrees to on the client's.
bool server_does(std::uint8_t option) {
  return option == telnet::echo || option == telnet::suppress_go_ahead || option == telnet::binary;
}
bool client_may(std::uint8_t option) {
  return option == telnet::binary || option == telnet::suppress_go_ahead;
}

}  // namespace

void TelnetCodec::start(std::vector<std::uint8_t>& replies) {
  using namespace telnet;
  replies.insert(replies.end(), {iac, will, echo, iac, will, suppress_go_ahead, iac, will, binary,
                                 iac, do_, binary});
  // With the offers recorded as pending, the client's DO ECHO only moves the state to yes; from no
  // it would be answered with a second WILL ECHO.
  local_.state[echo] = State::want_yes;
  local_.state[suppress_go_ahead] = State::want_yes;
  local_.state[binary] = State::want_yes;
  remote_.state[binary] = State::want_yes;
}

void TelnetCodec::decode(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& data,
                         std::vector<std::uint8_t>& replies) {
  for (const std::uint8_t byte : in) {
    switch (parse_) {
      case Parse::data:
        if (byte == telnet::iac) {
          // The folder sees data bytes only, so a command arriving between a CR and its LF never
          // reaches it.
          parse_ = Parse::command;
        } else if (folder_.keep(byte)) {
          data.push_back(byte);
        }
        break;
      case Parse::command:
        after_iac(byte, data);
        break;
      case Parse::option:
        negotiate(verb_, byte, replies);
        parse_ = Parse::data;
        break;
      case Parse::subnegotiation:
        if (byte == telnet::iac) parse_ = Parse::subnegotiation_iac;
        break;
      case Parse::subnegotiation_iac:
        if (byte == telnet::se) {
          parse_ = Parse::data;
        } else if (byte == telnet::iac) {
          parse_ = Parse::subnegotiation;  // an FFh of the subnegotiation's data
        } else {
          after_iac(byte, data);  // SE lost: the command is taken as itself
        }
        break;
    }
  }
}

void TelnetCodec::after_iac(std::uint8_t byte, std::vector<std::uint8_t>& data) {
  if (byte == telnet::iac) {
    if (folder_.keep(byte)) data.push_back(byte);
    parse_ = Parse::data;
  } else if (byte >= telnet::will) {
    verb_ = byte;
    parse_ = Parse::option;
  } else if (byte == telnet::sb) {
    parse_ = Parse::subnegotiation;
  } else {
    parse_ = Parse::data;  // NOP, GA, DM, BRK, IP, AO, AYT, EC, EL, a stray SE
  }
}

void TelnetCodec::negotiate(std::uint8_t verb, std::uint8_t option,
                            std::vector<std::uint8_t>& replies) {
  const auto reply = [&](std::uint8_t answer) {
    replies.insert(replies.end(), {telnet::iac, answer, option});
  };
  // DO and DONT speak about the server's options, WILL and WONT about the client's; the same
  // option number has separate state on each side.
  const bool for_local = verb == telnet::do_ || verb == telnet::dont;
  Side& side = for_local ? local_ : remote_;
  State& state = side.state[option];
  if (verb == telnet::do_ || verb == telnet::will) {
    if (state == State::want_yes) {
      state = State::yes;  // our offer agreed
    } else if (state == State::no) {
      const bool agreeable = for_local ? server_does(option) : client_may(option);
      // After an agreed offer, a client repeating DONT ECHO, DO ECHO gets WILL for the first three
      // DOs, WONT for the fourth and silence for later ones. For an option that was never offered,
      // the first agreement already uses one of the three.
      if (agreeable && side.turned_on[option] < max_turns_on) {
        ++side.turned_on[option];
        state = State::yes;
        reply(for_local ? telnet::will : telnet::do_);
      } else if (!side.refused[option]) {
        side.refused[option] = true;
        reply(for_local ? telnet::wont : telnet::dont);
      }
    }
  } else {  // DONT or WONT: always granted
    if (state == State::yes) reply(for_local ? telnet::wont : telnet::dont);
    state = State::no;  // from WANTYES: our offer refused, nothing to answer
  }
}

void TelnetCodec::encode(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out) {
  const bool binary = local_enabled(telnet::binary);
  for (const std::uint8_t byte : in) {
    // The decision on a CR waits for the next byte, even across calls: CR A leaves as 0Dh 00h 41h,
    // CR LF unchanged.
    if (cr_pending_ && byte != CrFolder::lf && !binary) out.push_back(CrFolder::nul);
    cr_pending_ = byte == CrFolder::cr;
    out.push_back(byte);
    if (byte == telnet::iac) out.push_back(telnet::iac);
  }
}

}  // namespace host
