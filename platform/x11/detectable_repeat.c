#include "x11/detectable_repeat.h"

#include <stdlib.h>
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
    uint8_t responseType;
    uint8_t supported;
    uint16_t sequence;
    uint32_t length;
    uint16_t serverMajor;
    uint16_t serverMinor;
    uint8_t pad[20];
} UseExtensionReply;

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

typedef struct {
    uint8_t responseType;
    uint8_t deviceId;
    uint16_t sequence;
    uint32_t length;
    uint32_t supported;
    uint32_t value;
    uint32_t autoCtrls;
    uint32_t autoCtrlsValues;
    uint8_t pad[8];
} PerClientFlagsReply;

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

// The reply to a request sent (to be freed); NULL on an error or a lost connection.
static void* ReplyTo(xcb_connection_t* connection, unsigned int sequence) {
    xcb_generic_error_t* error = NULL;
    void* reply = xcb_wait_for_reply(connection, sequence, &error);
    free(error);
    return reply;
}

void PrefetchKeyboardExtension(xcb_connection_t* connection) {
    xcb_prefetch_extension_data(connection, &xkbExtension);
}

int AskForDetectableRepeat(xcb_connection_t* connection) {
    const xcb_query_extension_reply_t* present = xcb_get_extension_data(connection, &xkbExtension);
    if (!present || !present->present) {
        return 0;
    }
    // Both go in one round trip: the server takes them in order, and where it
    // refuses the first, the second fails and its error is dropped.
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
    const unsigned int useSequence = Send(connection, kUseExtension, &use, sizeof use);
    const unsigned int flagsSequence = Send(connection, kPerClientFlags, &flags, sizeof flags);
    UseExtensionReply* used = ReplyTo(connection, useSequence);
    const int supported = used && used->supported;
    free(used);
    PerClientFlagsReply* set = ReplyTo(connection, flagsSequence);
    const int granted = supported && set && (set->value & kDetectableAutoRepeat);
    free(set);
    return granted;
}
