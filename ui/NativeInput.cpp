#include "ui/NativeInput.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

#if MIRELO_XCB_INPUT
#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#endif

namespace {

#if MIRELO_XCB_INPUT
xcb_connection_t* XConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// XInput 2's event types (XI2.h), which Qt's xcb platform selects for the
// mouse and touch: button presses and releases, touches.
constexpr std::uint16_t kXiButtonPress = 4;
constexpr std::uint16_t kXiButtonRelease = 5;
constexpr std::uint16_t kXiTouchBegin = 18;
constexpr std::uint16_t kXiTouchUpdate = 19;
constexpr std::uint16_t kXiTouchEnd = 20;

// The major opcode of XInput on this connection, 0 without it.
std::uint8_t XInputOpcode(xcb_connection_t* connection) {
    static const char kName[] = "XInputExtension";
    xcb_query_extension_reply_t* reply =
        xcb_query_extension_reply(connection, xcb_query_extension(connection, sizeof kName - 1, kName), nullptr);
    const std::uint8_t opcode = reply != nullptr && reply->present ? reply->major_opcode : 0;
    std::free(reply);
    return opcode;
}
#endif

}  // namespace

struct TNativeInputDrop::TFilter : QAbstractNativeEventFilter {
#if MIRELO_XCB_INPUT
    std::uint8_t XInput = 0;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7F) {
        case XCB_BUTTON_PRESS:  // the wheel too: buttons 4 to 7
        case XCB_BUTTON_RELEASE:
            return true;
        case XCB_GE_GENERIC: {
            const auto* generic = static_cast<const xcb_ge_generic_event_t*>(message);
            if (XInput == 0 || generic->extension != XInput) return false;
            switch (generic->event_type) {
            case kXiButtonPress:
            case kXiButtonRelease:
            case kXiTouchBegin:
            case kXiTouchUpdate:
            case kXiTouchEnd:
                return true;
            default:
                return false;
            }
        }
        default:
            return false;
        }
    }
#else
    bool nativeEventFilter(const QByteArray&, void*, qintptr*) override { return false; }
#endif
};

TNativeInputDrop::TNativeInputDrop() : filter_(std::make_unique<TFilter>()) {
#if MIRELO_XCB_INPUT
    xcb_connection_t* connection = XConnection();
    if (connection == nullptr) return;  // another platform: nothing to drop here
    // Asked once: the program has one X connection for its life.
    static const std::uint8_t xinput = XInputOpcode(connection);
    filter_->XInput = xinput;
    qGuiApp->installNativeEventFilter(filter_.get());
#endif
}

TNativeInputDrop::~TNativeInputDrop() {
    if (qGuiApp) qGuiApp->removeNativeEventFilter(filter_.get());
}

void FetchPendingNativeInput() {
#if MIRELO_XCB_INPUT
    xcb_connection_t* connection = XConnection();
    if (connection == nullptr) return;
    // The server answers requests in order, after every event it queued for
    // this client before: once the answer is in, so are they.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
#endif
}
