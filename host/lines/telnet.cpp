#include "host/lines/telnet.h"

#include "host/lines/terminal_names.h"

namespace host {

namespace {

// The options this server does on its own side, and agrees to on the client's.
bool server_does(std::uint8_t option) {
  return option == telnet::echo || option == telnet::suppress_go_ahead || option == telnet::binary;
}
bool client_may(std::uint8_t option, bool asking) {
  return option == telnet::binary || option == telnet::suppress_go_ahead ||
         (asking && (option == telnet::terminal_type || option == telnet::naws));
}

// Whether two terminal names are the same, ignoring the case of ASCII letters.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

void TelnetCodec::start(std::vector<std::uint8_t>& replies, bool ask_terminal) {
  using namespace telnet;
  replies.insert(replies.end(), {iac, will, echo, iac, will, suppress_go_ahead, iac, will, binary,
                                 iac, do_, binary});
  local_.state[echo] = State::want_yes;
  local_.state[suppress_go_ahead] = State::want_yes;
  local_.state[binary] = State::want_yes;
  remote_.state[binary] = State::want_yes;
  asking_ = ask_terminal;
  if (asking_) {
    replies.insert(replies.end(), {iac, do_, terminal_type, iac, do_, naws});
    remote_.state[terminal_type] = State::want_yes;
    remote_.state[naws] = State::want_yes;
  }
}

void TelnetCodec::decode(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& data,
                         std::vector<std::uint8_t>& replies) {
  for (const std::uint8_t byte : in) {
    switch (parse_) {
      case Parse::data:
        if (byte == telnet::iac) {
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
        if (byte == telnet::iac) {
          parse_ = Parse::subnegotiation_iac;
        } else {
          keep_subnegotiation_byte(byte);
        }
        break;
      case Parse::subnegotiation_iac:
        if (byte == telnet::se) {
          parse_ = Parse::data;
          subnegotiation_done(replies);
        } else if (byte == telnet::iac) {
          parse_ = Parse::subnegotiation;  // an FFh of the subnegotiation's data
          keep_subnegotiation_byte(byte);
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
    sb_started_ = false;
    sb_data_.clear();
  } else {
    parse_ = Parse::data;  // NOP, GA, DM, BRK, IP, AO, AYT, EC, EL, a stray SE
  }
}

void TelnetCodec::negotiate(std::uint8_t verb, std::uint8_t option,
                            std::vector<std::uint8_t>& replies) {
  const auto reply = [&](std::uint8_t answer) {
    replies.insert(replies.end(), {telnet::iac, answer, option});
  };
  const bool for_local = verb == telnet::do_ || verb == telnet::dont;
  Side& side = for_local ? local_ : remote_;
  State& state = side.state[option];
  if (verb == telnet::do_ || verb == telnet::will) {
    if (state == State::want_yes) {
      state = State::yes;  // our offer agreed
    } else if (state == State::no) {
      const bool agreeable = for_local ? server_does(option) : client_may(option, asking_);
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
  if (!for_local) client_option_changed(option, replies);
}

void TelnetCodec::client_option_changed(std::uint8_t option, std::vector<std::uint8_t>& replies) {
  if (!asking_ || option != telnet::terminal_type || query_ == Query::settled) return;
  if (remote_.state[option] == State::yes) {
    if (query_ == Query::waiting) ask_terminal_type(replies);
  } else if (remote_.state[option] == State::no) {
    query_ = Query::settled;  // refused, or turned off: no name (more) will come
  }
}

void TelnetCodec::ask_terminal_type(std::vector<std::uint8_t>& replies) {
  using namespace telnet;
  replies.insert(replies.end(), {iac, sb, terminal_type, send, iac, se});
  ++asks_;
  query_ = Query::asked;
}

void TelnetCodec::keep_subnegotiation_byte(std::uint8_t byte) {
  if (!sb_started_) {
    sb_started_ = true;
    sb_option_ = byte;
  } else if (sb_data_.size() < max_terminal_name + 1) {  // IS and the name
    sb_data_.push_back(static_cast<char>(byte));
  }
}

void TelnetCodec::subnegotiation_done(std::vector<std::uint8_t>& replies) {
  if (!sb_started_ || !remote_enabled(sb_option_)) return;
  if (sb_option_ == telnet::naws && sb_data_.size() == 4) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(sb_data_[i]); };
    columns_ = static_cast<std::uint16_t>(byte(0) << 8 | byte(1));
    rows_ = static_cast<std::uint16_t>(byte(2) << 8 | byte(3));
  } else if (sb_option_ == telnet::terminal_type && query_ == Query::asked && !sb_data_.empty() &&
             static_cast<std::uint8_t>(sb_data_[0]) == telnet::is) {
    terminal_named(std::string_view(sb_data_).substr(1), replies);
  }
}

void TelnetCodec::terminal_named(std::string_view name, std::vector<std::uint8_t>& replies) {
  if (const auto known = code_page_of_terminal(name)) {
    code_page_ = known;
    name_ = name;
    query_ = Query::settled;
    return;
  }
  const bool first = asks_ == 1;
  if (first) {
    name_ = name;
  } else if (same_name(name, last_name_) || same_name(name, name_)) {
    // The list has come round and no name in it is known: a terminal that names itself
    // and is no BBS terminal is taken for a UTF-8 one, as today's terminals are.
    code_page_ = pc::CodePage::utf8;
    query_ = Query::settled;
    return;
  }
  last_name_ = name;
  if (asks_ >= max_terminal_asks) {
    code_page_ = pc::CodePage::utf8;
    query_ = Query::settled;
  } else {
    ask_terminal_type(replies);
  }
}

void TelnetCodec::encode(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out) {
  if (in.empty()) return;
  const bool binary = local_enabled(telnet::binary);
  // A span at a time: room for the most a byte can become (a NUL for the CR before it, the
  // byte, a doubling IAC), written through a pointer, the rest given back at the end.
  const std::size_t start = out.size();
  out.resize(start + 3 * in.size());
  std::uint8_t* next = out.data() + start;
  bool cr_pending = cr_pending_;
  if (binary) {
    for (const std::uint8_t byte : in) {
      *next++ = byte;
      if (byte == telnet::iac) *next++ = telnet::iac;
    }
    cr_pending = in.back() == CrFolder::cr;
  } else {
    for (const std::uint8_t byte : in) {
      if (cr_pending && byte != CrFolder::lf) *next++ = CrFolder::nul;
      cr_pending = byte == CrFolder::cr;
      *next++ = byte;
      if (byte == telnet::iac) *next++ = telnet::iac;
    }
  }
  cr_pending_ = cr_pending;
  out.resize(static_cast<std::size_t>(next - out.data()));
}

}  // namespace host
