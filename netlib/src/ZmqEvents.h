#pragma once

#include "netlib/src/NetworkData.h"

#include <cstdint>
#include <deque>

namespace netlib {

// A multipart message: one buffer per frame, in frame order.
using ZmqMessage = std::deque<NetworkData>;

enum ZmqStatus : int32_t {
    kReachableZmqStatus = 0, // a complete message arrived while nothing counted as received
    kLostZmqStatus = 1,      // silence past the keep-alive limit, or a disconnect
};

enum ZmqSessionEventType : int32_t {
    kStatusZmqSessionEvent = 0,
    kReservedZmqSessionEvent = 1, // routed, but nothing posts it
    kDataZmqSessionEvent = 2,
};

// The base of the events a session posts; the session routes them by `type`.
class ZmqSessionEvent {
public:
    explicit ZmqSessionEvent(int32_t eventType) : type(eventType) {}
    virtual ~ZmqSessionEvent();

    int32_t type;
};

// A status, or with the type 1 a reserved event, whose value travels in `status`.
class ZmqSessionStatusEvent : public ZmqSessionEvent {
public:
    explicit ZmqSessionStatusEvent(ZmqStatus eventStatus)
        : ZmqSessionEvent(kStatusZmqSessionEvent)
        , status(eventStatus)
    {
    }

    ZmqStatus status;
};

class ZmqSessionDataEvent : public ZmqSessionEvent {
public:
    // The frames' buffers are shared, not copied.
    explicit ZmqSessionDataEvent(const ZmqMessage& eventMessage)
        : ZmqSessionEvent(kDataZmqSessionEvent)
        , message(eventMessage)
    {
    }

    ZmqMessage message;
};

enum ZmqEventKind : int32_t {
    kNoZmqEvent = 0,
    kStatusZmqEvent = 1,
    kReservedZmqEvent = 2,
    kMessageZmqEvent = 3,
};

// What one delivery handed to the handlers.
struct ZmqEvent {
    int32_t kind = kNoZmqEvent;
    int32_t statusCode = 0;    // kind 1
    int32_t reservedValue = 0; // kind 2
    ZmqMessage message;        // kind 3
};

namespace zmq {

// ZeroMQ's socket type numbers.
enum SocketType : int32_t {
    kPairSocket = 0,
    kPubSocket = 1,
    kSubSocket = 2,
    kReqSocket = 3,
    kRepSocket = 4,
    kDealerSocket = 5,
    kRouterSocket = 6,
    kPullSocket = 7,
    kPushSocket = 8,
    kXPubSocket = 9,
    kXSubSocket = 10,
};

} // namespace zmq

} // namespace netlib
