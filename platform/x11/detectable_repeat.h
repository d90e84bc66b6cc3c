#pragma once
// Asks the server to send a held key's repeats as presses alone, without the
// release before each. In C, like the protocol code of XCB it sits on.

#include <xcb/xcb.h>

#ifdef __cplusplus
extern "C" {
#endif

// Sends the request without waiting for the answer; nothing when the server
// has no XKB.
void AskForDetectableRepeat(xcb_connection_t* connection);

// Asks whether the server has XKB without waiting for the answer, so that it
// comes along with other replies before AskForDetectableRepeat needs it.
void PrefetchKeyboardExtension(xcb_connection_t* connection);

#ifdef __cplusplus
}
#endif
