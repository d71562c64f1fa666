// The door's side of the machine while a call runs: the communications port opened and
// closed, and the door's handlers put in their vectors around it (through DOS, as a DOS
// program does) and given back after:
//   08h timer tick   the call clock's tick handler, chained to the one it replaced
//   10h BIOS video   the local screen's filter, which keeps rows 24-25 out of reach
//   21h DOS          the same filter on DOS display output
//   23h Ctrl-C       the sysop's Ctrl-Break handler
// This is the one place where the door library's folders meet: the port is serial/'s, the
// handlers are clock's, term/'s and sysop/'s, and each of them runs only once installed.
#pragma once

// Opens the port (when the call has one) and installs the handlers, in every mode; the
// sender's waits poll the door's keys from then on.
void door_comm_open(int port);
// Closes the port, draining what is queued, then gives back every vector taken.
void door_comm_close();
