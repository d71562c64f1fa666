// UART models as test parameters: GoogleTest prints a model by its name ("16550A") in
// failure messages and test listings, never as raw bytes.
#pragma once

#include <ostream>

#include "platform/serial_config.h"

namespace pc {

// Found by GoogleTest through the type's namespace.
inline void PrintTo(UartType type, std::ostream* os) { *os << uart_type_name(type); }

}  // namespace pc
