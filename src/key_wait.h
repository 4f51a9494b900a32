#ifndef KEY_WAIT_H
#define KEY_WAIT_H

// Waits until one key is pressed on the console, without echoing it, and
// discards it, the whole key even where it sends several characters. Reads
// the keyboard itself, not standard input. Returns at once when the process
// has no console. The terminal's settings are left as they were, also when
// the wait is ended by SIGINT, SIGTERM, SIGHUP or SIGQUIT, which then end
// the process as they would have without the wait.
void wait_for_key();

#endif
