#include "x11/detectable_repeat.h"

#include <sys/uio.h>
#include <xcb/xcbext.h>

// The two XKB requests this needs, sent through XCB's own request path: the
// whole XKB client library would be one more shared object to map at start
// for them.

enum {
    kUseExtension = 0,
    kPerClientFlags = 21,
    kUseCoreKeyboard = 0x100,
    kDetectableAutoRepeat = 1,
};

// XCB fills in the major opcode and the length of each request.
typedef struct {
    uint8_t majorOpcode;
    uint8_t minorOpcode;
    uint16_t length;
    uint16_t wantedMajor;
    uint16_t wantedMinor;
} UseExtensionRequest;

typedef struct {
    uint8_t majorOpcode;
    uint8_t minorOpcode;
    uint16_t length;
    uint16_t deviceSpec;
    uint16_t pad;
    uint32_t change;
    uint32_t value;
    uint32_t ctrlsToChange;
    uint32_t autoCtrls;
    uint32_t autoCtrlsValues;
} PerClientFlagsRequest;

static xcb_extension_t xkbExtension = {"XKEYBOARD", 0};

// Sends one request of the extension; its sequence number.
static unsigned int Send(xcb_connection_t* connection, uint8_t minorOpcode, void* request,
                         size_t size) {
    const xcb_protocol_request_t protocol = {1, &xkbExtension, minorOpcode, 0};
    // XCB uses the two entries before the request's own for its header.
    struct iovec parts[3];
    parts[2].iov_base = request;
    parts[2].iov_len = size;
    return xcb_send_request(connection, XCB_REQUEST_CHECKED, parts + 2, &protocol);
}

void PrefetchKeyboardExtension(xcb_connection_t* connection) {
    xcb_prefetch_extension_data(connection, &xkbExtension);
}

void AskForDetectableRepeat(xcb_connection_t* connection) {
    const xcb_query_extension_reply_t* present = xcb_get_extension_data(connection, &xkbExtension);
    if (!present || !present->present) {
        return;
    }
    // The server takes them in order, and where it refuses the first, the
    // second fails. No one waits for the answers: nothing depends on them,
    // and every later request is carried out after them.
    UseExtensionRequest use = {0, kUseExtension, 0, 1, 0};
    PerClientFlagsRequest flags = {0,
                                   kPerClientFlags,
                                   0,
                                   kUseCoreKeyboard,
                                   0,
                                   kDetectableAutoRepeat,
                                   kDetectableAutoRepeat,
                                   0,
                                   0,
                                   0};
    xcb_discard_reply(connection, Send(connection, kUseExtension, &use, sizeof use));
    xcb_discard_reply(connection, Send(connection, kPerClientFlags, &flags, sizeof flags));
}
