/*
 * Works the X server from outside the program under test. Each public function opens a connection
 * of its own by display name, does one thing and closes it again, so the calls share no state and
 * a failed connection gives false or no pixels. Those that take a title find the window through
 * FindWindowNamed first.
 */
#include "platform/window/testing/XClient.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace platform::window::test {

namespace {

// Looks only at the direct children of the root window; a title further down the tree is not
// matched. The first exact match ends the loop, and 0 means none.
Window FindWindowNamed(Display* display, const std::string& title)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        // A window without a name makes XFetchName return 0 and is passed over.
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (title == name)
                found = children[i];
            XFree(name);
        }
    }
    XFree(children);
    return found;
}

} // namespace

std::vector<uint32_t> ReadScreen(const std::string& name, int x, int y, int width, int height)
{
    std::vector<uint32_t> pixels;
    Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr)
        return pixels;
    // The rectangle has to lie inside the root window; XGetImage answers one that reaches outside
    // with a BadMatch error.
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
        static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image != nullptr) {
        pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
        // Rows run from the top, so a pixel is at row * width + column: with width 4, column 1 of
        // row 2 is element 9. The mask keeps the low 24 bits.
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column)
                pixels.push_back(static_cast<uint32_t>(XGetPixel(image, column, row) & 0xFFFFFF));
        }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return pixels;
}

bool HasWindow(const std::string& name, const std::string& title)
{
    Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr)
        return false;
    const bool found = FindWindowNamed(display, title) != 0;
    XCloseDisplay(display);
    return found;
}

bool FindWindowOrigin(const std::string& name, const std::string& title, int* x, int* y)
{
    Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr)
        return false;
    const Window window = FindWindowNamed(display, title);
    Window child = 0;
    // Without a match the && stops before the call, and x and y keep their values.
    const bool found = window != 0 &&
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, x, y, &child) != 0;
    XCloseDisplay(display);
    return found;
}

bool ClickAt(const std::string& name, int x, int y)
{
    Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr)
        return false;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    const bool available = XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor) != 0;
    if (available) {
        // Screen -1 is the pointer's current screen; the events reach the window under the
        // point in this order, as a real mouse's would.
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        // Waits until the server has handled the requests, so the click is in its input before the
        // connection closes.
        XSync(display, False);
    }
    XCloseDisplay(display);
    return available;
}

bool RequestClose(const std::string& name, const std::string& title)
{
    Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr)
        return false;
    const Window window = FindWindowNamed(display, title);
    if (window != 0) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        // With format 32 the data is read as longs: the protocol asked for, then the time.
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server passes the event to the client that created the
        // window, whatever that client selected.
        XSendEvent(display, window, False, NoEventMask, &event);
        XSync(display, False);
    }
    XCloseDisplay(display);
    // True means the request was sent; the window may still be open, as its own program has to act
    // on it.
    return window != 0;
}

} // namespace platform::window::test
