/* Watches one top-level X window from outside its process, for bench/desktop-peer.sh:
 * every 50 ms a _NET_WM_PING, which a window answers from its event loop (the longest any
 * ping waited for its answer is how long the window did not answer), and a picture of the
 * whole screen every 10 ms (when what it shows changed, dialogs of the program included). A line on standard input starts a case:
 * "mark" notes the moment (a command sent by someone else), "key KEYS" gives the window
 * the keyboard and presses the keys through the XTest extension ("Control_L+End": held together, in order; "Down*1000":
 * that many presses, each sent once the window answered the last) and notes the moment
 * of the first press; "click" clicks the middle of the window without starting a case.
 * Times are in milliseconds from there. With "Down*N" the slowest
 * key press, from sending it to the window's next change, is given too.
 *
 *   xwatch WINDOW SECONDS     WINDOW: the window's id (decimal or 0x hex)
 *
 * A line "report" prints: unanswered_ms=N first_change_ms=A settled_ms=B changes=C
 * worst_key_ms=K, where settled is the last change seen (the screen stayed as it was after
 * it); the program ends after SECONDS. With XWATCH_KEYLOG=FILE, each key press that showed
 * adds a line to FILE: when it was sent and how long it took to show, in milliseconds. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double NowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static uint64_t Digest(XImage* image)
{
    uint64_t h = 1469598103934665603ull;
    const unsigned char* p = (const unsigned char*)image->data;
    const size_t n = (size_t)image->bytes_per_line * (size_t)image->height;
    for (size_t i = 0; i < n; i += 4) {
        h ^= (uint64_t)p[i] | (uint64_t)p[i + 1] << 8 | (uint64_t)p[i + 2] << 16;
        h *= 1099511628211ull;
    }
    return h;
}

/* libXtst without its development files: the two calls it takes. */
typedef int (*TFakeKey)(Display*, unsigned int, int, unsigned long);
typedef int (*TFakeMotion)(Display*, int, int, int, unsigned long);
static TFakeKey FakeKey, FakeButton;
static TFakeMotion FakeMotion;

/* A left click at the middle of window `w`, where the view that takes the keys is. */
static void ClickMiddle(Display* d, Window w)
{
    XWindowAttributes a;
    Window child;
    int x = 0, y = 0;
    if (!XGetWindowAttributes(d, w, &a) ||
        !XTranslateCoordinates(d, w, DefaultRootWindow(d), a.width / 2, a.height / 2, &x, &y, &child))
        return;
    FakeMotion(d, -1, x, y, 0);
    FakeButton(d, 1, 1, 0);
    FakeButton(d, 1, 0, 0);
    XFlush(d);
}

static void Press(Display* d, const char* keys, int down)
{
    char copy[128];
    snprintf(copy, sizeof copy, "%s", keys);
    KeyCode codes[8];
    int n = 0;
    for (char* name = strtok(copy, "+"); name && n < 8; name = strtok(NULL, "+")) {
        const KeySym sym = XStringToKeysym(name);
        if (sym != NoSymbol)
            codes[n++] = XKeysymToKeycode(d, sym);
    }
    if (down)
        for (int i = 0; i < n; ++i)
            FakeKey(d, codes[i], 1, 0);
    else
        for (int i = n - 1; i >= 0; --i)
            FakeKey(d, codes[i], 0, 0);
    XFlush(d);
}

/* A window that closes during a case (a dialog) is no error of the watch. */
static int IgnoreError(Display* d, XErrorEvent* e)
{
    (void)d;
    (void)e;
    return 0;
}

