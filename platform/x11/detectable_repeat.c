#include "x11/detectable_repeat.h"

#include <stdlib.h>
#include <xcb/xkb.h>

int AskForDetectableRepeat(xcb_connection_t* connection) {
    xcb_xkb_use_extension_reply_t* use =
        xcb_xkb_use_extension_reply(connection, xcb_xkb_use_extension(connection, 1, 0), NULL);
    const int supported = use && use->supported;
    free(use);
    if (!supported) {
        return 0;
    }
    const uint32_t detectable = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    xcb_xkb_per_client_flags_reply_t* flags =
        xcb_xkb_per_client_flags_reply(connection,
                                       xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD,
                                                                detectable, detectable, 0, 0, 0),
                                       NULL);
    const int granted = flags && (flags->value & detectable);
    free(flags);
    return granted;
}