enum { MaxPings = 1 << 16 };
static double Sent[MaxPings];
static char Answered[MaxPings];

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: xwatch WINDOW SECONDS\n");
        return 2;
    }
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "xwatch: no display\n");
        return 1;
    }
    const Window w = (Window)strtoul(argv[1], NULL, 0);
    const double seconds = atof(argv[2]);
    const Window root = DefaultRootWindow(d);
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(d, "_NET_WM_PING", False);
    XSetErrorHandler(IgnoreError);
    XSelectInput(d, root, StructureNotifyMask);  /* Qt answers with this mask on the root */
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
    FakeKey = xtst ? (TFakeKey)dlsym(xtst, "XTestFakeKeyEvent") : NULL;
    FakeButton = xtst ? (TFakeKey)dlsym(xtst, "XTestFakeButtonEvent") : NULL;
    FakeMotion = xtst ? (TFakeMotion)dlsym(xtst, "XTestFakeMotionEvent") : NULL;
    char keys[160] = "";
    long keysLeft = 0;
    double keySent = -1, worstKey = 0;
    FILE* keyLog = getenv("XWATCH_KEYLOG") ? fopen(getenv("XWATCH_KEYLOG"), "a") : NULL;

    double start = NowMs(), mark = start;
    double nextPing = start, nextShot = start;
    double worst = 0, firstChange = -1, lastChange = -1;
    long pings = 0, changes = 0;
    uint64_t lastDigest = 0;
    int haveDigest = 0;
    while (NowMs() - start < seconds * 1000) {
        const double now = NowMs();
        static struct pollfd in = {0, POLLIN, 0};
        if (in.fd >= 0 && poll(&in, 1, 0) > 0 && (in.revents & POLLIN)) {
            char line[160];
            if (!fgets(line, sizeof line, stdin)) {
                in.fd = -1;
            } else if (strncmp(line, "click", 5) == 0) {
                if (FakeButton && FakeMotion)
                    ClickMiddle(d, w);
            } else if (strncmp(line, "report", 6) == 0) {
                printf("unanswered_ms=%.0f first_change_ms=%.0f settled_ms=%.0f changes=%ld worst_key_ms=%.0f\n", worst,
                       firstChange, lastChange, changes, worstKey);
                fflush(stdout);
            } else {
                mark = NowMs();
                worst = worstKey = 0;
                firstChange = lastChange = -1;
                changes = 0;
                keysLeft = 0;
                if (strncmp(line, "key ", 4) == 0 && FakeKey) {
                    line[strcspn(line, "\n")] = 0;
                    char* star = strchr(line + 4, '*');
                    keysLeft = star ? atol(star + 1) : 1;
                    if (star)
                        *star = 0;
                    snprintf(keys, sizeof keys, "%s", line + 4);
                    keySent = -1;
                }
            }
        }
        if (keysLeft > 0 && keySent < 0) {
            XSetInputFocus(d, w, RevertToParent, CurrentTime);  /* the keys go to the watched window */
            Press(d, keys, 1);
            Press(d, keys, 0);
            keySent = NowMs();
            --keysLeft;
        }
        if (now >= nextPing && pings < MaxPings) {
            XEvent e;
            memset(&e, 0, sizeof e);
            e.xclient.type = ClientMessage;
            e.xclient.window = w;
            e.xclient.message_type = protocols;
            e.xclient.format = 32;
            e.xclient.data.l[0] = (long)ping;
            e.xclient.data.l[1] = pings;  /* the timestamp slot carries the ping's number back */
            e.xclient.data.l[2] = (long)w;
            XSendEvent(d, w, False, NoEventMask, &e);
            XFlush(d);
            Sent[pings++] = now;
            nextPing += 50;
        }
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == ClientMessage && e.xclient.message_type == protocols && (Atom)e.xclient.data.l[0] == ping) {
                const long n = e.xclient.data.l[1];
                if (n >= 0 && n < pings && !Answered[n]) {
                    Answered[n] = 1;
                    if (Sent[n] >= mark && NowMs() - Sent[n] > worst)
                        worst = NowMs() - Sent[n];
                }
            }
        }
        for (long n = 0; n < pings; ++n)  /* a ping still waiting counts as long as it waits */
            if (!Answered[n] && Sent[n] >= mark && NowMs() - Sent[n] > worst)
                worst = NowMs() - Sent[n];
        if (now >= nextShot) {
            XWindowAttributes a;
            if (XGetWindowAttributes(d, root, &a)) {
                XImage* image = XGetImage(d, root, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
                if (image) {
                    const uint64_t digest = Digest(image);
                    XDestroyImage(image);
                    if (haveDigest && digest != lastDigest) {
                        const double at = NowMs() - mark;
                        if (firstChange < 0)
                            firstChange = at;
                        if (keySent >= 0) {  /* the window shows the last key press */
                            if (keyLog)
                                fprintf(keyLog, "%.1f %.1f\n", keySent - mark, NowMs() - keySent);
                            if (NowMs() - keySent > worstKey)
                                worstKey = NowMs() - keySent;
                            keySent = -1;
                        }
                        lastChange = at;
                        ++changes;
                    }
                    lastDigest = digest;
                    haveDigest = 1;
                }
            }
            nextShot = now + 10;
            if (keySent >= 0 && NowMs() - keySent > 2000)
                keySent = -1;  /* a press that changed nothing (at the end already) */
        }
        usleep(1000);
    }
    XCloseDisplay(d);
    return 0;
}
